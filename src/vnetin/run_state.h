#ifndef VARDOLIN_VNETIN_RUN_STATE_H_
#define VARDOLIN_VNETIN_RUN_STATE_H_

// Everything one run of the inbound manager holds: the platform, the files
// it keeps open from start to end (each with its one record buffer), the
// values decoded at start-up, the route values, and the state of the packet
// and group being read.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/config_record.h"
#include "data/index_record.h"
#include "data/message_base.h"
#include "data/user_record.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "platform/record_file.h"
#include "transit/transit_header.h"
#include "vnetin/missive_record.h"
#include "vnetin/safe_console.h"

namespace vardolin::vnetin {

inline constexpr const char* kProductName = "Vardolin";
inline constexpr const char* kProgramVersion = "2.21";
inline constexpr const char* kProgramName = "VNETIN";

// Equipment place names of armour positions 1..7.
inline constexpr const char* kBodySlotNames[7] = {"Body", "Head", "Ring", "Robe",
                                                  "Feet", "GArm", "GMag"};

// What the user look-ups compare, kept in memory for every user record so
// that a look-up reads only the record it leaves in the buffer.
struct UserIdentity {
  std::string UserName;  // trailing spaces removed
  std::string Handle;    // trailing spaces removed
  std::string PlainHandle;  // Handle without its colour codes
  char UserStatus = ' ';
};

// Record numbers of users, ascending, by a text of theirs.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
using UsersByText = std::unordered_map<std::string, std::vector<int16_t>, TextHash, std::equal_to<>>;

struct VnetinRun {
  explicit VnetinRun(Platform& p)
      : platform(p),
        fs(*p.fs),
        screen(*p.console),
        console(screen),
        keyboard(*p.keyboard),
        clock(*p.clock),
        processes(*p.processes) {}

  Platform& platform;
  FileSystem& fs;
  SafeConsole screen;
  Console& console;  // the screen
  Keyboard& keyboard;
  Clock& clock;
  ProcessRunner& processes;

  // Always a literal: set at every step, so a view, not a copy.
  std::string_view CurrentModule = "MAIN";
  std::string TodayText;
  int32_t Today = 0;

  // Open for the whole run, in the order they are opened.
  std::unique_ptr<RecordFile> users;
  std::unique_ptr<RecordFile> cfg;
  std::unique_ptr<RecordFile> idx;
  std::unique_ptr<RecordFile> game;
  std::unique_ptr<RecordFile> msghead;
  std::unique_ptr<RecordFile> msgtext;
  std::unique_ptr<RecordFile> transit;
  std::unique_ptr<TextFile> news;
  std::unique_ptr<TextFile> log;
  std::unique_ptr<RecordFile> alias;
  // Over msghead and msgtext; holds MsgHeadCount and MsgTextCount.
  std::unique_ptr<MessageBase> messages;
  // The lines of the missive delivered last: the next missive's lines
  // reuse their room.
  std::vector<std::string> missive_lines;
  // The missive record being handled, its texts' room reused.
  MissiveRecord missive;

  int16_t UserCount = 0;
  // user_ids[n - 1] is user record n as last read or written.
  std::vector<UserIdentity> user_ids;
  // The look-ups' index of user_ids, by user name and by handle (as
  // stored and without its colour codes); made afresh when first needed
  // after user_ids changed.
  UsersByText users_by_name;
  UsersByText users_by_handle;
  bool users_indexed = false;
  // The user record last decoded, and the bytes it was decoded from: the
  // same bytes read again are not decoded again.
  std::string decoded_user_bytes;
  UserRecord decoded_user;
  // The user record whose look-up entry was made from decoded_user and has
  // not changed since (0 none): reading it again leaves the look-ups alone.
  int16_t decoded_user_noted = 0;
  int16_t IndexCount = 0;
  int16_t TransitCount = 0;

  // Configuration record 1 as decoded at start-up.
  ConfigRecord config;
  NodeAddress Local;
  std::string NetId = "  ";  // untrimmed
  std::string DataPath;      // trimmed, put in front of file names
  std::string InboundPath;   // trimmed

  // Route definitions.
  std::string RealmName;
  int16_t CoordinatorRec = 0;
  NodeAddress Coordinator;
  int16_t LocalRealmRec = 0;
  int16_t DefaultOutboundRec = 0;
  std::vector<AliasRecord> AliasTable;

  // The packet being read: its records, the current record number R, and
  // the group state, which lasts across the records of one packet.
  std::unique_ptr<RecordFile> packet;
  std::string packet_path;
  int64_t PacketCount = 0;
  int64_t R = 0;
  int64_t GroupHeaderRec = 0;
  // Whether the header at GroupHeaderRec is marked processed on file. A
  // header is written only before its group is marked, and the walk never
  // comes back to it.
  bool group_marked = false;
  bool HeaderSeen = false;
  // Whether the payload records that follow belong to a group for this
  // realm that is being applied (false before the first group header and
  // after a group that was copied on or skipped as processed).
  bool applying_group = false;
  // The walk stopped in front of a group the local transit file cannot
  // take before VNETOUT has sent what it holds: the packet stays, that
  // group and those after it unmarked, for the next run.
  bool packet_kept = false;
  // The note of the group a failed run stopped in ("" for none).
  std::string failed_group;
  TransitHeader GroupHeader;  // Text1 and Text2 trimmed on both sides
  // The records of a group being passed on, gathered in room kept for the
  // run.
  std::string group_records;
  int16_t OrigNodeRec = 0;
  std::string OrigRealmName;

  // The current user: record number (0 none) and the record as last read
  // through the user file's buffer.
  int16_t UserRec = 0;
  std::string UserRecText;
  UserRecord User;

  // The one generator of the run's random draws.
  Random random;
};

}  // namespace vardolin::vnetin

#endif  // VARDOLIN_VNETIN_RUN_STATE_H_
