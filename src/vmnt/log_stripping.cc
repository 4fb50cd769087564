// Log stripping: each log keeps the runs whose header date lies within the
// last LogKeepDays days. The stripped log replaces the log with the run's
// other changes, so a crash leaves the old or the new log.

#include <string>
#include <vector>

#include "data/julian.h"
#include "data/log_header.h"
#include "data/number_text.h"
#include "vmnt/steps.h"

namespace vardolin::vmnt {
namespace {

// The logs in the order they are stripped. The net managers, the error
// report and this program write theirs in the game directory; the game
// keeps its play log under the data path.
// A missing log is created under the name its writer gives it.
struct LogFile {
  const char* base;
  const char* writers_name;
  bool in_data_path;
};
constexpr LogFile kLogs[] = {{"vnet", "VNet.Log", false},
                             {"verr", "Verr.log", false},
                             {"vmnt", kLogName, false},
                             {"vplay", "vplay.log", true}};

void StripOne(VmntRun& run, const LogFile& which) {
  const std::string dir = which.in_data_path ? run.DataPath : "";
  const std::string path = dir + which.base + ".log";
  const int16_t keep_days = run.config.LogKeepDays;
  ShowPart(run, "     Processing ");
  ShowPart(run, path, kCyan);
  Show(run, ".", kCyan);
  // This run's own lines are appended again by the next line logged.
  run.log.reset();
  FileSystem& fs = run.fs();
  if (!fs.Exists(path)) WriteWholeFile(fs, dir + which.writers_name, "");
  const std::string text = ReadWholeFile(fs, path);
  Show(run, "     Retaining" + NumberAsPrinted(keep_days) + "days log data.");
  Console& c = run.console();
  std::string kept;
  bool keep = false;
  int64_t counter = 1;
  for (const std::string& line : TextLines(text)) {
    c.MoveToColumn(1);
    c.Print("     Processing Log Line :" + NumberAsPrinted(++counter));
    if (const auto day = RunHeaderDay(line))
      keep = DaysBetween(*day, run.Today) <= keep_days;
    if (keep) kept += line + "\r\n";
  }
  c.NewLine();
  Show(run, "");
  ShowPart(run, "     ");
  ReplaceFiles(run, {{path, std::move(kept), &text}});
  Show(run, "        1 file(s) copied.");
}

}  // namespace

void StripLogs(VmntRun& run) {
  Heading(run, "Stripping Log Files ...");
  ReadConfig(run);
  const int16_t keep_days = run.config.LogKeepDays;
  if (keep_days < 1 || keep_days > 999) {
    Show(run, "Log Stripping not requested in the Manager. Bypassed.");
  } else {
    for (const LogFile& log : kLogs) StripOne(run, log);
  }
  Show(run, " OK.");
}

}  // namespace vardolin::vmnt
