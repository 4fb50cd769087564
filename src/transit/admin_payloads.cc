/*
 * Converts network-administration payloads between fixed-offset record bytes and structs, using
 * the field coders for integers, text and node addresses. A Decode fills a fresh struct from a
 * record; the matching Encode first makes the buffer long enough through Grow, then overwrites its
 * own fields at the same offsets. Offsets are written out in both directions, so a layout change
 * must be made in both. AgentLocationRecord stands apart: it builds a whole new record from a user
 * record and has no decoder here.
 */
#include "transit/admin_payloads.h"

#include "data/coding.h"
#include "transit/transit_header.h"

namespace vardolin {
namespace {

constexpr size_t kSize = 84;

// Lengthens a short buffer with zero bytes and never cuts or clears a longer one: an empty string
// becomes 84 zeros, while a full record keeps its contents. Running it first puts every later
// field write within the buffer.
void Grow(std::string* rec) {
  if (rec->size() < kSize) rec->resize(kSize, '\0');
}

}  // namespace

int32_t PayloadCheck(std::string_view rec) { return DecodeInt32(rec, 2); }

// Apart from RoutingResponsePayload, whose text covers these bytes, the Encode methods leave bytes
// 2..5 alone, so the check may be set before or after them.
void SetPayloadCheck(std::string* rec, int32_t value) {
  Grow(rec);
  EncodeInt32(rec, 2, value);
}

int16_t RecordTypeOf(std::string_view rec) { return DecodeInt16(rec, 0); }

NodeFileUpdatePayload NodeFileUpdatePayload::Decode(std::string_view rec) {
  NodeFileUpdatePayload p;
  // The type comes from the record and replaces the struct's default, so Encode writes back the
  // type that was read. This matters where one struct serves several types.
  p.RecordType = DecodeInt16(rec, 0);
  p.Node = DecodeAddress(rec, 6);
  p.BbsName = DecodeText(rec, 12, 30);
  p.SysopName = DecodeText(rec, 42, 30);
  return p;
}

// The last name ends at 42 + 30 = 72, so bytes 72..83 keep their former contents, or zeros if Grow
// added them.
void NodeFileUpdatePayload::Encode(std::string* rec) const {
  Grow(rec);
  EncodeInt16(rec, 0, RecordType);
  EncodeAddress(rec, 6, Node);
  EncodeText(rec, 12, 30, BbsName);
  EncodeText(rec, 42, 30, SysopName);
}

RequestNotePayload RequestNotePayload::Decode(std::string_view rec) {
  RequestNotePayload p;
  p.RecordType = DecodeInt16(rec, 0);
  p.Text = DecodeText(rec, 6, 78);
  return p;
}

void RequestNotePayload::Encode(std::string* rec) const {
  Grow(rec);
  EncodeInt16(rec, 0, RecordType);
  // The text runs to the record's end, 6 + 78 = 84.
  EncodeText(rec, 6, 78, Text);
}

std::string AgentLocationRecord(const UserRecord& u, int32_t today) {
  // Starts from blanks rather than through Grow, so the bytes after the text, from 34 + 46 = 80
  // on, stay blank. Strength and Intelligence fill bytes 2..5 here, which PayloadCheck would read
  // as one number.
  std::string rec(kTransitRecordSize, ' ');
  EncodeInt16(&rec, 0, kAgentLocation);
  EncodeInt16(&rec, 2, u.Strength);
  EncodeInt16(&rec, 4, u.Intelligence);
  EncodeInt16(&rec, 6, u.Agility);
  EncodeInt32(&rec, 8, today);
  EncodeInt32(&rec, 12, u.GoldInHand);
  EncodeInt32(&rec, 16, u.GoldInVault);
  EncodeInt32(&rec, 20, u.Barracks);
  EncodeInt32(&rec, 24, u.Soldiers);
  EncodeInt32(&rec, 28, u.Experience);
  EncodeInt16(&rec, 32, u.Level);
  EncodeText(&rec, 34, 46, "VMNT : Agent location information");
  return rec;
}

TimePollResponsePayload TimePollResponsePayload::Decode(std::string_view rec) {
  TimePollResponsePayload p;
  p.RecordType = DecodeInt16(rec, 0);
  p.TransitDays = DecodeInt32(rec, 6);
  return p;
}

void TimePollResponsePayload::Encode(std::string* rec) const {
  Grow(rec);
  EncodeInt16(rec, 0, RecordType);
  EncodeInt32(rec, 6, TransitDays);
}

IndexFileUpdatePayload IndexFileUpdatePayload::Decode(std::string_view rec) {
  IndexFileUpdatePayload p;
  p.RecordType = DecodeInt16(rec, 0);
  p.Directive = DecodeInt16(rec, 6);
  p.Node = DecodeAddress(rec, 8);
  p.Second = DecodeAddress(rec, 14);
  p.BbsName = DecodeText(rec, 20, 30);
  p.SysopName = DecodeText(rec, 50, 30);
  // Read with the raw decoder, unlike the two names above, since both bytes count as stored.
  p.NodeNetId = DecodeRawText(rec, 80, 2);
  return p;
}

void IndexFileUpdatePayload::Encode(std::string* rec) const {
  Grow(rec);
  EncodeInt16(rec, 0, RecordType);
  EncodeInt16(rec, 6, Directive);
  EncodeAddress(rec, 8, Node);
  // An address takes three 16-bit numbers, six bytes, so Second follows Node directly at 8 + 6 =
  // 14 and ends where BbsName begins.
  EncodeAddress(rec, 14, Second);
  EncodeText(rec, 20, 30, BbsName);
  EncodeText(rec, 50, 30, SysopName);
  EncodeText(rec, 80, 2, NodeNetId);
}

WormPayload WormPayload::Decode(std::string_view rec) {
  WormPayload p;
  p.RecordType = DecodeInt16(rec, 0);
  p.WriterRecord = DecodeInt16(rec, 6);
  p.Date = DecodeInt32(rec, 8);
  p.Time = DecodeInt16(rec, 12);
  p.WormId = std::string(4, '\0');
  // Copied byte by byte, zeros included, so the id does not pass through the text decoder and is
  // always four characters long.
  for (size_t i = 0; i < 4; ++i) p.WormId[i] = DecodeChar(rec, 14 + i);
  p.Text = DecodeText(rec, 18, 66);
  return p;
}

void WormPayload::Encode(std::string* rec) const {
  Grow(rec);
  EncodeInt16(rec, 0, RecordType);
  EncodeInt16(rec, 6, WriterRecord);
  EncodeInt32(rec, 8, Date);
  EncodeInt16(rec, 12, Time);
  // Exactly four bytes are written: a shorter id is filled up with zeros ("AB" gives 'A', 'B', 0,
  // 0) and a longer one loses its tail.
  for (size_t i = 0; i < 4; ++i)
    EncodeChar(rec, 14 + i, i < WormId.size() ? WormId[i] : '\0');
  EncodeText(rec, 18, 66, Text);
}

RoutingResponsePayload RoutingResponsePayload::Decode(std::string_view rec) {
  RoutingResponsePayload p;
  p.RecordType = DecodeInt16(rec, 0);
  p.Line = DecodeText(rec, 2, 82);
  return p;
}

void RoutingResponsePayload::Encode(std::string* rec) const {
  Grow(rec);
  EncodeInt16(rec, 0, RecordType);
  // The line begins at offset 2 and so overwrites any check value set earlier; calling
  // SetPayloadCheck afterwards would replace its first four characters.
  EncodeText(rec, 2, 82, Line);
}

ResetPayload ResetPayload::Decode(std::string_view rec) {
  ResetPayload p;
  p.RecordType = DecodeInt16(rec, 0);
  p.ResetDate = DecodeInt32(rec, 6);
  p.AckFlag = DecodeChar(rec, 10);
  return p;
}

void ResetPayload::Encode(std::string* rec) const {
  Grow(rec);
  EncodeInt16(rec, 0, RecordType);
  EncodeInt32(rec, 6, ResetDate);
  // The flag is stored as it stands, without folding case, and WantsAck accepts only 'Y'.
  EncodeChar(rec, 10, AckFlag);
}

CoordinatorMessagePayload CoordinatorMessagePayload::Decode(
    std::string_view rec) {
  CoordinatorMessagePayload p;
  p.RecordType = DecodeInt16(rec, 0);
  // Same layout as RequestNotePayload; the record type tells the two apart.
  p.Text = DecodeText(rec, 6, 78);
  return p;
}

void CoordinatorMessagePayload::Encode(std::string* rec) const {
  Grow(rec);
  EncodeInt16(rec, 0, RecordType);
  EncodeText(rec, 6, 78, Text);
}

SelfCorrectionResponsePayload SelfCorrectionResponsePayload::Decode(
    std::string_view rec) {
  SelfCorrectionResponsePayload p;
  p.RecordType = DecodeInt16(rec, 0);
  p.Node = DecodeAddress(rec, 6);
  p.NodeStatus = DecodeInt16(rec, 12);
  p.BbsName = DecodeText(rec, 14, 30);
  p.SysopName = DecodeText(rec, 44, 30);
  p.RoutingCode = DecodeInt16(rec, 74);
  // The second address sits after the names here, not beside Node as in IndexFileUpdatePayload, so
  // the name offsets of the two layouts differ: 14 and 44 against 20 and 50.
  p.Connect = DecodeAddress(rec, 76);
  return p;
}

void SelfCorrectionResponsePayload::Encode(std::string* rec) const {
  Grow(rec);
  EncodeInt16(rec, 0, RecordType);
  EncodeAddress(rec, 6, Node);
  EncodeInt16(rec, 12, NodeStatus);
  EncodeText(rec, 14, 30, BbsName);
  EncodeText(rec, 44, 30, SysopName);
  EncodeInt16(rec, 74, RoutingCode);
  // Ends at 76 + 6 = 82; the last two bytes of the record are left as they were.
  EncodeAddress(rec, 76, Connect);
}

}  // namespace vardolin
