// The README's first command: scripts/demo's days of a three-realm network,
// run on the programs of this build.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/vnetout/network_fixture.h"

namespace vardolin::vnetout_test {
namespace {

// What the demo shows of the invasion's road: held at the hub the day
// before, fought at west, the soldiers home and the record closed.
const char* const kInvasionRoad[] = {
    "  queued at hub: Record 3: type 6 Invasion Orders (group 1)\n"
    "  vnetout at hub, the same day: Invasion date has not yet been reached. Bypassing.\n",
    "   Invasion force from Hub of Vardolin attacking Sir Bob.\n"
    "   330  Soldiers stand ready to defend Sir Bob's Production!\n"
    "   Invading forces were victorious!!! Production has suffered!!!\n"
    "   the field battle ends with 268 invaders and 0 defenders left\n"
    "   before: Sir Bob at west: soldiers 1000, production 100% (to 99%); "
    "the castle at hub: soldiers 1000\n"
    "   after:  Sir Bob at west: soldiers 1000, production 20% (to 5%); "
    "the castle at hub: soldiers 668\n"
    "   the invasion record at hub: 600 soldiers sent, closed\n",
    "   from Production Control:\n",
    "     A force of 268 soldiers returned today.",
    "     268 soldiers have returned from the mission!\n",
};

const char kBasesAfterTheRaid[] =
    "-- hub\n   Lady Alys,\n   \n   As per your instructions, your force of 600 Mercenaries\n"
    "   has left to Invade Sir Bob on Castle West.\n"
    "-- west\n   Greetings from the east, Sir Bob.\n   Shall we trade grain?\n   Lady Alys\n"
    "   My Lord! My Lord!\n";

const char* const kWeeksLater[] = {
    "-- 1997-03-07: letters hub 3, east 5, west 3; recon files at hub: vrec1.dat vrec2.dat "
    "vrec3.dat\n",
    "-- west was reset; Nina joins it\n",
    "-- 1997-03-28: letters hub 0, east 3, west 0;",
    "  Lady Alys            Leper              1,168 Hub of Vardolin\n",
    "  Nina                 Leper                500 Castle West\n",
};

TEST(DemoTest, MissiveDeclarationAndRaidCrossTheNetwork) {
  if (!FileExists(testing::BinPath("vnetin"))) GTEST_SKIP() << "vnetin is not built";
  TempDir dir;
  const std::string script = std::filesystem::relative(
      std::string(VARDOLIN_SOURCE_DIR) + "/scripts/demo", VARDOLIN_BIN_DIR);
  const std::string demo = dir / "demo";
  // Twice: the second run starts afresh in the same directory.
  std::string r_last;
  for (int run = 0; run < 2; ++run) {
    RunResult r = RunProgram(script, {demo}, dir.path(), "",
                             {{"VARDOLIN_SKIP_BUILD", "1"},
                              {"VARDOLIN_BIN_DIR", VARDOLIN_BIN_DIR}});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("mailer moved hub/outbound/VN001003.01A to 1:100/2"),
              std::string::npos) << r.out;
    // The day ends with vmnt: interest, harvest and a food shipment.
    EXPECT_NE(r.out.find("   Lady Alys:\n"
                         "     before: gold in vault 1000, food 1000, morale 100, production 100%\n"
                         "     after:  gold in vault 1050, food 4000, morale 0, production 100%\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("   vmnt:    Eric - Sending food to Castle West\n"), std::string::npos);
    for (const char* shown : kInvasionRoad) EXPECT_NE(r.out.find(shown), std::string::npos) << shown;
    // West's news announces the reset its sysop scheduled a week ahead.
    EXPECT_NE(r.out.find("   vmnt: Reset due in 7 days ...\n"
                         "   today's news starts: ^L^CAll the news that's fit to read for "
                         "^WMar 5 1997!\n"
                         "   today's news: ^H^WALL PLAYERS NOTE. A ^RRESET^W is scheduled "
                         "for^Y 7 ^Wdays time!\n"),
              std::string::npos)
        << r.out;
    r_last = r.out;
  }
  // The bases as the day left them, before vmnt; east's is empty.
  EXPECT_NE(r_last.find("-- hub\n   Castle East declares war on all realms!\n"
                        "-- east\n   (none)\n-- west\n"
                        "   Greetings from the east, Sir Bob.\n   Shall we trade grain?\n"
                        "   Lady Alys\n   Castle East declares war on all realms!\n"),
            std::string::npos)
      << r_last;
  // vmnt's purge takes the declaration to every realm at its first run;
  // the raid's letters come after what is left.
  EXPECT_NE(r_last.find(kBasesAfterTheRaid), std::string::npos) << r_last;
  // Three weeks on: the letters aged and were purged, west's reset
  // emptied it, and the hub's realm scoreboard lists every realm's players.
  for (const char* shown : kWeeksLater) EXPECT_NE(r_last.find(shown), std::string::npos) << shown;
  // The worm passed the hub once on its way to west and came home.
  const std::string report =
      "== The worm report at east (east/data/VWORM.RPT)\n"
      "Worm [CD14] : \u2500\u2500\u2500 Went through 1:100/100 (v2.21) on 1997064 at 14:35:00.\n"
      "Worm [CD14] : \u2261\u2261\u2261 Sent from 1:100/1\n"
      "Worm [CD14] : \u2550\u2550\u2550 Passed through 1:100/100 on 1997064 at 14:35:00\n"
      "Worm [CD14] : \u2261\u2261\u2261 Arrived at 1:100/2 on 03-05-1997 at 14:35:00.\n"
      "Worm [CD14] : \u2261\u2261\u2261 Returning from Castle West (v2.21).\n";
  EXPECT_NE(r_last.find(report), std::string::npos) << r_last;
  for (const char* realm : {"hub", "east", "west"}) {
    EXPECT_TRUE(ListDir(demo + "/" + realm + "/outbound").empty()) << realm;
    EXPECT_TRUE(ListDir(demo + "/" + realm + "/inbound").empty()) << realm;
  }
  // It ends with the hub's pages, and says where they are.
  EXPECT_NE(r_last.find("  network map: " + demo + "/hub-map.html\n"
                        "  news page:   " + demo + "/hub-news.html\n"),
            std::string::npos)
      << r_last;
  EXPECT_NE(ReadFileBytes(demo + "/hub-map.html").find(">Castle West<"), std::string::npos);
  EXPECT_NE(ReadFileBytes(demo + "/hub-news.html").find("The Vardolin Daily"), std::string::npos);
}

// The same two days carried by binkd on 127.0.0.1 instead of the loopback mailer.
TEST(DemoTest, TheDayOverBinkd) {
  if (!FileExists(testing::BinPath("vnetin"))) GTEST_SKIP() << "vnetin is not built";
  TempDir dir;
  const std::string script = std::filesystem::relative(
      std::string(VARDOLIN_SOURCE_DIR) + "/scripts/demo", VARDOLIN_BIN_DIR);
  const std::string demo = dir / "demo";
  RunResult r = RunProgram(script, {"--binkd", demo}, dir.path(), "",
                           {{"VARDOLIN_SKIP_BUILD", "1"},
                            {"VARDOLIN_BIN_DIR", VARDOLIN_BIN_DIR}});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_NE(r.out.find("  binkd delivered west/inbound/VN001003.01A\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(kBasesAfterTheRaid), std::string::npos) << r.out;
  for (const char* shown : kInvasionRoad) EXPECT_NE(r.out.find(shown), std::string::npos) << shown;
  for (const char* realm : {"hub", "east", "west"}) {
    EXPECT_TRUE(ListDir(demo + "/" + realm + "/outbound").empty()) << realm;
    EXPECT_TRUE(ListDir(demo + "/" + realm + "/inbound").empty()) << realm;
  }
}

}  // namespace
}  // namespace vardolin::vnetout_test
