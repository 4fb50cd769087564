// The frame of a maintenance run: the options wherever they stand, the
// once-a-day guard, the order of the steps, the stops that change nothing
// and the fatal-error report.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/vmnt/realm.h"
#include "transit/transit_header.h"
#include "tests/support/throwing_file_system.h"
#include "vmnt/vmnt.h"

namespace vardolin::testing {
namespace {

// The log header up to its parameters, at the default test clock. A run given a time of its own
// writes a different date here, so this constant fits runs without one.
constexpr char kHeaderStart[] = "\xFE\xFE\xFE VMNT v2.21 \xFE\xFE\xFE LogDate 03-05-1997 at 14:35:00.";

std::vector<std::string> ScreenLines(const RunResult& r) { return Realm::SplitCrLf(r.out); }

// Index of the first screen line that starts with `text`, or -1.
int LineOf(const std::vector<std::string>& lines, const std::string& text) {
  // Compares the start of a line alone: rfind with position 0 cannot match further in. A caller
  // can thus leave out an ending that varies, and with several matches gets the first.
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(text, 0) == 0) return static_cast<int>(i);
  return -1;
}

// Gives each command line a realm of its own and checks its traces on the screen, in the log and
// in the configuration.
TEST(VmntFrame, OptionsAreFoundAnywhereInTheCommandLine) {
  struct Case {
    std::vector<std::string> args;
    std::string parms;                  // the log header's "(Parms - ...)"
    std::vector<std::string> shown;     // screen lines that must appear
    std::vector<std::string> not_shown; // line starts that must not
    // Set for the rows with /S, which build the scoreboards and skip the day's maintenance; the
    // date check below depends on it.
    bool score_only = false;
  };
  const std::string bypassed = "ASC/ANS file generation bypassed by default.";
  const std::string asc = "Creating ASC/ANS files by user (/A) request. ";
  // The log shows the arguments in capitals, joined by spaces. An option counts even inside a
  // word, as in "x/Sy". Whatever follows /D is the delay: 240 is accepted, 0 and 241 fall back to
  // 5 seconds, 2.5 is cut to 2, and "/DEBUG" is a delay of "EBUG". Together with /S a delay of 5
  // leaves no trace on the screen.
  const std::vector<Case> cases = {
      {{}, "None)", {bypassed, "Maintenance [F1] completed OK"}, {"Pausing ...", asc}},
      {{"/D"}, "/D)",
       {"   Invalid Delay requested : <>. Defaulting to 5 seconds.", "Pausing ..."}, {}},
      {{"/D0"}, "/D0)", {"   Invalid Delay requested : <0>. Defaulting to 5 seconds."}, {}},
      {{"/d240"}, "/D240)", {"240 second delay active."}, {"   Invalid Delay"}},
      {{"/D241"}, "/D241)", {"   Invalid Delay requested : <241>. Defaulting to 5 seconds."}, {}},
      {{"/D2.5"}, "/D2.5)", {"2 second delay active."}, {}},
      {{"/DEBUG"}, "/DEBUG)", {"   Invalid Delay requested : <EBUG>. Defaulting to 5 seconds."}, {}},
      {{"/a", "/d3"}, "/A /D3)", {"3 second delay active.", asc.substr(0, asc.size() - 1)},
       {bypassed}},
      {{"x/Sy"}, "X/SY)", {"Scoreboard Generation completed OK"},
       {"Checking last Maintenance", "Processing Local Users", "Maintenance [F1]"}, true},
      {{"/S", "/D5"}, "/S /D5)", {"Scoreboard Generation completed OK"},
       {"5 second delay active.", "Pausing ..."}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parms);
    // 0 switches the log stripping off. With it on, the ";" before the run's header would be cut,
    // and log[0] below would be the header.
    Realm realm({"--config", "LogKeepDays=0"});
    realm.AddUser("Ann");
    RunResult r = realm.Run(c.args);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    std::vector<std::string> screen = ScreenLines(r);
    for (const std::string& s : c.shown) EXPECT_NE(LineOf(screen, s), -1) << s << "\n" << r.out;
    for (const std::string& s : c.not_shown) EXPECT_EQ(LineOf(screen, s), -1) << s;
    std::vector<std::string> log = realm.Lines("Vmnt.log");
    // Fatal, since the next two checks read the first two lines.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], ";");
    EXPECT_EQ(log[1], std::string(kHeaderStart) + " (Parms - " + c.parms);
    const ConfigRecord cfg = realm.Config();
    // A run for the scores alone leaves the date at 0, so it does not use up the day's
    // maintenance. The running flag has to be clear after either kind of run.
    EXPECT_EQ(cfg.LastMaintDate, c.score_only ? 0 : kToday);
    EXPECT_EQ(cfg.MaintRunning, 0);
  }
}

// The help is taken from any of the three spellings and ends the run with status 0 before the line
// that announces the maintenance.
TEST(VmntFrame, HelpScreenEndsTheRun) {
  for (const char* option : {"/?", "-?", "x/?"}) {
    Realm realm;
    realm.AddUser("Ann");
    RunResult r = realm.Run({option});
    EXPECT_EQ(r.exit_code, 0);
    std::vector<std::string> screen = ScreenLines(r);
    EXPECT_NE(LineOf(screen, "VMNT.EXE : Vardolin Maintenance Program."), -1) << r.out;
    EXPECT_NE(LineOf(screen, "        on your BBS menus."), -1);
    EXPECT_EQ(LineOf(screen, "Vardolin Maintenance running for"), -1);
    // The date still stands at 0, so asking for help does not count as the day's run.
    EXPECT_EQ(realm.Config().LastMaintDate, 0);
  }
  // Outside a game directory the help is shown all the same.
  TempDir empty;
  // Started directly in a bare directory, because a Realm would bring the game files along.
  // Without an option the same start is refused, as StopsBeforeAnyChange shows.
  RunResult r = RunProgram("vmnt", {"/?"}, empty.path());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(Contains(r.out, "/Dn   : Allows you to set a delay between processing steps"));
}

// Five runs on one realm, each starting from what the one before it left, so their order matters.
// The vault serves as a counter, since each paid day adds 5 percent.
TEST(VmntFrame, RunsOnceADayUnlessOverridden) {
  Realm realm({"--config", "LogKeepDays=0"});
  const int16_t ann = realm.AddUser("Ann", {"GoldInVault=1000", "Soldiers=0"});
  ASSERT_EQ(realm.Run().exit_code, 0);
  // 1000 plus 5 percent interest is 1050.
  EXPECT_EQ(realm.User(ann).GoldInVault, 1050);

  // The same day again: refused, nothing changed but the log.
  const std::string users = realm.Bytes("vusr.dat");
  const std::string config = realm.Bytes("vcfg.dat");
  RunResult again = realm.Run();
  // Status 3 means that the run was refused, as distinct from 1 for a run that broke down.
  EXPECT_EQ(again.exit_code, 3);
  EXPECT_TRUE(HasRun(ScreenLines(again),
                     {"   Maintenance last ran 1997064 - today is 1997064.",
                      "   Local Maintenance should not run more than once a day.",
                      "   Use /O if you're SURE you want to override this check."}))
      << again.out;
  EXPECT_EQ(realm.Bytes("vusr.dat"), users);
  EXPECT_EQ(realm.Bytes("vcfg.dat"), config);

  // /O: every step again, but not the players' day.
  RunResult forced = realm.Run({"/O"});
  EXPECT_EQ(forced.exit_code, 0) << forced.out;
  EXPECT_NE(LineOf(ScreenLines(forced),
                   "   Maintenance date check overridden by User. VMnt proceeding ..."),
            -1);
  // Had /O by itself repeated the players' day, the interest would have changed this file.
  EXPECT_EQ(realm.Bytes("vusr.dat"), users);

  // /O /+: the day again, without the interest.
  realm.SetUser(ann, [](UserRecord& u) { u.HitPoints = 1; });
  // Two options in a single argument, without a space between them.
  ASSERT_EQ(realm.Run({"/O/+"}).exit_code, 0);
  EXPECT_EQ(realm.User(ann).GoldInVault, 1050);
  EXPECT_EQ(realm.User(ann).HitPoints, realm.User(ann).MaxHitPoints);

  // The next day runs as usual.
  RunResult next = realm.Run({}, "1997-03-06 08:00:00");
  EXPECT_EQ(next.exit_code, 0);
  // 5 percent on 1050 makes 1102.5, cut to 1102. The figure also confirms that neither forced run
  // paid interest.
  EXPECT_EQ(realm.User(ann).GoldInVault, 1102);

  std::vector<std::string> log = realm.Lines("Vmnt.log");
  EXPECT_TRUE(HasRun(log, {"   Maintenance last ran 1997064 - today is 1997064.",
                           "   Maintenance date check overridden by User. VMnt proceeding ..."}));
  // The forced runs of 5 March left 1997064 as the last date, and the run on 1997065 is therefore
  // allowed without /O.
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "   Maintenance last ran 1997064 - today is 1997065."),
            log.end());
}

// One full run over a small realm, with a deleted player and a faulty transit record added so that
// two of the steps have something to log.
TEST(VmntFrame, StepsRunInTheirOrder) {
  Realm realm;
  realm.AddUser("Ann");
  // Status 0 makes this player one to be removed, which produces the last log line checked below.
  realm.AddUser("Gone", {"UserStatus=0"});
  // A group header with no origin: marked and logged as record 2.
  const std::string file_header = Realm::TransitFileHeader();
  // Encode writes into an existing string, so the record gets its 84 bytes first.
  std::string header(84, ' ');
  TransitHeader h;
  h.RecordType = kGroupHeaderRecord;
  h.Destination = {1, 100, 2};
  h.NetId = "01";
  h.Encode(&header);
  realm.Write("data/Vtransit.dat", file_header + header);

  RunResult r = realm.Run();
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // Starts of screen lines in the order in which they must appear. Some end early because the rest
  // of the line depends on what the step found.
  const std::vector<std::string> steps = {
      "Vardolin Maintenance running for 03-05-1997 - Julian date 1997064 ",
      "Checking last Maintenance run date ...",
      "Validating Transit File ... Record ",
      "Processing Local Users ...",
      "   Checking for Online Users before packing User/Msg base ...",
      "Verifying User base relationships ... OK.",
      "Packing the Message base ... OK.",
      "Cleaning up temporary files ... OK.",
      "Stripping Log Files ...",
      "Trimming the Visitor's Book ...",
      "Rolling over the news files ... ",
      "Generating the Local Scoreboards ... ",
      "Checking Network Timing Requests ... ",
      "Sending Agent Updates ... ",
      "Checking Recons ...",
      "Checking MITs ...",
      "Self Correcting Network Activity ...",
      "Packing MIT File ... OK.",
      "Packing Index File ...",
      "ASC/ANS file generation bypassed by default.",
      "Maintenance [F1] completed OK",
  };
  std::vector<std::string> screen = ScreenLines(r);
  // Each line has to stand below the one before it. A line that is missing gives -1 and fails the
  // same comparison, so presence and order are checked together; last then starts over at -1, and
  // the lines after it are still compared.
  int last = -1;
  for (const std::string& s : steps) {
    const int at = LineOf(screen, s);
    EXPECT_GT(at, last) << s << "\n" << r.out;
    last = at;
  }
  // Every step of the day runs.
  EXPECT_EQ(LineOf(screen, "   Not built yet: this step does not run."), -1);

  std::vector<std::string> log = realm.Lines("Vmnt.log");
  // Four lines, not five: this realm keeps the stripping on, and the ";" above the run's header
  // was cut away. The header is therefore log[0] here, while in the options test it is log[1].
  ASSERT_EQ(log.size(), 4u) << realm.Bytes("Vmnt.log");
  EXPECT_EQ(log[0], std::string(kHeaderStart) + " (Parms - None)");
  EXPECT_EQ(log[1], "   Maintenance last ran 0 - today is 1997064.");
  EXPECT_EQ(log[2], "Transit header  2  marked as processed.");
  EXPECT_EQ(log[3], "     Removing Gone (Sir Gone) : Deleted by Sysop.");
}

// Puts all the cases into one transit file and compares each record byte for byte with the form it
// should have after the run, then the log lines with the records that were marked.
TEST(VmntTransitCheck, GroupHeadersWithAMissingAddressAreMarked) {
  struct Case {
    const char* shows;
    int16_t type;
    NodeAddress origin, destination;
    int16_t processed;
    bool marked;
  };
  // An address counts as missing when zone, net and node are all 0; a single zero in the zone or
  // the net does not make it so. The record type is checked too, so the payload record stays
  // unmarked although both its addresses are empty. A mark from an earlier run does not exempt a
  // record.
  const std::vector<Case> cases = {
      {"no origin", kGroupHeaderRecord, {0, 0, 0}, {1, 100, 2}, 0, true},
      {"no destination", kGroupHeaderRecord, {1, 100, 1}, {0, 0, 0}, 0, true},
      {"both addresses", kGroupHeaderRecord, {1, 100, 1}, {1, 100, 2}, 0, false},
      {"a zero zone is still an address", kGroupHeaderRecord, {0, 100, 1}, {1, 0, 2}, 0, false},
      {"a payload record is never looked at", 25, {0, 0, 0}, {0, 0, 0}, 0, false},
      {"marked before: marked and logged again", kGroupHeaderRecord, {0, 0, 0}, {0, 0, 0}, 1,
       true},
  };
  Realm realm;
  realm.AddUser("Ann");
  std::string file = Realm::TransitFileHeader();
  // Grows alongside file: the same bytes, except that the records to be marked carry Processed =
  // 1.
  std::string want = file;
  std::vector<std::string> logged;
  for (size_t i = 0; i < cases.size(); ++i) {
    TransitHeader h;
    h.RecordType = cases[i].type;
    h.Origin = cases[i].origin;
    h.Destination = cases[i].destination;
    h.Processed = cases[i].processed;
    h.NetId = "01";
    // Filled with 'z' so that a byte Encode does not set has a visible value, and a run that
    // rewrote more than the mark would be noticed.
    std::string rec(84, 'z');
    h.Encode(&rec);
    file += rec;
    if (cases[i].marked) {
      // The unmarked form has already been appended to file, so the same buffer can be encoded
      // again for the expected one.
      h.Processed = 1;
      h.Encode(&rec);
      // Records count from 1 and the file header is the first, so case i is record i + 2. The
      // marked cases 0, 1 and 5 are logged as 2, 3 and 7.
      logged.push_back("Transit header  " + std::to_string(i + 2) + "  marked as processed.");
    }
    want += rec;
  }
  realm.Write("data/Vtransit.dat", file);
  ASSERT_EQ(realm.Run().exit_code, 0);
  // The day's network requests follow the records checked.
  const std::string got = realm.Bytes("data/Vtransit.dat");
  // Fatal, because substr throws when it starts beyond the end of a file that came out too short.
  ASSERT_GE(got.size(), want.size());
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(got.substr(84 * (i + 1), 84), want.substr(84 * (i + 1), 84)) << cases[i].shows;
  const std::vector<std::string> log = realm.Lines("Vmnt.log");
  EXPECT_TRUE(HasRun(log, logged)) << realm.Bytes("Vmnt.log");
}

// A single player marked online is enough to hold back the user and message packing and the log
// stripping; the run itself goes on and ends with status 0.
TEST(VmntFrame, PlayerOnlineSkipsPackingAndLogStripping) {
  Realm realm;
  realm.AddUser("Ann", {"OnlineFlag=1"});
  // Text without a header is what the stripping would remove completely, so finding it unchanged
  // proves that the step was skipped.
  realm.Write("vnet.log", "old text before any header\r\n");
  RunResult r = realm.Run();
  ASSERT_EQ(r.exit_code, 0) << r.out;
  std::vector<std::string> screen = ScreenLines(r);
  EXPECT_NE(LineOf(screen, "   Someone is Online. Bypassing User/Msg base Verify/Compression  ..."),
            -1);
  EXPECT_EQ(LineOf(screen, "Stripping Log Files ..."), -1);
  EXPECT_EQ(LineOf(screen, "Packing the Message base ..."), -1);
  EXPECT_EQ(LineOf(screen, "Verifying User base relationships ..."), -1);
  // A step that comes after the skipped ones still takes place.
  EXPECT_NE(LineOf(screen, "Trimming the Visitor's Book ..."), -1);
  EXPECT_EQ(realm.Bytes("vnet.log"), "old text before any header\r\n");
  // The notice about the player is the last line of the log, so the later steps added nothing
  // after it.
  EXPECT_EQ(realm.Lines("Vmnt.log").back(),
            "   Someone is Online. Bypassing User/Msg base Verify/Compression  ...");
}

// Three reasons to refuse a run: a configuration of another version, a user file without players,
// and a directory without a game. Each gives status 3 and leaves the data as it was.
TEST(VmntFrame, StopsBeforeAnyChange) {
  {
    Realm realm({"--version", "2.20"});
    realm.AddUser("Ann");
    const std::string users = realm.Bytes("vusr.dat");
    RunResult r = realm.Run();
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_TRUE(HasRun(
        ScreenLines(r),
        {"ERROR : You are running Vardolin 2.21 with a version 2.20",
         "        Configuration file. Please enter the 2.21 Manager to",
         "        update your Configuration file before running Vardolin itself."}))
        << r.out;
    std::vector<std::string> log = realm.Lines("Vmnt.log");
    // Skips the ";" and the header, which are written before the version is checked; what follows
    // has to be exactly these four lines.
    EXPECT_EQ(std::vector<std::string>(log.begin() + 2, log.end()),
              (std::vector<std::string>{
                  " ", "ERROR!!! Maintenance terminated due to incorrect version number. ",
                  "         Run VM.EXE to update your configured version.", " "}));
    EXPECT_EQ(realm.Bytes("vusr.dat"), users);
    EXPECT_EQ(realm.Config().LastMaintDate, 0);
  }
  {
    // No player is added to this realm, which is what makes the user file empty.
    Realm realm;
    RunResult r = realm.Run();
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_TRUE(HasRun(ScreenLines(r), {"", "Checking User File ...",
                                        "   User file is empty. Maintenance aborted."}))
        << r.out;
    EXPECT_EQ(realm.Config().LastMaintDate, 0);
  }
  {
    TempDir empty;
    RunResult r = RunProgram("vmnt", {}, empty.path());
    EXPECT_EQ(r.exit_code, 3);
    // The refused run must not leave even a log behind in a directory that holds no game.
    EXPECT_TRUE(ListDir(empty.path()).empty());
  }
}

// The run's changes are undone, the running flag and the day's date with
// them: the next run does the day's work.
TEST(VmntFrame, FatalErrorIsReportedAndUndoesTheRun) {
  Realm realm;
  realm.AddUser("Ann");
  // The news roll-over cannot write yesterday's news.
  std::filesystem::create_directory(realm.Path("data/vnewsy.vdi"));
  RunResult r = realm.Run();
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(HasRun(ScreenLines(r), {"VMnt Error : 03-05-1997 : 14:35:00",
                                      "       Please see VERR.LOG for informmation.",
                                      "       Closing ..."}))
      << r.out;
  std::vector<std::string> report = realm.Lines("Verr.log");
  ASSERT_EQ(report.size(), 4u);
  EXPECT_EQ(report[0],
            "\xFE\xFE\xFE VMNT v2.21 ERROR \xFE\xFE\xFE LogDate 03-05-1997 : 14:35:00");
  // Leaves the error number open and checks the module name, which tells the reader of the report
  // which step broke down.
  EXPECT_TRUE(Contains(report[1], " has occured in module Sub-RollOverNews."));
  EXPECT_EQ(report[2], "       PLEASE INFORM THE AUTHOR.");
  EXPECT_EQ(report[3], "       VMnt did NOT complete successfully.");
  EXPECT_EQ(realm.Config().MaintRunning, 0);
  EXPECT_EQ(realm.Config().LastMaintDate, 0);
  // With the obstacle removed, a second run on the same day needs no /O, because the date went
  // back to 0 together with the other changes.
  std::filesystem::remove(realm.Path("data/vnewsy.vdi"));
  EXPECT_EQ(realm.Run().exit_code, 0);
  EXPECT_EQ(realm.Config().LastMaintDate, kToday);
}

// A failure of no kind the run checks for still ends with its report and
// a failing status.
TEST(VmntFrame, UnexpectedErrorIsReportedAndFailsTheRun) {
  Realm realm;
  // Calls vmnt::Run directly with the Platform it is handed and with no options, so that the
  // failure on vmsghead.dat can be placed inside the run.
  const RunResult status = RunWithThrowingFile(realm.Path(), "vmsghead.dat", [](Platform& p) {
    return vmnt::Run({}, p);
  });
  EXPECT_EQ(status.exit_code, 1);
  std::vector<std::string> report = realm.Lines("Verr.log");
  ASSERT_EQ(report.size(), 4u);
  // An error that no step identifies is reported as number 51 in module MAIN, unlike the roll-over
  // failure above, which names its own module.
  EXPECT_EQ(report[1], "       Fatal error 51 has occured in module MAIN.");
}

}  // namespace
}  // namespace vardolin::testing
