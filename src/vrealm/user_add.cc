// vrealm user add: appends a local player with sensible starting values.

#include <string>

#include "data/coding.h"
#include "data/config_record.h"
#include "data/julian.h"
#include "data/user_record.h"
#include "platform/cp437.h"
#include "platform/file_system.h"
#include "platform/record_file.h"
#include "vrealm/args.h"
#include "vrealm/commands.h"
#include "vrealm/record_layouts.h"

namespace vardolin::vrealm {

const char kUserAddUsage[] =
    "Usage: vrealm user add DIR --name NAME --handle HANDLE [options]\n"
    "Appends a local player to DIR/vusr.dat and prints its record number.\n\n"
    "  --name NAME          BBS user name (at most 20 characters)\n"
    "  --handle HANDLE      game name, may hold ^ colour codes (at most 20)\n"
    "  --gender M|F         default M\n"
    "  --gold N             gold in hand (default 100)\n"
    "  --soldiers N         soldiers in residence (default 0)\n"
    "  --barracks N         barracks (default: enough for the soldiers)\n"
    "  --level N            level 1..46 (default 1)\n"
    "  --experience N       experience points (default 0)\n"
    "  --agent ADDRESS      make an agent record whose home realm is ADDRESS\n"
    "  --password TEXT      agent password (stored in upper case)\n"
    "  --set FIELD=VALUE    any other field of the record by name; repeatable\n";

namespace {

// Counts bytes, so it must be given text already in code page 437, where one byte is one
// character. Empty text is refused as well.
void CheckWidth(const std::string& text, size_t width, const std::string& what) {
  if (text.empty()) throw UsageError(what + " must not be empty");
  if (text.size() > width)
    throw UsageError(what + " is longer than " + std::to_string(width) +
                     " characters: " + text);
}

}  // namespace

void RunUserAdd(const std::vector<std::string>& argv, Platform& platform) {
  OptionSpec spec;
  spec.with_value = {"name",  "handle",     "gender", "gold",     "soldiers",
                     "barracks", "level", "experience", "agent", "password", "set"};
  spec.repeatable = {"set"};
  Args args(argv, spec);
  if (args.positional().size() != 1) throw UsageError("name exactly one realm DIR");
  // The separator is added here, so the file names below can simply be appended.
  std::string dir = args.positional()[0] + "/";
  if (!args.Has("name") || !args.Has("handle"))
    throw UsageError("--name and --handle are required");
  FileSystem& fs = *platform.fs;
  // The configuration file is what marks a directory as a realm.
  if (!fs.Exists(dir + "vcfg.dat")) throw UsageError("no realm in " + dir + " (no vcfg.dat)");

  // Converted before the width check: "Zoë" takes four bytes in UTF-8 but three in the record.
  std::string name = Utf8ToCp437(args.Get("name"));
  std::string handle = Utf8ToCp437(args.Get("handle"));
  CheckWidth(name, 20, "--name");
  CheckWidth(handle, 20, "--handle");
  std::string gender = ToUpper(args.Get("gender", "M"));
  if (gender != "M" && gender != "F") throw UsageError("--gender is M or F");

  int32_t today = DayNumber(platform.clock->Now());
  // Starts from the values of a new agent. The lines below turn it into a local player by clearing
  // the agent flag and home mark, and the --agent branch later sets them again.
  UserRecord u = NewAgentRecord(today);
  // Filled with blanks first, so bytes that Encode does not write stay blank.
  std::string rec(UserRecord::kRecordSize, ' ');
  u.UserName = name;
  u.Handle = handle;
  u.Gender = gender[0];
  u.HomeFlagChar = ' ';
  u.AgentFlag = 0;
  u.JoinDate = today;
  // Not in the game, and the day's counters clear, as the game leaves a
  // player between sessions.
  u.OnlineFlag = 0;
  u.DailyZero207 = 0;
  u.Decay268 = 0;
  u.DailyZero270 = 0;
  u.DailyZero272 = 0;
  u.HealThreshold = 50;
  u.Morale = 100;
  u.FoodRation = 4;
  u.FoodStores = 1000;
  u.LandTitles = 10;
  u.CurrProd = 100;
  u.DestProd = 100;
  // The three deployment shares add up to 100.
  u.DeployCastle = 34;
  u.DeployStores = 33;
  u.DeployLand = 33;
  u.LastDailyUpdate = today;
  u.GoldInHand = static_cast<int32_t>(
      ParseNumber(args.Get("gold", "100"), 0, INT32_MAX, "--gold"));
  u.Soldiers = static_cast<int32_t>(
      ParseNumber(args.Get("soldiers", "0"), 0, INT32_MAX, "--soldiers"));
  // By default one barracks for each 100 soldiers begun: 0 soldiers need 0, 1 needs 1, and 250
  // give 349 / 100 = 3. The sum is made in 64 bits because adding 99 to the largest allowed number
  // would overflow 32. Soldiers must be set before this line.
  u.Barracks = static_cast<int32_t>(ParseNumber(
      args.Get("barracks", std::to_string((int64_t{u.Soldiers} + 99) / 100)), 0,
      INT32_MAX, "--barracks"));
  u.Level = static_cast<int16_t>(ParseNumber(args.Get("level", "1"), 1, 46, "--level"));
  u.Experience = static_cast<int32_t>(
      ParseNumber(args.Get("experience", "0"), 0, INT32_MAX, "--experience"));
  // Only an agent gets a home address. Its home name is the user name, and its home mark is the
  // gender letter, where a local player has a blank.
  if (args.Has("agent")) {
    NodeAddress home = ParseAddress(args.Get("agent"));
    u.AgentFlag = 1;
    u.HomeZone = home.zone;
    u.HomeNet = home.net;
    u.HomeNode = home.node;
    u.HomeName = name;
    u.HomeFlagChar = u.Gender;
  }
  if (args.Has("password")) {
    // Upper case comes before the check, so the text measured is the text stored, at most 10
    // bytes.
    std::string pw = ToUpper(Utf8ToCp437(args.Get("password")));
    CheckWidth(pw, 10, "--password");
    u.AgentPassword = pw;
  }
  u.Encode(&rec);

  // Works on the encoded bytes, so a --set value wins over the option or default for the same
  // field. Encoding again after this would undo it.
  ApplyFieldSettings(UserLayout().fields, &rec, args.All("set"), "--set", "user");


  // A realm still configured for 2.20 keeps the older layout, whose last
  // fields were filler.
  std::string cfg = ReadWholeFile(fs, dir + "vcfg.dat");
  // Width for width, so the record keeps its length. As this follows --set, values given there for
  // these fields are blanked too in such a realm.
  if (Trim(ConfigRecord::Decode(cfg).Version) == "2.20")
    rec.replace(UserRecord::kV221FieldsOffset, UserRecord::kV221FieldsWidth,
                UserRecord::kV221FieldsWidth, ' ');

  // The user file is opened only after the options have been accepted, so a usage error leaves it
  // as it was.
  RecordFile users(fs, dir + "vusr.dat", UserRecord::kRecordSize);
  users.buffer() = rec;
  // Append returns the number of the new record, which the usage text promises to print.
  int64_t n = users.Append();
  platform.console->PrintLine("User " + std::to_string(n) + ": " + name + " (" +
                              handle + ")");
}

}  // namespace vardolin::vrealm
