/*
 * Converts node index and alias records between bytes and structs, and builds address, routing and
 * status texts for a node. Decode and Encode of a record repeat the same offsets, so they must be
 * changed together. SetAddress and SetConnect alter the struct alone; the bytes follow at the next
 * Encode. RoutingReportText builds on MailTypeSuffix and AddressText, while StatusTag stands by
 * itself.
 */
#include "data/index_record.h"

#include "data/coding.h"
#include "data/number_text.h"

namespace vardolin {

std::string AddressText(const NodeAddress& a) {
  std::string text;
  AppendAddressText(&text, a);
  return text;
}

void AppendAddressText(std::string* out, const NodeAddress& a) {
  // Composed from the end in one buffer: one append for the three numbers.
  char text[3 * kDigitsRoom + 2];
  char* const end = text + sizeof text;
  // PutDigits takes the end of the free room and returns where its digits start, so the text grows
  // leftwards: for 1:2/3 first "3", then "/3", "2/3", ":2/3" and "1:2/3". Node, net and zone must
  // therefore come in this order.
  char* p = PutDigits(a.node, end);
  *--p = '/';
  p = PutDigits(a.net, p);
  *--p = ':';
  p = PutDigits(a.zone, p);
  // No terminating zero is written; the length is the distance from the first digit to the end of
  // the buffer.
  out->append(p, static_cast<size_t>(end - p));
}

// Same order and separators as AddressText, but each number takes the form that NumberAsPrinted
// gives it.
std::string AddressAsNumbers(const NodeAddress& a) {
  return NumberAsPrinted(a.zone) + ":" + NumberAsPrinted(a.net) + "/" +
         NumberAsPrinted(a.node);
}

IndexRecord IndexRecord::Decode(std::string_view rec) {
  IndexRecord r;
  r.IdxZone = DecodeInt16(rec, 0);
  r.IdxNet = DecodeInt16(rec, 2);
  r.IdxNode = DecodeInt16(rec, 4);
  r.SysopName = DecodeText(rec, 6, 30);
  // Shares DecodeBbsName, so a caller that needs the name alone can read it without decoding the
  // other fields, and both use one offset.
  r.BbsName = DecodeBbsName(rec);
  r.RoutingCode = DecodeInt16(rec, 66);
  r.LastReconInDate = DecodeInt32(rec, 68);
  r.PacketSeq = DecodeInt16(rec, 72);
  r.NodeStatus = DecodeInt16(rec, 74);
  r.MailType = DecodeInt16(rec, 76);
  r.OutDaysTotal = DecodeInt32(rec, 78);
  r.OutPolls = DecodeInt32(rec, 82);
  r.InDaysTotal = DecodeInt32(rec, 86);
  r.InPolls = DecodeInt32(rec, 90);
  // Read raw to keep both stored bytes, a trailing blank included.
  r.NodeNetId = DecodeRawText(rec, 94, 2);
  r.ConnectZone = DecodeInt16(rec, 96);
  r.ConnectNet = DecodeInt16(rec, 98);
  r.ConnectNode = DecodeInt16(rec, 100);
  r.NodeFlag = DecodeChar(rec, 102);
  r.NodeVersion = DecodeText(rec, 103, 4);
  r.LastReconOutDate = DecodeInt32(rec, 107);
  r.LastReconReplyDate = DecodeInt32(rec, 111);
  r.Archiver = DecodeChar(rec, 115);
  return r;
}

std::string IndexRecord::DecodeBbsName(std::string_view rec) { return DecodeText(rec, 36, 30); }

void IndexRecord::Encode(std::string* rec) const {
  // Grows a short buffer only; a longer one keeps its length and the bytes after the last field.
  if (rec->size() < kRecordSize) rec->resize(kRecordSize, '\0');
  EncodeInt16(rec, 0, IdxZone);
  EncodeInt16(rec, 2, IdxNet);
  EncodeInt16(rec, 4, IdxNode);
  EncodeText(rec, 6, 30, SysopName);
  EncodeText(rec, 36, 30, BbsName);
  EncodeInt16(rec, 66, RoutingCode);
  EncodeInt32(rec, 68, LastReconInDate);
  EncodeInt16(rec, 72, PacketSeq);
  EncodeInt16(rec, 74, NodeStatus);
  EncodeInt16(rec, 76, MailType);
  EncodeInt32(rec, 78, OutDaysTotal);
  EncodeInt32(rec, 82, OutPolls);
  EncodeInt32(rec, 86, InDaysTotal);
  EncodeInt32(rec, 90, InPolls);
  EncodeText(rec, 94, 2, NodeNetId);
  EncodeInt16(rec, 96, ConnectZone);
  EncodeInt16(rec, 98, ConnectNet);
  EncodeInt16(rec, 100, ConnectNode);
  EncodeChar(rec, 102, NodeFlag);
  EncodeText(rec, 103, 4, NodeVersion);
  EncodeInt32(rec, 107, LastReconOutDate);
  EncodeInt32(rec, 111, LastReconReplyDate);
  EncodeChar(rec, 115, Archiver);
}

void IndexRecord::SetAddress(const NodeAddress& a) {
  IdxZone = a.zone;
  IdxNet = a.net;
  IdxNode = a.node;
}

void IndexRecord::SetConnect(const NodeAddress& a) {
  ConnectZone = a.zone;
  ConnectNet = a.net;
  ConnectNode = a.node;
}

// Two address triples stand back to back, the "from" side at 0, 2 and 4 and the "to" side at 6, 8
// and 10.
AliasRecord AliasRecord::Decode(std::string_view rec) {
  AliasRecord r;
  r.AliasFromZone = DecodeInt16(rec, 0);
  r.AliasFromNet = DecodeInt16(rec, 2);
  r.AliasFromNode = DecodeInt16(rec, 4);
  r.AliasToZone = DecodeInt16(rec, 6);
  r.AliasToNet = DecodeInt16(rec, 8);
  r.AliasToNode = DecodeInt16(rec, 10);
  r.AliasNote = DecodeText(rec, 12, 30);
  r.AliasDate = DecodeInt32(rec, 42);
  return r;
}

void AliasRecord::Encode(std::string* rec) const {
  if (rec->size() < kRecordSize) rec->resize(kRecordSize, '\0');
  EncodeInt16(rec, 0, AliasFromZone);
  EncodeInt16(rec, 2, AliasFromNet);
  EncodeInt16(rec, 4, AliasFromNode);
  EncodeInt16(rec, 6, AliasToZone);
  EncodeInt16(rec, 8, AliasToNet);
  EncodeInt16(rec, 10, AliasToNode);
  EncodeText(rec, 12, 30, AliasNote);
  EncodeInt32(rec, 42, AliasDate);
}

std::string MailTypeSuffix(int16_t mail_type) {
  // Any value other than kMailHold, an unknown one included, reads as direct. The leading blank
  // lets the suffix be appended as it is.
  return mail_type == kMailHold ? " (Hold)" : " (Direct)";
}

std::string RoutingReportText(int16_t routing_code, int16_t mail_type,
                              const NodeAddress& route_to) {
  switch (routing_code) {
    case kRouteThisNode:
      return "This Node";
    case kRouteDefaultOutbound:
      return "Default Outbound" + MailTypeSuffix(mail_type);
    case kRouteDirect:
      return "Normal Outbound" + MailTypeSuffix(mail_type);
    default:
      // The via codes are a range, so they are tested here and not as cases. This is the one
      // branch that uses route_to; for other codes its value does not matter.
      if (routing_code >= kRouteViaMin && routing_code <= kRouteViaMax)
        return "Route to " + AddressText(route_to);
      // A code that fits nothing above gives the bare suffix, leading blank included.
      return MailTypeSuffix(mail_type);
  }
}

std::string StatusTag(int16_t node_status) {
  switch (node_status) {
    case kNodeActive:
      return " [A]";
    case kNodeCoordinator:
      return " [C]";
    case kNodeManagerStatus:
      return " [P]";
    case kNodeInactive:
      return " [I]";
    case kNodeDeleted:
      return " [D]";
    default:
      // An unknown status still gives a tag, of the same four characters' width as the others.
      return " [?]";
  }
}

}  // namespace vardolin
