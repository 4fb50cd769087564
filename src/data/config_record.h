#ifndef VARDOLIN_DATA_CONFIG_RECORD_H_
#define VARDOLIN_DATA_CONFIG_RECORD_H_

// VCFG.DAT: the installation's settings, record 1 of a file of 500-byte
// records in the game directory. Fields back to back from offset 0:
//
//   0 CfgText1 t30    30 DataPath t30    60 AscPath t30     90 AnsPath t30
// 120 LocalZone i16  122 LocalNet i16   124 LocalNode i16  126 NetmailPath t30
// 156 InboundPath t30 186 OutboundPath t30 216 UserRetentionDays i16
// 218 LastMaintDate i32 222 RealmName t30 252 CfgText14 t30 282 CfgLong15 i32
// 286 CfgWord16 (i16 in a 4-byte field) 290 RecordPath t30 320 WorkPath t30
// 350 NetId t2  352 PollFrequency i16  354 CfgText21 t30  384 Version t5
// 389 SelfCorrectDays i16 391 MaintRunning i16 393 ResetDate i32
// 397 CfgLong26 i32 401 CfgWord27 i16 403 PrevResetDate i32
// 407 LogKeepDays i16 409 CfgFlag30 c 410 CfgFlag31 c 411 CfgFiller t89

#include <cstdint>
#include <string>
#include <string_view>

namespace vardolin {

struct ConfigRecord {
  static constexpr size_t kRecordSize = 500;
  static constexpr const char* kFileName = "vcfg.dat";
  // ResetDate of a reset forced by the coordinator.
  static constexpr int32_t kForcedReset = 99999999;

  // Text fields hold their value without trailing spaces, except NetId,
  // which keeps both bytes as stored.
  std::string CfgText1;
  std::string DataPath;
  std::string AscPath;
  std::string AnsPath;
  int16_t LocalZone = 0;
  int16_t LocalNet = 0;
  int16_t LocalNode = 0;
  std::string NetmailPath;
  std::string InboundPath;
  std::string OutboundPath;
  int16_t UserRetentionDays = 0;
  int32_t LastMaintDate = 0;
  std::string RealmName;
  std::string CfgText14;
  int32_t CfgLong15 = 0;
  // Only the first two bytes of the 4-byte field are the value; the other
  // two are kept as they are.
  int16_t CfgWord16 = 0;
  std::string RecordPath;
  std::string WorkPath;
  std::string NetId = "  ";
  int16_t PollFrequency = 0;
  std::string CfgText21;
  std::string Version;
  int16_t SelfCorrectDays = 0;
  int16_t MaintRunning = 0;
  int32_t ResetDate = 0;
  int32_t CfgLong26 = 0;
  int16_t CfgWord27 = 0;
  int32_t PrevResetDate = 0;
  int16_t LogKeepDays = 0;
  char CfgFlag30 = ' ';
  char CfgFlag31 = ' ';
  std::string CfgFiller;

  static ConfigRecord Decode(std::string_view rec);
  // Writes every field into `rec` (the record buffer); bytes no field
  // covers keep their value. A shorter buffer is first grown to the record
  // size with zero bytes.
  void Encode(std::string* rec) const;

  // The path prefixes as they are put in front of file names: trimmed.
  std::string DataPrefix() const;
};

}  // namespace vardolin

#endif  // VARDOLIN_DATA_CONFIG_RECORD_H_
