// The maintenance run, step by step in its fixed order, and its one
// boundary for fatal errors.

#include "vmnt/vmnt.h"

#include <exception>
#include <limits>

#include "platform/command_line.h"
#include "platform/error.h"
#include "platform/exit_status.h"
#include "platform/journal.h"
#include "platform/run_lock.h"
#include "vmnt/steps.h"

namespace vardolin::vmnt {
namespace {

// No step commits on its way: the run is one batch.
constexpr int64_t kWholeRun = std::numeric_limits<int64_t>::max();

// Message purge and packing: skipped while a player is in the game.
void PackUserAndMessageBase(VmntRun& run) {
  PurgeMessages(run);
  VerifyUserBase(run);
  Pause(run);
  PackMessageBase(run);
  Pause(run);
  ReplacePackedFiles(run);
  CloseAll(run);
  Pause(run);
}

void NetworkSteps(VmntRun& run) {
  RequestTimePolls(run);
  Pause(run);
  ReportAgents(run);
  Pause(run);
  RequestRecons(run);
  Pause(run);
  ReturnInvasionForces(run);
  RequestSelfCorrection(run);
  PackMitFile(run);
  PackIndexFile(run);
  CloseAll(run);
}

void Work(VmntRun& run) {
  StartUp(run);
  const bool score_only = run.options.score_only;
  if (!score_only) {
    ValidateTransit(run);
    Pause(run);
    ProcessLocalUsers(run);
    CheckOnline(run);
    if (!run.someone_online) {
      PackUserAndMessageBase(run);
      StripLogs(run);
    }
    CloseAll(run);
    Pause(run);
    TrimVisitorsBook(run);
    ReadConfig(run);
    RollOverNews(run);
  }
  BuildScoreboards(run);
  Pause(run);
  CloseAll(run);
  if (!score_only) NetworkSteps(run);
  ConvertDisplayFiles(run);
  CloseAll(run);
  Show(run, "");
  Show(run,
       score_only ? "Scoreboard Generation completed OK"
                  : "Maintenance [F1] completed OK",
       kWhite);
  if (!score_only) {
    ReadConfig(run);
    run.config.MaintRunning = 0;
    WriteConfig(run);
  }
  CloseAll(run);
  Pause(run);
}

}  // namespace

int Run(const std::vector<std::string>& args, Platform& platform) {
  const char kProgram[] = "vmnt";
  Console& console = *platform.console;
  // Declared first: the lock is released after every file of `run` closed.
  RunLock lock;
  // Every change of the run goes through the journal and takes effect at
  // its end, all or nothing: a run killed anywhere leaves the files as
  // they were, and the next run does the day's work once.
  JournaledFileSystem journal(*platform.fs, kJournalFileName, kWholeRun);
  Platform journaled = platform;
  journaled.fs = &journal;
  VmntRun run(journaled);
  run.options = ParseOptions(args);
  const std::string refused = FirstUnknownArgument(
      args, {"/?", "-?", "/O", "/D", "/A", "/S", "/RESET", "/NORESET", "/+", "DEBUG"});
  if (!refused.empty()) return RefuseArgument(console, kProgram, refused);
  const CommonOption common = FindCommonOption(args);
  if (common == CommonOption::kHelp) {
    ShowHelp(run);
    console.PrintLine("");
    console.PrintLine("--help, -h : Displays this help screen without touching a file");
    console.PrintLine("--version  : Shows the program and its version");
    console.PrintLine("");
    console.Print(vardolin::kExitStatusHelp);
    console.Flush();
    return kExitDone;
  }
  if (common == CommonOption::kVersion) {
    console.PrintLine(VersionLine(kProgram, "maintenance", kProgramVersion));
    console.Flush();
    return kExitDone;
  }
  // "/?" shows its help from the game directory too, after the title; in
  // any other directory it is shown at once.
  if (!run.options.help) {
    const int entered = EnterGameDirectory(platform, kProgram, ConfigRecord::kFileName, lock);
    if (entered != kExitDone) return entered;
  }
  int code = kErrInternal;
  try {
    // The lock is held (or nothing is written, for the help): a journal
    // found now is a stopped run's.
    if (!run.options.help) journal.Recover();
    int status = kExitDone;
    try {
      Work(run);
    } catch (const RunStopped& stop) {
      status = stop.status;
      if (!stop.reason.empty())
        console.PrintError(std::string(kProgram) + ": refused: " + stop.reason + ".");
    }
    CloseAll(run);
    journal.Close();
    platform.console->Flush();
    return status;
  } catch (const FatalError& e) {
    code = e.code();
  } catch (const std::exception&) {
    // Reported as an internal error.
  }
  // What the run changed is undone; the report is a change of its own.
  CloseAll(run);
  UndoAndReport(journal, [&](bool) { ReportFatalError(run, code); });
  platform.console->Flush();
  return kExitFatal;
}

}  // namespace vardolin::vmnt
