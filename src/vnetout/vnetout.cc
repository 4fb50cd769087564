// The run of the outbound manager, step by step, and its one boundary for
// fatal errors.

#include "vnetout/vnetout.h"

#include <exception>

#include "data/julian.h"
#include "platform/error.h"
#include "vnetout/steps.h"

namespace vardolin::vnetout {
namespace {

void Work(VnetoutRun& run) {
  run.start = run.Now();
  run.today = DayNumber(run.start);
  ShowTitle(run);
  if (run.options.help) {
    ShowHelp(run);
    return;
  }
  run.console().SetWindow(3, 24);
  StartUp(run);
  RedirectMessages(run);
  TakeStockOfPackets(run);
  if (DistributeTransit(run)) CompactTransit(run);
  SummaryAndCompression(run);
  NormalEnd(run);
}

}  // namespace

int Run(const std::vector<std::string>& args, Platform& platform) {
  VnetoutRun run(platform);
  run.options = ParseOptions(args);
  int status = 0;
  try {
    Work(run);
  } catch (const RunStopped&) {
    // A designed stop: its lines are out; the files close with `run`.
  } catch (const FatalError& e) {
    ReportFatalError(run, e.code());
    status = 1;
  } catch (const std::exception&) {
    ReportFatalError(run, kErrInternal);
    status = 1;
  }
  platform.console->Flush();
  return status;
}

}  // namespace vardolin::vnetout
