// vrealm log: a realm's logs as a person reads them, in UTF-8, whole runs
// at a time, from a given day on.

#include <cctype>

#include "data/julian.h"
#include "data/log_header.h"
#include "platform/cp437.h"
#include "platform/file_system.h"
#include "vrealm/args.h"
#include "vrealm/commands.h"
#include "vrealm/realm_files.h"

namespace vardolin::vrealm {

const char kLogUsage[] =
    "Usage: vrealm log DIR [FILE] [--since YYYY-MM-DD]\n"
    "Shows a log of the realm DIR as UTF-8 text, run headers included:\n"
    "FILE is VNet.Log (\"vnet\"), Vmnt.log (\"vmnt\") or Verr.log (\"verr\"),\n"
    "in any letter case; without FILE every one of the three that exists,\n"
    "each under its name. Control characters show as \"?\".\n\n"
    "  --since DATE   only the runs whose header is dated DATE or later\n";

namespace {

// These spellings serve as file names and headings, and their order is the order of display.
const char* const kLogs[] = {"VNet.Log", "Vmnt.log", "Verr.log"};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// "vnet", "VNET.LOG", "vnet.log" all name VNet.Log.
std::string LogName(const std::string& given) {
  std::string g = Lower(given);
  for (const char* log : kLogs) {
    std::string name = Lower(log);
    // The second test lets the name stand without its extension: "VMNT" becomes "vmnt", and
    // "vmnt.log" matches.
    if (g == name || g + ".log" == name) return log;
  }
  throw UsageError("no such log: " + given + " (VNet.Log, Vmnt.log or Verr.log)");
}

// YYYY-MM-DD as a day number.
int32_t SinceDay(const std::string& text) {
  // The shape is settled first so that std::stoi only ever sees digits: "2024-1-05" has nine
  // characters and is refused before any conversion.
  bool shape = text.size() == 10 && text[4] == '-' && text[7] == '-';
  for (size_t i = 0; shape && i < text.size(); ++i)
    if (i != 4 && i != 7 && !std::isdigit(static_cast<unsigned char>(text[i]))) shape = false;
  int year = shape ? std::stoi(text.substr(0, 4)) : 0;
  int month = shape ? std::stoi(text.substr(5, 2)) : 0;
  int day = shape ? std::stoi(text.substr(8, 2)) : 0;
  // The month is tested before MonthLength is called, so that function gets only 1 to 12 from
  // here. 2023-02-30 has the right shape but fails on the day.
  if (!shape || month < 1 || month > 12 || day < 1 || day > MonthLength(month, year))
    throw UsageError("--since takes a date YYYY-MM-DD: " + text);
  DateTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  return DayNumber(t);
}

// The lines of one log; with `since`, only those of runs dated on or after
// it (a run lasts until the next header line).
void ShowLog(Console& out, const std::string& text, std::optional<int32_t> since) {
  // With a date given, lines ahead of the first run header stay hidden, since no day is known for
  // them.
  bool showing = !since;
  for (const std::string& line : TextLines(text)) {
    std::optional<int32_t> day = RunHeaderDay(line);
    // Only a header line changes the state; the lines after it inherit it. A later header with an
    // earlier date hides its run again.
    if (day && since) showing = DaysBetween(*since, *day) >= 0;
    if (showing) out.PrintLine(MaskControlBytes(line));
  }
}

}  // namespace

void RunLog(const std::vector<std::string>& argv, Platform& platform) {
  OptionSpec spec;
  spec.with_value = {"since"};
  Args args(argv, spec);
  const std::vector<std::string>& pos = args.positional();
  if (pos.empty() || pos.size() > 2) throw UsageError("name one realm DIR and at most one log FILE");
  std::optional<int32_t> since;
  // The date and the log name are checked before the realm is opened, so a bad argument ends the
  // command before any output.
  if (args.Has("since")) since = SinceDay(args.Get("since"));
  std::vector<std::string> logs;
  if (pos.size() == 2) logs.push_back(LogName(pos[1]));
  else logs.assign(std::begin(kLogs), std::end(kLogs));
  FileSystem& fs = *platform.fs;
  RealmFiles realm = OpenRealm(fs, pos[0]);
  Console& out = *platform.console;
  bool any = false;
  for (const std::string& log : logs) {
    std::string path = realm.dir + log;
    if (!fs.Exists(path)) {
      // Only a log asked for by name is reported as missing. When all three are wanted, absent
      // ones are passed over, and the line after the loop speaks up if none was found.
      if (pos.size() == 2) out.PrintLine(log + ": not written yet in " + realm.dir);
      continue;
    }
    // The blank line separates logs, so it comes before each heading but the first.
    if (pos.size() == 1) out.PrintLine(std::string(any ? "\n" : "") + "== " + log + " ==");
    any = true;
    ShowLog(out, ReadWholeFile(fs, path), since);
  }
  if (!any && pos.size() == 1) out.PrintLine("No logs yet in " + realm.dir);
}

}  // namespace vardolin::vrealm
