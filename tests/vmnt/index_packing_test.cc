// Index packing: realms marked 200 leave the index and every index record
// number stored elsewhere follows: player realm references and food
// recipients, routing codes (a vnetout run afterwards still sends through
// the right neighbour) and recon file names.

#include <gtest/gtest.h>

#include "data/coding.h"
#include "data/index_record.h"
#include "tests/vmnt/realm.h"

namespace vardolin::testing {
namespace {

// Seven realms: 1 Coord Keep (the uplink), 2 Alpha (this realm), 3 Beta,
// 4 Gamma, 5 Delta, 6 Epsilon, 7 Zeta.
class IndexRealm : public Realm {
 public:
  IndexRealm()
      : Realm({"--node", "1:100/5,name=Delta Realm", "--node", "1:100/6,name=Epsilon Realm",
               "--node", "1:100/7,name=Zeta Realm"}) {}
};

TEST(VmntIndexPacking, RemovedRealmsLeaveAndEveryNumberFollows) {
  IndexRealm realm;
  ASSERT_EQ(realm.Index().size(), 7u);
  realm.SetIndex(3, [](IndexRecord& r) { r.NodeStatus = kNodeDeleted; });
  realm.SetIndex(5, [](IndexRecord& r) {
    r.NodeStatus = kNodeDeleted;
    r.BbsName = "Delta Realm   ";
  });
  // Epsilon is a downlink of this realm and Zeta lies behind it; Gamma lay
  // behind Delta, which goes.
  realm.SetIndex(6, [](IndexRecord& r) { r.RoutingCode = kRouteDirect; });
  realm.SetIndex(7, [](IndexRecord& r) { r.RoutingCode = 6; });
  realm.SetIndex(4, [](IndexRecord& r) { r.RoutingCode = 5; });
  const std::string zeta_tail = realm.Bytes("data/vidx.dat").substr(6 * 120 + 116, 4);

  struct Player {
    int16_t realm_ref, food_realm;
    int16_t want_ref, want_food;
  };
  const std::vector<Player> players = {
      {5, 3, 0, 0}, {6, 7, 4, 5}, {2, 0, 2, 0}, {0, 4, 0, 3}, {7, 1, 5, 1}};
  std::vector<int16_t> numbers;
  for (size_t i = 0; i < players.size(); ++i) {
    const int16_t n = realm.AddUser("P" + std::to_string(i));
    realm.SetUser(n, [&](UserRecord& u) {
      u.RealmRef214 = players[i].realm_ref;
      u.FoodDistRealm = players[i].food_realm;
    });
    numbers.push_back(n);
  }
  for (int n : {4, 5, 6, 7}) realm.Write("data/vrec" + std::to_string(n) + ".dat", "recon of " + std::to_string(n));
  realm.Write("data/VREC12.DAT", "recon of 12");

  RunResult r = realm.Run();
  ASSERT_EQ(r.exit_code, 0) << r.out;

  const std::vector<IndexRecord> index = realm.Index();
  std::vector<std::string> names;
  for (const IndexRecord& x : index) names.push_back(TrimRight(x.BbsName));
  EXPECT_EQ(names, (std::vector<std::string>{"Coord Keep", "Alpha Realm", "Gamma Realm",
                                             "Epsilon Realm", "Zeta Realm"}));
  // Routing: Zeta through Epsilon (now 4); Gamma's road through Delta is
  // gone, so it leaves by the default outbound node.
  EXPECT_EQ(index[4].RoutingCode, 4);
  EXPECT_EQ(index[2].RoutingCode, 1);
  EXPECT_EQ(index[3].RoutingCode, kRouteDirect);
  EXPECT_EQ(index[1].RoutingCode, kRouteThisNode);
  EXPECT_EQ(realm.Bytes("data/vidx.dat").substr(4 * 120 + 116, 4), zeta_tail);

  for (size_t i = 0; i < players.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(realm.User(numbers[i]).RealmRef214, players[i].want_ref);
    EXPECT_EQ(realm.User(numbers[i]).FoodDistRealm, players[i].want_food);
  }
  EXPECT_FALSE(realm.Has("data/vrec6.dat") && realm.Bytes("data/vrec6.dat") == "recon of 6");
  EXPECT_EQ(realm.Bytes("data/vrec3.dat"), "recon of 4");
  EXPECT_EQ(realm.Bytes("data/vrec4.dat"), "recon of 6");
  EXPECT_EQ(realm.Bytes("data/vrec5.dat"), "recon of 7");
  EXPECT_EQ(realm.Bytes("data/vrec10.dat"), "recon of 12");
  EXPECT_FALSE(realm.Has("data/vrec6.dat"));
  EXPECT_FALSE(realm.Has("data/vrec7.dat"));
  EXPECT_FALSE(realm.Has("data/vrec12.dat"));
  EXPECT_FALSE(realm.Has("vswitch.lst"));

  const std::vector<std::string> screen = Realm::SplitCrLf(r.out);
  EXPECT_TRUE(HasRun(screen, {"Packing Index File ...", "",
                              "Beta Realm physically removed from Index.",
                              "Delta Realm physically removed from Index.", "Recon found < 12 >"}))
      << r.out;
  EXPECT_TRUE(HasRun(screen, {"Recon sorted < 4 >", "Recon sorted < 5 >", "Recon sorted < 6 >",
                              "Recon sorted < 7 >", "Recon sorted < 12 >", " OK."}))
      << r.out;
  const std::vector<std::string> log = realm.Lines("Vmnt.log");
  EXPECT_TRUE(HasRun(log, {"Beta Realm physically removed from Index.",
                           "Delta Realm physically removed from Index.",
                           "Realm  5  deleted. Trashing data/vrec5.dat",
                           "renaming <data/vrec4.dat> as <data/vrec3.dat>",
                           "renaming <data/vrec6.dat> as <data/vrec4.dat>",
                           "renaming <data/vrec7.dat> as <data/vrec5.dat>",
                           "renaming <data/VREC12.DAT> as <data/vrec10.dat>",
                           " 2  nodes removed from local Index."}))
      << realm.Bytes("Vmnt.log");

  // A missive for a player behind Zeta goes to Epsilon, now record 4.
  realm.Vrealm({"act", realm.Path(), "9", "--to", "1:100/7", "--player", "P0", "--line", "hi"});
  RunResult out = RunProgram("vnetout", {}, realm.Path(), "", {{"VARDOLIN_NOW", kNow}});
  ASSERT_EQ(out.exit_code, 0) << out.out;
  std::vector<std::string> packets;
  for (const std::string& n : ListDir(realm.Path("outbound"))) packets.push_back(ToUpper(n));
  // The food for Coord Keep goes to the uplink.
  EXPECT_EQ(packets, (std::vector<std::string>{"VN002001.01A", "VN002004.01A"})) << out.out;
}

TEST(VmntIndexPacking, NothingMarkedChangesNothingAndAtMost500ARun) {
  Realm plain;
  plain.AddUser("Ann");
  std::string before = plain.Bytes("data/vidx.dat");
  // Only the scoreboards' date of this realm's own recon changes.
  EncodeInt32(&before, 120 + 68, kToday);
  RunResult r = plain.Run();
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(HasRun(Realm::SplitCrLf(r.out), {"Packing Index File ...", " OK."})) << r.out;
  EXPECT_EQ(plain.Bytes("data/vidx.dat"), before);

  // 502 realms marked: 500 go now, the last two in the next run.
  Realm big;
  big.AddUser("Ann");
  std::string index = big.Bytes("data/vidx.dat");
  const std::string last = index.substr(index.size() - 120);
  for (int i = 0; i < 502; ++i) {
    std::string rec = last;
    EncodeInt16(&rec, 4, static_cast<int16_t>(1000 + i));
    EncodeInt16(&rec, 74, kNodeDeleted);
    index += rec;
  }
  std::string kept = last;
  EncodeInt16(&kept, 4, 3000);
  index += kept;
  big.Write("data/vidx.dat", index);
  ASSERT_EQ(big.Run().exit_code, 0);
  EXPECT_EQ(big.Bytes("data/vidx.dat").size(), (4 + 2 + 1) * 120u);
  EXPECT_EQ(DecodeInt16(big.Bytes("data/vidx.dat"), 4 * 120 + 4), 1500);
  EXPECT_EQ(DecodeInt16(big.Bytes("data/vidx.dat"), 6 * 120 + 4), 3000);
  ASSERT_EQ(big.Run({"/O"}, "1997-03-06 14:35:00").exit_code, 0);
  EXPECT_EQ(big.Bytes("data/vidx.dat").size(), 5 * 120u);
  EXPECT_EQ(DecodeInt16(big.Bytes("data/vidx.dat"), 4 * 120 + 4), 3000);
}

TEST(VmntIndexPacking, AKillAtAnySwitchLeavesAllOldOrAllNew) {
  if (!FileExists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
  const auto make = [](IndexRealm& realm) {
    realm.SetIndex(3, [](IndexRecord& r) { r.NodeStatus = kNodeDeleted; });
    const int16_t n = realm.AddUser("Ann");
    realm.SetUser(n, [](UserRecord& u) { u.RealmRef214 = 6; });
    realm.Write("data/vrec4.dat", "recon of 4");
    realm.Write("data/vrec6.dat", "recon of 6");
  };
  // What the switch changes: the index, the reference and the recon files
  // (this realm's own recon file is rebuilt by every run); work files of a
  // switch that was not decided stay behind unused.
  const auto state = [](const IndexRealm& realm) {
    // The date of this realm's own recon is set by every run.
    std::string index = realm.Bytes("data/vidx.dat");
    EncodeInt32(&index, 120 + 68, 0);
    std::vector<std::string> s = {index,
                                  std::to_string(realm.User(1).RealmRef214)};
    for (const std::string& name : ListDir(realm.Path("data")))
      if (ToUpper(name).rfind("VREC", 0) == 0 && ToUpper(name) != "VREC2.DAT" &&
          name.find(".sw~") == std::string::npos)
        s.push_back(name + "=" + realm.Bytes("data/" + name));
    return s;
  };
  std::vector<std::string> old_set, new_set;
  {
    IndexRealm realm;
    make(realm);
    old_set = state(realm);
    ASSERT_EQ(realm.Run().exit_code, 0);
    new_set = state(realm);
    ASSERT_EQ(new_set[1], "5");
    ASSERT_EQ(new_set.size(), 4u);
  }
  bool finished = false;
  for (int n = 1; !finished && n < 40; ++n) {
    SCOPED_TRACE(n);
    IndexRealm realm;
    make(realm);
    RunResult killed = RunVmntKilledAt(realm.Path(), "rename,renameat,renameat2", n);
    finished = killed.exit_code == 0;
    // The next program finishes what was decided.
    ASSERT_EQ(realm.Run({"/S"}).exit_code, 0);
    const std::vector<std::string> now = state(realm);
    EXPECT_TRUE(now == old_set || now == new_set) << ::testing::PrintToString(now);
    EXPECT_FALSE(realm.Has("vswitch.lst"));
    if (now == old_set) {
      // The run of the next day packs as the first would have.
      ASSERT_EQ(realm.Run({"/O"}, "1997-03-06 14:35:00").exit_code, 0);
      EXPECT_EQ(state(realm), new_set);
    }
  }
  EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace vardolin::testing
