// The scoreboards: the bytes of the local and the realm board and of this
// realm's recon file, the salvage of damaged recon files, when the boards
// are not built, and a kill at any moment of the step.

#include <gtest/gtest.h>

#include "data/coding.h"
#include "data/index_record.h"
#include "tests/vmnt/realm.h"

namespace vardolin::testing {
namespace {

// Needs a text no longer than `width`; the unsigned difference would wrap round otherwise.
std::string Padded(const std::string& text, size_t width) {
  return text + std::string(width - text.size(), ' ');
}

std::string ReconRecord(const std::string& name, const std::string& handle, int16_t level,
                        int32_t score) {
  // The record is 50 bytes: two names of 20, the level in two, the score in four, two zero bytes
  // and two blanks.
  std::string rec = Padded(name, 20) + Padded(handle, 20);
  std::string numbers(8, '\0');
  EncodeInt16(&numbers, 0, level);
  EncodeInt32(&numbers, 2, score);
  return rec + numbers + "  ";
}

// The rules in code page 437.
const std::string kRule =
    "\xC4\xC4\xC4\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xC4\xC4\xC4 " +
    std::string(11, '\xC4') + " " + std::string(13, '\xC4');
// Begins with the blank that parts the realm column from the score, so it can be put straight
// after kRule.
const std::string kRealmRule = " " + std::string(15, '\xC4');

// Players whose score is ten times their hit points: Ann, then Bob and Cid
// with equal scores, then Dan with none.
class BoardRealm : public Realm {
 public:
  BoardRealm() {
    struct Player {
      const char* name;
      const char* handle;
      int32_t hit_points;
      int16_t level;
    };
    for (const Player& p : std::vector<Player>{{"Ann", "Sir Ann", 123456, 33},
                                               {"Bob", "Sir Bob", 50, 2},
                                               {"Cid", "^RCid", 50, 1},
                                               {"Dan", "Sir Dan", 0, 1}}) {
      const int16_t n = AddUser(p.name);
      // The other fields are set to 0 so that the score comes from the hit points alone: 123456
      // gives 1,234,560. The values are written into the record directly, after vrealm has made
      // the player.
      SetUser(n, [&](UserRecord& u) {
        u.Handle = p.handle;
        u.MaxHitPoints = p.hit_points;
        u.Level = p.level;
        u.Strength = u.Agility = u.Intelligence = 0;
        u.Experience = 0;
        u.WeaponRating = 0;
        u.Soldiers = 0;
        for (int16_t& m : u.RoomMonster) m = 0;
        for (int16_t& a : u.ArmorItem) a = 0;
      });
    }
  }
};

std::string Line(const std::string& handle, const std::string& title, const std::string& score) {
  size_t codes = 0;
  // A colour code such as ^R takes two characters of the handle's 20 but none on the screen. Two
  // blanks per code make up for it: "^RCid" is padded to 20, shows as 18 and gets 2 more, so the
  // title column stays in line.
  for (char c : handle) codes += c == '^';
  return "^H^Y" + Padded(handle, 20) + "^L^C^k " + std::string(2 * codes, ' ') +
         Padded(title, 10) + " " + std::string(13 - score.size(), ' ') + score;
}

// No recon file from another realm is written here, so this run shows what vmnt makes of its own
// players.
TEST(VmntScoreboards, LocalBoardAndReconFileBytes) {
  BoardRealm realm;
  RunResult r = realm.Run();
  ASSERT_EQ(r.exit_code, 0) << r.out;

  const std::string head =
      "^\x0f^H^WVardolin Local Player Rankings as at ^C5-3-1997^W :^C 14:35:00\r\n\r\n"
      "^B       Name            Title        Score\r\n^W" +
      kRule + " \r\n";
  // Bob and Cid tie at 500 and stay in the order of their player records. The closing rule ends in
  // a blank without a line end, unlike the one on the realm board.
  const std::string want = head + Line("Sir Ann", "Prestidigi", "1,234,560") + "\r\n" +
                           Line("Sir Bob", "Pauper", "500") + "\r\n" +
                           Line("^RCid", "Leper", "500") + "\r\n" + Line("Sir Dan", "Leper", "0") +
                           "\r\n^H^W" + kRule + " ";
  EXPECT_EQ(realm.Bytes("data/Vscorel.vdi"), want);
  // The file holds "Local User" in place of each player's name, and the score as a plain number
  // without commas.
  EXPECT_EQ(realm.Bytes("data/vrec2.dat"),
            ReconRecord("Local User", "Sir Ann", 33, 1234560) +
                ReconRecord("Local User", "Sir Bob", 2, 500) +
                ReconRecord("Local User", "^RCid", 1, 500) +
                ReconRecord("Local User", "Sir Dan", 1, 0));
  // Element 1 is index record 2, this realm itself: writing its own file counts as a recon
  // received today.
  EXPECT_EQ(realm.Index()[1].LastReconInDate, kToday);

  const std::vector<std::string> screen = Realm::SplitCrLf(r.out);
  EXPECT_TRUE(HasRun(screen, {"", "Generating the Local Scoreboards ... "})) << r.out;
}

// Mixes sound, damaged and placeholder files, to show what a salvage keeps and how the records of
// several realms are merged on one board.
TEST(VmntScoreboards, RealmBoardFromSalvagedReconFiles) {
  BoardRealm realm;
  // Index: 1 Coord Keep, 2 Alpha Realm (here), 3 Beta Realm, 4 Gamma Realm.
  realm.Write("data/vrec3.dat", ReconRecord("b1", "Beta One", 5, 7000) +
                                    ReconRecord("b2", "Beta Two", 40, 500) +
                                    ReconRecord("b3", "Sunk", 1, -999999999));
  realm.Write("data/vrec4.dat", ReconRecord("", "No Players", 0, 0));
  const std::string fifth = ReconRecord("f1", "Fifth One", 3, 100) +
                            ReconRecord("f2", "Fifth Two", 46, 50);
  // Levels 1 to 46 are kept, and the records with 0 and 47 are dropped although their scores would
  // have put them at the top.
  realm.Write("data/vrec5.dat", ReconRecord("f1", "Fifth One", 3, 100) +
                                    ReconRecord("x", "Broken", 0, 9000) +
                                    ReconRecord("x", "Broken", 47, 9000) +
                                    ReconRecord("f2", "Fifth Two", 46, 50));
  // Both levels are out of range, so nothing is left to keep, and the salvage must leave a single
  // "No Players" record instead.
  realm.Write("data/vrec7.dat", ReconRecord("x", "Wrong", 99, 1) + ReconRecord("x", "Bad", -1, 1));
  // Level 0 is accepted when the record is the only one in its file, as it is with the "No
  // Players" record. This file must come through unchanged.
  realm.Write("data/vrec9.dat", ReconRecord("l", "Lone", 0, 5));
  RunResult r = realm.Run();
  ASSERT_EQ(r.exit_code, 0) << r.out;

  EXPECT_EQ(realm.Bytes("data/vrec5.dat"), fifth);
  EXPECT_EQ(realm.Bytes("data/vrec7.dat"), ReconRecord("", "No Players", 0, 0));
  EXPECT_EQ(realm.Bytes("data/vrec9.dat"), ReconRecord("l", "Lone", 0, 5));
  const std::vector<std::string> screen = Realm::SplitCrLf(r.out);
  // Only files 5 and 7 may be named, in that order with nothing between. The record with score
  // -999999999 in file 3 is no damage, though the board leaves it out.
  EXPECT_TRUE(HasRun(screen, {"", "Generating the Realm Scoreboards ... ",
                              "   Verifying Recon Files ...",
                              "   ERROR! data/vrec5.dat is corrupt! Salvaging file ...",
                              "   Salvaged OK.",
                              "   ERROR! data/vrec7.dat is corrupt! Salvaging file ...",
                              "   Salvaged OK."}))
      << r.out;

  // Adds the realm column to a line made by Line. `here` picks the colour code that sets this
  // realm's players apart.
  const auto at = [](const std::string& line, bool here, const std::string& realm_name) {
    return line + " " + (here ? "^H^G" : "^L^G") + Padded(realm_name, 30) + "\r\n";
  };
  // Sorted by score from the highest. At 500, Beta Two of level 40 stands below Cid of level 1, so
  // a tie is not settled by level but keeps the order of the files. Files 5, 7 and 9 have no
  // record in the four-realm index, so their realm name is blank; a level of 0 leaves the title
  // blank.
  const std::string want =
      "^\x0f^H^WVardolin Realm Player Rankings as at ^C5-3-1997^W :^C 14:35:00\r\n\r\n"
      "^B       Name            Title        Score         Realm\r\n^W" +
      kRule + kRealmRule + "\r\n" +
      at(Line("Sir Ann", "Prestidigi", "1,234,560"), true, "Alpha Realm") +
      at(Line("Beta One", "Sloth", "7,000"), false, "Beta Realm") +
      at(Line("Sir Bob", "Pauper", "500"), true, "Alpha Realm") +
      at(Line("^RCid", "Leper", "500"), true, "Alpha Realm") +
      at(Line("Beta Two", "Warlock", "500"), false, "Beta Realm") +
      at(Line("Fifth One", "Outcast", "100"), false, "") +
      at(Line("Fifth Two", "God", "50"), false, "") + at(Line("Lone", "", "5"), false, "") +
      at(Line("Sir Dan", "Leper", "0"), true, "Alpha Realm") +
      at(Line("No Players", "", "0"), false, "Gamma Realm") +
      at(Line("No Players", "", "0"), false, "") + "^H^W" + kRule + kRealmRule + "\r\n";
  EXPECT_EQ(realm.Bytes("data/Vscorer.vdi"), want);
}

// The local and the realm board can be left out separately, so each case states whether either
// file exists after the run.
TEST(VmntScoreboards, WhenTheBoardsAreBuilt) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::function<void(Realm&)> change;
    bool local, realm_board;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"scores only", {"/S"}, [](Realm&) {}, true, true,
       {"", "Maintenance run - Scoreboard Generation only ...", "",
        "Generating the Local Scoreboards ... "}},
      {"this realm inactive", {}, [](Realm& realm) {
         realm.SetIndex(2, [](IndexRecord& x) { x.NodeStatus = 50; });
       },
       false, false,
       {"     ERROR!!! This realm is not on your Index File or is not in",
        "     Active status. Bypassing Scoreboard generation.", " OK."}},
      {"zone 0: the local board only", {}, [](Realm& realm) {
         // The zone is changed in both the configuration and the index record, so that the two
         // still agree on this realm's address.
         realm.SetConfig([](ConfigRecord& c) { c.LocalZone = 0; });
         realm.SetIndex(2, [](IndexRecord& x) { x.IdxZone = 0; });
       },
       true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoardRealm realm;
    // Another realm's players are present in each case, so a missing realm board cannot be put
    // down to a lack of recon files.
    realm.Write("data/vrec3.dat", ReconRecord("b1", "Beta One", 5, 7000));
    c.change(realm);
    RunResult r = realm.Run(c.args);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(realm.Has("data/Vscorel.vdi"), c.local);
    EXPECT_EQ(realm.Has("data/Vscorer.vdi"), c.realm_board);
    EXPECT_TRUE(HasRun(Realm::SplitCrLf(r.out), c.lines)) << r.out;
  }
}

// The two boards, the local recon file and a salvaged one must change together: after a kill at
// any tried call and the next program's run, they are all old or all new.
TEST(VmntScoreboards, AKillAnywhereLeavesTheOldOrTheNewFiles) {
  if (!FileExists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
  const std::vector<std::string> files = {"data/Vscorel.vdi", "data/Vscorer.vdi",
                                          "data/vrec2.dat", "data/vrec5.dat"};
  // Gives each file old contents that differ from what a run makes. The level 0 record in file 5
  // forces a salvage, so that rewrite takes part in the step too.
  const auto make = [](BoardRealm& realm) {
    realm.Write("data/Vscorel.vdi", "old local board");
    realm.Write("data/Vscorer.vdi", "old realm board");
    realm.Write("data/vrec2.dat", "");
    realm.Write("data/vrec5.dat",
                ReconRecord("f1", "Fifth One", 3, 100) + ReconRecord("x", "Broken", 0, 1));
  };
  const auto state = [&](const BoardRealm& realm) {
    std::vector<std::string> s;
    for (const std::string& f : files) s.push_back(realm.Bytes(f));
    return s;
  };
  std::vector<std::string> old_set, new_set;
  {
    // One undisturbed run supplies the expected new contents. The clock is fixed, so later runs on
    // the same files give the same bytes.
    BoardRealm realm;
    make(realm);
    old_set = state(realm);
    ASSERT_EQ(realm.Run({"/S"}).exit_code, 0);
    new_set = state(realm);
    // Without a difference between the two sets the check in the loop would prove nothing.
    ASSERT_NE(new_set, old_set);
  }
  bool finished = false;
  for (int n = 1; !finished && n < 60; ++n) {
    SCOPED_TRACE(n);
    BoardRealm realm;
    make(realm);
    // /S keeps the run to the scoreboards, so the calls counted are not spent on the other daily
    // steps.
    RunResult killed =
        RunVmntKilledAt(realm.Path(), "pwrite64,fsync,fdatasync,unlink,rename", n, kNow, {"/S"});
    finished = killed.exit_code == 0;
    // The next program, which builds no scoreboard, sets the files right.
    ASSERT_EQ(RunProgram("vnetin", {}, realm.Path(), "", {{"VARDOLIN_NOW", kNow}}).exit_code, 0);
    const std::vector<std::string> now = state(realm);
    // Compares the four files as one set, so a new board beside an old recon file fails even if
    // each file is whole.
    EXPECT_TRUE(now == old_set || now == new_set) << ::testing::PrintToString(now);
  }
  // Holds only if some run ended before its n-th call, which means that the kills before it
  // covered the step to its end.
  EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace vardolin::testing
