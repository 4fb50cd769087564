#ifndef VARDOLIN_VMNT_RUN_STATE_H_
#define VARDOLIN_VMNT_RUN_STATE_H_

// Everything one maintenance run holds: the platform, the options, the
// configuration as last read, the files the current steps keep open (each
// with its one record buffer), the counts, the reset state and the name of
// the running step.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/config_record.h"
#include "data/index_record.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/record_file.h"

namespace vardolin::vmnt {

inline constexpr const char* kProductName = "Vardolin";
inline constexpr const char* kProgramVersion = "2.21";
inline constexpr const char* kLogName = "Vmnt.log";

// Exit status of a run.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFatal = 1;
inline constexpr int kExitRefused = 3;

// Ends the run after its lines are out: one of the stops the program makes
// by design, with the exit status to give. A refusal says why, for the
// line on standard error that a batch file's log keeps.
struct RunStopped {
  int status = kExitRefused;
  std::string reason;
};

struct Options {
  std::string command_line;  // the arguments joined by blanks, upper-cased
  bool help = false;         // "/?" or "-?"
  bool override_guard = false;  // "/O"
  bool delay = false;           // "/D"
  std::string delay_text;       // what follows "/D" up to a blank
  bool asc_ans = false;         // "/A"
  bool score_only = false;      // "/S"
  bool reset = false;           // "/RESET"
  bool no_reset = false;        // "/NORESET"
  bool force_daily = false;     // "/+"
  bool debug = false;           // "DEBUG"
};

// The outcome of the reset check. A pending reset held back by /NORESET and
// one due in some days are told apart by the flag, not by a day count.
struct ResetStatus {
  bool held_back = false;
  int64_t days_due = 0;  // above 0: the reset is due in that many days
  bool Pending() const { return held_back || days_due > 0; }
};

// A file's bytes read whole into a buffer that is not cleared first: the
// message files run to megabytes.
struct FileBytes {
  std::unique_ptr<char[]> data;
  size_t size = 0;
  std::string_view view() const { return {data.get(), size}; }
};

// One 32-bit field of every whole record of a file, and the file's size.
struct Int32Field {
  std::vector<int32_t> values;
  size_t file_size = 0;
};

struct VmntRun {
  explicit VmntRun(Platform& p) : platform(p) {}

  // Its file system is the run's journal (vmnt.cc): every change takes
  // effect with the run, all or nothing.
  Platform& platform;
  Options options;
  std::string CurrentModule = "MAIN";

  int32_t Today = 0;
  int32_t LastRun = 0;
  int DelaySeconds = 0;
  bool SecondRun = false;
  ResetStatus Reset;

  // Configuration record 1 as last read, and the path prefixes from it.
  ConfigRecord config;
  std::string DataPath;

  // Open from start-up to the first closing of all files.
  std::unique_ptr<RecordFile> users;
  std::unique_ptr<RecordFile> msg_headers;
  std::unique_ptr<RecordFile> msg_texts;
  std::unique_ptr<RecordFile> transit;
  std::unique_ptr<RecordFile> index;
  // Opened by the first line logged after a closing of all files.
  std::unique_ptr<TextFile> log;

  int64_t UserCount = 0;
  int64_t MsgHeadCount = 0;
  int64_t MsgTextCount = 0;
  int64_t TransitCount = 0;
  int64_t IndexCount = 0;

  // Header numbers marked deleted in this run, in the order of marking.
  std::vector<int32_t> deletion_list;
  int removed_count = 0;
  // Whether a player is in the game: the packing steps are skipped.
  bool someone_online = false;

  // The message files as the purge and the packing see them: of each
  // header the fields they read (the purge's deletion marks are made
  // here), of each line the header it points back to. The files are read
  // whole only when the packing changes them; the packed files built from
  // them replace both files.
  struct HeadFields {
    int32_t first_text = 0;
    int16_t to_user = 0, from_user = 0, status = 0;
  };
  struct MessageFiles {
    // Each whole header (index h - 1), and the header file's size.
    std::vector<HeadFields> heads;
    size_t head_file_size = 0;
    // HeaderRec of each whole text record (index t - 1).
    Int32Field text_owners;
    // The files whole, once the packing changes them.
    FileBytes head_file, text_file;
    bool loaded = false;
  } messages;

  // The packed user file and message base and the files whose player
  // numbers change with them, built by the verification and the packing
  // and switched in together by the replacement.
  struct PackedFiles {
    // New user number of each old one (index u - 1), 0 for a player who
    // goes.
    std::vector<int16_t> new_user;
    // New header number of each old one (index h - 1), 0 for a header that
    // goes.
    std::vector<int32_t> new_header;
    // What the packing does with each header (index h - 1), as planned.
    std::vector<uint8_t> fates;
    std::string users;
    // Nothing for a message file the packing leaves as it is.
    std::optional<std::string> headers, texts;
    std::optional<std::string> mit, rooms;
    bool built = false;
  } packed;

  FileSystem& fs() { return *platform.fs; }
  Console& console() { return *platform.console; }
  DateTime Now() { return platform.clock->Now(); }
  NodeAddress LocalAddress() const {
    return {config.LocalZone, config.LocalNet, config.LocalNode};
  }
};

}  // namespace vardolin::vmnt

#endif  // VARDOLIN_VMNT_RUN_STATE_H_
