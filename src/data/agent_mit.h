#ifndef VARDOLIN_DATA_AGENT_MIT_H_
#define VARDOLIN_DATA_AGENT_MIT_H_

// On a player's home realm: the latest report of each of his remote castles
// (VAGENT.DAT, under the data path) and one record per invasion under way
// (VMIT.DAT, in the game directory).
//
// Agent record, 100 bytes from offset 0:
//   0 OwnerName t20  20 AgentHandle t20  40 AgentZone i16  42 AgentNet i16
//  44 AgentNode i16  46 Strength i16  48 Intelligence i16  50 Agility i16
//  52 ReportDate i32 56 GoldInHand i32 60 GoldInVault i32 64 Barracks i32
//  68 Soldiers i32   72 Experience i32 76 Level i16       78 Unused t22
//
// MIT record, 80 bytes from offset 0:
//   0 Owner i16  2 OwnerHandle t20  22 TargetName t20  42 TargetZone i16
//  44 TargetNet i16  46 TargetNode i16  48 Armor i16  50 Weapon i16
//  52 Objective i16  54 AttackMorale i16  56 DateSent i32
//  60 ReturnedFlag i16  62 Soldiers i32  66 InvasionNumber i32
//  70..79 no field: keep what the buffer held

#include <cstdint>
#include <string>
#include <string_view>

#include "data/index_record.h"
#include "platform/record_file.h"

namespace vardolin {

struct AgentRecord {
  static constexpr size_t kRecordSize = 100;
  static constexpr const char* kFileName = "vagent.dat";

  std::string OwnerName;
  std::string AgentHandle;
  int16_t AgentZone = 0;
  int16_t AgentNet = 0;
  int16_t AgentNode = 0;
  int16_t Strength = 0;
  int16_t Intelligence = 0;
  int16_t Agility = 0;
  int32_t ReportDate = 0;
  int32_t GoldInHand = 0;
  int32_t GoldInVault = 0;
  int32_t Barracks = 0;
  int32_t Soldiers = 0;
  int32_t Experience = 0;
  int16_t Level = 0;
  std::string Unused;

  static AgentRecord Decode(std::string_view rec);
  void Encode(std::string* rec) const;

  NodeAddress Realm() const { return {AgentZone, AgentNet, AgentNode}; }
};

// MIT ReturnedFlag values.
inline constexpr int16_t kMitUnderWay = 0;
inline constexpr int16_t kMitClosed = 1;
inline constexpr int16_t kMitCamped = 2;  // home, camped outside the castle

// MIT Objective values.
inline constexpr int16_t kObjectiveWarehouses = 1;
inline constexpr int16_t kObjectiveCrops = 2;
inline constexpr int16_t kObjectiveCastle = 3;

struct MitRecord {
  static constexpr size_t kRecordSize = 80;
  static constexpr const char* kFileName = "vmit.dat";

  int16_t Owner = 0;
  std::string OwnerHandle;
  std::string TargetName;
  int16_t TargetZone = 0;
  int16_t TargetNet = 0;
  int16_t TargetNode = 0;
  int16_t Armor = 0;
  int16_t Weapon = 0;
  int16_t Objective = 0;
  int16_t AttackMorale = 0;
  int32_t DateSent = 0;
  int16_t ReturnedFlag = 0;
  int32_t Soldiers = 0;
  int32_t InvasionNumber = 0;

  static MitRecord Decode(std::string_view rec);
  // Bytes 70..79 keep their value; a shorter buffer is first grown.
  void Encode(std::string* rec) const;

  NodeAddress Target() const { return {TargetZone, TargetNet, TargetNode}; }
};

// The first agent record from record 1 whose owner name and handle equal
// the given ones (both sides trimmed, letter case ignored) and whose realm
// is `realm`; 0 when none. The buffer holds the last record read.
int64_t FindAgentRecord(RecordFile& agents, std::string_view owner_name,
                        std::string_view agent_handle,
                        const NodeAddress& realm);

// Writes `report` over the agent record of its key, or appends it as
// record count + 1 when there is none; returns the record number.
int64_t StoreAgentReport(RecordFile& agents, const AgentRecord& report);

// The first MIT record from record 1 with this target address and
// invasion number; 0 when none. The buffer holds the last record read.
int64_t FindMitRecord(RecordFile& mits, const NodeAddress& target,
                      int32_t invasion_number);

}  // namespace vardolin

#endif  // VARDOLIN_DATA_AGENT_MIT_H_
