// Status reports, training, decommission and covert operations of agents.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/random.h"

#include "tests/vnetin/castle.h"

namespace vardolin::testing {
namespace {

// One byte, kept apart from the texts around it because a hex escape in a literal takes in every
// hex digit that follows it, so a text starting with E or 9 could not be written straight after
// it.
const std::string E = "\x0E";

// A test sets up players on realm a, sends one order from realm b and reads what a's run left
// behind. Send empties the local transit file first, so Replies, ReplyTexts and Returns show the
// latest run alone. Fresh replaces the whole network, players included, so it has to come before
// AddAgent or AddUser.
class AgentsTest : public CastleTest {};

TEST_F(AgentsTest, StatusReportOnlyForAnAgent) {
  AddAgent();
  Send(kAgentStatusRequest, {});
  std::vector<Reply> r = Replies();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].from, "^YBea Agent");
  ASSERT_EQ(r[0].lines.size(), 17u);
  EXPECT_EQ(r[0].lines[0], "  ^H^YAgent Status Report on ^WAlpha Realm^Y ^L^G^" + E);
  EXPECT_EQ(DecodeInt16(ReadFileBytes(net().A("vaupdate.dat")), 2), 1);

  // The local player bears the same name as the agent, so a new network is needed for the request
  // to meet the local one alone.
  Fresh();
  AddLocal();
  const RunResult out = Send(kAgentStatusRequest, {});
  EXPECT_NE(out.out.find("Can't gen status report - the requested Agent is not on this realm."),
            std::string::npos);
  // ReplyTexts puts the sender in front of the lines, so this one comparison holds the sender, the
  // wording and the line breaks of the whole reply.
  EXPECT_EQ(ReplyTexts(), (std::vector<std::string>{
                              "Vardolin Net Manager|Please Note!^" + E +
                              "|Your status request on Alpha Realm can't be processed!|You do "
                              "not have a remote Castle on this realm!"}));
}

// A point costs 100 gold per level: at level 3 five points take 1500 and two take 600, which
// leaves 900 of 1500. Gold in hand counts towards the price (700 + 800 pays for five points), and
// 1499 buys nothing at all, not four points. An attribute may reach ten times the level, so 26 + 5
// = 31 is refused at level 3.
TEST_F(AgentsTest, Development) {
  // Exactly the price of five points at this level, so a full training empties the vault.
  const std::vector<std::string> level3 = {"Level=3", "GoldInVault=1500"};
  struct Case {
    const char* what;
    // In order: settings of the agent's user record before the run, fields of the order, and user
    // fields expected afterwards. Attributes that a case does not set start at 10.
    std::vector<std::string> castle, record, user;
    std::string reply;  // a text the one reply holds; none when empty
  } cases[] = {
      {"strength trained", level3, {"TrainingType=1", "Points=5", "Version=2.21"},
       {"Strength=15", "GoldInVault=0"},
       "My Strength is now 15, Agility 10 and Intelligence 10."},
      {"agility trained, hand gold counts", {"Level=3", "GoldInHand=700", "GoldInVault=800"},
       {"TrainingType=2", "Points=5", "Version=221"}, {"Agility=15", "GoldInVault=0"},
       "Agility 15"},
      {"intelligence trained", level3, {"TrainingType=3", "Points=2", "Version=2.21"},
       {"Intelligence=12", "GoldInVault=900"}, "Intelligence 12."},
      {"an older game trains one point", level3, {"TrainingType=1", "Points=5", "Version=2.13"},
       {"Strength=11", "GoldInVault=1200"}, "My Strength is now 11"},
      {"no funds", {"Level=3", "GoldInVault=1499"}, {"TrainingType=1", "Points=5", "Version=2.21"},
       {"Strength=10", "GoldInVault=1499"}, "I am unable to do so due to insufficient funds."},
      {"beyond ten times the level", {"Level=3", "GoldInVault=1500", "Strength=26"},
       {"TrainingType=1", "Points=5", "Version=2.21"}, {"Strength=26", "GoldInVault=1500"},
       "I am not permitted to exceed my Strength by more than"},
      {"negative points train nothing", level3, {"TrainingType=1", "Points=-5", "Version=2.21"},
       {"Strength=10", "GoldInVault=1500"}, "My Strength is now 10"},
      {"invalid training type", level3, {"TrainingType=4", "Points=5", "Version=2.21"},
       {"Strength=10", "Agility=10", "Intelligence=10", "GoldInVault=1500"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    // The case's own settings come after this one, so the 700 in hand of the agility case takes
    // the place of the 0.
    std::vector<std::string> castle = {"GoldInHand=0"};
    castle.insert(castle.end(), c.castle.begin(), c.castle.end());
    const int16_t agent = AddAgent(castle);
    const RunResult out = Send(kAgentDevelopment, c.record);
    // UserMismatches returns only the settings that do not hold, so a failure prints the field
    // together with the value found.
    EXPECT_EQ(UserMismatches(agent, c.user), std::vector<std::string>{});
    const std::vector<std::string> texts = ReplyTexts();
    // An invalid type sends nothing back to b: the error shows on a's screen and in its log, and
    // gold and attributes stay as they were.
    if (c.reply.empty()) {
      EXPECT_TRUE(texts.empty());
      EXPECT_NE(out.out.find("ERROR! Invalid training type : See VNET.LOG"), std::string::npos);
      EXPECT_TRUE(HasRun(net().LogLines(),
                         {"03-05-1997 - 14:35:00 - Error : Invalid training type -  4 !!!!!",
                          "Agent development not processed. Please inform the author!"}));
    } else {
      // Stops the test before texts[0] is read from an empty list.
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_NE(texts[0].find(c.reply), std::string::npos) << texts[0];
    }
  }
}

// The check is tied to the agent's home address, the time of the order and the player's name. Here
// it is 102 + 1435 + 9 = 1546; the two 2s of the name stand at even places and add nothing. The
// local player gets the valid check too, so that case fails for want of an agent and not for its
// check.
TEST_F(AgentsTest, DecommissionNeedsItsCheck) {
  // 1 x (100 + 2) + 1435, plus the digits at odd places of "R2D2 Bot9":
  // R, D, blank, o, 9.
  const int32_t check = 102 + kNowClock + 9;
  struct Case {
    const char* what;
    bool agent;
    int32_t check;
    // UserStatus after the run: '0' for a removed agent, '1' for a player left in place.
    char status;
    std::vector<std::string> screen;
  } cases[] = {
      {"valid", true, check, '0', {"Decommissioning Agent for R2D2 Bot9."}},
      {"wrong check", true, check + 2, '1',
       {"ERROR! Agent decommission checksum is invalid. The",
        "Agent has NOT been removed for Bea."}},
      {"a local player", false, check, '1', {"No Agent for R2D2 Bot9 on this Realm."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    std::vector<std::string> args = {"--name", "R2D2 Bot9", "--handle", "Bot"};
    if (c.agent) args.insert(args.end(), {"--agent", "1:100/2"});
    const int16_t n = net().AddUser("a", args);
    // The name goes into the group header in place of Bea's, and has to be the very name the check
    // was worked out from.
    const RunResult out = Send(kAgentDecommission,
                               {"DecommissionCheck=" + std::to_string(c.check)}, "R2D2 Bot9");
    EXPECT_EQ(net().User(n).UserStatus, c.status);
    for (const std::string& line : c.screen)
      EXPECT_NE(out.out.find(line), std::string::npos) << out.out;
    // Compared with a bool, so the two log lines must be there after a removal and must be missing
    // after a refusal.
    EXPECT_EQ(HasRun(net().LogLines(), {"Decommissioning Agent for R2D2 Bot9.",
                                        "Agent record flagged for deletion at Maintenance."}),
              c.status == '0');
  }
}

// In the caught case the chance is at most 50 + 10 x 1 - 60 - 40 = -40, below any draw from 1 up,
// so the outcome does not hang on the generator. The monsters stand in two rooms to show that the
// rooms are added up.
TEST_F(AgentsTest, CovertOperations) {
  // AddAgent stores "secret". The order has to give it in capitals, and blanks around it do no
  // harm; the small letters of a later case are refused.
  const std::string pw = "AgentPassword= SECRET ";
  struct Case {
    const char* what;
    // A case that needs Zed must give at least one setting, which is why Level=0 stands in cases
    // that are not about the level.
    std::vector<std::string> target;  // settings of Zed, none: no Zed
    std::vector<std::string> record;
    std::string reply;                // a text the one reply holds
    std::vector<std::string> letter;  // Zed's letter, none when empty
    std::string gold_back;            // the goods return's gold, none when empty
  } cases[] = {
      {"target not found: half the price back", {}, {"TargetHandle=Zed", "OperativeType=3", pw},
       "Covert Operations you requested against Zed^L^G^k|", {}, "15000"},
      {"caught by the castle's monsters", {"RoomMonster1=60", "RoomMonster9=40"},
       {"TargetHandle=Zed", "OperativeType=1", pw},
       "Covert Ops against Zed^L^G^k on this Realm.^" + E,
       {"Lady ^WZed,^" + E, "I am pleased to report that while on a routine patrol of the",
        "Castle grounds, a Spy was discovered attempting entry",
        "to your Vault room. We have dealt with this vermin as normal,",
        "and his body now adorns the front wall in order to discourage",
        "other scum of his sort making similar efforts. As we captured",
        "him before he was able to obtain any material, I can assure",
        "you that your intelligence data remains safe from prying eyes.",
        "^" + E + "Report Ends - Castle Security."},
       ""},
      {"wrong letter case in the password", {"Level=0"},
       {"TargetHandle=Zed", "OperativeType=5", "AgentPassword=secret"},
       "Sorry, but the password (secret) given for this", {}, ""},
      // Five operatives in the game data: a sixth is nobody to send.
      {"an operative the game data does not hold", {"Level=0"},
       {"TargetHandle=Zed", "OperativeType=6", pw}, "", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    // The agent is added first and Zed second, so Zed is user 2, the number the letter's ToUser is
    // checked against.
    AddAgent();
    if (!c.target.empty()) {
      std::vector<std::string> args = {"--name", "Zed Local", "--handle", "^WZed", "--gender", "F"};
      for (const std::string& s : c.target) args.insert(args.end(), {"--set", s});
      net().AddUser("a", args);
    }
    Send(kCovertOperations, c.record);
    const std::vector<std::string> texts = ReplyTexts();
    // A case without a reply text demands that no reply went out, not just that its text is
    // unknown.
    ASSERT_EQ(texts.size(), c.reply.empty() ? 0u : 1u);
    if (!c.reply.empty()) {
      EXPECT_NE(texts[0].find(c.reply), std::string::npos) << texts[0];
    }
    const std::vector<Message> letters = net().Messages();
    if (c.letter.empty()) {
      EXPECT_TRUE(letters.empty());
    } else {
      ASSERT_EQ(letters.size(), 1u);
      EXPECT_EQ(letters[0].header.ToUser, 2);
      EXPECT_EQ(letters[0].header.FromName, "Castle Security");
      EXPECT_EQ(letters[0].lines, c.letter);
    }
    // Returns leaves out the returned messages, so a refund is counted apart from the reply that
    // goes with it.
    const std::vector<Group> returns = Returns();
    ASSERT_EQ(returns.size(), c.gold_back.empty() ? 0u : 1u);
    if (!c.gold_back.empty()) {
      // The gold is the 32-bit number at offset 10 of the first payload record.
      EXPECT_EQ(std::to_string(DecodeInt32(returns[0].records.at(0), 10)), c.gold_back);
    }
  }
}

// The operative gets in when the draw is at most the chance: 50 + 10 x 3
// less the monsters less 350 soldiers / 100, rounded halves to even (6
// monsters: 70.5 gives 70; 7 monsters: 69.5 gives 70 too), less the level.
// The draw is the first of the generator seeded with the
// fixed clock's seconds of the day, so a rerun at the same moment gives the
// same outcome.
TEST_F(AgentsTest, CovertOperationSucceedsUpToItsChance) {
  Random random;
  random.Seed(14 * 3600 + 35 * 60);
  // Must stay the same formula and rounding as the one in the run, and the first number taken
  // after seeding, or the levels below miss the edge.
  const int draw = static_cast<int>(std::nearbyint(1 + 99 * random.Next()));
  // Keeps both levels below at 1 or more: 70 - draw would be 0 or negative for a draw of 70 and
  // up.
  ASSERT_LT(draw, 70);
  // If the draw were 40, level 30 would leave a chance of 70 - 30 = 40, which gets in, and level
  // 31 a chance of 39, which is caught.
  const struct {
    const char* what;
    int monsters, level;
    bool caught;
  } cases[] = {
      {"chance equals the draw", 6, 70 - draw, false},
      {"chance one below the draw", 6, 71 - draw, true},
      {"one monster more rounds to the same", 7, 70 - draw, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    AddAgent();
    net().AddUser("a", {"--name", "Zed Local", "--handle", "Zed", "--set", "Soldiers=350", "--set",
                        "RoomMonster4=" + std::to_string(c.monsters), "--set",
                        "Level=" + std::to_string(c.level)});
    Send(kCovertOperations, {"TargetHandle=Zed", "OperativeType=3", "AgentPassword=SECRET"});
    const std::vector<std::string> texts = ReplyTexts();
    ASSERT_EQ(texts.size(), 1u);
    // This check and the next one take opposite sides, so a reply holding both texts, or neither,
    // fails.
    EXPECT_EQ(texts[0].find("I N T E L L I G E N C E") != std::string::npos, !c.caught)
        << texts[0];
    EXPECT_EQ(texts[0].find("swinging") != std::string::npos, c.caught) << texts[0];
    EXPECT_EQ(net().Messages().size(), c.caught ? 1u : 0u);
  }
}

// A successful operation: no monsters, no soldiers, level 0 and the
// dearest operative leave no draw that fails.
TEST_F(AgentsTest, IntelligenceReportOnTheTarget) {
  // The report greets the agent by HomeName and is signed with the handle, so the two differ here.
  AddAgent({"HomeName=Bea Home"});
  // The stored handle begins with ^W while the order says plain Zed; the target has to be found
  // all the same.
  net().AddUser("a", {"--name", "Zed Local", "--handle", "^WZed", "--set", "Level=0"});
  Send(kCovertOperations, {"TargetHandle=Zed", "OperativeType=5", "AgentPassword=SECRET"});
  const std::vector<Reply> r = Replies();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].from, "^YBea Agent");
  // Guards the slice of eight lines and the index 8 below.
  ASSERT_EQ(r[0].lines.size(), 24u);
  EXPECT_EQ(std::vector<std::string>(r[0].lines.begin(), r[0].lines.begin() + 8),
            (std::vector<std::string>{
                "^H^W^b*        I N T E L L I G E N C E   R E P O R T        *^L^W^k^" + E,
                "^L^G^kHail, Bea Home^L^G^k!^" + E,
                "Following is the data obtained by your Assassin during the",
                "successful infiltration of Zed^L^G^k's Vault. Enclosed are",
                "copies of the records kept therein. It is ^H^RFOR YOUR EYES ONLY^L^G.",
                "^" + E + "Regards, ^YBea Agent^L^G^k.",
                "^" + E + "                *** ^H^WMessage Follows ^L^G***^\x15",
                "^H^WSpy Data Re :^Y Zed ^Won^Y Alpha Realm^L^W^k.^" + E}));
  // Only the start of the first data line is compared; it shows the level set above.
  EXPECT_EQ(r[0].lines[8].substr(0, 9), "Level^W 0");
  // The target gets a letter when the operative is caught, and must hear nothing of a success.
  EXPECT_TRUE(net().Messages().empty());
}

}  // namespace
}  // namespace vardolin::testing
