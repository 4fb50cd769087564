// An invasion's whole road over three realms carried by the loopback
// mailer: ordered at leaf 1 for the player's castle at the hub, held there
// until its raid day, fought at leaf 2, and its outcome back at the hub
// (soldiers home, the MIT record closed) and at leaf 1 (the letters).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/agent_mit.h"
#include "data/coding.h"
#include "data/message_base.h"
#include "data/user_record.h"
#include "tests/vnetout/network_fixture.h"
#include "transit/transit_header.h"

namespace vardolin::vnetout_test {
namespace {

constexpr char kRaidDay[] = "1997-03-06 09:00:00";
constexpr int32_t kRaidDate = 1997065;

class InvasionRoad : public NetworkTest {
 protected:
  RunResult In(const std::string& realm, const std::string& now) {
    RunResult r = RunProgram("vnetin", {}, Path(realm), "",
                             {{"VARDOLIN_NOW", now}, {"VARDOLIN_NOPAUSE", "1"}});
    EXPECT_EQ(r.exit_code, 0) << realm << ": " << r.out;
    return r;
  }
  RunResult Send(const std::string& realm, const std::string& now) {
    RunResult r = RunProgram("vnetout", {}, Path(realm), "",
                             {{"VARDOLIN_NOW", now}, {"VARDOLIN_NOPAUSE", "1"}});
    EXPECT_EQ(r.exit_code, 0) << realm << ": " << r.out;
    return r;
  }
  void Mail() { Kit({"mail", "hub", "leaf1", "leaf2"}); }
  UserRecord User(const std::string& realm, int n) {
    return UserRecord::Decode(Records(Path(realm + "/vusr.dat"), UserRecord::kRecordSize).at(n - 1));
  }
  std::vector<MitRecord> Mit(const std::string& realm) {
    std::vector<MitRecord> out;
    for (const std::string& r : Records(Path(realm + "/vmit.dat"), MitRecord::kRecordSize))
      out.push_back(MitRecord::Decode(r));
    return out;
  }
  // The groups of a local transit file: header kind and payload types.
  std::vector<std::pair<int16_t, std::vector<int16_t>>> Groups(const std::string& realm) {
    std::vector<std::pair<int16_t, std::vector<int16_t>>> out;
    std::vector<std::string> recs = Records(Path(realm + "/data/Vtransit.dat"), 84);
    for (size_t i = 1; i < recs.size(); ++i) {
      const TransitHeader h = TransitHeader::Decode(recs[i]);
      if (h.RecordType == kGroupHeaderRecord)
        out.push_back({h.HeaderKind, {}});
      else if (!out.empty())
        out.back().second.push_back(h.RecordType);
    }
    return out;
  }
  // Sender and lines of every message in a realm's message base.
  std::vector<std::pair<std::string, std::vector<std::string>>> Letters(const std::string& realm) {
    auto fs = NewPosixFileSystem();
    RecordFile heads(*fs, Path(realm + "/data/vmsghead.dat"), MessageHeader::kRecordSize);
    RecordFile texts(*fs, Path(realm + "/data/vmsgtext.dat"), MessageText::kRecordSize);
    MessageBase base(heads, texts);
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    for (int32_t n = 1; n <= base.header_count(); ++n) {
      const MessageHeader h = base.ReadHeader(n);
      out.push_back({TrimRight(h.FromName), base.ReadLines(n, h)});
    }
    return out;
  }
};

TEST_F(InvasionRoad, OrderedHeldFoughtAndReported) {
  MakeRealm("hub");
  MakeRealm("leaf1");
  MakeRealm("leaf2");
  Kit({"user", "add", "leaf1", "--name", "Al Smith", "--handle", "Al"});
  // Al's castle at the hub, as castle construction leaves it: its home
  // name is his handle at home.
  Kit({"user", "add", "hub", "--name", "Al Smith", "--handle", "Al", "--agent", "1:100/1",
       "--password", "rose", "--soldiers", "300", "--set", "HomeName=Al"});
  // Boris keeps no soldiers at his stores: the raid meets nobody.
  Kit({"user", "add", "leaf2", "--name", "Boris Bold", "--handle", "Boris", "--soldiers", "1000",
       "--set", "DeployStores=0", "--set", "FoodStores=1000"});
  Kit({"act", "leaf1", "6", "--to", "1:100/2", "--redirect", "1:100/100", "--player", "Al Smith",
       "--handle", "Al", "RaidDate=" + std::to_string(kRaidDate), "TargetHandle=Boris",
       "AgentPassword=ROSE", "Soldiers=205", "Target=1", "AttackMorale=100"});

  // The day before the raid: the order reaches the hub and waits there.
  Send("leaf1", kNow);
  Mail();
  In("hub", kNow);
  using G = std::vector<std::pair<int16_t, std::vector<int16_t>>>;
  EXPECT_EQ(Groups("hub"), (G{{1, {6}}}));
  RunResult held = Send("hub", kNow);
  EXPECT_TRUE(Contains(held.out, "Invasion date has not yet been reached. Bypassing.")) << held.out;
  EXPECT_EQ(Groups("hub"), (G{{1, {6}}}));
  EXPECT_TRUE(ListDir(Path("hub/outbound")).empty());
  EXPECT_TRUE(Mit("hub").empty());

  // The raid day: the hub sends the invasion and records it.
  Send("hub", kRaidDay);
  EXPECT_TRUE(Groups("hub").empty());
  EXPECT_EQ(User("hub", 1).Soldiers, 95);
  std::vector<MitRecord> mit = Mit("hub");
  ASSERT_EQ(mit.size(), 1u);
  EXPECT_EQ(mit[0].ReturnedFlag, 0);
  EXPECT_EQ(mit[0].Soldiers, 205);
  EXPECT_EQ(mit[0].Target(), (NodeAddress{1, 100, 2}));
  Mail();

  // Leaf 2 fights it: 205 survivors destroy 5 packs.
  RunResult fight = In("leaf2", kRaidDay);
  EXPECT_TRUE(Contains(fight.out, "Invasion force from Hub Realm attacking Boris.")) << fight.out;
  const UserRecord boris = User("leaf2", 1);
  EXPECT_EQ(boris.FoodStores, 995);
  EXPECT_EQ(boris.Soldiers, 1000);
  std::vector<std::pair<std::string, std::vector<std::string>>> at_leaf2 = Letters("leaf2");
  ASSERT_EQ(at_leaf2.size(), 2u);
  EXPECT_EQ(at_leaf2[0].first, "Innocent bystanders");
  EXPECT_EQ(at_leaf2[1].first, "Stores Supervisor");
  EXPECT_EQ(at_leaf2[1].second[5], " 5 food stores! The invaders were from Hub Realm.");

  // The outcome at the hub: the soldiers home, the invasion closed.
  Send("leaf2", kRaidDay);
  Mail();
  In("hub", kRaidDay);
  EXPECT_EQ(User("hub", 1).Soldiers, 300);
  mit = Mit("hub");
  ASSERT_EQ(mit.size(), 1u);
  EXPECT_NE(mit[0].ReturnedFlag, 0);

  // ... and at leaf 1, the letters the hub passes on to Al.
  Send("hub", kRaidDay);
  Mail();
  In("leaf1", kRaidDay);
  std::vector<std::string> senders;
  std::string all;
  for (const auto& [from, lines] : Letters("leaf1")) {
    senders.push_back(from);
    for (const std::string& l : lines) all += l + "\n";
  }
  // The confirmation, the soldiers' homecoming at the hub, the report.
  EXPECT_EQ(senders, (std::vector<std::string>{"Invasion Commander", "Staff Officer",
                                               "Invasion Commander"}));
  EXPECT_TRUE(Contains(all, "A force of 205 soldiers returned today.")) << all;
  EXPECT_TRUE(Contains(all, "has left to Invade Boris on Leaf Two.")) << all;
  EXPECT_TRUE(Contains(all, "and destroyed^W 5^G food packs!!!")) << all;
  EXPECT_TRUE(Contains(all, "205 ^Gsoldiers have returned from the mission!")) << all;

  // Nothing is left travelling, and a second raid day changes nothing.
  for (const char* realm : {"hub", "leaf1", "leaf2"}) {
    Send(realm, kRaidDay);
    EXPECT_TRUE(Groups(realm).empty()) << realm;
  }
  Mail();
  for (const char* realm : {"hub", "leaf1", "leaf2"}) In(realm, kRaidDay);
  EXPECT_EQ(User("hub", 1).Soldiers, 300);
  EXPECT_EQ(User("leaf2", 1).FoodStores, 995);
}

}  // namespace
}  // namespace vardolin::vnetout_test
