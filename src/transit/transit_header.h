#ifndef VARDOLIN_TRANSIT_TRANSIT_HEADER_H_
#define VARDOLIN_TRANSIT_TRANSIT_HEADER_H_

// The header record of a transit file: record 1 (the file header) and the
// first record of every group (the group header) share this 84-byte layout:
//
//   0 RecordType i16   2 Checksum i32    6 Origin zone/net/node 3 x i16
//  12 Destination 3 x i16               18 Redirect 3 x i16
//  24 HeaderKind i16  26 Text1 t20      46 Text2 t20   66 SenderGender c
//  67 Date i32        71 Time i16       73 Processed i16
//  75 NetId t2        77..83 no field: keep what the buffer held

#include <cstdint>
#include <string>
#include <string_view>

#include "data/index_record.h"

namespace vardolin {

inline constexpr size_t kTransitRecordSize = 84;

// Where the origin and Processed lie, for the walks that read or set only
// those fields.
inline constexpr size_t kHeaderOriginOffset = 6;
inline constexpr size_t kHeaderProcessedOffset = 73;

// Record types of the container.
inline constexpr int16_t kFileHeaderRecord = 0;
inline constexpr int16_t kGroupHeaderRecord = 1;
// Read as a group header by the inbound reader only; never written.
inline constexpr int16_t kGroupHeaderRecordAlt = 999;

// Header kinds.
inline constexpr int16_t kKindOrdinary = 0;
inline constexpr int16_t kKindScheduledInvasion = 1;
inline constexpr int16_t kKindDeclaration = 2;
inline constexpr int16_t kKindAgentKill = 4;
inline constexpr int16_t kKindAliasEligible = 5;

inline constexpr const char* kTransitTitle = "Vardolin Transit.";
inline constexpr const char* kLocalHeaderWarning = "DON'T edit this file.";
inline constexpr const char* kOutboundHeaderWarning = "Do NOT edit.";

// The checksum factors. Every header ever written carries a checksum made
// with them, and other realms' programs compute the same value: they are
// fixed forever.
inline constexpr float kChecksumF1 = 1234.5f;
inline constexpr float kChecksumF2 = 0.37f;

struct TransitHeader {
  static constexpr size_t kRecordSize = kTransitRecordSize;

  int16_t RecordType = kFileHeaderRecord;
  int32_t Checksum = 0;
  NodeAddress Origin;
  NodeAddress Destination;
  NodeAddress Redirect;
  int16_t HeaderKind = kKindOrdinary;
  // Without trailing spaces; readers trim both sides before comparing.
  std::string Text1;
  std::string Text2;
  char SenderGender = ' ';
  int32_t Date = 0;
  int16_t Time = 0;
  int16_t Processed = 0;
  // Both bytes as stored.
  std::string NetId = "  ";

  static TransitHeader Decode(std::string_view rec);
  // The same over `h`, whose texts' room is reused.
  static void DecodeInto(std::string_view rec, TransitHeader* h);
  // Writes every field into `rec` (the record buffer); bytes 77..83 keep
  // their value. A shorter buffer is first grown with zero bytes.
  void Encode(std::string* rec) const;
};

// Sets the Processed field of the header in `rec` (the record buffer) and
// leaves every other byte as it is, as decoding it, setting the field and
// encoding it do.
void SetHeaderProcessed(std::string* rec, int16_t processed);
// The Processed field of a handled header as stored, for writing that
// field alone (RecordFile::WriteFieldBytes at kHeaderProcessedOffset).
std::string_view HandledMark();

// `CSumHeader&`: the checksum of the header in `rec`, over the raw bytes of
// the record type (0..1), origin and destination (6..17) and net id
// (75..76): S = their byte sum, T = S x F1 rounded, checksum = T / F2
// rounded (halves to even; the products are taken in double precision of
// the single-precision factors). Texts, date, time, kind and redirect do
// not enter it. A short record reads as if padded with zero bytes.
int32_t CSumHeader(std::string_view rec);
// T of that computation: the byte sum times F1, rounded. Some payloads carry
// it as their check value.
int32_t CSumIntermediate(std::string_view rec);
// The same for a decoded header, as Encode would store it.
int32_t CSumHeader(const TransitHeader& header);

// The file header of a new local transit file, checksum included.
TransitHeader LocalFileHeader(const NodeAddress& local, std::string_view net_id,
                              int32_t date, int16_t time);
// The file header of a new outbound packet for `destination`.
TransitHeader OutboundFileHeader(const NodeAddress& local,
                                 const NodeAddress& destination,
                                 std::string_view net_id, int32_t date,
                                 int16_t time);

// The outbound manager counts a redirect address when its zone is not 0,
// the inbound manager when any of its numbers is. The effective
// destination is the redirect address when there is one, else the
// destination.
bool OutboundHasRedirect(const TransitHeader& header);
bool InboundHasRedirect(const TransitHeader& header);
NodeAddress OutboundEffectiveDestination(const TransitHeader& header);
NodeAddress InboundEffectiveDestination(const TransitHeader& header);
// The kind the outbound manager acts on: a redirected group is ordinary
// whatever its field holds.
int16_t OutboundHeaderKind(const TransitHeader& header);

// Group header types: the writers' 1; the inbound reader also takes 999.
inline bool IsGroupHeaderType(int16_t type) {
  return type == kGroupHeaderRecord;
}
inline bool IsInboundGroupHeaderType(int16_t type) {
  return type == kGroupHeaderRecord || type == kGroupHeaderRecordAlt;
}

}  // namespace vardolin

#endif  // VARDOLIN_TRANSIT_TRANSIT_HEADER_H_
