// The game reset: the check with its announcements, the countdown that a
// key aborts, and the reset itself with what it throws away and what stays.

#include <gtest/gtest.h>

#include "data/index_record.h"
#include "tests/vmnt/realm.h"

namespace vardolin::testing {
namespace {

std::vector<std::string> Screen(const RunResult& r) { return Realm::SplitCrLf(r.out); }

// Compares whole lines, leading blanks included; part of a line does not count.
bool Shows(const RunResult& r, const std::string& line) {
  const std::vector<std::string> s = Screen(r);
  return std::find(s.begin(), s.end(), line) != s.end();
}

// The pending-reset test steps over this many lines and compares only what follows. The date shown
// is that of kNow, while one case runs at another clock, so the text itself is not compared there.
const std::vector<std::string> kMasthead = {
    "^H^WThe Vardolin Daily", " ",
    "^L^CAll the news that's fit to read for ^WMar 5 1997!",
    "^H^Y*----------------------------------------------------------*", " "};

// As long as the date lies ahead or the reset is held back, a run may only announce it: the player
// and the ResetDate must come through unchanged.
TEST(VmntReset, PendingResetIsAnnouncedInTheNews) {
  struct Case {
    const char* shows;
    int32_t reset_date;
    std::vector<std::string> args;
    std::string now;
    // Lines that must appear somewhere on the screen, in no fixed order.
    std::vector<std::string> screen;
    std::vector<std::string> news;  // after the masthead
  };
  // The days are counted on the calendar, not by subtracting the numbers. For 1999333 that is 301
  // left of 1997, 365 of 1998 and 333 more: 999. From 30 December 1996, day 365 of a leap year, to
  // 1997002 it is 1 + 2 = 3, where plain subtraction would give 637.
  const std::vector<Case> cases = {
      {"due in three days", 1997067, {}, kNow,
       {"Reset date is 1997067 ...", "Reset due in 3 days ..."},
       {"^H^WALL PLAYERS NOTE. A ^RRESET^W is scheduled for^Y 3 ^Wdays time!",
        "^L^WDon't say you weren't warned!!! :-)", " "}},
      {"due in 999 days is not held back", 1999333, {}, kNow,
       {"Reset due in 999 days ..."},
       {"^H^WALL PLAYERS NOTE. A ^RRESET^W is scheduled for^Y 999 ^Wdays time!",
        "^L^WDon't say you weren't warned!!! :-)", " "}},
      {"held back", 1997067, {"/NORESET"}, kNow,
       {"Reset command override present on command line. Reset request ignored."},
       {"^H^RYour Sysop has overridden a scheduled reset of the game!",
        "^L^WThe Reset will take place when the override is removed.", " "}},
      {"across the year end in true days", 1997002, {}, "1996-12-30 10:00:00",
       {"Reset due in 3 days ..."},
       {"^H^WALL PLAYERS NOTE. A ^RRESET^W is scheduled for^Y 3 ^Wdays time!",
        "^L^WDon't say you weren't warned!!! :-)", " "}},
      {"no reset", 0, {"/NORESET"}, kNow, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shows);
    Realm realm({"--config", "ResetDate=" + std::to_string(c.reset_date)});
    realm.AddUser("Ann");
    RunResult r = realm.Run(c.args, c.now);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    // The pending line must be there when a date is set and missing when it is 0, even with
    // /NORESET given.
    EXPECT_EQ(Shows(r, "GAME RESET request issued by Coordinator pending."), c.reset_date != 0);
    for (const std::string& line : c.screen) EXPECT_TRUE(Shows(r, line)) << line << "\n" << r.out;
    std::vector<std::string> news = realm.Lines("data/vnewst.vdi");
    // Stops the test on a short file, since the next line steps five lines in.
    ASSERT_GE(news.size(), kMasthead.size());
    EXPECT_EQ(std::vector<std::string>(news.begin() + 5, news.end()), c.news);
    EXPECT_EQ(realm.User(1).UserStatus, '1');
    EXPECT_EQ(realm.Config().ResetDate, c.reset_date);
  }
}

// A realm with something of everything a reset throws away or keeps.
struct ResetRealm {
  // The realm comes first; the files, the index and the transit file are then filled in, and the
  // copies for comparison are taken last.
  explicit ResetRealm(int32_t reset_date)
      : realm({"--config", "ResetDate=" + std::to_string(reset_date)}) {
    realm.AddUser("Ann");
    NewMessage m;
    m.ToUser = 1;
    m.FromName = "Herald";
    m.Lines = {"hello"};
    m.Date = kToday;
    realm.Post(m);
    // The names mix upper and lower case on purpose. Packets ending in .01 and a letter are to go,
    // the .02a packet and other.pkt to stay. vrecord.txt goes as well, because it fits the pattern
    // vrec*.*. One byte is enough, as only presence and sameness matter.
    for (const char* name :
         {"data/vrec3.dat", "data/VREC12.DAT", "data/Vroom.dat", "data/VTrades.dat",
          "inbound/vn003002.01a", "outbound/VN002003.01B", "inbound/vn003002.02a",
          "inbound/other.pkt", "data/vrecord.txt"})
      realm.Write(name, "x");
    // Gives each index record values other than 0 in the fields a reset clears, so that a field
    // left alone shows up in the comparison.
    std::string index = realm.Bytes("data/vidx.dat");
    for (size_t at = 0; at < index.size(); at += IndexRecord::kRecordSize) {
      std::string rec = index.substr(at, IndexRecord::kRecordSize);
      IndexRecord r = IndexRecord::Decode(rec);
      r.PacketSeq = 5;
      r.LastReconInDate = 1997001;
      r.OutDaysTotal = 7;
      r.OutPolls = 8;
      r.InDaysTotal = 9;
      r.InPolls = 10;
      r.LastReconOutDate = 1997002;
      r.LastReconReplyDate = 1997003;
      r.Encode(&rec);
      index.replace(at, rec.size(), rec);
    }
    realm.Write("data/vidx.dat", index);
    realm.Write("data/Vtransit.dat", Realm::TransitFileHeader());
    index_before = index;
    // Has to come last, or files written after it would look like changes made by the run.
    before = Snapshot();
  }

  // Maps each file's path in the game, spelled as on disk, to its bytes. Directories are passed
  // over, and so is Vmnt.log, so that a run that changes nothing else compares equal.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> files;
    for (const char* dir : {"", "data/", "inbound/", "outbound/"})
      for (const std::string& name : ListDir(realm.Path(dir)))
        if (name != "Vmnt.log" && FileExists(realm.Path(dir + name)) &&
            !std::filesystem::is_directory(realm.Path(dir + name)))
          files[dir + name] = realm.Bytes(dir + name);
    return files;
  }

  Realm realm;
  std::string index_before;
  std::map<std::string, std::string> before;
};

// Three ways into the countdown: a forced reset, a forced reset with /NORESET, which must not hold
// it back, and /RESET with no date set. The "x" given as input stands for the key.
TEST(VmntReset, AKeyDuringTheCountdownAbortsIt) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"/NORESET"},
        std::vector<std::string>{"/RESET"}}) {
    // With /RESET the stored date is 0, so the command line alone must start the countdown.
    ResetRealm r(args.empty() || args[0] == "/NORESET" ? ConfigRecord::kForcedReset : 0);
    RunResult run = r.realm.Run(args, kNow, "x");
    EXPECT_EQ(run.exit_code, 3) << run.out;
    if (!args.empty() && args[0] == "/NORESET") {
      EXPECT_TRUE(Shows(run, "   Coordinator FORCED Reset - /NORESET directive ignored."));
    }
    EXPECT_TRUE(Shows(run, "RESET IN PROGRESS.")) << run.out;
    EXPECT_TRUE(Shows(run, "Reset aborted at user request."));
    // Compares names and bytes together, so an abort that had already touched the configuration,
    // the index or the news would fail.
    EXPECT_EQ(r.Snapshot(), r.before);
  }
}

// The same fixture with no key given, so the countdown runs out and the reset goes ahead.
TEST(VmntReset, CarriedOutWhenTheCountdownEnds) {
  struct Case {
    const char* shows;
    int32_t reset_date;
    std::vector<std::string> args;
    std::string now;
    std::string why;
  };
  // 1996366 is 31 December of a leap year, one day before the clock of that case. The last case
  // has no date at all and depends on /RESET.
  const std::vector<Case> cases = {
      {"due today", kToday, {}, kNow, "Reset scheduled for TODAY!!!"},
      {"overdue across the year end", 1996366, {}, "1997-01-01 09:00:00",
       "Reset overdue! Processing ..."},
      {"on the command line", 0, {"/RESET"}, kNow,
       "Reset request present on command line. Processing."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shows);
    ResetRealm r(c.reset_date);
    RunResult run = r.realm.Run(c.args, c.now);
    ASSERT_EQ(run.exit_code, 0) << run.out.substr(0, 2000);
    EXPECT_TRUE(Shows(run, c.why));
    EXPECT_TRUE(Shows(run, "Reset complete!"));
    std::vector<std::string> screen = Screen(run);
    // The steps must follow each other with nothing between: the configuration first, then the
    // deletions, then the index and the news.
    EXPECT_TRUE(HasRun(screen, {"Resetting Configuration File ...", "Trashing Vusr.dat",
                                "Trashing data/Vtransit.dat", "Trashing data/Vmsghead.dat",
                                "Trashing data/Vmsgtext.dat", "Trashing data/Vroom.dat",
                                "Trashing data/VTrades.dat", "Trashing data/vrec*.*",
                                "Trashing inbound/vn*.01?", "Trashing outbound/vn*.01?",
                                "Resetting Index File ...", "Reinitialising News Files ...",
                                "Reset complete!"}));

    std::map<std::string, std::string> after = r.Snapshot();
    // Starts from the files before the reset and takes out what should be gone or rewritten; the
    // rest must be unchanged byte for byte.
    std::map<std::string, std::string> kept = r.before;
    for (const char* gone :
         {"vusr.dat", "data/Vtransit.dat", "data/vmsghead.dat", "data/vmsgtext.dat",
          "data/Vroom.dat", "data/VTrades.dat", "data/vrec3.dat", "data/VREC12.DAT",
          "data/vrecord.txt", "inbound/vn003002.01a", "outbound/VN002003.01B"})
      EXPECT_EQ(kept.erase(gone), 1u) << gone;
    // These four are rewritten rather than thrown away. They leave the byte comparison here and
    // are checked one by one below.
    kept.erase("vcfg.dat");
    kept.erase("data/vidx.dat");
    kept.erase("data/vnewst.vdi");
    kept.erase("data/vnewsy.vdi");
    for (auto& [name, bytes] : kept) EXPECT_EQ(after[name], bytes) << name;
    // The kept files and the four rewritten ones must be the whole directory, so neither a file
    // that should be gone nor a new one can slip through.
    EXPECT_EQ(after.size(), kept.size() + 4);

    // The expected index is the old one with only these fields set to 0. Comparing whole files
    // proves that names, addresses and the other fields stay.
    std::string index = r.index_before;
    for (size_t at = 0; at < index.size(); at += IndexRecord::kRecordSize) {
      std::string rec = index.substr(at, IndexRecord::kRecordSize);
      IndexRecord x = IndexRecord::Decode(rec);
      x.PacketSeq = 0;
      x.LastReconInDate = x.OutDaysTotal = x.OutPolls = x.InDaysTotal = x.InPolls = 0;
      x.LastReconOutDate = x.LastReconReplyDate = 0;
      x.Encode(&rec);
      index.replace(at, rec.size(), rec);
    }
    EXPECT_EQ(after["data/vidx.dat"], index);

    // The frame uses the line characters of code page 437, 60 between the corners. The ^ codes
    // take no room on the screen: without them the announcement is 25 + 19 + 5 + 10 + 1 = 60
    // characters wide too.
    const std::vector<std::string> box = {
        " ",
        "^H^W\xDA" + std::string(60, '\xC4') + "\xBF",
        "^H^W\xB3^R IMPORTANT ANNOUNCEMENT! ^WTHIS GAME HAS BEEN ^YRESET^W!!!!!!!!!! ^H^W\xB3",
        "^H^W\xB3^L^W May your sword stay forever true, and your enemies forever^H^W \xB3",
        "^H^W\xB3^L^W                    under your heel! :-)                   ^H^W \xB3",
        "^H^W\xC0" + std::string(60, '\xC4') + "\xD9",
        " "};
    // Both news files hold the box and nothing else, so no masthead or older news is left.
    EXPECT_EQ(r.realm.Lines("data/vnewst.vdi"), box);
    EXPECT_EQ(r.realm.Lines("data/vnewsy.vdi"), box);

    // The old date moves to PrevResetDate, which is therefore 0 in the /RESET case, where none was
    // set. LastMaintDate must be 0 even though this run was itself a maintenance run.
    const ConfigRecord cfg = r.realm.Config();
    EXPECT_EQ(cfg.ResetDate, 0);
    EXPECT_EQ(cfg.PrevResetDate, c.reset_date);
    EXPECT_EQ(cfg.LastMaintDate, 0);
    EXPECT_EQ(cfg.MaintRunning, 0);
  }
}

}  // namespace
}  // namespace vardolin::testing
