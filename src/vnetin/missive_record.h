#ifndef VARDOLIN_VNETIN_MISSIVE_RECORD_H_
#define VARDOLIN_VNETIN_MISSIVE_RECORD_H_

// The missive record (type 9) and its text line records (type 10), 84
// bytes each like every transit record:
//
//   missive: 0 RecordType i16  2 CheckCopy i32  6 Recipient t20
//            26 Date i32  30 Time i16  32 AgentPassword t10
//            42 MsgStatus i16  44 Word43 i16  46 ReplyRealm i16
//            48 Sender t20  68..83 no field: keep what the buffer held
//   line:    0 RecordType i16  2 CheckCopy i32  6 Line t78

#include <cstdint>
#include <string>
#include <string_view>

namespace vardolin::vnetin {

inline constexpr int16_t kMissiveType = 9;
inline constexpr int16_t kMissiveLineType = 10;
inline constexpr size_t kMissiveLineWidth = 78;

struct MissiveRecord {
  int16_t RecordType = kMissiveType;
  int32_t CheckCopy = 0;  // no reader uses it
  std::string Recipient;
  int32_t Date = 0;
  int16_t Time = 0;
  std::string AgentPassword;
  int16_t MsgStatus = 1;
  int16_t Word43 = 1;
  int16_t ReplyRealm = 0;
  std::string Sender;

  static MissiveRecord Decode(std::string_view rec);
  // The same over `m`, whose texts' room is reused.
  static void DecodeInto(std::string_view rec, MissiveRecord* m);
  void Encode(std::string* rec) const;
};

struct MissiveLine {
  int16_t RecordType = kMissiveLineType;
  int32_t CheckCopy = 0;
  std::string Line;  // as stored, all 78 characters

  static MissiveLine Decode(std::string_view rec);
  // Only the line, into `line`, whose room is reused.
  static void DecodeLine(std::string_view rec, std::string* line);
  void Encode(std::string* rec) const;
};

}  // namespace vardolin::vnetin

#endif  // VARDOLIN_VNETIN_MISSIVE_RECORD_H_
