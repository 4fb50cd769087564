#include "vnetin/vnetin.h"

#include <exception>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/error.h"
#include "platform/exit_status.h"
#include "platform/journal.h"
#include "platform/run_lock.h"
#include "vnetin/run_state.h"
#include "vnetin/steps.h"

namespace vardolin::vnetin {
namespace {

// Groups are committed together once this many bytes of changes are held:
// few syncs per run, and a batch stays small in memory.
constexpr int64_t kBatchBytes = int64_t{16} << 20;

}  // namespace

namespace {

const char kProgram[] = "vnetin";

void ShowUsage(Console& c) {
  c.Print(
      "vnetin - the inbound net manager of Vardolin.\n"
      "\n"
      "Run it from the game directory (where vcfg.dat is) after the mailer has\n"
      "received packets: it takes the packets of this net from the inbound\n"
      "directory, applies what is for this realm, passes the rest on through\n"
      "Vtransit.dat and logs the run in VNet.Log.\n"
      "\n"
      "vnetin takes no options besides these:\n"
      "  --help, -h, /?  this help\n"
      "  --version       the program and its version\n"
      "\n");
  c.Print(kExitStatusHelp);
}

}  // namespace

int Run(const std::vector<std::string>& args, Platform& platform) {
  Console& console = *platform.console;
  const CommonOption common = FindCommonOption(args);
  bool help = common == CommonOption::kHelp;
  for (const std::string& a : args) {
    if (a == "/?")
      help = true;
    else if (!IsCommonOption(a))
      return RefuseArgument(console, kProgram, a);
  }
  if (help) {
    ShowUsage(console);
    console.Flush();
    return kExitDone;
  }
  if (common == CommonOption::kVersion) {
    console.PrintLine(VersionLine(kProgram, "inbound net manager", kProgramVersion));
    console.Flush();
    return kExitDone;
  }
  RunLock lock;
  const int entered = EnterGameDirectory(platform, kProgram, ConfigRecord::kFileName, lock);
  if (entered != kExitDone) return entered;
  // Every change of the run goes through the journal: a group's changes
  // and the mark that it was handled take effect together or not at all.
  // The lock is held: a journal found now is a stopped run's.
  JournaledFileSystem journal(*platform.fs, kJournalFileName, kBatchBytes);
  Platform journaled = platform;
  journaled.fs = &journal;
  VnetinRun run(journaled);
  int code = kErrInternal;
  try {
    journal.Recover();
    const bool went_on = StartUp(run) && LoadRouteDefinitions(run);
    if (went_on) {
      LoadAliasTable(run);
      LoadFailedGroup(run);
      ProcessInbound(run);
      ForgetFailedGroup(run);
    }
    CloseAll(run);
    journal.Close();
    run.console.Flush();
    return went_on ? kExitDone : kExitRefused;
  } catch (const FatalError& e) {
    code = e.code();
  } catch (const std::exception&) {
    // A failure outside the file and arithmetic checks (out of memory, a
    // library error) is reported as an internal error.
  }
  // What the failed batch changed is undone; the report is a change of
  // its own.
  FailedGroup failed;
  if (run.packet && run.HeaderSeen) failed = {run.packet_path, run.GroupHeaderRec};
  CloseAll(run);
  UndoAndReport(journal, [&](bool undone) {
    if (undone) NoteFailedGroup(run, failed, code);
    ReportFatalError(run, code);
  });
  // A fatal error must not look like success to the sysop's batch file.
  return kExitFatal;
}

}  // namespace vardolin::vnetin
