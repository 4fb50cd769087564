// The one handler of unexpected failures.

#include <string>

#include "data/log_header.h"
#include "platform/error.h"
#include "platform/record_file.h"
#include "vmnt/steps.h"

namespace vardolin::vmnt {

void ReportFatalError(VmntRun& run, int code) {
  const DateTime now = run.Now();
  const std::string date = DateText(now);
  const std::string time = TimeText(now);
  try {
    TextFile report(run.fs(), "Verr.log");
    for (const std::string& line :
         FatalReportLines("VMNT", "VMnt", kProgramVersion, date, time, code,
                          run.CurrentModule))
      report.AppendLine(line);
  } catch (const FatalError&) {
    // The notice below still tells the sysop; nothing else can be done.
  }
  Console& c = run.console();
  // The notice starts a line of its own, whatever the step left half done.
  c.NewLine();
  c.SetColor(kLightRed);
  c.PrintLine("VMnt Error : " + date + " : " + time);
  c.PrintLine("       Please see VERR.LOG for informmation.");
  c.PrintLine("       Closing ...");
  c.SetColor(kGrey);
  Wait(run, 5);
}

}  // namespace vardolin::vmnt
