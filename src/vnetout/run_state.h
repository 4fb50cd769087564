#ifndef VARDOLIN_VNETOUT_RUN_STATE_H_
#define VARDOLIN_VNETOUT_RUN_STATE_H_

// Everything one run of the outbound manager holds: the platform, the
// options, the files it keeps open (each with its one record buffer), the
// counts and configuration values, and the name of the running operation.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/config_record.h"
#include "data/index_record.h"
#include "platform/clock.h"
#include "platform/command_line.h"
#include "platform/cp437.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "platform/record_file.h"
#include "transit/failed_group.h"
#include "transit/transit_header.h"

namespace vardolin::vnetout {

inline constexpr const char* kVersion = "2.21";

// Ends the run after its messages have been shown and logged: one of the
// stops the program makes by design (exit status 3). `reason` is the line
// for standard error, when the stop has one of its own.
struct RunStopped {
  std::string reason;
};

struct Options {
  std::string command_line;  // the arguments joined by blanks, upper-cased
  CommonOption common = CommonOption::kNone;  // --help, -h, --version
  std::string refused;       // the first argument that holds no option
  bool help = false;         // "/?"
  bool delay = false;        // "/D"
  bool full_log = false;     // "/F"
  bool squish_bink = false;  // "/SB"
};

// One valid packet of this net in the outbound directory.
struct OutboundPacket {
  std::string file_name;  // without the directory
  NodeAddress destination;
  // Wide: groups passing through, or the copies of broadcasts, may come
  // to more than 16 bits can count.
  int64_t update_count = 0;
  // Opened once and kept open until the packets are compressed.
  std::unique_ptr<RecordFile> file;
};

// The group being tossed, decoded from its header with the aliases applied.
struct CurrentGroup {
  int64_t header_position = 0;
  NodeAddress origin;
  NodeAddress target;
  NodeAddress redirect;
  int32_t date = 0;
  int16_t time = 0;
  std::string text1;
  std::string text2;
  char sender_gender = ' ';
  int16_t processed = 0;
  // Cleared only by a scheduled invasion that is not due yet.
  bool mark = true;
};

// An index record as last read and decoded: its bytes, the version of the
// file they were read from, and the record they decode to.
struct DecodedIndexRecord {
  std::string bytes;
  std::optional<uint64_t> version;
  IndexRecord record;
};

struct VnetoutRun {
  explicit VnetoutRun(Platform& p) : platform(p) {}

  Platform& platform;
  Options options;
  std::string current_module = "MAIN";

  DateTime start;
  int32_t today = 0;

  std::unique_ptr<RecordFile> users;
  std::unique_ptr<RecordFile> config_file;
  std::unique_ptr<RecordFile> index;
  std::unique_ptr<RecordFile> msg_headers;
  std::unique_ptr<RecordFile> msg_texts;
  std::unique_ptr<RecordFile> transit;
  std::unique_ptr<RecordFile> alias;
  std::unique_ptr<TextFile> log;
  // Opened by the first invasion launched, kept to the end.
  std::unique_ptr<RecordFile> mit;

  ConfigRecord config;
  std::string data_prefix;      // trimmed DataPath
  std::string outbound_prefix;  // trimmed OutboundPath
  std::string netmail_prefix;   // trimmed NetmailPath

  int64_t user_count = 0;
  int64_t index_count = 0;
  int64_t transit_count = 0;

  int16_t home_record = 0;
  int16_t default_outbound_record = 0;

  // 0 until the netmail directory has been scanned. Kept wide so that a
  // message with a large number never makes the next one wrap.
  int64_t next_message_number = 0;

  // By record number (element 0 unused); see ReadIndexRecord. Each on its
  // own: growing the table moves no record a caller holds.
  std::vector<std::unique_ptr<DecodedIndexRecord>> index_records;
  // The alias records in use, of the alias file's version
  // `used_aliases_version`; see UsedAliases.
  std::vector<AliasRecord> used_aliases;
  std::optional<uint64_t> used_aliases_version;

  // The screen line of a group being built: one buffer for the lines of
  // every group.
  std::string line;

  std::vector<OutboundPacket> packets;
  // The first of `packets` for each destination, for packets[0] up to
  // packets[packets_indexed - 1]; see TossGroup.
  std::unordered_map<uint64_t, size_t> packet_of;
  size_t packets_indexed = 0;
  CurrentGroup group;
  // The group header being tossed, decoded over the last one.
  TransitHeader header;
  // Headers of the groups tossed whose Processed mark is not yet written,
  // in order. The compaction that follows the toss leaves them out of the
  // new transit file as if marked; the marks are written before anything
  // else could see the file: a commit during the toss, a designed stop.
  std::vector<int64_t> tossed_marks;
  // The note of the group a failed run stopped in ("" for none), and the
  // group of the local transit file being handled (header 0 between
  // groups).
  std::string failed_group;
  FailedGroup handling;

  Random random;
  // Invasion numbers of the MIT records under way and of the invasions sent
  // in this run; filled when the first invasion is launched.
  std::set<int32_t> invasion_numbers;
  bool invasion_numbers_loaded = false;

  FileSystem& fs() { return *platform.fs; }
  Console& console() { return *platform.console; }
  DateTime Now() { return platform.clock->Now(); }
  NodeAddress LocalAddress() const {
    return {config.LocalZone, config.LocalNet, config.LocalNode};
  }
  // Screen and log helpers.
  // Names from other realms (the index's realm names among them) reach the
  // screen and the log: no control byte goes to the sysop's terminal, where
  // it would act as a command, nor raw into the log.
  void Show(const std::string& line) {
    if (HasControlBytes(line)) return platform.console->PrintLine(MaskControlBytes(line));
    platform.console->PrintLine(line);
  }
  void Log(const std::string& line) { log->AppendLine(MaskControlBytes(line)); }
  void ShowAndLog(const std::string& line) {
    Show(line);
    Log(line);
  }
  // Full log mode lines.
  void LogFull(const std::string& line) {
    if (options.full_log) Log(line);
  }
  void Pause(int seconds) { platform.keyboard->Pause(seconds); }
  // Shows "Terminating" and stops the run.
  [[noreturn]] void Terminate(const std::string& reason);
};

}  // namespace vardolin::vnetout

#endif  // VARDOLIN_VNETOUT_RUN_STATE_H_
