// The run of the outbound manager, step by step, and its one boundary for
// fatal errors.

#include "vnetout/vnetout.h"

#include <exception>

#include "data/julian.h"
#include "platform/error.h"
#include "platform/journal.h"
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
  // The groups are in their packets and out of the transit file: that
  // takes effect at once, whatever the archivers do next.
  run.fs().Commit();
  SummaryAndCompression(run);
  NormalEnd(run);
}

}  // namespace

int Run(const std::vector<std::string>& args, Platform& platform) {
  // Every change of the run goes through the journal: a group copied into
  // a packet and its removal from the transit file take effect together
  // or not at all.
  JournaledFileSystem journal(*platform.fs, kJournalFileName, 0);
  Platform journaled = platform;
  journaled.fs = &journal;
  VnetoutRun run(journaled);
  run.options = ParseOptions(args);
  int status = 0;
  int code = kErrInternal;
  try {
    journal.Recover();
    Work(run);
  } catch (const RunStopped&) {
    // A designed stop: its lines are out; the files close with `run`.
  } catch (const FatalError& e) {
    code = e.code();
    status = 1;
  } catch (const std::exception&) {
    status = 1;
  }
  if (status == 0) {
    try {
      journal.Commit();
    } catch (const FatalError& e) {
      code = e.code();
      status = 1;
    }
  }
  if (status != 0) {
    // What the failed batch changed is undone; the report is a change of
    // its own.
    try {
      journal.Rollback();
    } catch (const std::exception&) {
      // The next run plays the journal back.
    }
    ReportFatalError(run, code);
    try {
      journal.Commit();
    } catch (const std::exception&) {
    }
  }
  platform.console->Flush();
  return status;
}

}  // namespace vardolin::vnetout
