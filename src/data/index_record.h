#ifndef VARDOLIN_DATA_INDEX_RECORD_H_
#define VARDOLIN_DATA_INDEX_RECORD_H_

// VIDX.DAT, the node index: one 120-byte record per realm of the network,
// under the data path. Fields back to back from offset 0:
//
//   0 IdxZone i16    2 IdxNet i16      4 IdxNode i16     6 SysopName t30
//  36 BbsName t30   66 RoutingCode i16 68 LastReconInDate i32
//  72 PacketSeq i16 74 NodeStatus i16  76 MailType i16  78 OutDaysTotal i32
//  82 OutPolls i32  86 InDaysTotal i32 90 InPolls i32   94 NodeNetId t2
//  96 ConnectZone i16 98 ConnectNet i16 100 ConnectNode i16 102 NodeFlag c
// 103 NodeVersion t4 107 LastReconOutDate i32 111 LastReconReplyDate i32
// 115 Archiver c    116..119 no field: keep what the buffer held
//
// VALIAS.DAT, the alias table: always 10 records of 46 bytes in the
// current directory:
//
//   0 AliasFromZone i16 2 AliasFromNet i16 4 AliasFromNode i16
//   6 AliasToZone i16   8 AliasToNet i16  10 AliasToNode i16
//  12 AliasNote t30    42 AliasDate i32

#include <cstdint>
#include <string>
#include <string_view>

#include "data/coding.h"

namespace vardolin {

struct NodeAddress {
  int16_t zone = 0;
  int16_t net = 0;
  int16_t node = 0;
  bool operator==(const NodeAddress&) const = default;
  // 0:0/0 means no address.
  bool IsNone() const { return zone == 0 && net == 0 && node == 0; }
};

// One number per address, for tables keyed by address.
inline uint64_t AddressKey(const NodeAddress& a) {
  return static_cast<uint64_t>(static_cast<uint16_t>(a.zone)) << 32 |
         static_cast<uint64_t>(static_cast<uint16_t>(a.net)) << 16 |
         static_cast<uint64_t>(static_cast<uint16_t>(a.node));
}

// "zone:net/node" with plain digits, as every text shows an address.
std::string AddressText(const NodeAddress& a);
// AddressText(a) appended to `out`, without a string of its own.
void AppendAddressText(std::string* out, const NodeAddress& a);
// The same with each number printed as a number (" 1 : 100 / 9 ").
std::string AddressAsNumbers(const NodeAddress& a);

// An address stored as three int16 values (zone, net, node) at `offset`.
// Inline: every group header holds three.
inline NodeAddress DecodeAddress(std::string_view rec, size_t offset) {
  return {DecodeInt16(rec, offset), DecodeInt16(rec, offset + 2), DecodeInt16(rec, offset + 4)};
}
inline void EncodeAddress(std::string* rec, size_t offset, const NodeAddress& a) {
  EncodeInt16(rec, offset, a.zone);
  EncodeInt16(rec, offset + 2, a.net);
  EncodeInt16(rec, offset + 4, a.node);
}

// RoutingCode values. 1..kRouteViaMax route through that index record.
inline constexpr int16_t kRouteThisNode = 32500;
inline constexpr int16_t kRouteDefaultOutbound = -1;
inline constexpr int16_t kRouteDirect = 0;
inline constexpr int16_t kRouteViaMin = 1;
inline constexpr int16_t kRouteViaMax = 32499;
// Working values of the link evaluation, never left in the file.
inline constexpr int16_t kRouteUnresolved = 32501;
inline constexpr int16_t kRouteMarked = -100;
inline constexpr int16_t kRouteMarkedDone = -200;

// NodeStatus values; kNodeNotActiveFrom and above count as not active.
inline constexpr int16_t kNodeActive = 0;
inline constexpr int16_t kNodeCoordinator = 10;
inline constexpr int16_t kNodeManagerStatus = 50;
inline constexpr int16_t kNodeNotActiveFrom = 50;
inline constexpr int16_t kNodeInactive = 100;
inline constexpr int16_t kNodeDeleted = 200;

// MailType of a directly mailed node.
inline constexpr int16_t kMailHold = 1;

struct IndexRecord {
  static constexpr size_t kRecordSize = 120;
  static constexpr const char* kFileName = "vidx.dat";

  int16_t IdxZone = 0;
  int16_t IdxNet = 0;
  int16_t IdxNode = 0;
  std::string SysopName;
  std::string BbsName;
  int16_t RoutingCode = 0;
  int32_t LastReconInDate = 0;
  int16_t PacketSeq = 0;
  int16_t NodeStatus = 0;
  int16_t MailType = 0;
  int32_t OutDaysTotal = 0;
  int32_t OutPolls = 0;
  int32_t InDaysTotal = 0;
  int32_t InPolls = 0;
  // Both bytes as stored, like the configured NetId.
  std::string NodeNetId = "  ";
  int16_t ConnectZone = 0;
  int16_t ConnectNet = 0;
  int16_t ConnectNode = 0;
  char NodeFlag = ' ';
  std::string NodeVersion;
  int32_t LastReconOutDate = 0;
  int32_t LastReconReplyDate = 0;
  char Archiver = ' ';

  static IndexRecord Decode(std::string_view rec);
  // BbsName alone, for callers that want only the realm's name.
  static std::string DecodeBbsName(std::string_view rec);
  // Writes every field into `rec` (the record buffer); bytes 116..119 keep
  // their value. A shorter buffer is first grown with zero bytes.
  void Encode(std::string* rec) const;

  NodeAddress Address() const { return {IdxZone, IdxNet, IdxNode}; }
  NodeAddress Connect() const { return {ConnectZone, ConnectNet, ConnectNode}; }
  void SetAddress(const NodeAddress& a);
  void SetConnect(const NodeAddress& a);
  bool IsNotActive() const { return NodeStatus >= kNodeNotActiveFrom; }
};

struct AliasRecord {
  static constexpr size_t kRecordSize = 46;
  static constexpr const char* kFileName = "valias.dat";
  static constexpr int kRecordCount = 10;

  // A default-constructed record is the empty alias.
  int16_t AliasFromZone = 0;
  int16_t AliasFromNet = 0;
  int16_t AliasFromNode = 0;
  int16_t AliasToZone = 0;
  int16_t AliasToNet = 0;
  int16_t AliasToNode = 0;
  std::string AliasNote;
  int32_t AliasDate = 0;

  static AliasRecord Decode(std::string_view rec);
  void Encode(std::string* rec) const;

  // A zero from-zone marks an unused record whatever else it holds.
  bool IsUsed() const { return AliasFromZone != 0; }
  NodeAddress From() const {
    return {AliasFromZone, AliasFromNet, AliasFromNode};
  }
  NodeAddress To() const { return {AliasToZone, AliasToNet, AliasToNode}; }
};

// " (Hold)" for MailType 1, " (Direct)" for any other value.
std::string MailTypeSuffix(int16_t mail_type);

// The routing column of the routing report: "This Node", "Default
// Outbound" or "Normal Outbound" with the mail type suffix, or "Route to " +
// the address of the record the code names (`route_to`, read by the
// caller; ignored for the other codes). A code no table row covers (a
// working value left behind, another negative number) shows only the mail
// type suffix.
std::string RoutingReportText(int16_t routing_code, int16_t mail_type,
                              const NodeAddress& route_to);

// " [A]", " [C]", " [P]", " [I]", " [D]", or " [?]" for any other status.
std::string StatusTag(int16_t node_status);

}  // namespace vardolin

#endif  // VARDOLIN_DATA_INDEX_RECORD_H_
