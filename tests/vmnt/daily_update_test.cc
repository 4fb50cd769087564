// The players' day: removals for inactivity and by the sysop, the daily
// realm update on a table of players (whole record bytes after the run),
// and the food shipments as transit records.

#include <gtest/gtest.h>

#include "data/coding.h"
#include "tests/vmnt/realm.h"
#include "transit/transit_header.h"

namespace vardolin::testing {
namespace {

// The fields the update may change. Every player below starts with the
// kit's defaults (1000 food, 10 land titles at 100 % production aiming at
// 100, ration 4, morale 100, level 1, joined today) and what the row sets.
struct Expected {
  // A debt is multiplied by 1.1, cut to a whole number and lowered by 1: -15 gives -16.5, then
  // -16, then -17. Savings earn a twentieth, cut to a whole number: 19 earns 0.95, so nothing, and
  // 1000 earns 50. In single precision 1999999999 becomes 2000000000, which gives 2100000000.
  int32_t GoldInVault;
  // The harvest is titles * production * 3, so the defaults give 1000 + 10 * 100 * 3 = 4000.
  // Soldiers eat ration * soldiers, 4 * 1000 = 4000 from 100000, but no more than there is.
  int32_t FoodStores;
  // Moves one step towards DestProd and is then held within 5 to 150: 80 becomes 81, 200 becomes
  // 150. It stays as it is when it already equals the target, even at 3.
  int16_t CurrProd;
  // Falls by one only when production has reached it, but not below 5: 100 becomes 99, while 200
  // stays with production at 150.
  int16_t DestProd;
  // Rows that set no Soldiers expect 0. With ration 4 fully met, morale moves one step towards
  // 105. Other rations add ration - 4 within 20 to 500: 8 takes 498 to 500, 0 takes 22 to 20, and
  // -3 takes 100 to 93.
  int16_t Morale;
  // Rises by one at most in a run, however long ago the player joined. Level 1 needs 30 days and
  // level 2 needs 60: from 1997034 to the day of the run, 1997064, is exactly 30.
  int16_t Level = 1;
  // 0 stands for "not changed by the run"; the rows with a promotion give the value expected after
  // it.
  int32_t Experience = 0;
};

// Puts all rows into one realm as separate players and runs the maintenance once. The expected
// record is the player's old bytes with the listed changes, so a change to any other field fails
// too.
TEST(VmntDailyUpdate, EachFormulaOnATableOfPlayers) {
  struct Case {
    // Names the row in a failure message.
    const char* shows;
    // Field settings for the kit, on top of its defaults.
    std::vector<std::string> sets;
    Expected want;
  };
  const std::vector<Case> cases = {
      {"a debt grows by a tenth away from zero", {"GoldInVault=-5"}, {-6, 4000, 100, 99, 0}},
      {"an exact tenth grows by one more", {"GoldInVault=-10"}, {-12, 4000, 100, 99, 0}},
      {"-15", {"GoldInVault=-15"}, {-17, 4000, 100, 99, 0}},
      {"-100", {"GoldInVault=-100"}, {-111, 4000, 100, 99, 0}},
      {"no gold no interest", {"GoldInVault=0"}, {0, 4000, 100, 99, 0}},
      {"19 earns nothing", {"GoldInVault=19", "Level=3"}, {19, 4000, 100, 99, 0, 3}},
      {"1000 earns 50", {"GoldInVault=1000", "Level=3"}, {1050, 4000, 100, 99, 0, 3}},
      {"level 15 earns no interest", {"GoldInVault=1000", "Level=15"},
       {1000, 4000, 100, 99, 0, 15}},
      {"large savings in single precision", {"GoldInVault=1999999999"},
       {2100000000, 4000, 100, 99, 0}},
      {"production stops at 150", {"CurrProd=150", "DestProd=200"},
       {0, 1000 + 150 * 30, 150, 200, 0}},
      {"production floor 5", {"CurrProd=5", "DestProd=0"}, {0, 1150, 5, 0, 0}},
      {"the target floor 5", {"CurrProd=5", "DestProd=5"}, {0, 1150, 5, 5, 0}},
      {"above the range: brought to 150", {"CurrProd=200", "DestProd=300"},
       {0, 1000 + 200 * 30, 150, 300, 0}},
      {"below the range: brought to 5", {"CurrProd=3", "DestProd=0"}, {0, 1090, 5, 0, 0}},
      {"a target below the range comes to 5", {"CurrProd=3", "DestProd=3"}, {0, 1090, 3, 5, 0}},
      {"harvest at the production before its drift",
       {"LandTitles=100", "CurrProd=80", "DestProd=100", "FoodStores=0"},
       {0, 24000, 81, 100, 0}},
      {"short rations: all eaten, morale by the allotment",
       {"Soldiers=1000", "FoodStores=3000", "LandTitles=0"}, {0, 0, 100, 99, 100}},
      {"full rations: morale towards 105",
       {"Soldiers=1000", "FoodStores=100000", "LandTitles=0"}, {0, 96000, 100, 99, 101}},
      {"above 105 morale comes down",
       {"Soldiers=10", "FoodStores=100", "LandTitles=0", "Morale=300"}, {0, 60, 100, 99, 299}},
      {"no food allotted: morale drops to 20",
       {"Soldiers=10", "FoodRation=0", "Morale=22", "LandTitles=0"}, {0, 1000, 100, 99, 20}},
      {"double rations raise morale by 4",
       {"Soldiers=10", "FoodRation=8", "Morale=498", "LandTitles=0"}, {0, 920, 100, 99, 500}},
      {"a negative allotment eats nothing",
       {"Soldiers=10", "FoodRation=-3", "Morale=100", "LandTitles=0"}, {0, 1000, 100, 99, 93}},
      {"promotion after 30 days", {"JoinDate=1997034"}, {0, 4000, 100, 99, 0, 2, 250}},
      {"not yet after 29 days", {"JoinDate=1997035"}, {0, 4000, 100, 99, 0}},
      {"level 2 after 60 days", {"JoinDate=1997004", "Level=2"}, {0, 4000, 100, 99, 0, 3, 500}},
      {"level 2 not after 59", {"JoinDate=1997005", "Level=2"}, {0, 4000, 100, 99, 0, 2}},
      {"one level a day", {"JoinDate=1990001", "Level=1"}, {0, 4000, 100, 99, 0, 2, 250}},
  };
  Realm realm;
  std::vector<int16_t> numbers;
  for (size_t i = 0; i < cases.size(); ++i) {
    // Without gold there is neither interest nor debt to disturb rows about other fields. A row's
    // own GoldInVault comes later in the list and replaces this one.
    std::vector<std::string> sets = {"GoldInVault=0"};
    sets.insert(sets.end(), cases[i].sets.begin(), cases[i].sets.end());
    numbers.push_back(realm.AddUser("P" + std::to_string(i), sets));
  }
  // The day's counters, set on every player.
  for (int16_t n : numbers)
    realm.SetUser(n, [](UserRecord& u) {
      // Each value differs from what the day should leave, so a reset that does not happen shows:
      // hit points go from 7 to 60, the counters from 3 to 0 or 0 to 1, and Decay268 from 30 to 5.
      u.MaxHitPoints = 60;
      u.HitPoints = 7;
      u.DailyZero126 = u.DailyZero129 = u.DailyZero131 = u.DailyZero207 = 3;
      u.DailyZero212 = u.DailyZero270 = u.DailyZero272 = 3;
      u.DailyOne143 = u.DailyOne145 = 0;
      u.Decay268 = 30;
      u.LastDailyUpdate = 1997001;
    });
  std::vector<std::string> before;
  // Read after the counters are set, since these bytes are the base of the expected record.
  for (int16_t n : numbers) before.push_back(realm.UserBytes(n));

  RunResult r = realm.Run();
  ASSERT_EQ(r.exit_code, 0) << r.out;
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].shows);
    const Expected& w = cases[i].want;
    UserRecord u = UserRecord::Decode(before[i]);
    u.HitPoints = 60;
    u.DailyZero126 = u.DailyZero129 = u.DailyZero131 = u.DailyZero207 = 0;
    u.DailyZero212 = u.DailyZero270 = u.DailyZero272 = 0;
    u.DailyOne143 = u.DailyOne145 = 1;
    u.Decay268 = 5;
    u.LastDailyUpdate = kToday;
    u.GoldInVault = w.GoldInVault;
    u.FoodStores = w.FoodStores;
    u.CurrProd = w.CurrProd;
    u.DestProd = w.DestProd;
    u.Morale = w.Morale;
    u.Level = w.Level;
    // Writing the 0 would wrongly demand that the kit's own starting value be cleared.
    if (w.Experience != 0) u.Experience = w.Experience;
    std::string want = before[i];
    // Encodes over the old bytes, so any that no field covers must be unchanged in the file as
    // well.
    u.Encode(&want);
    EXPECT_EQ(realm.UserBytes(numbers[i]), want);
    // Checks a few fields again on their own: a mismatch here reads as a number, not as a whole
    // record of bytes.
    const UserRecord got = realm.User(numbers[i]);
    EXPECT_EQ(got.GoldInVault, w.GoldInVault);
    EXPECT_EQ(got.FoodStores, w.FoodStores);
    EXPECT_EQ(got.Morale, w.Morale);
  }
}

// The day takes 25 off, as the table shows with 30 to 5; 24 must end at 0 and not at -1.
TEST(VmntDailyUpdate, DecayStopsAtZero) {
  Realm realm;
  const int16_t n = realm.AddUser("Ann", {"Decay268=24"});
  ASSERT_EQ(realm.Run().exit_code, 0);
  EXPECT_EQ(realm.User(n).Decay268, 0);
}

// Five players cover the outcomes: a full shipment, one that empties the store, an inactive realm,
// a realm not in the index, and a negative amount. LandTitles=0 keeps a harvest from altering the
// stores.
TEST(VmntDailyUpdate, ShipsFoodAsATransitGroup) {
  Realm realm;
  // Index: 1 Coord Keep, 2 Alpha Realm (here), 3 Beta Realm, 4 Gamma Realm
  // (status 100).
  const int16_t ann = realm.AddUser(
      "Ann", {"FoodDistRealm=3", "FoodDistAmount=500", "LandTitles=0", "FoodStores=1200"},
      {"--gender", "F"});
  const int16_t bob = realm.AddUser(
      "Bob", {"FoodDistRealm=3", "FoodDistAmount=500", "LandTitles=0", "FoodStores=500"});
  const int16_t cid = realm.AddUser(
      "Cid", {"FoodDistRealm=4", "FoodDistAmount=500", "LandTitles=0", "FoodStores=900"});
  const int16_t dan = realm.AddUser(
      "Dan", {"FoodDistRealm=9", "FoodDistAmount=500", "LandTitles=0", "FoodStores=900"});
  const int16_t eve = realm.AddUser(
      "Eve", {"FoodDistRealm=3", "FoodDistAmount=-50", "LandTitles=0", "FoodStores=900"});
  RunResult r = realm.Run();
  ASSERT_EQ(r.exit_code, 0) << r.out;

  EXPECT_EQ(realm.User(ann).FoodStores, 700);
  EXPECT_EQ(realm.User(bob).FoodStores, 0);  // not more than it holds
  // Cid and Dan keep their food: a shipment that is refused must not be taken from the store.
  EXPECT_EQ(realm.User(cid).FoodStores, 900);
  EXPECT_EQ(realm.User(dan).FoodStores, 900);
  EXPECT_EQ(realm.User(eve).FoodStores, 900);  // a negative amount takes nothing
  std::vector<std::string> screen = Realm::SplitCrLf(r.out);
  EXPECT_TRUE(HasRun(screen, {"   Sir Ann - Sending food to Beta Realm"})) << r.out;
  // The realm's name is printed padded to 30 characters: 11 for "Gamma Realm" and 19 blanks.
  EXPECT_TRUE(HasRun(screen,
                     {"   Cannot send food to Realm # 4  - Gamma Realm" + std::string(19, ' '),
                      "   The Realm is not Active on the Index File."}));
  EXPECT_TRUE(HasRun(screen, {"   Cannot send food to Realm # 9 .",
                              "   The Realm is not valid on the Index File."}));

  const std::string transit = realm.Bytes("data/Vtransit.dat");
  // The file header and three shipments; the day's network requests
  // follow, none of them food.
  ASSERT_GE(transit.size(), 84u * 7);
  // Records are 84 bytes. Record 0 is the file header and the shipments take 1 to 6 as pairs of
  // header and load, so the loads of later groups are records 8, 10 and so on. 25 marks a load of
  // food.
  for (size_t at = 84 * 8; at < transit.size(); at += 2 * 84)
    EXPECT_NE(DecodeInt16(transit.substr(at, 84), 0), 25) << at / 84 + 1;
  struct Shipment {
    std::string name;
    char gender;
    int32_t packs;
  };
  // In order of player number. Cid and Dan leave no records, but Eve's negative amount still goes
  // out as a shipment of 0 packs.
  const std::vector<Shipment> shipments = {{"Ann", 'F', 500}, {"Bob", 'M', 500}, {"Eve", 'M', 0}};
  for (size_t i = 0; i < shipments.size(); ++i) {
    SCOPED_TRACE(shipments[i].name);
    // Shipment i has its header at record 1 + 2i and its load right after: Bob's are records 3 and
    // 4, at bytes 252 and 336.
    const std::string head = transit.substr(84 * (1 + 2 * i), 84);
    const std::string load = transit.substr(84 * (2 + 2 * i), 84);
    TransitHeader want;
    want.RecordType = kGroupHeaderRecord;
    want.Origin = {1, 100, 1};
    // The realm's address, not its place in the index: Beta Realm is number 3 there.
    want.Destination = {1, 100, 2};
    want.Text1 = shipments[i].name;
    want.Text2 = "Sir " + shipments[i].name;
    want.Date = kToday;
    want.Time = 1435;
    want.NetId = "01";
    // Computed last, because it depends on the fields set above.
    want.Checksum = CSumHeader(want);
    std::string want_head(84, ' ');
    want.Encode(&want_head);
    EXPECT_EQ(head, want_head);
    // The sum taken over the stored bytes, with the checksum already among them, must give that
    // same checksum.
    EXPECT_EQ(CSumHeader(head), DecodeInt32(head, 2));
    EXPECT_EQ(DecodeInt16(load, 0), 25);
    EXPECT_EQ(DecodeInt32(load, 6), shipments[i].packs);
    EXPECT_EQ(load[10], shipments[i].gender);
    // The load uses 11 bytes; the other 73 of the 84 are blank.
    EXPECT_EQ(load.substr(11), std::string(73, ' '));
    // Every shipment carries the same check value.
    EXPECT_EQ(DecodeInt32(load, 2), DecodeInt32(transit.substr(84 * 2, 84), 2));
  }
}

TEST(VmntUserProcessing, RemovesInactiveAndDeletedPlayers) {
  // 10 January 1997, day 1997010; retention 30 days.
  const std::string now = "1997-01-10 09:00:00";
  Realm realm;
  struct Case {
    const char* name;
    std::vector<std::string> sets;
    bool removed;
  };
  // Days are counted across the end of the leap year: from 1996346 it is 20 days to day 366 and 10
  // more to 1997010, so 30 and still kept, while 1996345 is 31 and removed. "Sysop" logged on
  // today and goes only because of its status.
  const std::vector<Case> cases = {
      {"Stays", {"LastLogon=1996346"}, false},  // 30 true days before
      {"Expired", {"LastLogon=1996345"}, true},
      {"Recent", {"LastLogon=1997009"}, false},
      {"Sysop", {"LastLogon=1997010", "UserStatus=0"}, true},
  };
  for (const Case& c : cases) realm.AddUser(c.name, c.sets);
  // Players are numbered from 1 in this order, so Stays is 1 and Expired is 2; the letters below
  // and the checks after the run rely on it.
  NewMessage to_expired;
  to_expired.ToUser = 2;
  to_expired.FromName = "Herald";
  to_expired.Lines = {"hello"};
  to_expired.Date = 1997001;
  realm.Post(to_expired);
  // Has the same date as the other letters, so they are deleted for their addressee and not for
  // their age. Its place between them shows that a kept letter does not end the search.
  NewMessage to_stays = to_expired;
  to_stays.ToUser = 1;
  realm.Post(to_stays);
  realm.Post(to_expired);

  // A player in the game holds the packing back: the marks stay visible.
  realm.AddUser("Online", {"LastLogon=1997010", "OnlineFlag=1"});
  RunResult r = realm.Run({}, now);
  ASSERT_EQ(r.exit_code, 0) << r.out;
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(realm.User(static_cast<int16_t>(i + 1)).UserStatus, cases[i].removed ? '0' : '1');
  }
  const std::vector<MessageHeader> heads = realm.Headers();
  ASSERT_EQ(heads.size(), 3u);
  EXPECT_EQ(heads[0].MsgStatus, kMsgDeleted);
  EXPECT_NE(heads[1].MsgStatus, kMsgDeleted);
  EXPECT_EQ(heads[2].MsgStatus, kMsgDeleted);
  std::vector<std::string> screen = Realm::SplitCrLf(r.out);
  EXPECT_TRUE(HasRun(screen, {"   User retention period is 30 days.",
                              "     Removing Expired : Inactivity - Last Logon  1996345.",
                              "     Removing Sysop : Deleted by Sysop."}))
      << r.out;
  std::vector<std::string> log = realm.Lines("Vmnt.log");
  EXPECT_TRUE(HasRun(log, {"     Removing Expired (Sir Expired) : Inactivity - Last Logon  1996345.",
                           "     Removing Sysop (Sir Sysop) : Deleted by Sysop."}));
  // The players kept had their day; the removed ones did not.
  EXPECT_EQ(realm.User(1).LastDailyUpdate, 1997010);
  // Expired was marked as removed before it could get its day, so its old date stays.
  EXPECT_NE(realm.User(2).LastDailyUpdate, 1997010);
}

// A second run of the day (/O without /+) still removes players, but gives
// the others no second day.
TEST(VmntUserProcessing, ASecondRunRemovesButGivesNoDay) {
  Realm realm({"--config", "LogKeepDays=0"});
  // Gold and, further down, lowered hit points are both things a second day would change, through
  // interest and healing.
  const int16_t ann = realm.AddUser("Ann", {"GoldInVault=1000"});
  ASSERT_EQ(realm.Run().exit_code, 0);
  realm.AddUser("Bob", {"UserStatus=0"});
  realm.SetUser(ann, [](UserRecord& u) { u.HitPoints = 1; });
  // Taken after the hit points are lowered, so the run has to leave them at 1.
  const std::string ann_before = realm.UserBytes(ann);
  RunResult r = realm.Run({"/O"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(HasRun(Realm::SplitCrLf(r.out), {"     Removing Bob : Deleted by Sysop."})) << r.out;
  // One comparison covers both halves: Bob's record has been packed out of the file, and Ann's is
  // the same to the byte.
  EXPECT_EQ(realm.Bytes("vusr.dat"), ann_before);
}

}  // namespace
}  // namespace vardolin::testing
