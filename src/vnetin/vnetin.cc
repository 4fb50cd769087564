#include "vnetin/vnetin.h"

#include <exception>

#include "platform/error.h"
#include "platform/journal.h"
#include "vnetin/run_state.h"
#include "vnetin/steps.h"

namespace vardolin::vnetin {
namespace {

// Groups are committed together once this many bytes of changes are held:
// few syncs per run, and a batch stays small in memory.
constexpr int64_t kBatchBytes = int64_t{1} << 20;

}  // namespace

int Run(Platform& platform) {
  // Every change of the run goes through the journal: a group's changes
  // and the mark that it was handled take effect together or not at all.
  JournaledFileSystem journal(*platform.fs, kJournalFileName, kBatchBytes);
  Platform journaled = platform;
  journaled.fs = &journal;
  VnetinRun run(journaled);
  int code = kErrInternal;
  try {
    journal.Recover();
    if (StartUp(run) && LoadRouteDefinitions(run)) {
      LoadAliasTable(run);
      ProcessInbound(run);
    }
    CloseAll(run);
    journal.Commit();
    run.console.Flush();
    return 0;
  } catch (const FatalError& e) {
    code = e.code();
  } catch (const std::exception&) {
    // A failure outside the file and arithmetic checks (out of memory, a
    // library error) is reported as an internal error.
  }
  // What the failed batch changed is undone; the report is a change of
  // its own.
  CloseAll(run);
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
  // A fatal error must not look like success to the sysop's batch file.
  return 1;
}

}  // namespace vardolin::vnetin
