// Item Returns: goods and soldiers coming home, delivered once per
// invasion; returning MIT info; agent location reports.

#include <gtest/gtest.h>

#include "tests/vnetin/castle.h"

namespace vardolin::testing {
namespace {

// Being a string of its own, this byte can be joined to text that begins with any letter. Inside
// one literal, a hex escape would also swallow following characters such as B or a as further
// digits.
const std::string E = "\x0E";

// One row of the delivery table: the castle before the run, the record sent to it, and the state,
// MIT flag and letter expected afterwards. The numeric fields are totals after delivery, not
// amounts added. For example, 24900 land titles plus 300 returned make 25200, so the row expects
// the cap of 25000, while a castle that already holds 30000 keeps them and gains nothing.
struct ReturnCase {
  const char* what;
  std::vector<std::string> castle;  // fields of the agent record
  int16_t mit_flag;                 // -1: no MIT record
  std::vector<std::string> record;  // fields of the type 14 record
  int32_t soldiers, vault, land;
  int16_t weapon, helm;  // WeaponItem, ArmorItem2
  // Compared only when mit_flag is 0 or more, so the -1 in rows without MIT records is a filler.
  int16_t mit_after;
  // Ignored when letter is empty, as the run must then leave no message at all.
  const char* from;                 // the letter's sender
  std::vector<std::string> letter;  // none when empty
};

class ItemReturnsTest : public CastleTest {};

TEST_F(ItemReturnsTest, DeliversOncePerInvasion) {
  const std::string inv = "InvasionNumber=7";
  // The two rows with Short Swords share one sum: the old equipment brings 10125 and a sword costs
  // 3750, so two men can be equipped for 7500. With a barracks, 2 soldiers stay and 10125 - 7500 =
  // 2625 reaches the vault. Without one, the men leave unequipped, and the whole 10125 is kept.
  const std::vector<ReturnCase> cases = {
      {"gold of no invasion, hand gold ratified", {"GoldInHand=100"}, -1, {"Gold=500"},
       0, 600, 10, 0, 0, -1, "", {}},
      {"soldiers of an open invasion, standard issue", {"Barracks=1"}, 0,
       {inv, "Soldiers=50", "Morale=80", "Version=2.21"}, 50, 0, 10, 0, 0, 1, "Staff Officer",
       {"^YBea Agent,^" + E, "A force of 50 soldiers returned today.^" + E,
        "I'm happy to say they've moved back in to spare space we had available",
        "in our Barracks and have been fully equipped with standard issue weapons",
        "and armor.^" + E, "Best Regards. Staff Officer."}},
      {"invasion already closed", {"Barracks=1"}, 1, {inv, "Soldiers=50", "Gold=9"}, 0, 0, 10,
       0, 0, 1, "", {}},
      {"soldiers camped outside", {"Barracks=1"}, 2, {inv, "Soldiers=50"}, 0, 0, 10, 0, 0, 2, "", {}},
      {"old version: added without equipment", {}, -1,
       {"Soldiers=30", "SoldierWeapon=5", "Version=2.19"}, 30, 0, 10, 0, 0, -1, "", {}},
      {"land capped at 25000", {"LandTitles=24900"}, -1, {"LandTitles=300"}, 0, 0, 25000, 0, 0,
       -1, "", {}},
      {"land above the cap kept", {"LandTitles=30000"}, -1, {"LandTitles=10"}, 0, 0, 30000, 0, 0,
       -1, "", {}},
      {"better weapon wielded, old one sold", {"WeaponItem=2", "WeaponRating=2"}, -1,
       {"Item=5", "ItemClass=1"}, 0, 300, 10, 5, 0, -1, "", {}},
      {"weaker weapon sold", {"WeaponItem=2", "WeaponRating=2"}, -1, {"Item=1", "ItemClass=1"},
       0, 75, 10, 2, 0, -1, "", {}},
      {"better helm worn, old one sold", {"ArmorItem2=7", "ArmorRating2=5"}, -1,
       {"Item=8", "ItemClass=2"}, 0, 500, 10, 0, 8, -1, "", {}},
      {"weaker helm sold", {"ArmorItem2=8", "ArmorRating2=8"}, -1, {"Item=7", "ItemClass=2"}, 0,
       500, 10, 0, 8, -1, "", {}},
      // Staff sold for 10125; two Short Swords (7500) affordable, no room.
      {"re-equipped but no barracks", {"SoldierWeapon=5"}, -1,
       {"Soldiers=10", "SoldierWeapon=3", "Version=2.21"}, 0, 10125, 10, 0, 0, -1, "Stores Officer",
       {"^YBea Agent,^" + E, "A force of 2 soldiers returned today. We could equip",
        "them without a problem, but I regret to inform you that we couldn't",
        "fit them and our 0 resident soldiers in the 0.",
        "Unfortunately, we also didn't have enough gold to purchase additional",
        "barracks, so we had to let them go to seek employment elsewhere. :(",
        // Lines are cut at the message base's 78 characters.
        "The good news is that, while the men had to leave, we sold the equipment they",
        "making 10125gp from the sale, which has been", "placed in your Vault for you.",
        "Staff Officer."}},
      {"standard issue but no barracks", {}, -1, {"Soldiers=10", "Version=2.21"}, 0, 0, 10, 0, 0,
       -1, "Stores Officer",
       {"^YBea Agent,^" + E, "A force of 10 soldiers returned today. We could equip",
        "them without a problem, but I regret to inform you that we couldn't",
        "fit them and our 0 resident soldiers in the 0.",
        "Unfortunately, we also didn't have enough gold to purchase additional",
        "barracks, so we had to let them go to seek employment elsewhere. :(",
        "Staff Officer."}},
      {"re-equipped and housed", {"SoldierWeapon=5", "Barracks=1"}, -1,
       {"Soldiers=10", "SoldierWeapon=3", "Morale=90", "Version=2.21"}, 2, 2625, 10, 0, 0, -1, "Staff Officer",
       {"^YBea Agent,^" + E, "A force of 2 soldiers returned today.^" + E,
        "I'm happy to say they've moved back in to spare space we had available",
        "in our Barracks and have been fully equipped with standard issue weapons",
        "and armor.^" + E, "Best Regards. Staff Officer."}},
      {"none can be re-equipped", {"SoldierWeapon=10"}, -1,
       {"Soldiers=10", "SoldierWeapon=1", "Version=2.21"}, 0, 1125, 10, 0, 0, -1, "Stores Officer",
       {"^YBea Agent,^" + E, "A force of 10 soldiers returned today with equipment that",
        "wasn't standard issue. Even after selling their old weapons and armor",
        "at three-quarters cost, we couldn't afford to re-equip any of them with",
        "our current issue of Cudgel & Chest Hair.^" + E,
        "We made 1125gp from the sale, and the gold has",
        "been placed in your Vault for you, but the men were prettysoldiers",
        "upset at not getting replacements and left in disgust ...", "^" + E + "Stores Officer"}},
  };
  for (const ReturnCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row needs a realm of its own, or the letters, MIT records and agents of the row before
    // would enter its counts.
    Fresh();
    // Hand gold is set to zero ahead of the row's own fields, so the vault figures count just the
    // gold a row names. The first row gives 100 in hand and 500 returned, hence 600 in the vault.
    std::vector<std::string> castle = {"GoldInHand=0"};
    castle.insert(castle.end(), c.castle.begin(), c.castle.end());
    const int16_t agent = AddAgent(castle);
    // Invasion 3 is a control next to the one the records name. It stays open in every row, which
    // shows that the number picks the record and not its place in the file.
    if (c.mit_flag >= 0) WriteMit({InvasionOfB(3, 0), InvasionOfB(7, c.mit_flag)});
    Send(kItemReturns, c.record);
    const UserRecord u = net().User(agent);
    EXPECT_EQ(u.Soldiers, c.soldiers);
    EXPECT_EQ(u.GoldInVault, c.vault);
    // Gold found in hand is moved to the vault along with the delivery, so nothing may be left
    // here.
    EXPECT_EQ(u.GoldInHand, 0);
    EXPECT_EQ(u.LandTitles, c.land);
    EXPECT_EQ(u.WeaponItem, c.weapon);
    // The field called ArmorItem2 in the record text is element 1 of this zero-based array.
    EXPECT_EQ(u.ArmorItem[1], c.helm);
    if (c.mit_flag >= 0) {
      std::vector<MitRecord> m = Mits();
      // The count is asserted before indexing. A failure here ends the whole test, including the
      // rows still to come.
      ASSERT_EQ(m.size(), 2u);
      EXPECT_EQ(m[0].ReturnedFlag, 0);  // another invasion
      EXPECT_EQ(m[1].ReturnedFlag, c.mit_after);
    }
    std::vector<Message> letters = net().Messages();
    if (c.letter.empty()) {
      EXPECT_TRUE(letters.empty());
    } else {
      ASSERT_EQ(letters.size(), 1u);
      EXPECT_EQ(letters[0].header.ToUser, agent);
      EXPECT_EQ(letters[0].header.FromName, c.from);
      EXPECT_EQ(letters[0].lines, c.letter);
    }
    EXPECT_TRUE(Groups().empty());
  }
}

// The record sends just an item number and a class, so the rating and damage expected here have to
// come from the item's own data.
TEST_F(ItemReturnsTest, BetterWeaponTakesItsFigures) {
  const int16_t agent = AddAgent({"WeaponItem=2", "WeaponRating=2", "WeaponSpare=9"});
  Send(kItemReturns, {"Item=5", "ItemClass=1"});
  const UserRecord u = net().User(agent);
  EXPECT_EQ(u.WeaponRating, 5);
  EXPECT_EQ(u.WeaponMinDamage, 3);
  EXPECT_EQ(u.WeaponMaxDamage, 8);
  // Seeded with 9, so a zero proves that the field was overwritten rather than left over from the
  // old weapon.
  EXPECT_EQ(u.WeaponSpare, 0);
}

TEST_F(ItemReturnsTest, ReturnForNobodyChangesNothing) {
  AddAgent();
  WriteMit({InvasionOfB(7, 0)});
  // Taken before the run and compared byte for byte afterwards, so a change to any field of any
  // user shows up.
  const std::string users = ReadFileBytes(net().A("vusr.dat"));
  Send(kItemReturns, {"InvasionNumber=7", "Gold=500"}, "Nobody Here");
  // The invasion number does match this record. It stays open because the addressee is unknown, so
  // a return that reaches nobody doesn't use up the invasion's one delivery.
  EXPECT_EQ(Mits()[0].ReturnedFlag, 0);
  EXPECT_EQ(ReadFileBytes(net().A("vusr.dat")), users);
  EXPECT_TRUE(Groups().empty());
}

// Unlike an item return, which leaves a flag of 2 as it is, MIT info turns both 0 and 2 into 1.
// The records are rewritten for each flag, so the second pass doesn't start from a closed
// invasion.
TEST_F(ItemReturnsTest, MitInfoClosesTheInvasionWhateverItsFlag) {
  AddAgent();
  for (int16_t flag : {0, 2}) {
    SCOPED_TRACE(flag);
    WriteMit({InvasionOfB(3, 0), InvasionOfB(7, flag)});
    const RunResult r = Send(kReturningMitInfo, {"InvasionNumber=7"});
    EXPECT_EQ(Mits()[0].ReturnedFlag, 0);
    EXPECT_EQ(Mits()[1].ReturnedFlag, 1);
    EXPECT_EQ(r.out.find("didn't find expected MIT record"), std::string::npos);
  }
  // Another realm's invasion of the same number is not this one.
  WriteMit({InvasionOfB(7, 0)});
  // The edited bytes serve twice, as the input file and as the expected result. Changing the word
  // at byte 46 is enough to stop the record from matching although its number is still 7.
  std::string before = ReadFileBytes(net().A("vmit.dat"));
  EncodeInt16(&before, 46, 3);
  WriteFileBytes(net().A("vmit.dat"), before);
  const RunResult r = Send(kReturningMitInfo, {"InvasionNumber=7"});
  EXPECT_EQ(ReadFileBytes(net().A("vmit.dat")), before);
  EXPECT_NE(r.out.find("Warning - didn't find expected MIT record! Return info discarded."),
            std::string::npos);
}

// Two reports on the same agent from the same realm must end as one record holding the later
// values. The second differs in vault gold and in the case of the handle, and both differences
// have to show in the file.
TEST_F(ItemReturnsTest, AgentLocationReportsKeepOneRecordPerAgentAndRealm) {
  AddLocal();
  const std::vector<std::string> report = {
      "Strength=11", "Intelligence=12", "Agility=13", "Date=1997060", "GoldInHand=-5",
      "GoldInVault=700", "Barracks=2", "Soldiers=150", "Experience=4000", "Level=3"};
  Send(kAgentLocation, report);
  std::vector<std::string> second = report;
  // Index 5 is the GoldInVault entry of the list above, so inserting a field before it would
  // change the wrong one.
  second[5] = "GoldInVault=900";
  Send(kAgentLocation, second, kAgentName, "BEA");
  const std::vector<std::string> recs =
      net().Records(net().A("data/vagent.dat"), AgentRecord::kRecordSize);
  ASSERT_EQ(recs.size(), 1u);
  // Built on spaces, so bytes that no line below sets, such as those after the last word at 76,
  // are expected to be blank.
  std::string want(AgentRecord::kRecordSize, ' ');
  EncodeText(&want, 0, 20, kAgentName);
  EncodeText(&want, 20, 20, "BEA");
  EncodeInt16(&want, 40, 1);
  EncodeInt16(&want, 42, 100);
  EncodeInt16(&want, 44, 2);
  EncodeInt16(&want, 46, 11);
  EncodeInt16(&want, 48, 12);
  EncodeInt16(&want, 50, 13);
  EncodeInt32(&want, 52, 1997060);
  EncodeInt32(&want, 56, -5);
  // The value of the second report; 700 here would mean that the first one had been kept.
  EncodeInt32(&want, 60, 900);
  EncodeInt32(&want, 64, 2);
  EncodeInt32(&want, 68, 150);
  EncodeInt32(&want, 72, 4000);
  EncodeInt16(&want, 76, 3);
  EXPECT_EQ(recs[0], want);
  // An update notice for the owner.
  const std::string notices = ReadFileBytes(net().A("vaupdate.dat"));
  // A lower bound, since more than one report was sent. Eight bytes are one notice, and just the
  // first is read.
  ASSERT_GE(notices.size(), 8u);
  EXPECT_EQ(DecodeInt16(notices, 0), 1);
  EXPECT_EQ(DecodeInt16(notices, 2), 1);

  const RunResult r = Send(kAgentLocation, report, "Nobody Here");
  EXPECT_NE(r.out.find("Can't save Agent location. Agent owner is not on this realm."),
            std::string::npos);
  // Still the one record from before: a report whose owner is unknown is dropped without adding a
  // line to the file.
  EXPECT_EQ(net().Records(net().A("data/vagent.dat"), AgentRecord::kRecordSize).size(), 1u);
}

}  // namespace
}  // namespace vardolin::testing
