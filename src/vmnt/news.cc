// The news roll-over: today's news becomes yesterday's, and today's file
// starts again with the masthead and, when a reset is pending or held back,
// the announcement. Both files are replaced with the run's other changes,
// so a crash leaves every news file with its old or its new text.

#include <string>

#include "data/julian.h"
#include "data/number_text.h"
#include "vmnt/steps.h"

namespace vardolin::vmnt {
namespace {

std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

std::string Masthead(VmntRun& run) {
  std::string text = Lines({
      "^H^WThe Vardolin Daily",
      " ",
      "^L^CAll the news that's fit to read for ^W" +
          NewsDate(0, 0, 0, run.Now()) + "!",
      "^H^Y*----------------------------------------------------------*",
      " ",
  });
  if (run.Reset.held_back) {
    text += Lines({"^H^RYour Sysop has overridden a scheduled reset of the game!",
                   "^L^WThe Reset will take place when the override is removed.",
                   " "});
  } else if (run.Reset.days_due > 0) {
    text += Lines({"^H^WALL PLAYERS NOTE. A ^RRESET^W is scheduled for^Y" +
                       NumberAsPrinted(run.Reset.days_due) + "^Wdays time!",
                   "^L^WDon't say you weren't warned!!! :-)", " "});
  }
  return text;
}

}  // namespace

void RollOverNews(VmntRun& run) {
  run.CurrentModule = "Sub-RollOverNews";
  Heading(run, "Rolling over the news files ... ", true);
  FileSystem& fs = run.fs();
  const std::string today = run.DataPath + "vnewst.vdi";
  const std::string yesterday = run.DataPath + "vnewsy.vdi";
  // Yesterday's file takes a copy of today's before today's is replaced.
  const std::string news = ReadWholeFile(fs, today);
  ReplaceFiles(run, {{yesterday, news}, {today, Masthead(run), &news}});
  Show(run, " OK.");
  Pause(run);
}

}  // namespace vardolin::vmnt
