#ifndef VARDOLIN_TRANSIT_ADMIN_PAYLOADS_H_
#define VARDOLIN_TRANSIT_ADMIN_PAYLOADS_H_

// Payload records of the network-administration types. Every payload has
// its record type at offset 0 (i16); bytes 2..5 hold an int32 whose meaning
// depends on the type (PayloadCheck). Encode writes the record type and
// the type's fields only: every other byte keeps what the buffer held,
// which right after a group header is that header's bytes.

#include <cstdint>
#include <string>
#include <string_view>

#include "data/index_record.h"
#include "data/user_record.h"
#include "transit/record_types.h"

namespace vardolin {

// Bytes 2..5 of a payload record.
int32_t PayloadCheck(std::string_view rec);
void SetPayloadCheck(std::string* rec, int32_t value);
// Offset 0 of any transit record.
int16_t RecordTypeOf(std::string_view rec);

// Type 20:   6 Node 3 x i16   12 BbsName t30   42 SysopName t30
//           72..83 unused
struct NodeFileUpdatePayload {
  static constexpr size_t kRecordSize = 84;
  int16_t RecordType = kNodeFileUpdate;
  NodeAddress Node;
  std::string BbsName;
  std::string SysopName;
  static NodeFileUpdatePayload Decode(std::string_view rec);
  void Encode(std::string* rec) const;
};

// Types 22, 35, 40: the handlers read nothing; the net managers write a
// note:   6 Text t78
struct RequestNotePayload {
  static constexpr size_t kRecordSize = 84;
  int16_t RecordType = kTimePollRequest;
  std::string Text;
  static RequestNotePayload Decode(std::string_view rec);
  void Encode(std::string* rec) const;
};

// Type 43 as the realm holding agent record `u` reports it home, whole
// (blanks where no field is):   2 Strength i16   4 Intelligence i16
//   6 Agility i16   8 Date i32 (`today`)   12 GoldInHand i32
//  16 GoldInVault i32   20 Barracks i32   24 Soldiers i32   28 Experience i32
//  32 Level i16   34 Text t46   80..83 blank
std::string AgentLocationRecord(const UserRecord& u, int32_t today);

// Type 23:   6 TransitDays i32   10..83 unused
struct TimePollResponsePayload {
  static constexpr size_t kRecordSize = 84;
  int16_t RecordType = kTimePollResponse;
  int32_t TransitDays = 0;
  static TimePollResponsePayload Decode(std::string_view rec);
  void Encode(std::string* rec) const;
};

// Directives of type 31.
inline constexpr int16_t kDirectiveAddNode = 1;
inline constexpr int16_t kDirectiveUpdateNode = 2;
inline constexpr int16_t kDirectiveDeleteNode = 3;
inline constexpr int16_t kDirectiveReactivateNode = 4;
inline constexpr int16_t kDirectiveConnectionUpdate = 5;

// Type 31:   6 Directive i16   8 Node 3 x i16   14 Second 3 x i16
//           20 BbsName t30    50 SysopName t30  80 NodeNetId t2
//           82..83 unused
struct IndexFileUpdatePayload {
  static constexpr size_t kRecordSize = 84;
  int16_t RecordType = kIndexFileUpdate;
  int16_t Directive = 0;
  NodeAddress Node;
  // The connect address (add, connection update) or the new address
  // (update).
  NodeAddress Second;
  std::string BbsName;
  std::string SysopName;
  std::string NodeNetId = "  ";  // both bytes as stored
  static IndexFileUpdatePayload Decode(std::string_view rec);
  void Encode(std::string* rec) const;
};

// Stage tags at the start of a worm record's text.
inline constexpr const char* kWormPassedThrough = "Worm002";
inline constexpr const char* kWormWentThrough = "Worm003";
inline constexpr const char* kWormArrived = "Worm004";

// Types 32, 33:   6 WriterRecord i16   8 Date i32   12 Time i16
//                14 WormId 4 raw bytes 18 Text t66 (7-character stage tag,
//                then the description)
struct WormPayload {
  static constexpr size_t kRecordSize = 84;
  int16_t RecordType = kWormTransit;
  int16_t WriterRecord = 0;  // the writer's own node index record
  int32_t Date = 0;
  int16_t Time = 0;
  std::string WormId = std::string(4, '\0');  // copied unchanged
  std::string Text;
  static WormPayload Decode(std::string_view rec);
  void Encode(std::string* rec) const;
};

// Type 36:   2 Line t82 (no check field)
struct RoutingResponsePayload {
  static constexpr size_t kRecordSize = 84;
  int16_t RecordType = kRoutingResponse;
  std::string Line;
  static RoutingResponsePayload Decode(std::string_view rec);
  void Encode(std::string* rec) const;
};

// Types 37, 38, 44:   6 ResetDate i32 (read by 37 only)   10 AckFlag c
//                    11..83 unused
struct ResetPayload {
  static constexpr size_t kRecordSize = 84;
  int16_t RecordType = kGameResetRequest;
  int32_t ResetDate = 0;
  char AckFlag = ' ';
  // Only an upper-case "Y" asks for an acknowledgement.
  bool WantsAck() const { return AckFlag == 'Y'; }
  static ResetPayload Decode(std::string_view rec);
  void Encode(std::string* rec) const;
};

// Type 39:   6 Text t78
struct CoordinatorMessagePayload {
  static constexpr size_t kRecordSize = 84;
  int16_t RecordType = kCoordinatorMessage;
  std::string Text;
  static CoordinatorMessagePayload Decode(std::string_view rec);
  void Encode(std::string* rec) const;
};

// Type 41, one per node of the answering realm's index:
//    6 Node 3 x i16   12 NodeStatus i16   14 BbsName t30   44 SysopName t30
//   74 RoutingCode i16 76 Connect 3 x i16 82..83 unused
struct SelfCorrectionResponsePayload {
  static constexpr size_t kRecordSize = 84;
  int16_t RecordType = kSelfCorrectionResponse;
  NodeAddress Node;
  int16_t NodeStatus = 0;
  std::string BbsName;
  std::string SysopName;
  int16_t RoutingCode = 0;
  NodeAddress Connect;
  static SelfCorrectionResponsePayload Decode(std::string_view rec);
  void Encode(std::string* rec) const;
};

}  // namespace vardolin

#endif  // VARDOLIN_TRANSIT_ADMIN_PAYLOADS_H_
