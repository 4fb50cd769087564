/*
 * Converts header records between their 84 stored bytes and a TransitHeader, computes their
 * checksum and builds complete file headers. Decoding and encoding use the same offsets and must
 * change together. The checksum is taken from stored bytes, so a decoded header is encoded first,
 * and the builders compute it once the fields it covers are set. The redirect helpers at the end
 * apply separate outbound and inbound rules to the same address.
 */
#include "transit/transit_header.h"

#include "data/coding.h"
#include "platform/checked.h"

namespace vardolin {
namespace {

// Leaves Text2, SenderGender and Checksum for the caller to fill.
TransitHeader FileHeader(const NodeAddress& local, std::string_view net_id,
                         int32_t date, int16_t time) {
  TransitHeader h;
  h.RecordType = kFileHeaderRecord;
  h.Origin = local;
  h.HeaderKind = kKindOrdinary;
  h.Text1 = kTransitTitle;
  h.Date = date;
  h.Time = time;
  h.Processed = 0;
  h.NetId = std::string(net_id);
  return h;
}

}  // namespace

TransitHeader TransitHeader::Decode(std::string_view rec) {
  TransitHeader h;
  DecodeInto(rec, &h);
  return h;
}

void TransitHeader::DecodeInto(std::string_view rec, TransitHeader* h) {
  h->RecordType = DecodeInt16(rec, 0);
  h->Checksum = DecodeInt32(rec, 2);
  h->Origin = DecodeAddress(rec, kHeaderOriginOffset);
  h->Destination = DecodeAddress(rec, 12);
  h->Redirect = DecodeAddress(rec, 18);
  h->HeaderKind = DecodeInt16(rec, 24);
  DecodeTextInto(&h->Text1, rec, 26, 20);
  DecodeTextInto(&h->Text2, rec, 46, 20);
  h->SenderGender = DecodeChar(rec, 66);
  h->Date = DecodeInt32(rec, 67);
  h->Time = DecodeInt16(rec, 71);
  h->Processed = DecodeInt16(rec, kHeaderProcessedOffset);
  // Read raw, so a blank in either byte survives, unlike the trailing blanks of the two texts.
  DecodeRawTextInto(&h->NetId, rec, 75, 2);
}

void TransitHeader::Encode(std::string* rec) const {
  // Only grows: a longer buffer keeps its size and its bytes past the fields.
  if (rec->size() < kRecordSize) rec->resize(kRecordSize, '\0');
  EncodeInt16(rec, 0, RecordType);
  EncodeInt32(rec, 2, Checksum);
  EncodeAddress(rec, kHeaderOriginOffset, Origin);
  EncodeAddress(rec, 12, Destination);
  EncodeAddress(rec, 18, Redirect);
  EncodeInt16(rec, 24, HeaderKind);
  EncodeText(rec, 26, 20, Text1);
  EncodeText(rec, 46, 20, Text2);
  EncodeChar(rec, 66, SenderGender);
  EncodeInt32(rec, 67, Date);
  EncodeInt16(rec, 71, Time);
  EncodeInt16(rec, kHeaderProcessedOffset, Processed);
  EncodeText(rec, 75, 2, NetId);
}

void SetHeaderProcessed(std::string* rec, int16_t processed) {
  if (rec->size() < TransitHeader::kRecordSize) {
    // A short buffer grows as Encode grows it, texts padded with blanks.
    TransitHeader h = TransitHeader::Decode(*rec);
    h.Processed = processed;
    h.Encode(rec);
    return;
  }
  // Every other field decodes and encodes back to the bytes it came from.
  EncodeInt16(rec, kHeaderProcessedOffset, processed);
}

// Made by the same encoder as the header field, so the byte order matches. The static string keeps
// the returned view valid after the call.
std::string_view HandledMark() {
  static const std::string mark = [] {
    std::string m(2, '\0');
    EncodeInt16(&m, 0, 1);
    return m;
  }();
  return mark;
}

int32_t CSumIntermediate(std::string_view rec) {
  auto byte = [&](size_t i) -> int32_t {
    // Goes through uint8_t, since a signed char would make 0xFF count as -1 rather than 255.
    return i < rec.size() ? static_cast<uint8_t>(rec[i]) : 0;
  };
  int32_t sum = byte(0) + byte(1);
  for (size_t i = 6; i < 18; ++i) sum += byte(i);
  sum += byte(75) + byte(76);
  // At most 16 x 255, so neither step can leave the int32 range; RoundToInt
  // still guards it.
  return RoundToInt<int32_t>(static_cast<double>(sum) *
                             static_cast<double>(kChecksumF1));
}

int32_t CSumHeader(std::string_view rec) {
  // T is rounded before the division, and that changes results: S = 1 gives T = 1234 and a
  // checksum of 3335, while the unrounded 1234.5 would give 3336.
  return RoundToInt<int32_t>(static_cast<double>(CSumIntermediate(rec)) /
                             static_cast<double>(kChecksumF2));
}

// The Checksum field's own bytes are not summed, so its old value has no effect.
int32_t CSumHeader(const TransitHeader& header) {
  std::string rec(kTransitRecordSize, '\0');
  header.Encode(&rec);
  return CSumHeader(rec);
}

TransitHeader LocalFileHeader(const NodeAddress& local, std::string_view net_id,
                              int32_t date, int16_t time) {
  TransitHeader h = FileHeader(local, net_id, date, time);
  h.Text2 = kLocalHeaderWarning;  // stored cut to its 20 characters
  h.SenderGender = ' ';
  h.Checksum = CSumHeader(h);
  return h;
}

TransitHeader OutboundFileHeader(const NodeAddress& local,
                                 const NodeAddress& destination,
                                 std::string_view net_id, int32_t date,
                                 int16_t time) {
  TransitHeader h = FileHeader(local, net_id, date, time);
  // Must come before CSumHeader, as the destination enters the sum.
  h.Destination = destination;
  h.Text2 = kOutboundHeaderWarning;
  h.SenderGender = '-';
  h.Checksum = CSumHeader(h);
  return h;
}

bool OutboundHasRedirect(const TransitHeader& header) {
  return header.Redirect.zone != 0;
}

bool InboundHasRedirect(const TransitHeader& header) {
  return !header.Redirect.IsNone();
}

// A redirect of {0, 200, 0} is passed over here, but the inbound version returns it.
NodeAddress OutboundEffectiveDestination(const TransitHeader& header) {
  return OutboundHasRedirect(header) ? header.Redirect : header.Destination;
}

NodeAddress InboundEffectiveDestination(const TransitHeader& header) {
  return InboundHasRedirect(header) ? header.Redirect : header.Destination;
}

// A declaration with redirect {3, 0, 0} is thus acted on as ordinary.
int16_t OutboundHeaderKind(const TransitHeader& header) {
  return OutboundHasRedirect(header) ? kKindOrdinary : header.HeaderKind;
}

}  // namespace vardolin
