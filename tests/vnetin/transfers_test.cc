// Transfers to castles and the gold called back from them, the trade in
// weapons and armour, and the rule that orders act only on agent records.

#include <gtest/gtest.h>

#include "tests/vnetin/castle.h"

namespace vardolin::testing {
namespace {

// Sends one remote order at a time to a realm and checks what became of the castle, which replies
// were written and which goods were sent back. The table tests hand their cases to
// OrdersTest::Check, which sets up the user, sends the record and compares user fields, reply
// texts and goods groups in that order. Two tests compare a goods record byte for byte, and the
// last sends orders that name a local player and expects his record to stay unchanged.
const std::string E = "\x0E";

// Decides which user record Check creates before the order is sent: an agent, a local player, or
// none, in which case the order finds nobody at this realm.
enum Who { kAgent, kLocal, kNobody };

// One order and its full outcome. The tables fill the members by position, so a new member in the
// middle would shift the values behind it. Settings, payload and expected user fields are written
// as "Field=value".
struct OrderCase {
  const char* what;
  Who who;
  std::vector<std::string> castle;  // settings of the user Bea's name finds
  int16_t type;
  std::vector<std::string> record;   // payload fields
  std::vector<std::string> user;     // what the user then holds
  // The number and order of the replies count: an empty list demands that no reply was written, as
  // when an order is dropped in silence.
  std::vector<std::string> replies;  // a text each returned message holds
  // An empty list demands that no goods were sent, which is how the tables tell lost goods from
  // returned ones.
  std::vector<std::string> returns;  // "TYPE FIELD=VALUE" of each goods group
};

// Adds the table runner to the castle fixture, which supplies the network, the users, the sending
// of records and the reading of replies.
class OrdersTest : public CastleTest {
 protected:
  // Runs the cases one after another. A failed EXPECT lets the case go on, but a failed ASSERT
  // leaves this function, so the later cases of that table are then not run.
  void Check(const std::vector<OrderCase>& cases) {
    for (const OrderCase& c : cases) {
      SCOPED_TRACE(c.what);
      // All cases of a table share one test body and therefore one fixture. Without a fresh start,
      // a case would meet the users and messages of the case before it.
      Fresh();
      // The default goes first and the case's own settings after it, so a case can override it.
      // "gold into the vault" sets 40 in hand, and its expected 500 + 40 = 540 depends on that
      // order.
      std::vector<std::string> castle = {"GoldInHand=0"};
      castle.insert(castle.end(), c.castle.begin(), c.castle.end());
      int16_t n = 0;
      if (c.who == kAgent) n = AddAgent(castle);
      if (c.who == kLocal) n = AddLocal(castle);
      Send(c.type, c.record);
      // For kNobody no record was created and n is still 0, so there is nothing to compare and the
      // expected user fields are not looked at.
      if (n != 0) {
        // Comparing the list of mismatches with an empty list makes a failure print the fields
        // that differ.
        EXPECT_EQ(UserMismatches(n, c.user), std::vector<std::string>{});
      }
      const std::vector<std::string> texts = ReplyTexts();
      // The counts must agree before the loop, which uses one index for both vectors.
      ASSERT_EQ(texts.size(), c.replies.size()) << ::testing::PrintToString(texts);
      // Each expected text is looked for as a plain substring of the reply at the same place, so
      // |, ^ and blanks in it are matched literally.
      for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_NE(texts[i].find(c.replies[i]), std::string::npos) << texts[i];
      const std::vector<Group> returns = Returns();
      ASSERT_EQ(returns.size(), c.returns.size());
      for (size_t i = 0; i < returns.size(); ++i) {
        // A goods group is judged by its first record. A group without records makes at() throw,
        // which fails the test.
        const std::string& rec = returns[i].records.at(0);
        // The record type is the 16-bit number at the start of the record, and it also selects the
        // layout used to find the field below.
        const int16_t type = DecodeInt16(rec, 0);
        const std::string& want = c.returns[i];
        // For "7 Gold=800" the space is at 1 and the equals sign at 6, which gives type "7", a
        // field name of 6 - 1 - 1 = 4 characters, "Gold", and the value "800".
        const size_t space = want.find(' '), eq = want.find('=');
        EXPECT_EQ(std::to_string(type), want.substr(0, space));
        const PayloadField* f =
            FindPayloadField(*FindPayloadLayout(type), want.substr(space + 1, eq - space - 1));
        // The field pointer is dereferenced in the next check, so a name missing from the layout
        // has to end the run here.
        ASSERT_NE(f, nullptr) << want;
        // Values are compared as formatted text, so the tables must write a number just as
        // FormatField does.
        EXPECT_EQ(FormatField(*f, rec), want.substr(eq + 1)) << want;
      }
    }
  }
};

// Gold that arrives goes into the vault together with the gold in hand. It goes home when nobody
// has the name, but it is lost without a reply when the player was reset too recently. A negative
// amount counts as 0, so a sender cannot drain a vault with it.
TEST_F(OrdersTest, GoldSentAndCalledBack) {
  const int16_t kT7 = kInboundBullionTransfer, kT8 = kOutboundBullionRequest;
  // These two dates stand on either side of the limit: a reset 20 days ago still refuses the gold,
  // one 21 days ago lets it in.
  const std::string reset_20 = "PlayerResetDate=" + std::to_string(kToday - 20);
  const std::string reset_21 = "PlayerResetDate=" + std::to_string(kToday - 21);
  // A request pays at most what the castle holds: with 300 in hand and 500 in the vault, a request
  // for 1000 sends 800 and leaves 0. Having nothing still sends a shipment of 0, while a castle in
  // debt sends none. The password check ignores case and trailing blanks, so "SECRET  " passes,
  // but a leading blank makes it wrong.
  Check({
      {"gold into the vault", kAgent, {"GoldInHand=40"}, kT7, {"Gold=500"},
       {"GoldInVault=540", "GoldInHand=0"}, {"Thank you VERY much for the 500gp, Bea!"}, {}},
      {"a local player receives it too", kLocal, {}, kT7, {"Gold=500"}, {"GoldInVault=500"},
       {"Thank you VERY much for the 500gp"}, {}},
      {"nobody here: the gold goes home", kNobody, {}, kT7, {"Gold=500"}, {},
       {"Your 500gp has been returned to you."}, {"14 Gold=500"}},
      {"reset 20 days ago: refused and lost", kAgent, {reset_20}, kT7, {"Gold=500"},
       {"GoldInVault=0"}, {}, {}},
      {"reset 21 days ago: credited", kAgent, {reset_21}, kT7, {"Gold=500"},
       {"GoldInVault=500"}, {"500gp"}, {}},
      {"negative gold takes nothing", kAgent, {"GoldInVault=300"}, kT7, {"Gold=-500"},
       {"GoldInVault=300"}, {"for the 0gp"}, {}},
      {"part of a request", kAgent, {"GoldInHand=300", "GoldInVault=500"}, kT8,
       {"GoldRequested=1000", "AgentPassword=secret"}, {"GoldInHand=0", "GoldInVault=0"},
       {"I have your request for 1000gp in my hands but regret that,|due to a lack of liquid assets, I am only "
        "able to send 800gp"},
       {"7 Gold=800"}},
      {"hand gold is in the vault first", kAgent, {"GoldInHand=300"}, kT8,
       {"GoldRequested=200", "AgentPassword=SECRET  "}, {"GoldInHand=0", "GoldInVault=100"},
       {"I forward to you with pleasure the|200gp you requested"}, {"7 Gold=200"}},
      {"nothing to pay: the shipment carries 0", kAgent, {}, kT8,
       {"GoldRequested=50", "AgentPassword=secret"}, {"GoldInVault=0"},
       {"I have your request for 50gp"}, {"7 Gold=0"}},
      {"a negative request pays nothing in", kAgent, {"GoldInVault=300"}, kT8,
       {"GoldRequested=-500", "AgentPassword=secret"}, {"GoldInVault=300"}, {"|0gp you requested"},
       {"7 Gold=0"}},
      {"wrong password", kAgent, {"GoldInVault=300"}, kT8,
       {"GoldRequested=100", "AgentPassword= secret"}, {"GoldInVault=300"},
       {"An invalid password ( secret) was supplied to the remote realm."}, {}},
      {"in debt", kAgent, {"GoldInVault=-10"}, kT8, {"GoldRequested=100", "AgentPassword=secret"},
       {"GoldInVault=-10"}, {"request for| 100in funds! We're in debt"}, {}},
      {"no castle here", kNobody, {}, kT8, {"GoldRequested=100"}, {},
       {"Sorry, but your request for gold from a castle on|Alpha Realm was not successful"}, {}},
  });
}

// Gold in hand goes into the vault, and a debt on one side is first covered
// from the other; a purchase for nobody shows it alone.
TEST_F(OrdersTest, GoldIsRatifiedBeforeATrade) {
  // Builds a case from the gold before and after. The password has to be right, or the order would
  // be answered with a refusal; with ForWhom=3 nothing is bought, so any change in the two amounts
  // comes from the ratifying.
  auto ratified = [](const char* what, int hand, int vault, int hand_after, int vault_after) {
    return OrderCase{what, kAgent,
                     {"GoldInHand=" + std::to_string(hand), "GoldInVault=" + std::to_string(vault)},
                     kWeaponsArmorPurchase, {"ItemClass=2", "Item=5", "ForWhom=3",
                                             "AgentPassword=secret"},
                     {"GoldInHand=" + std::to_string(hand_after),
                      "GoldInVault=" + std::to_string(vault_after)},
                     {}, {}};
  };
  // The sum of both amounts stays the same in each case. A hand of -100 and a vault of 300 become
  // 0 and 200; a hand of -500 takes the whole 300 and is left at -200. With debts on both sides
  // nothing can cover anything, so both stay.
  Check({
      ratified("hand into the vault", 40, 500, 0, 540),
      ratified("hand covers a vault debt", 300, -100, 0, 200),
      ratified("vault covers a hand debt, the rest stays in the vault", -100, 300, 0, 200),
      ratified("vault too small for the hand debt", -500, 300, -200, 0),
      ratified("debts on both sides stay", -100, -50, -100, -50),
      ratified("an empty vault takes the hand", 100, 0, 0, 100),
  });
}

// Arriving soldiers need room and the castle's own standard weapon. If their weapon differs, it is
// sold first, and the castle then equips as many as it can pay for. The others are lost, but the
// money from their old weapons stays in the vault.
TEST_F(OrdersTest, SoldiersArrive) {
  const int16_t kT11 = kInboundSoldierTransfer;
  // Morale is weighted by head count: (20 * 100 + 150 * 80) / 170 = 82 after truncation. One more
  // barracks costs 5000, so 6000 leaves 1000, while 4999 buys none and the 150 soldiers are lost.
  // In the third case ten old weapons bring 10125; at 3750 for a new one that equips 2 and leaves
  // 10125 - 7500 = 2625.
  Check({
      {"barracks bought, morale weighted", kAgent,
       {"Barracks=1", "Soldiers=20", "GoldInVault=6000", "Morale=100"}, kT11,
       {"Soldiers=150", "Morale=80"},
       {"Barracks=2", "Soldiers=170", "GoldInVault=1000", "Morale=82"},
       {"the 150 Soldiers|you sent over I didn't have room for so I had to buy 1|",
        "|150 Soldiers you sent over have been allocated"},
       {}},
      {"no gold for barracks", kAgent, {"Barracks=1", "Soldiers=20", "GoldInVault=4999"}, kT11,
       {"Soldiers=150"}, {"Barracks=1", "Soldiers=20", "GoldInVault=4999"},
       {"you know the 150 Soldiers you sent over?"}, {}},
      {"only two can be re-equipped", kAgent, {"SoldierWeapon=5", "Barracks=1"}, kT11,
       {"Soldiers=10", "SoldierWeapon=3", "Morale=90"},
       {"Soldiers=2", "GoldInVault=2625", "Morale=90"},
       {"|10 Soldiers you sent over have arrived. Unfortunately,|I could only afford to equip 2 of them"}, {}},
      {"none can be re-equipped", kAgent, {"SoldierWeapon=10"}, kT11,
       {"Soldiers=10", "SoldierWeapon=1"}, {"Soldiers=0", "GoldInVault=1125"},
       {"couldn't afford the cost of equipping the 10"}, {}},
      // Even Fist and Chest Hair need a castle out of debt: the sale of the
      // old weapons (1125) leaves it at -875.
      {"in debt: none re-equipped", kAgent, {"GoldInVault=-2000", "Barracks=1"}, kT11,
       {"Soldiers=10", "SoldierWeapon=1"}, {"Soldiers=0", "GoldInVault=-875"},
       {"couldn't afford the cost of equipping the 10"}, {}},
      {"no castle here: lost", kNobody, {}, kT11, {"Soldiers=10"}, {},
       {"Sorry, but your attempt to fortify a castle on|Alpha Realm"}, {}},
      {"barracks, no castle here: lost", kNobody, {}, kIncomingBarracksTransfer,
       {"Barracks=3"}, {}, {"Sorry, but your attempt to fortify a castle on|Alpha Realm"}, {}},
      {"barracks received", kAgent, {"Barracks=1", "Soldiers=20"}, kIncomingBarracksTransfer,
       {"Barracks=3"}, {"Barracks=4"},
       {"I received the 3 barracks you sent|today, bringing the total I have to 4."}, {}},
  });
}

// Experience, land and food for a name unknown here go home as a type 14 record with the amount
// sent. Experience refused because of a recent level is lost instead: a reply is written, but no
// goods group.
TEST_F(OrdersTest, ExperienceLandAndFood) {
  const int16_t kT21 = kExperienceTransfer;
  // The waiting time is tested at its edge: after 4 days the transfer is refused, after 5 days it
  // is taken.
  const std::string exp_4 = "LastExpTransfer=" + std::to_string(kToday - 4);
  const std::string exp_5 = "LastExpTransfer=" + std::to_string(kToday - 5);
  // A transfer gains one level at most, and the experience is then set to 250 whatever came in:
  // 300 and 5000 both end at level 2 with 250. A transfer of 100 gains no level and is simply
  // added. Land is added in full, 10 + 30000 = 30010, and food likewise, 1000 + 500 = 1500.
  Check({
      {"one level gained", kAgent, {"Intelligence=11"}, kT21, {"Experience=300"},
       {"Level=2", "Experience=250", "MaxHitPoints=25", "HitPoints=25",
        "LastExpTransfer=" + std::to_string(kToday)},
       {"Thank you VERY much for the 300xp, Bea!|With it, I'm happy to say, I've progressed to "
        "level 2!!!"},
       {}},
      {"one level only, whatever is reached", kAgent, {}, kT21, {"Experience=5000"},
       {"Level=2", "Experience=250"}, {"progressed to level 2"}, {}},
      {"no level", kAgent, {}, kT21, {"Experience=100"}, {"Level=1", "Experience=100"},
       {"Thank you VERY much for the 100xp, Bea!|I'll put it to good use"}, {}},
      {"a level 4 days ago: refused and lost", kAgent, {exp_4}, kT21, {"Experience=100"},
       {"Experience=0"}, {"I have already gained a level in the past 5 days"}, {}},
      {"a level 5 days ago: taken", kAgent, {exp_5}, kT21, {"Experience=100"},
       {"Experience=100"}, {"100xp"}, {}},
      {"nobody here: the experience goes home", kNobody, {}, kT21,
       {"Experience=300", "Gender=F"}, {}, {"Your 300xp's have been returned to you."},
       {"14 Experience=300"}},
      {"land without a cap", kAgent, {}, kIncomingLandTransfer, {"LandTitles=30000"},
       {"LandTitles=30010"}, {"gratitude for the 30000|land titles, Bea!"}, {}},
      {"nobody here: the land goes home", kNobody, {}, kIncomingLandTransfer,
       {"LandTitles=30"}, {}, {"Your 30 titles have been returned to you."},
       {"14 LandTitles=30"}},
      {"food", kAgent, {}, kIncomingFoodTransfer, {"FoodPacks=500"}, {"FoodStores=1500"},
       {"Many thanks for the 500 food packs, Bea!"}, {}},
      {"nobody here: the food goes home", kNobody, {}, kIncomingFoodTransfer,
       {"FoodPacks=500"}, {}, {"Your 500 food packs have been returned to you."},
       {"14 FoodPacks=500"}},
  });
}

// ItemClass 2 means weapons and 1 armour; ForWhom 1 is the agent, 2 his soldiers, and 3 nobody. A
// refused trade must leave both goods and gold as they were. An unknown item and a purchase for
// nobody are dropped without a reply.
TEST_F(OrdersTest, WeaponsAndArmourBoughtAndSold) {
  // The Item field means different things in the two orders. In a purchase it is the number of the
  // item, so 8 is the Iron Helm, which goes into ArmorItem2. In a sale of the agent's armour it is
  // the slot, so 2 sells that helm and 8 names no slot at all.
  const int16_t kBuy = kWeaponsArmorPurchase, kSell = kWeaponsArmorSale;
  const std::string pw = "AgentPassword=secret";
  // A Short Sword costs 3750, so 250 in hand and 4750 in the vault leave 1250. For ten soldiers it
  // costs 37500: with 30000 and a trade-in of 10125, 2625 remains, but 20000 + 10125 is too little
  // and the old weapons are kept. The agent gets half the price for his own pieces, 1875 for the
  // sword and 1280 for the 2560 helm. Soldiers' armour brings three quarters, 3 * 480 = 1440 at a
  // price of 640.
  Check({
      {"a weapon for the agent", kAgent, {"GoldInHand=250", "GoldInVault=4750"}, kBuy,
       {"ItemClass=2", "Item=5", "ForWhom=1", pw},
       {"WeaponItem=5", "WeaponRating=5", "WeaponMinDamage=3", "WeaponMaxDamage=8",
        "GoldInVault=1250", "GoldInHand=0"},
       {"As requested, I have added the Short Sword as"}, {}},
      {"a weapon too dear", kAgent, {"GoldInVault=1000"}, kBuy,
       {"ItemClass=2", "Item=5", "ForWhom=1", pw}, {"WeaponItem=0", "GoldInVault=1000"},
       {"The Short Sword is valued at 3750gp and|I have only 1000gp total at present!"}, {}},
      {"a helm for the agent", kAgent, {"GoldInVault=3000"}, kBuy,
       {"ItemClass=1", "Item=8", "ForWhom=1", pw},
       {"ArmorItem2=8", "ArmorRating2=8", "GoldInVault=440"},
       {"I've paid for the Iron Helm you sent|and have 440gp left in the Vault!"}, {}},
      {"a helm too dear", kAgent, {"GoldInVault=2000"}, kBuy,
       {"ItemClass=1", "Item=8", "ForWhom=1", pw}, {"ArmorItem2=0", "GoldInVault=2000"},
       {"The Iron Helm is valued at 2560gp"}, {}},
      {"the soldiers' weapons traded in", kAgent,
       {"Soldiers=10", "SoldierWeapon=3", "GoldInVault=30000"}, kBuy,
       {"ItemClass=2", "Item=5", "ForWhom=2", pw}, {"SoldierWeapon=5", "GoldInVault=2625"},
       {"My standard issue was Staff. It is now a|Short Sword. The old weapons fetched 10125gp"},
       {}},
      {"the trade-in is not enough", kAgent,
       {"Soldiers=10", "SoldierWeapon=3", "GoldInVault=20000"}, kBuy,
       {"ItemClass=2", "Item=5", "ForWhom=2", pw}, {"SoldierWeapon=3", "GoldInVault=20000"},
       {"from Staff to|Short Sword. I have only 20000gp"}, {}},
      {"first armour for the soldiers", kAgent, {"Soldiers=10", "GoldInVault=7000"}, kBuy,
       {"ItemClass=1", "Item=1", "ForWhom=2", pw}, {"SoldierArmor=1", "GoldInVault=600"},
       {"The standard issue was None. It is now|Padded Jerkin."}, {}},
      {"first armour too dear for the soldiers", kAgent, {"Soldiers=10", "GoldInVault=6399"},
       kBuy, {"ItemClass=1", "Item=1", "ForWhom=2", pw}, {"SoldierArmor=0", "GoldInVault=6399"},
       {"standard Armor issue from None to|Padded Jerkin. I have only 6399gp in my vault|at "
        "present. This is not enough to equip my 10 Soldiers|with the new Armor type.|"},
       {}},
      {"an item the game data does not hold", kAgent, {"GoldInVault=99999"}, kBuy,
       {"ItemClass=2", "Item=61", "ForWhom=1", pw}, {"WeaponItem=0", "GoldInVault=99999"}, {},
       {}},
      {"a purchase for nobody", kAgent, {"GoldInVault=9000"}, kBuy,
       {"ItemClass=2", "Item=5", "ForWhom=3", pw}, {"WeaponItem=0", "GoldInVault=9000"}, {}, {}},
      {"purchase, wrong password", kAgent, {"GoldInVault=9000"}, kBuy,
       {"ItemClass=2", "Item=5", "ForWhom=1", "AgentPassword=secrets"}, {"WeaponItem=0"},
       {"An invalid password (secrets) was supplied"}, {}},
      {"purchase, no castle", kNobody, {}, kBuy, {"ItemClass=2", "Item=5", "ForWhom=1", pw}, {},
       {"Sorry, but your orders for Soldier outfitting on|Alpha Realm were not carried out.|You "
        "do not own"},
       {}},
      // A sold piece no longer counts in a fight: its rating goes too.
      {"the agent's weapon sold", kAgent,
       {"WeaponItem=5", "WeaponRating=5", "WeaponMinDamage=3", "WeaponMaxDamage=8"}, kSell,
       {"ItemClass=2", "ForWhom=1", pw},
       {"WeaponItem=0", "WeaponRating=0", "WeaponMinDamage=0", "WeaponMaxDamage=0",
        "GoldInVault=1875"},
       {"As per your request, I have sold my Short Sword.|With the sale, I now have 1875in my"},
       {}},
      {"no weapon to sell", kAgent, {}, kSell, {"ItemClass=2", "ForWhom=1", pw}, {},
       {"Sorry, but your Agent doesn't have a weapon to sell."}, {}},
      {"the agent's helm sold", kAgent, {"ArmorItem2=8", "ArmorRating2=8"}, kSell,
       {"ItemClass=1", "Item=2", "ForWhom=1", pw},
       {"ArmorItem2=0", "ArmorRating2=0", "GoldInVault=1280"},
       {"I have sold my Iron Helm.|I now have 1280gp in my vault and carry"}, {}},
      {"an empty slot", kAgent, {"ArmorItem2=8"}, kSell, {"ItemClass=1", "Item=3", "ForWhom=1", pw},
       {"ArmorItem2=8"}, {"I don't have any armor of the type you requested"}, {}},
      {"no such slot", kAgent, {"ArmorItem2=8"}, kSell, {"ItemClass=1", "Item=8", "ForWhom=1", pw},
       {"ArmorItem2=8"}, {"I don't have any armor of the type you requested"}, {}},
      {"the soldiers' weapons sold", kAgent, {"Soldiers=10", "SoldierWeapon=3"}, kSell,
       {"ItemClass=2", "ForWhom=2", pw}, {"SoldierWeapon=0", "GoldInVault=10125"},
       {"I have sold all|my Soldiers' weapons! I now have 10125gp"}, {}},
      {"the soldiers have no weapons", kAgent, {"Soldiers=10"}, kSell,
       {"ItemClass=2", "ForWhom=2", pw}, {}, {"|weapons, as they don't have any yet!"}, {}},
      {"the soldiers' armour sold", kAgent, {"Soldiers=3", "SoldierArmor=1"}, kSell,
       {"ItemClass=1", "ForWhom=2", pw}, {"SoldierArmor=0", "GoldInVault=1440"},
       {"my Soldiers' armor! I now have 1440gp"}, {}},
      {"the soldiers have no armour", kAgent, {"Soldiers=10"}, kSell,
       {"ItemClass=1", "ForWhom=2", pw}, {}, {"|armor, as they don't have any yet!"}, {}},
      {"sale, wrong password", kAgent, {"WeaponItem=5"}, kSell,
       {"ItemClass=2", "ForWhom=1", "AgentPassword=x"}, {"WeaponItem=5"},
       {"An invalid password (x) was supplied"}, {}},
      {"sale, no castle", kNobody, {}, kSell, {"ItemClass=2", "ForWhom=1", pw}, {},
       {"request for gold from a castle on"}, {}},
  });
}

// What cannot be delivered goes home as the group the home realm expects:
// a reply header for the sender, and one Item Returns record with the
// header's intermediate checksum and the one amount.
TEST_F(OrdersTest, GoodsReturnIsWrittenByteForByte) {
  // No user was added, so the land cannot be delivered. The gender is sent along because the
  // returned header has to repeat it.
  Send(kIncomingLandTransfer, {"LandTitles=30", "Gender=F"});
  const std::vector<Group> returns = Returns();
  // The reference to the first group below needs this ASSERT, as an empty vector has no element 0.
  ASSERT_EQ(returns.size(), 1u);
  const Group& g = returns[0];
  // The group runs from this realm, node 1, back to node 2, where the order came from. The
  // redirect address stays zero.
  EXPECT_EQ(g.header.Origin, (NodeAddress{1, 100, 1}));
  EXPECT_EQ(g.header.Destination, (NodeAddress{1, 100, 2}));
  EXPECT_EQ(g.header.Redirect, (NodeAddress{0, 0, 0}));
  EXPECT_EQ(g.header.HeaderKind, 0);
  // Both names are compared without the padding on the right of their header fields.
  EXPECT_EQ(TrimRight(g.header.Text1), kAgentName);
  EXPECT_EQ(TrimRight(g.header.Text2), "Bea");
  EXPECT_EQ(g.header.SenderGender, 'F');
  ASSERT_EQ(g.records.size(), 1u);
  // Item Returns records are built on zero bytes, so the amounts that are not returned read as 0.
  std::string want(84, '\0');
  EncodeInt16(&want, 0, kItemReturns);
  // The checksum is taken over the header bytes as written and ties the record to its header.
  // Computing it from the group's own bytes keeps the test independent of the values in that
  // header.
  EncodeInt32(&want, 2, CSumIntermediate(g.header_bytes));
  // Offset 18 is the place for land titles; the 30 must appear there and in none of the other
  // amounts.
  EncodeInt32(&want, 18, 30);
  EncodeText(&want, 40, 4, "2.21");
  // This last text runs from 44 to 44 + 40 = 84, the end of the record.
  EncodeText(&want, 44, 40, "");
  EXPECT_EQ(g.records[0], want);
}

// A paid request sends its gold as an ordinary gold transfer, in the form another realm would take
// in, and not as an Item Returns record.
TEST_F(OrdersTest, GoldShipmentIsWrittenByteForByte) {
  AddAgent({"GoldInHand=0", "GoldInVault=500"});
  Send(kOutboundBullionRequest, {"GoldRequested=300", "AgentPassword=secret"});
  const std::vector<Group> returns = Returns();
  ASSERT_EQ(returns.size(), 1u);
  // The request carries no gender, and the header of the shipment has a blank in its place.
  EXPECT_EQ(returns[0].header.SenderGender, ' ');
  // This record is filled with blanks, unlike the zero bytes of a goods return.
  std::string want(84, ' ');
  EncodeInt16(&want, 0, kInboundBullionTransfer);
  EncodeInt32(&want, 2, CSumIntermediate(returns[0].header_bytes));
  // The amount takes bytes 6 to 9, and the text right behind it fills the remaining 74 bytes up to
  // 84.
  EncodeInt32(&want, 6, 300);
  EncodeText(&want, 10, 74, "Vardolin Withdrawn Gold Transit.");
  EXPECT_EQ(returns[0].records.at(0), want);
}


// Gold for a production increase that cannot be used, for want of land or of a castle, goes home
// as a type 7 gold transfer, not as the type 14 return used for plain transfers. A decrease pays
// out by the same type 7, but sends no goods group when there is nothing to pay.
TEST_F(OrdersTest, FoodAndProductionDirectives) {
  const int16_t kT27 = kFoodAllocationDirective, kT28 = kFoodDistributionDirective;
  const int16_t kT29 = kFoodProductionIncrease, kT30 = kFoodProductionDecrease;
  // An increase adds gold / land / 10 percent: with 10 titles, 2099 gives 20 and so 120, while
  // 10000 would give 100 and stops at 150. A decrease pays half that rate, 50 gold for each
  // percent on 10 titles, so 1000 gold costs 20 percent. From 30 it goes down to 0 for 1500; from
  // 41 it stops at 20 for 1050. For an unknown realm the food amount and the realm number both
  // become 0.
  Check({
      {"a ration of 6", kAgent, {}, kT27, {"FoodRation=6"}, {"FoodRation=6"},
       {"to provision Soldiers with 6 food packs daily.|^" + E + "Just to let you know, we "
        "currently have 1000 food packs|in stores and Soldier morale is currently at 100%"},
       {}},
      {"no food", kAgent, {}, kT27, {"FoodRation=0"}, {"FoodRation=0"},
       {"to provide NO food to our Soldiers until further notice."}, {}},
      {"one pack", kAgent, {}, kT27, {"FoodRation=1"}, {"FoodRation=1"},
       {"to distribute one food pack to Soldiers daily."}, {}},
      {"a negative ration is none", kAgent, {}, kT27, {"FoodRation=-3"}, {"FoodRation=0"},
       {"to provide NO food"}, {}},
      {"ration, no castle", kNobody, {}, kT27, {"FoodRation=6"}, {},
       {"Sorry, but your Soldier Food Ration orders destined for"}, {}},
      // Gamma Realm is record 4 of the node index.
      {"food to a known realm", kAgent, {}, kT28,
       {"FoodDistAmount=50", "Zone=1", "Net=100", "Node=3", "RealmName=whatever"},
       {"FoodDistAmount=50", "FoodDistRealm=4"},
       {"we are now sending 50 food packs to|Gamma Realm each day."}, {}},
      {"food to an unknown realm", kAgent, {}, kT28,
       {"FoodDistAmount=50", "Zone=9", "Net=9", "Node=9", "RealmName= Nowhere"},
       {"FoodDistAmount=0", "FoodDistRealm=0"},
       {"|50 food packs per day to Nowhere as requested."}, {}},
      {"distribution, no castle", kNobody, {}, kT28, {"FoodDistAmount=50"}, {},
       {"Your 0gp has been returned to you!"}, {}},
      {"production raised, capped at 150", kAgent, {}, kT29, {"Gold=10000"}, {"DestProd=150"},
       {"Thanks for the 10000 gp to boost Production.", }, {}},
      {"production raised by gold / land / 10", kAgent, {}, kT29, {"Gold=2099"},
       {"DestProd=120"}, {"I calculate production to be at 120% in the near future."}, {}},
      {"no land: the gold goes home", kAgent, {"LandTitles=0"}, kT29, {"Gold=500"},
       {"DestProd=100"}, {"Thanks for the 500gp to boost Land Production!"}, {"7 Gold=500"}},
      {"raise, no castle: the gold goes home", kNobody, {}, kT29, {"Gold=500"}, {},
       {"^" + E + "Your 500gp has been returned to you!"}, {"7 Gold=500"}},
      {"production lowered", kAgent, {}, kT30, {"Gold=1000"}, {"DestProd=80"},
       {"I have reduced Land Production by 20% and sent you the 1000|gold. I hope this is meets"},
       {"7 Gold=1000"}},
      {"never below 0", kAgent, {"DestProd=30"}, kT30, {"Gold=100000"}, {"DestProd=0"},
       {"reduced Land Production by 30% and sent you the 1500|gold. I know you wanted 100000gp"},
       {"7 Gold=1500"}},
      {"at 41 down to 20", kAgent, {"DestProd=41"}, kT30, {"Gold=100000"}, {"DestProd=20"},
       {"by 21%"}, {"7 Gold=1050"}},
      {"lower without land", kAgent, {"LandTitles=0"}, kT30, {"Gold=1000"}, {"DestProd=100"},
       {"by 0% and sent you the 0|gold. I know you wanted 1000gp back, but (sob) what I've|given "
        "has taken all my capital and I can't give any more!|^" + E +
        "There's just one TEENSY problem!"},
       {}},
      {"lower, no castle", kNobody, {}, kT30, {"Gold=1000"}, {},
       {"Sorry, but your Production Decrease orders destined for"}, {}},
  });
}

// A remote order naming a local player acts on nobody: the player's record
// stays as it was and the order is answered as for no castle here.
TEST_F(OrdersTest, OrdersActOnlyOnAgentRecords) {
  // Order types that need an agent, each with a part of its reply for a missing castle. The
  // records carry no password, yet the expected answer is not the one for a wrong password. A
  // plain gold transfer is absent from this list because a local player does receive it.
  const struct {
    int16_t type;
    std::vector<std::string> record;
    std::string reply;
  } cases[] = {
      {kOutboundBullionRequest, {"GoldRequested=100"}, "request for gold from a castle on"},
      {kWeaponsArmorPurchase, {"ItemClass=2", "Item=1", "ForWhom=1"}, "outfitting on|Alpha Realm were not carried out.|You do not own"},
      {kWeaponsArmorSale, {"ItemClass=2", "ForWhom=2"}, "request for gold from a castle on"},
      {kAgentStatusRequest, {}, "Your status request on"},
      {kAgentDevelopment, {"TrainingType=1", "Points=1", "Version=2.21"}, "Your status request on"},
      {kFoodAllocationDirective, {"FoodRation=9"}, "Food Ration orders"},
      {kFoodDistributionDirective, {"FoodDistAmount=5", "Zone=1", "Net=100", "Node=3"},
       "Food Distribution orders"},
      {kFoodProductionIncrease, {"Gold=0"}, "Production Increase orders"},
      {kFoodProductionDecrease, {"Gold=1000"}, "Production Decrease orders"},
      {kCovertOperations, {"TargetHandle=Bea Local", "OperativeType=1"}, "Undercover Ops"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    Fresh();
    // The player gets gold, soldiers and weapons so that an order wrongly carried out would have
    // something to take or change.
    AddLocal({"GoldInVault=5000", "SoldierWeapon=3", "Soldiers=10", "WeaponItem=1"});
    // The snapshot has to be taken after the player is added and before the order is sent.
    // Comparing the whole user file then also catches changes to fields that no reply mentions.
    const std::string users = ReadFileBytes(net().A("vusr.dat"));
    Send(c.type, c.record);
    EXPECT_EQ(ReadFileBytes(net().A("vusr.dat")), users);
    const std::vector<std::string> texts = ReplyTexts();
    // One reply exactly: a second one would mean that the order was also handled in some other
    // way. The ASSERT protects the access to texts[0].
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find(c.reply), std::string::npos) << texts[0];
    // The answer belongs to the sender, so this realm's own messages must stay empty and the local
    // player learns nothing of the order.
    EXPECT_TRUE(net().Messages().empty());
  }
}

}  // namespace
}  // namespace vardolin::testing
