// The one fatal-error handler: the report in Verr.log naming CurrentModule,
// the notice on the screen and the pause. The run has rolled back the
// groups it had not committed; the inbound packets are not deleted, so the
// next run takes them again and skips the groups already marked processed.

#include <exception>

#include "data/log_header.h"
#include "platform/record_file.h"
#include "vnetin/steps.h"

namespace vardolin::vnetin {

void ReportFatalError(VnetinRun& run, int code) {
  std::string date;
  std::string time;
  try {
    date = NowDateText(run);
    time = NowTimeText(run);
    TextFile err(run.fs, "Verr.log");
    for (const std::string& line :
         NetManagerFatalReport(kProgramName, "VNetIn", kProgramVersion, date, time, code,
                               run.CurrentModule))
      err.AppendLine(line);
  } catch (const std::exception&) {
    // The report cannot be written (disk full, no permission): the notice
    // and the exit status still tell the sysop.
  }
  Console& console = run.console;
  console.SetColor(kGrey);
  console.PrintLine("VNetIn Error : " + date + " : " + time);
  console.PrintLine("       Please see VERR.LOG for informmation.");
  console.PrintLine("       Closing ...");
  console.Flush();
  run.keyboard.Pause(5);
}

}  // namespace vardolin::vnetin
