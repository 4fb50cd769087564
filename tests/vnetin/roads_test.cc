// The network tools end to end, on three realms made by the realm kit and
// carried by its loopback mailer: a hub (the coordinator) and two leaves.
// Each day is run round after round (vnetout, vrealm mail, vnetin on every
// realm) until no packet is left.

#include <gtest/gtest.h>

#include <algorithm>

#include "data/index_record.h"
#include "tests/support/test_support.h"
#include "tests/vnetin/network.h"

namespace vardolin::testing {
namespace {

class Roads : public ::testing::Test {
 protected:
  // The hub is the coordinator; the leaves east and west mail through it.
  void Make() {
    // East connects to itself: the hub needs an uplink to route to.
    const std::string nodes =
        "1:100/100,name=Hub of Vardolin\n"
        "1:100/1,name=Castle East,connect=1:100/1\n"
        "1:100/2,name=Castle West\n";
    WriteFileBytes(dir_ / "nodes", nodes);
    Kit({"new", "hub", "--address", "1:100/100", "--uplink", "1:100/1", "--name",
         "Hub of Vardolin", "--nodes", "nodes"});
    Kit({"new", "east", "--address", "1:100/1", "--uplink", "1:100/100", "--name",
         "Castle East", "--nodes", "nodes"});
    Kit({"new", "west", "--address", "1:100/2", "--name", "Castle West", "--nodes", "nodes"});
    realms_ = {"hub", "east", "west"};
  }

  std::string Kit(const std::vector<std::string>& args) {
    RunResult r = RunProgram("vrealm", args, dir_.path(), "", {{"VARDOLIN_NOW", kNow}});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    return r.out;
  }

  bool PacketsLeft() {
    for (const std::string& r : realms_) {
      for (const char* d : {"/outbound", "/inbound", "/netmail"})
        if (!ListDir(dir_ / (r + d)).empty()) return true;
      if (ReadFileBytes(dir_ / (r + "/data/Vtransit.dat")).size() > kTransitRecordSize)
        return true;
    }
    return false;
  }

  // Rounds until nothing travels; returns how many it took.
  int Day() {
    for (int round = 1; round <= 8; ++round) {
      for (const std::string& r : realms_) {
        RunResult out = RunProgram("vnetout", {}, dir_ / r, "", {{"VARDOLIN_NOW", kNow}});
        EXPECT_EQ(out.exit_code, 0) << r << ": " << out.out;
      }
      std::vector<std::string> mail = {"mail"};
      mail.insert(mail.end(), realms_.begin(), realms_.end());
      Kit(mail);
      for (const std::string& r : realms_) {
        RunResult in = RunProgram("vnetin", {}, dir_ / r, "", {{"VARDOLIN_NOW", kNow}});
        EXPECT_EQ(in.exit_code, 0) << r << ": " << in.out;
      }
      if (!PacketsLeft()) return round;
    }
    ADD_FAILURE() << "packets still travelling after 8 rounds";
    return 0;
  }

  std::vector<IndexRecord> Index(const std::string& realm) {
    const std::string bytes = ReadFileBytes(dir_ / (realm + "/data/vidx.dat"));
    std::vector<IndexRecord> out;
    for (size_t at = 0; at + IndexRecord::kRecordSize <= bytes.size();
         at += IndexRecord::kRecordSize)
      out.push_back(IndexRecord::Decode(bytes.substr(at, IndexRecord::kRecordSize)));
    return out;
  }

  TempDir dir_;
  std::vector<std::string> realms_;
};

std::string Padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// Written at east for west, the worm passes the hub, arrives at west and
// goes home through the hub; east's report shows each stage once.
TEST_F(Roads, WormAcrossThreeRealmsAndHome) {
  Make();
  Kit({"act", "east", "32", "--to", "1:100/2"});
  EXPECT_GT(Day(), 0);
  // The id is the time of day, 14:35:00 = 52500 = CD14 in hex.
  const std::string head = "Worm [CD14] : ";
  EXPECT_EQ(SplitLines(ReadFileBytes(dir_ / "east/data/VWORM.RPT")),
            (std::vector<std::string>{
                head + "\xC4\xC4\xC4 " +
                    Padded("Went through 1:100/100 (v2.21) on 1997064 at 14:35:00.", 59),
                head + "\xF0\xF0\xF0 " + Padded("Sent from 1:100/1", 59),
                head + "\xCD\xCD\xCD " + Padded("Passed through 1:100/100 on 1997064 at 14:35:00", 59),
                head + "\xF0\xF0\xF0 " + Padded("Arrived at 1:100/2 on 03-05-1997 at 14:35:00.", 59),
                head + "\xF0\xF0\xF0 " + Padded("Returning from Castle West (v2.21).", 59)}));
  for (const char* other : {"hub", "west"})
    EXPECT_FALSE(FileExists(dir_ / (std::string(other) + "/data/VWORM.RPT"))) << other;
}

// A hub below the coordinator (which is no realm here) with two leaves.
// The leaf's index lacks west and keeps a node the network dropped; its
// request goes to the hub, whose answer corrects it, so that its next
// missive to west finds the way.
TEST_F(Roads, SelfCorrectionRoundBetweenALeafAndItsHub) {
  const std::string head =
      "1:100/100,name=Coordinator\n"
      "1:100/10,name=Hub Keep\n"
      "1:100/1,name=Castle Leaf,connect=1:100/10\n";
  WriteFileBytes(dir_ / "nodes", head + "1:100/2,name=Castle West,connect=1:100/10\n");
  WriteFileBytes(dir_ / "leaf-nodes", head + "1:100/9,name=Castle Gone,connect=1:100/10\n");
  Kit({"new", "hub", "--address", "1:100/10", "--name", "Hub Keep", "--nodes", "nodes"});
  Kit({"new", "leaf", "--address", "1:100/1", "--uplink", "1:100/10", "--name", "Castle Leaf",
       "--nodes", "leaf-nodes"});
  Kit({"new", "west", "--address", "1:100/2", "--uplink", "1:100/10", "--name", "Castle West",
       "--nodes", "nodes"});
  realms_ = {"hub", "leaf", "west"};
  Kit({"user", "add", "west", "--name", "Wanda Wren", "--handle", "Wanda"});

  Kit({"act", "leaf", "40", "--to", "1:100/10"});
  EXPECT_GT(Day(), 0);
  const std::vector<IndexRecord> idx = Index("leaf");
  ASSERT_EQ(idx.size(), 5u);
  EXPECT_EQ(idx[1].RoutingCode, -1);  // the hub, still the uplink
  EXPECT_EQ(idx[3].Address(), (NodeAddress{1, 100, 9}));
  EXPECT_EQ(idx[3].NodeStatus, 100);
  EXPECT_EQ(idx[4].Address(), (NodeAddress{1, 100, 2}));
  EXPECT_EQ(idx[4].BbsName, "Castle West");
  EXPECT_EQ(idx[4].NodeStatus, 0);
  EXPECT_EQ(idx[4].Connect(), (NodeAddress{1, 100, 10}));
  EXPECT_EQ(idx[4].RoutingCode, 2);  // through the hub
  EXPECT_FALSE(FileExists(dir_ / "leaf/work/VIDXUPD.TMP"));

  Kit({"act", "leaf", "9", "--to", "1:100/2", "--line", "found you", "Recipient=Wanda",
       "Sender=Lee"});
  EXPECT_GT(Day(), 0);
  EXPECT_NE(ReadFileBytes(dir_ / "west/data/vmsgtext.dat").find("found you"), std::string::npos);
}

// West asks east for its routing; east's report lands in west's file.
TEST_F(Roads, RoutingRequestAndItsReport) {
  Make();
  Kit({"act", "west", "35", "--to", "1:100/1"});
  EXPECT_GT(Day(), 0);
  const std::vector<std::string> report =
      SplitLines(ReadFileBytes(dir_ / "west/data/VROUTE.RPT"));
  ASSERT_GT(report.size(), 8u);
  EXPECT_EQ(report[2], "            Routing Report Created 1997064 (03-05-1997 at 14:35:00)");
  EXPECT_EQ(report[4],
            Padded("Routing at Castle East - processed 1997064 (03-05-1997 : 14:35:00)", 82));
  const std::vector<std::string> nodes = {
      Padded(Padded("1:100/100     [C] Hub of Vardolin (Sysop)", 53) + "Default Outbound (Direct)",
             82),
      Padded(Padded("1:100/1       [A] Castle East (Sysop)", 53) + "This Node", 82),
      Padded(Padded("1:100/2       [A] Castle West (Sysop)", 53) + "Route to 1:100/100", 82)};
  EXPECT_TRUE(HasRun(report, nodes));
  EXPECT_EQ(report.back(), std::string(31, '\xCD') + " End Routing Info " + std::string(31, '\xCD'));
  EXPECT_FALSE(FileExists(dir_ / "east/data/VROUTE.RPT"));
}

}  // namespace
}  // namespace vardolin::testing
