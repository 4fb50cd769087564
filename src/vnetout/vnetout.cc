// The run of the outbound manager, step by step, and its one boundary for
// fatal errors.

#include "vnetout/vnetout.h"

#include <exception>

#include "data/julian.h"
#include "platform/error.h"
#include "platform/exit_status.h"
#include "platform/journal.h"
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
  LoadFailedGroup(run);
  RedirectMessages(run);
  TakeStockOfPackets(run);
  // The compaction takes the toss's marks from the run
  // (VnetoutRun::tossed_marks): nothing may come between them.
  if (DistributeTransit(run)) CompactTransit(run);
  // The groups are in their packets and out of the transit file: that
  // takes effect at once, whatever the archivers do next.
  run.fs().Commit();
  SummaryAndCompression(run);
  NormalEnd(run);
}

}  // namespace

int Run(const std::vector<std::string>& args, Platform& platform) {
  Console& console = *platform.console;
  // Declared first: the lock is released after every file of `run` closed.
  RunLock lock;
  // Every change of the run goes through the journal: a group copied into
  // a packet and its removal from the transit file take effect together
  // or not at all.
  JournaledFileSystem journal(*platform.fs, kJournalFileName, 0);
  Platform journaled = platform;
  journaled.fs = &journal;
  VnetoutRun run(journaled);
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
  int code = kErrInternal;
  try {
    // The lock is held: a journal found now is a stopped run's.
    journal.Recover();
    Work(run);
  } catch (const RunStopped& stop) {
    // A designed stop: its lines are out; the files close with `run`.
    std::string reason = stop.reason.empty() ? "the run stopped at a check" : stop.reason;
    if (reason.back() != '.') reason += '.';
    console.PrintError(std::string(kProgram) + ": refused: " + reason);
    status = kExitRefused;
  } catch (const FatalError& e) {
    code = e.code();
    status = kExitFatal;
  } catch (const std::exception&) {
    status = kExitFatal;
  }
  if (status != kExitFatal) {
    try {
      journal.Close();
    } catch (const FatalError& e) {
      code = e.code();
      status = kExitFatal;
    }
  }
  if (status == kExitFatal) {
    // What the failed batch changed is undone; the report is a change of
    // its own.
    const FailedGroup failed = run.handling;
    UndoAndReport(journal, [&](bool undone) {
      if (undone) NoteFailedGroup(run, failed, code);
      ReportFatalError(run, code);
    });
  }
  console.Flush();
  return status;
}

}  // namespace vardolin::vnetout
