// Start-up: the files, the log header, the checks that make a run
// pointless, the reset check, the delay option, the once-a-day guard and
// the running flag.

#include <string>

#include "data/coding.h"
#include "data/configured_places.h"
#include "data/julian.h"
#include "data/log_header.h"
#include "data/number_text.h"
#include "platform/file_switch.h"
#include "platform/journal.h"
#include "vmnt/steps.h"

namespace vardolin::vmnt {
namespace {

[[noreturn]] void Stop(int status) { throw RunStopped{status, ""}; }
[[noreturn]] void Refuse(const std::string& reason) { throw RunStopped{kExitRefused, reason}; }

// Without a configuration file nothing here is a game directory: refuse
// before any file is created.
void CheckConfigPresent(VmntRun& run) {
  if (run.fs().Exists(ConfigRecord::kFileName)) return;
  // The help needs no game directory.
  if (run.options.help) {
    ShowHelp(run);
    Stop(kExitDone);
  }
  Show(run, "ERROR : VCFG.DAT, the Vardolin configuration file, is not in this",
       kLightRed);
  Show(run, "        directory. Run VMNT from your Vardolin game directory.",
       kLightRed);
  Refuse("vcfg.dat is not in this directory");
}

void WriteLogHeader(VmntRun& run) {
  const DateTime now = run.Now();
  for (const std::string& line :
       RunHeaderLines("VMNT", kProgramVersion, DateText(now), TimeText(now),
                      run.options.command_line))
    Log(run, line);
}

void CheckVersion(VmntRun& run) {
  const std::string configured = Trim(run.config.Version);
  if (configured == kProgramVersion) return;
  const std::string version = kProgramVersion;
  Show(run, "ERROR : You are running Vardolin " + version + " with a version " +
                configured,
       kLightRed);
  Show(run,
       "        Configuration file. Please enter the " + version + " Manager to",
       kLightRed);
  Show(run,
       "        update your Configuration file before running Vardolin itself.",
       kLightRed);
  Log(run, " ");
  Log(run, "ERROR!!! Maintenance terminated due to incorrect version number. ");
  Log(run, "         Run VM.EXE to update your configured version.");
  Log(run, " ");
  CloseAll(run);
  Refuse("vcfg.dat is configured for version " + configured + ", this program is " +
         version);
}

void CheckUserFile(VmntRun& run) {
  if (run.users->file().Size() >= 1) return;
  Heading(run, "Checking User File ...");
  Show(run, "   User file is empty. Maintenance aborted.", kRed);
  CloseAll(run);
  Refuse("the user file vusr.dat is empty");
}

void DelayOption(VmntRun& run) {
  if (!run.options.delay) return;
  const int seconds = DelayFromText(run.options.delay_text);
  if (seconds == 0) {
    Show(run, "   Invalid Delay requested : <" + run.options.delay_text +
                  ">. Defaulting to 5 seconds.");
    run.DelaySeconds = 5;
    return;
  }
  run.DelaySeconds = seconds;
  Show(run, Digits(seconds) + " second delay active.");
  Show(run, "");
}

void DailyGuard(VmntRun& run) {
  run.Today = DayNumber(run.Now());
  run.LastRun = run.config.LastMaintDate;
  Show(run, "Checking last Maintenance run date ...", kGreen);
  const std::string last_ran = "   Maintenance last ran" +
                               NumberAsPrinted(run.LastRun) + "- today is " +
                               Digits(run.Today) + ".";
  if (!run.options.override_guard) {
    ShowAndLog(run, last_ran);
  } else {
    const std::string overridden =
        "   Maintenance date check overridden by User. VMnt proceeding ...";
    Show(run, overridden);
    Log(run, last_ran);
    Log(run, overridden);
  }
  if (run.LastRun == run.Today && !run.options.override_guard) {
    Show(run, "   Local Maintenance should not run more than once a day.", kRed);
    Show(run, "   Use /O if you're SURE you want to override this check.", kRed);
    CloseAll(run);
    Refuse("maintenance has already run today; /O runs it again");
  }
  run.SecondRun = run.LastRun == run.Today;
  run.config.LastMaintDate = run.Today;
}

}  // namespace

void StartUp(VmntRun& run) {
  run.CurrentModule = "MAIN";
  run.Today = DayNumber(run.Now());
  CheckConfigPresent(run);
  // A step that a crash interrupted is undone, a switch of packed files
  // that it interrupted finished, before anything is read.
  RecoverJournal(run.fs(), kJournalFileName);
  CompleteFileSwitch(run.fs());
  ReadConfig(run);
  for (const std::string& line :
       MissingPlaces(run.fs(), {{"DataPath", run.DataPath},
                                {"WorkPath", Trim(run.config.WorkPath)},
                                {"RecordPath", Trim(run.config.RecordPath)}}))
    run.console().PrintError("vmnt: warning: " + line + ".");
  OpenDataFiles(run);
  WriteLogHeader(run);
  run.console().ClearScreen();
  CheckVersion(run);
  ShowTitle(run);
  CheckUserFile(run);
  run.console().SetColor(kWhite);
  run.console().PrintLine(std::string(78, '\xC4'));
  run.console().SetColor(kGrey);
  // The window ends at the terminal's own last row: a fixed 22 leaves a
  // taller terminal's lower rows empty under the scrolling text.
  run.console().SetWindow(4, 0);
  if (run.options.help) {
    ShowHelp(run);
    CloseAll(run);
    Stop(kExitDone);
  }
  const DateTime now = run.Now();
  run.Today = DayNumber(now);
  Show(run, "Vardolin Maintenance running for " + DateText(now) +
                " - Julian date" + NumberAsPrinted(run.Today));
  Show(run, "");
  if (run.options.score_only) return;
  ReadConfig(run);
  ResetCheck(run);
  DelayOption(run);
  DailyGuard(run);
  run.config.MaintRunning = 1;
  WriteConfig(run);
  // On the disk at once, for the game to see, though the run's changes
  // take effect only at its end: a stopped run leaves the flag as it was.
  run.fs().Flush();
  Pause(run);
}

}  // namespace vardolin::vmnt
