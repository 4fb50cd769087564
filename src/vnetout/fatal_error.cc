// The one handler of unexpected failures.

#include <string>

#include "data/log_header.h"
#include "platform/error.h"
#include "platform/record_file.h"
#include "vnetout/steps.h"

namespace vardolin::vnetout {

void ReportFatalError(VnetoutRun& run, int code) {
  const DateTime now = run.Now();
  const std::string date = DateText(now);
  const std::string time = TimeText(now);
  try {
    TextFile report(run.fs(), "Verr.log");
    for (const std::string& line :
         NetManagerFatalReport("VNETOUT", "VNetOut", kVersion, date, time, code,
                               run.current_module))
      report.AppendLine(line);
  } catch (const FatalError&) {
    // The notice below still tells the sysop; nothing else can be done.
  }
  Console& c = run.console();
  c.SetColor(kLightRed);
  c.PrintLine("VNetOut Error : " + date + " : " + time);
  c.PrintLine("       Please see VERR.LOG for informmation.");
  c.PrintLine("       Closing ...");
  c.SetColor(kGrey);
  c.Flush();
  run.Pause(5);
}

}  // namespace vardolin::vnetout
