// The reset check, the countdown that a key aborts, and the reset itself:
// players, messages, transit data and recon files thrown away, the node
// index statistics cleared, both news files announcing it.

#include <string>
#include <vector>

#include "data/coding.h"
#include "data/index_record.h"
#include "data/julian.h"
#include "data/number_text.h"
#include "platform/record_file.h"
#include "vmnt/steps.h"

namespace vardolin::vmnt {
namespace {

constexpr int32_t kCountdownFrom = 300000;

// Both news files after a reset: the announcement box alone.
std::vector<std::string> ResetNews() {
  const std::string rule(60, '\xC4');
  return {
      " ",
      "^H^W\xDA" + rule + "\xBF",
      "^H^W\xB3^R IMPORTANT ANNOUNCEMENT! ^WTHIS GAME HAS BEEN ^YRESET^W!!!!!!!!!! "
      "^H^W\xB3",
      "^H^W\xB3^L^W May your sword stay forever true, and your enemies forever^H^W "
      "\xB3",
      "^H^W\xB3^L^W                    under your heel! :-)                   ^H^W "
      "\xB3",
      "^H^W\xC0" + rule + "\xD9",
      " ",
  };
}

// The sysop's last chance: any key stops the reset before anything changed.
void Countdown(VmntRun& run) {
  Console& c = run.console();
  Show(run, "RESET IN PROGRESS.");
  Show(run, "");
  Show(run, "                   RESET WILL START WHEN TIMER REACHES ZERO.",
       kLightRed);
  ShowPart(run, "         --> ", kWhite);
  ShowPart(run, "PRESS ANY KEY TO ABORT RESET BEFORE ZERO IS REACHED!!", kWhite);
  Show(run, " <---", kWhite);
  Show(run, "          If you have not backed up your system, Abort NOW and do so!!");
  Show(run, "");
  for (int32_t counter = kCountdownFrom; counter >= 0; --counter) {
    c.MoveToColumn(37);
    c.Print(NumberAsPrinted(counter));
    if (run.platform.keyboard->PollKey() >= 0) {
      c.NewLine();
      Show(run, "");
      Show(run, "Reset aborted at user request.");
      CloseAll(run);
      throw RunStopped{kExitRefused, "the game reset was aborted by a key press"};
    }
  }
  c.NewLine();
  Show(run, "");
  ShowPart(run, "                      Reset Underway. ", kWhite);
  Show(run, "DO NOT INTERRUPT.", kLightRed);
  Show(run, "");
  Show(run, "");
}

// "Trashing" a pattern: every file that matches it is deleted.
void Trash(VmntRun& run, const std::string& pattern) {
  Show(run, "Trashing " + pattern);
  const size_t slash = pattern.find_last_of("/\\");
  const std::string dir =
      slash == std::string::npos ? "" : pattern.substr(0, slash + 1);
  const std::string mask =
      slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  for (const std::string& name : run.fs().Find(dir, mask))
    run.fs().Remove(dir + name);
}

void ResetIndex(VmntRun& run) {
  Show(run, "Resetting Index File ...");
  RecordFile index(run.fs(), run.DataPath + IndexRecord::kFileName,
                   IndexRecord::kRecordSize);
  const int64_t count = index.Count();
  for (int64_t n = 1; n <= count; ++n) {
    index.Read(n);
    IndexRecord r = IndexRecord::Decode(index.buffer());
    r.PacketSeq = 0;
    r.LastReconInDate = 0;
    r.OutDaysTotal = 0;
    r.OutPolls = 0;
    r.InDaysTotal = 0;
    r.InPolls = 0;
    r.LastReconOutDate = 0;
    r.LastReconReplyDate = 0;
    r.Encode(&index.buffer());
    index.Write(n);
  }
}

void ReinitialiseNews(VmntRun& run) {
  Show(run, "Reinitialising News Files ...");
  std::string text;
  for (const std::string& line : ResetNews()) text += line + "\r\n";
  for (const char* name : {"Vnewst.vdi", "Vnewsy.vdi"})
    ReplaceWholeFile(run.fs(), run.DataPath + name, run.DataPath + name + ".new",
                     text);
}

// Every step can be repeated: the configuration, which forgets the reset,
// is written last, so a reset cut short by a crash is taken up again by the
// next run instead of leaving a half-reset game behind.
void CarryOutReset(VmntRun& run) {
  CloseAll(run);
  Show(run, "Resetting Configuration File ...");
  ReadConfig(run);
  const ConfigRecord& cfg = run.config;
  const std::string net_id = cfg.NetId;
  Trash(run, "Vusr.dat");
  Trash(run, run.DataPath + "Vtransit.dat");
  Trash(run, run.DataPath + "Vmsghead.dat");
  Trash(run, run.DataPath + "Vmsgtext.dat");
  Trash(run, run.DataPath + "Vroom.dat");
  Trash(run, run.DataPath + "VTrades.dat");
  Trash(run, Prefix(cfg.RecordPath) + "vrec*.*");
  Trash(run, Prefix(cfg.InboundPath) + "vn*." + net_id + "?");
  Trash(run, Prefix(cfg.OutboundPath) + "vn*." + net_id + "?");
  ResetIndex(run);
  ReinitialiseNews(run);
  run.config.LastMaintDate = 0;
  run.config.MaintRunning = 0;
  run.config.PrevResetDate = run.config.ResetDate;
  run.config.ResetDate = 0;
  WriteConfig(run);
  Show(run, "Reset complete!");
  throw RunStopped{kExitDone, ""};
}

void StartReset(VmntRun& run) {
  Countdown(run);
  CarryOutReset(run);
}

}  // namespace

void ResetCheck(VmntRun& run) {
  if (run.options.reset) {
    Show(run, "Reset request present on command line. Processing.");
    Wait(run, 2);
    StartReset(run);
  }
  run.Reset = ResetStatus{};
  int32_t due = run.config.ResetDate;
  if (due == 0) return;
  ShowPart(run, "GAME RESET ", kWhite);
  Show(run, "request issued by Coordinator pending.");
  const bool forced = due == ConfigRecord::kForcedReset;
  if (run.options.no_reset) {
    if (forced) {
      Show(run, "   Coordinator FORCED Reset - /NORESET directive ignored.");
    } else {
      run.Reset.held_back = true;
      Show(run,
           "Reset command override present on command line. Reset request "
           "ignored.");
      Wait(run, 2);
      return;
    }
  }
  if (forced) {
    due = run.Today;
  } else {
    Show(run, "Reset date is" + NumberAsPrinted(due) + "...");
  }
  // In true days, so that a date across a year end is neither overdue too
  // early nor due too late.
  const int64_t days = DaysBetween(run.Today, due);
  if (days == 0) {
    Show(run, "Reset scheduled for TODAY!!!");
    Wait(run, 5);
    StartReset(run);
  }
  if (days < 0) {
    Show(run, "Reset overdue! Processing ...");
    Wait(run, 5);
    StartReset(run);
  }
  Show(run, "Reset due in" + NumberAsPrinted(days) + "days ...");
  run.Reset.days_due = days;
  Wait(run, 5);
}

}  // namespace vardolin::vmnt
