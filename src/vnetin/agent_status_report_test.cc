/*
 * Checks the finished status report line by line for two users, one with nearly everything set and
 * one left at its defaults. The fixture writes a small game data file and a node index to a
 * temporary directory and opens both through the run, so item and realm numbers in the user record
 * must be resolved to names from those files. The expected lines fix control codes, padding and
 * number signs exactly, so one changed blank fails here.
 */
#include "vnetin/agent_status_report.h"

#include <gtest/gtest.h>

#include "data/game_data.h"
#include "data/index_record.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace vardolin::vnetin {
namespace {

using testing::TempDir;

const std::string E = "\x0E";

// A body slot: padded with blanks to 34 characters.
std::string Pad(std::string s) { return s + std::string(34 - s.size(), ' '); }

class StatusReport : public ::testing::Test {
 protected:
  StatusReport() : platform_{fs_.get(), &console_, &keyboard_, &clock_, processes_.get()}, run_(platform_) {
    std::string game(40 * kGameRecordSize, '\0');
    // Record numbers count from 1, so record 1 starts at byte 0. The generic parameter lets weapon
    // and armour records share this helper.
    auto put = [&](int64_t record, auto rec) {
      std::string bytes(kGameRecordSize, '\0');
      rec.Encode(&bytes);
      game.replace((record - 1) * kGameRecordSize, kGameRecordSize, bytes);
    };
    WeaponRecord sword;
    // The report is expected to show this name without its leading blanks.
    sword.WeaponName = "  Long Sword";
    put(GameRecordNumber(kSectionWeapons, 2), sword);
    ArmorRecord helm;
    helm.ArmorName = " Iron Helm";
    put(GameRecordNumber(kSectionArmor, 3), helm);
    ArmorRecord mail;
    mail.ArmorName = "Chain Mail";
    put(GameRecordNumber(kSectionArmor, 5), mail);
    testing::WriteFileBytes(dir_ / "vgame.dat", game);
    std::string index(2 * IndexRecord::kRecordSize, '\0');
    IndexRecord beta;
    beta.BbsName = "  Beta Realm";
    std::string rec(IndexRecord::kRecordSize, '\0');
    beta.Encode(&rec);
    // Fills the second index record, the one FoodDistRealm = 2 asks for; the first stays all
    // zeros.
    index.replace(IndexRecord::kRecordSize, IndexRecord::kRecordSize, rec);
    testing::WriteFileBytes(dir_ / "vidx.dat", index);
    run_.game = std::make_unique<RecordFile>(*fs_, dir_ / "vgame.dat", kGameRecordSize);
    run_.idx = std::make_unique<RecordFile>(*fs_, dir_ / "vidx.dat", IndexRecord::kRecordSize);
    run_.RealmName = "Alpha Realm";
  }

  // Declared in order of need: platform_ takes the five members after this one and run_ takes
  // platform_, so moving either up would use members not yet built.
  TempDir dir_;
  std::unique_ptr<FileSystem> fs_ = NewPosixFileSystem();
  testing::FakeConsole console_;
  testing::FakeKeyboard keyboard_;
  testing::FixedClock clock_{DateTime{}};
  std::unique_ptr<ProcessRunner> processes_ = NewPosixProcessRunner();
  Platform platform_;
  VnetinRun run_;
};

TEST_F(StatusReport, EquippedAgentWithSoldiersAndFoodDistribution) {
  UserRecord u;
  u.Level = 4;
  u.Experience = 1200;
  u.MaxHitPoints = 30;
  u.HitPoints = 25;
  u.Strength = 10;
  u.Intelligence = 12;
  u.Agility = 11;
  // Zero and a negative amount pin the sign column: 0 prints with a leading blank, -5 with its
  // minus sign in that place.
  u.GoldInHand = 0;
  u.GoldInVault = -5;
  u.WeaponItem = 2;
  u.ArmorItem[1] = 3;  // head
  u.ArmorItem[6] = 5;  // GMag
  // Room 9 gets 12 to show that a two-digit level still fits its four-character column. The tenth
  // entry is set to 9 but has no place in the expected line.
  for (int i = 0; i < 10; ++i) u.RoomMonster[i] = static_cast<int16_t>(i == 8 ? 12 : i);
  u.Barracks = 3;
  u.Soldiers = 25;
  u.Morale = 100;
  u.SoldierArmor = 3;
  u.SoldierWeapon = 2;
  u.DeployCastle = 50;
  u.DeployStores = 30;
  u.DeployLand = 20;
  u.LandTitles = 6;
  u.CurrProd = 80;
  u.DestProd = 90;
  u.FoodDistRealm = 2;
  u.FoodDistAmount = 7;
  const std::vector<std::string> expected = {
      "  ^H^YAgent Status Report on ^WAlpha Realm^Y ^L^G^" + E,
      "Level^W 4^G, Experience^W 1200^G, HitPoints^W 30^G of ^W25",
      "Strength^W 10^G, Intelligence^W 12^G, Agility^W 11",
      "^GGold In Hand :^W 0   ^GGold in Vault :^W-5",
      " ^G Weapon :^W Long Sword",
      Pad(" ^G Body :^W None") + Pad(" ^G Head :^W Iron Helm"),
      Pad(" ^G Ring :^W None") + Pad(" ^G Robe :^W None"),
      Pad(" ^G Feet :^W None") + Pad(" ^G GArm :^W None"),
      Pad(" ^G GMag :^W Chain Mail"),
      "^GCastle Rooms   :   1   2   3   4   5   6   7   8   9 ",
      "Monster Levels :^W   0   1   2   3   4   5   6   7  12",
      "^W3^G Barracks housing^W 25^G Soldiers^G @^W  100^G% Morale.",
      "^GSoldier Armor  : ^WIron Helm",
      "        ^GWeapon : ^WLong Sword",
      "^GDeployment     : Castle-^W50^G%   Stores-^W30^G%   Land-^W20^G%",
      "^GLand Titles    :^W 6^G. Curr Prod :^W 80^G. Dest Prod :^W 90^G.",
      "^GFood Dist      :^W 7 ^Gfood packs daily to ^WBeta Realm^G.",
  };
  EXPECT_EQ(AgentStatusReport(run_, u), expected);
}

TEST_F(StatusReport, BareAgentShowsFistNoneNoMoraleAndNoFood) {
  UserRecord u;
  const std::vector<std::string> report = AgentStatusReport(run_, u);
  // Stops the test on a short report, as the indexes below would run past its end.
  ASSERT_EQ(report.size(), 17u);
  EXPECT_EQ(report[4], " ^G Weapon :^W Fist");
  EXPECT_EQ(report[8], Pad(" ^G GMag :^W None"));
  // With no soldiers the line stops before the morale part that the other test expects.
  EXPECT_EQ(report[11], "^W0^G Barracks housing^W 0^G Soldiers");
  EXPECT_EQ(report[12], "^GSoldier Armor  : ^WNone");
  EXPECT_EQ(report[13], "        ^GWeapon : ^WNone");
  EXPECT_EQ(report[16], "^GFood Dist      : ^WNo food is being distributed to other Realms.");
}

}  // namespace
}  // namespace vardolin::vnetin
