// The run of the outbound manager, step by step, and its one boundary for
// fatal errors.

#include "vnetout/vnetout.h"

#include <exception>

#include "data/julian.h"
#include "platform/error.h"
#include "platform/exit_status.h"
#include "platform/run_lock.h"
#include "vnetout/steps.h"

namespace vardolin::vnetout {
namespace {

const char kProgram[] = "vnetout";

void Work(VnetoutRun& run) {
  run.start = run.Now();
  run.today = DayNumber(run.start);
  // The title keeps the top two rows; the run scrolls in the rows below,
  // down to the screen's real last row.
  run.console().ClearScreen();
  ShowTitle(run);
  run.console().SetWindow(3, 0);
  StartUp(run);
  RedirectMessages(run);
  TakeStockOfPackets(run);
  if (DistributeTransit(run)) CompactTransit(run);
  SummaryAndCompression(run);
  NormalEnd(run);
}

}  // namespace

int Run(const std::vector<std::string>& args, Platform& platform) {
  Console& console = *platform.console;
  // Declared first: the lock is released after every file of `run` closed.
  RunLock lock;
  VnetoutRun run(platform);
  run.options = ParseOptions(args);
  const Options& o = run.options;
  if (!o.refused.empty()) return RefuseArgument(console, kProgram, o.refused);
  if (o.help || o.common == CommonOption::kHelp) {
    ShowTitle(run);
    ShowHelp(run);
    if (o.common == CommonOption::kHelp) ShowUsage(run);
    console.Flush();
    return kExitDone;
  }
  if (o.common == CommonOption::kVersion) {
    console.PrintLine(VersionLine(kProgram, "outbound net manager", kVersion));
    console.Flush();
    return kExitDone;
  }
  int status = EnterGameDirectory(platform, kProgram, ConfigRecord::kFileName, lock);
  if (status != kExitDone) return status;
  try {
    Work(run);
  } catch (const RunStopped& stop) {
    // A designed stop: its lines are out; the files close with `run`.
    std::string reason = stop.reason.empty() ? "the run stopped at a check" : stop.reason;
    if (reason.back() != '.') reason += '.';
    console.PrintError(std::string(kProgram) + ": refused: " + reason);
    status = kExitRefused;
  } catch (const FatalError& e) {
    ReportFatalError(run, e.code());
    status = kExitFatal;
  } catch (const std::exception&) {
    ReportFatalError(run, kErrInternal);
    status = kExitFatal;
  }
  console.Flush();
  return status;
}

}  // namespace vardolin::vnetout
