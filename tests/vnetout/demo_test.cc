// The README's first command: scripts/demo's day of a three-realm network,
// run on the programs of this build.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/message_base.h"
#include "tests/vnetout/network_fixture.h"

namespace vardolin::vnetout_test {
namespace {

std::vector<std::string> AllLines(const std::string& realm_dir) {
  std::vector<std::string> out;
  for (const std::string& r :
       Records(realm_dir + "/data/vmsgtext.dat", MessageText::kRecordSize))
    out.push_back(MessageText::Decode(r).LineText);
  return out;
}

TEST(DemoTest, MissiveAndDeclarationCrossTheNetwork) {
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
    r_last = r.out;
  }
  // The bases as the day left them, before vmnt; east's is empty.
  EXPECT_NE(r_last.find("-- hub\n   Castle East declares war on all realms!\n"
                        "-- east\n   (none)\n-- west\n"
                        "   Greetings from the east, Sir Bob.\n   Shall we trade grain?\n"
                        "   Lady Alys\n   Castle East declares war on all realms!\n"),
            std::string::npos)
      << r_last;
  // vmnt's purge takes the declaration to every realm at its first run.
  EXPECT_EQ(AllLines(demo + "/west"),
            (std::vector<std::string>{"Greetings from the east, Sir Bob.",
                                      "Shall we trade grain?", "Lady Alys"}));
  EXPECT_TRUE(AllLines(demo + "/hub").empty());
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
}

// The same day carried by binkd on 127.0.0.1 instead of the loopback mailer.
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
  EXPECT_EQ(AllLines(demo + "/west"),
            (std::vector<std::string>{"Greetings from the east, Sir Bob.",
                                      "Shall we trade grain?", "Lady Alys"}));
  for (const char* realm : {"hub", "east", "west"}) {
    EXPECT_TRUE(ListDir(demo + "/" + realm + "/outbound").empty()) << realm;
    EXPECT_TRUE(ListDir(demo + "/" + realm + "/inbound").empty()) << realm;
  }
}

}  // namespace
}  // namespace vardolin::vnetout_test
