#include "vnetin/vnetin.h"

#include <exception>

#include "platform/error.h"
#include "vnetin/run_state.h"
#include "vnetin/steps.h"

namespace vardolin::vnetin {

int Run(Platform& platform) {
  VnetinRun run(platform);
  try {
    if (StartUp(run) && LoadRouteDefinitions(run)) {
      LoadAliasTable(run);
      ProcessInbound(run);
    }
    CloseAll(run);
    run.console.Flush();
    return 0;
  } catch (const FatalError& e) {
    ReportFatalError(run, e.code());
  } catch (const std::exception&) {
    // A failure outside the file and arithmetic checks (out of memory, a
    // library error) is reported as an internal error.
    ReportFatalError(run, kErrInternal);
  }
  // A fatal error must not look like success to the sysop's batch file.
  return 1;
}

}  // namespace vardolin::vnetin
