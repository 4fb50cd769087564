// Recon requests and answers, remote castles and the orders their owners
// send them: what each handler writes into the user file, the recon file
// and the local transit file, and which letter it answers with.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "data/coding.h"
#include "data/game_data.h"
#include "data/index_record.h"
#include "data/julian.h"
#include "tests/vnetin/network.h"

namespace vardolin::testing {
namespace {

constexpr NodeAddress kA{1, 100, 1};
constexpr NodeAddress kB{1, 100, 2};
// Counted from 1: the record begins at (3 - 1) times the record size, and the same number names
// the realm's recon file, vrec3.dat.
constexpr int kBIndexRec = 3;  // b's record in a's node index

// A group header from the transit file with what follows it up to the next header. Replies fills
// it, LetterCode reads its lines, and the tests compare header and records directly. A group that
// isn't a letter has no lines, which is how LetterCodes tells the two apart.
struct Group {
  TransitHeader header;
  std::vector<std::string> records;  // the payload, whole
  std::vector<std::string> lines;    // of a returned message
  std::string from;
};

// The groups a appended to its local transit file after the file header.
std::vector<Group> Replies(Network& net) {
  std::vector<Group> out;
  std::vector<std::string> recs = net.Records(net.A("data/Vtransit.dat"), 84);
  // Starts at 1 because record 0 is the file header, which belongs to no group.
  for (size_t i = 1; i < recs.size(); ++i) {
    const int16_t type = DecodeInt16(recs[i], 0);
    if (type == kGroupHeaderRecord) {
      // The header goes into its own field and not into records, so records[0] is the first
      // payload record.
      out.push_back({TransitHeader::Decode(recs[i]), {}, {}, {}});
      continue;
    }
    // Without an open group there is nothing to attach a record to, and calling back() on an empty
    // vector would be undefined.
    if (out.empty()) continue;
    out.back().records.push_back(recs[i]);
    if (type == 9) out.back().from = DecodeText(recs[i], 48, 20);
    // The text takes the rest of the record: it starts at byte 6 and 6 + 78 = 84.
    if (type == 10) out.back().lines.push_back(DecodeText(recs[i], 6, 78));
  }
  return out;
}

// The returned message a letter is, by a phrase only it has; 0 for none.
int LetterCode(const Group& g) {
  // The map is walked in ascending code order and the first hit wins, so a phrase added here must
  // not occur in a letter with a higher code.
  static const std::map<int, std::string> kPhrases = {
      {1, "attempt to fortify a castle"},     {2, "didn't have a spare"},
      {3, "Thanks for the monster"},          {11, "real name as yourself"},
      {12, "more than 100 players"},          {14, "invalid password of"},
      {15, "can't initiate an invasion"},     {36, "completed to your specification"},
      {58, "Deployment orders could not be"}, {59, "ordered the redeployment"},
      {81, "has an Agent on this Realm"},      {16, "I am the last of your"},
      {17, "beasts that lurked"},              {44, "Invasion forces have met"},
      {46, "overwhelmed by our"},              {47, "We stand at the gates"},
      {56, "gained the stores"},               {57, "sabotaged"},
      {74, "too strong for us"},
  };
  std::string all;
  // Lines are joined with a newline, so a phrase is found only when it stands whole within one
  // line of the letter.
  for (const std::string& l : g.lines) all += l + "\n";
  for (const auto& [code, phrase] : kPhrases)
    if (all.find(phrase) != std::string::npos) return code;
  // A letter with none of the phrases also gives 0. LetterCodes keeps that 0 in its list, so an
  // unexpected letter makes a comparison fail instead of vanishing.
  return 0;
}

// Groups without text lines are skipped. A test that must rule out other traffic has to check the
// number of groups as well.
std::vector<int> LetterCodes(const std::vector<Group>& groups) {
  std::vector<int> out;
  for (const Group& g : groups)
    if (!g.lines.empty()) out.push_back(LetterCode(g));
  return out;
}

// Gives a group addressed straight from b to a. Tests that need a detour change Destination or
// Redirect on the result before sending it.
TransitHeader GroupFromB(const std::string& player, const std::string& handle, char gender = 'M') {
  TransitHeader h;
  h.RecordType = kGroupHeaderRecord;
  h.Origin = kB;
  h.Destination = kA;
  h.Text1 = player;
  h.Text2 = handle;
  h.SenderGender = gender;
  h.Date = kToday;
  h.Time = kNowClock;
  h.NetId = "01";
  return h;
}

// The realm under test with its users written directly, and packets from b
// made record by record.
class Military : public ::testing::Test {
 protected:
  // Keeps the transit file as it is before any run. Send and Fight put it back each time, so what
  // Replies reads comes from the latest run alone.
  void SetUp() override { empty_transit_ = ReadFileBytes(net_.A("data/Vtransit.dat")); }

  static UserRecord Player(const std::string& name, const std::string& handle) {
    // Logged on today, so that finding the user for a group changes nothing.
    UserRecord u = NewAgentRecord(kToday - 10);
    u.LastLogon = kToday;
    u.UserName = name;
    u.Handle = handle;
    // This flag and the home fields set in Agent are what separate a castle from a local player;
    // the rest of the record has the same base for both.
    u.AgentFlag = 0;
    u.Gender = 'M';
    u.HomeFlagChar = ' ';
    return u;
  }
  // A castle whose owner lives on b, the realm that GroupFromB sends from. The home name is the
  // same as the handle, which a test that tells them apart has to change.
  static UserRecord Agent(const std::string& name, const std::string& handle,
                          const std::string& password) {
    UserRecord u = Player(name, handle);
    u.AgentFlag = 1;
    u.HomeZone = kB.zone;
    u.HomeNet = kB.net;
    u.HomeNode = kB.node;
    u.HomeName = handle;
    u.AgentPassword = password;
    return u;
  }
  // Replaces the whole user file. Numbers follow the order of the list and begin at 1, so the
  // second user given is the one net_.User(2) returns.
  void PutUsers(const std::vector<UserRecord>& users) {
    std::string bytes;
    for (const UserRecord& u : users) {
      // Encode writes over a record of spaces, here and for the expected records in the tests, so
      // bytes it doesn't touch compare equal.
      std::string rec(UserRecord::kRecordSize, ' ');
      u.Encode(&rec);
      bytes += rec;
    }
    WriteFileBytes(net_.A("vusr.dat"), bytes);
  }
  std::string UserBytes() { return ReadFileBytes(net_.A("vusr.dat")); }

  // One group from b to a with `payload`, applied by a run of a on a
  // fresh local transit file.
  RunResult Send(const TransitHeader& group, const std::vector<std::string>& payload) {
    // A packet is a file header, then each group header directly followed by its records. The
    // order matters, as records carry no address of their own.
    TransitHeader file = OutboundFileHeader(kB, kA, "01", kToday, kNowClock);
    std::string packet = HeaderRecord(file) + HeaderRecord(group);
    for (const std::string& r : payload) packet += r;
    WriteFileBytes(net_.A("data/Vtransit.dat"), empty_transit_);
    WriteFileBytes(net_.A("inbound/vn003001.01a"), packet);
    RunResult r = net_.RunA({{"VARDOLIN_NOPAUSE", "1"}});
    // A non-fatal check, because ASSERT_EQ can be used only in functions that return void. A
    // failed run therefore continues into the checks of the calling test.
    EXPECT_EQ(r.exit_code, 0) << r.out;
    return r;
  }

  // The network lives as long as one test. Files that Send doesn't reset, such as the update
  // notices and the node index, carry over from one Send to the next within that test.
  Network net_;
  std::string empty_transit_;
};

// Builds an order from pairs of byte offset and 16-bit value. An empty password leaves its field
// as Record made it, and password_at is then not used.
std::string Order(int16_t type, const std::vector<std::pair<size_t, int16_t>>& words,
                  const std::string& password = "", size_t password_at = 0) {
  std::string rec = Record(type);
  for (const auto& [at, v] : words) EncodeInt16(&rec, at, v);
  if (!password.empty()) EncodeText(&rec, password_at, 10, password);
  return rec;
}

// Makes both the order that is sent and the record expected in the queue. The two calls may differ
// in the number of soldiers, so every other byte must pass through unchanged.
std::string InvasionOrder(const std::string& password, int32_t soldiers = 150) {
  std::string rec = Record(6);
  EncodeInt32(&rec, 6, kToday + 2);
  EncodeText(&rec, 16, 20, "Sir Target");
  EncodeText(&rec, 36, 10, password);
  EncodeInt32(&rec, 46, soldiers);
  EncodeInt16(&rec, 50, 3);
  EncodeInt16(&rec, 52, 110);
  return rec;
}

// A remote order that names a local player is answered as for no castle
// here and leaves his record as it was; the same order to an agent works.
TEST_F(Military, OrdersActOnlyOnAgentRecords) {
  struct Case {
    const char* what;
    std::string order;
    int code_for_local;
    // A 0 means that success brings no letter: the order is passed on as a group of its own, which
    // the loop recognizes by its header kind.
    int code_for_agent;
  };
  const std::vector<Case> cases = {
      {"monster", Order(5, {{6, 0}, {8, 4}}), 1, 3},
      {"invasion", InvasionOrder(""), 15, 0},
      {"deployment", Order(26, {{6, 20}, {8, 30}, {10, 50}}), 58, 59},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Name, handle and order are the same in both passes, so the difference in outcome comes from
    // the agent flag and the home fields.
    for (bool agent : {false, true}) {
      // A local player's agent password is blank, as the order's is.
      PutUsers({agent ? Agent("Ann Local", "Ann", "") : Player("Ann Local", "Ann")});
      const std::string before = UserBytes();
      Send(GroupFromB("Ann Local", "Ann"), {c.order});
      std::vector<Group> g = Replies(net_);
      if (!agent) {
        EXPECT_EQ(UserBytes(), before);
        EXPECT_EQ(LetterCodes(g), std::vector<int>{c.code_for_local});
        // Update notices are for castles, so a refused order must not leave one behind.
        EXPECT_FALSE(FileExists(net_.A("vaupdate.dat")));
      } else if (c.code_for_agent == 0) {
        ASSERT_EQ(g.size(), 1u);
        EXPECT_EQ(g[0].header.HeaderKind, 1);
      } else {
        EXPECT_NE(UserBytes(), before);
        EXPECT_EQ(LetterCodes(g), std::vector<int>{c.code_for_agent});
      }
      // Send doesn't clear this file. Left in place, the notice of an agent's pass would fail the
      // next row's check that a local player gets none. Removing a file that doesn't exist is no
      // error.
      std::filesystem::remove(net_.A("vaupdate.dat"));
    }
  }
}

// Room 0 asks for the lowest suitable room, 10 for the highest, and 1 to 9 name one. With rooms 2,
// 3 and 5 to 8 free, 0 gives 2 and 10 gives 8. With no room free, a weaker monster gives way:
// level 4 replaces the level 1 in room 4 or room 6. Equal strength isn't enough, as the rows with
// level 5 against all fives show, but a named room is replaced even by a weaker monster.
TEST_F(Military, MonsterGoesToTheRoomItsOrderAsks) {
  struct Case {
    const char* what;
    std::vector<int16_t> rooms;  // 1..9 before
    int16_t room;                // asked
    int16_t level;
    int chosen;  // 0: no room (message 2), -1: no answer
  };
  const std::vector<int16_t> full = {5, 5, 5, 5, 5, 5, 5, 5, 5};
  const std::vector<Case> cases = {
      {"lowest free", {3, 0, 0, 2, 0, 0, 0, 0, 1}, 0, 2, 2},
      {"highest free", {3, 0, 0, 2, 0, 0, 0, 0, 1}, 10, 2, 8},
      {"lowest weaker", {5, 5, 5, 1, 5, 1, 5, 5, 5}, 0, 4, 4},
      {"highest weaker", {5, 5, 5, 1, 5, 1, 5, 5, 5}, 10, 4, 6},
      {"none weaker", full, 0, 5, 0},
      {"none weaker from the top", full, 10, 5, 0},
      {"named room replaced", full, 7, 1, 7},
      {"no such room", {0, 0, 0, 0, 0, 0, 0, 0, 0}, 11, 2, -1},
      {"negative room", {0, 0, 0, 0, 0, 0, 0, 0, 0}, -1, 2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UserRecord agent = Agent("Bea Sender", "Bea", "SECRET");
    // RoomMonster counts from 0, so room n is element n - 1. Each row has to list exactly the nine
    // rooms.
    std::copy(c.rooms.begin(), c.rooms.end(), agent.RoomMonster);
    PutUsers({agent});
    const std::string before = UserBytes();
    RunResult r = Send(GroupFromB("Bea Sender", "Bea"),
                       {Order(5, {{6, c.room}, {8, c.level}})});
    std::vector<Group> g = Replies(net_);
    if (c.chosen <= 0) {
      EXPECT_EQ(UserBytes(), before);
      EXPECT_EQ(LetterCodes(g), c.chosen == 0 ? std::vector<int>{2} : std::vector<int>{});
      // Compares two truth values: the error has to appear for an invalid room and has to be
      // absent when the castle is merely full.
      EXPECT_EQ(r.out.find("Error, invalid room to put monster. Skipping ...") !=
                    std::string::npos,
                c.chosen < 0);
      continue;
    }
    // The expected record is the old one with a single room changed, so the byte comparison below
    // also proves that nothing else was touched.
    UserRecord want = agent;
    want.RoomMonster[c.chosen - 1] = c.level;
    // Checked ahead of the whole record, because a mismatch in the raw bytes wouldn't say which
    // field was wrong.
    EXPECT_EQ(net_.User(1).RoomMonster[c.chosen - 1], c.level);
    std::string want_bytes(UserRecord::kRecordSize, ' ');
    want.Encode(&want_bytes);
    EXPECT_EQ(UserBytes(), want_bytes);
    // Has to be fatal, since the next check indexes into the first group's lines.
    ASSERT_EQ(LetterCodes(g), std::vector<int>{3});
    EXPECT_NE(g[0].lines[3].find("room^W " + std::to_string(c.chosen) + " ^G"), std::string::npos)
        << g[0].lines[3];
  }
}

// Letter case in the password doesn't matter, but a leading space does, and an empty password
// doesn't open a castle that has one. A negative force is queued as 0 soldiers rather than
// refused, down to the smallest 32-bit value.
TEST_F(Military, InvasionOrdersAreQueuedForTheRaidDayWhenThePasswordFits) {
  struct Case {
    const char* password;  // as the order gives it; the agent's is "ROSE"
    bool queued;
    int32_t soldiers = 150;  // ordered
    // What has to stand in the queued record. It differs from soldiers just in the rows with a
    // negative force.
    int32_t leave = 150;     // in the queued order
  };
  const std::vector<Case> cases = {
      {"rose", true}, {"ROSE", true}, {"Rose", true}, {"thorn", false}, {" rose", false}, {"", false},
      // A force below zero would fill the barracks when it left.
      {"rose", true, -5000, 0}, {"rose", true, INT32_MIN, 0}, {"rose", true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.password) + " " + std::to_string(c.soldiers));
    // The stored handle has a colour code that the group's handle lacks. The queued header must
    // carry the stored form, which shows that it is taken from the user record.
    PutUsers({Player("Ann Local", "Ann"), Agent("Bea Sender", "^YBea", "ROSE")});
    const std::string before = UserBytes();
    TransitHeader group = GroupFromB("Bea Sender", "Bea", 'F');
    // The order is bound for a third realm and passes through a, where the castle stands. If the
    // order is accepted, the new group keeps this destination but starts from a.
    group.Destination = {1, 100, 3};  // the target's realm
    group.Redirect = kA;              // through Bea's castle here
    const std::string order = InvasionOrder(c.password, c.soldiers);
    Send(group, {order});
    std::vector<Group> g = Replies(net_);
    // Holds for accepted orders too: queueing takes no soldiers out of the castle.
    EXPECT_EQ(UserBytes(), before);
    ASSERT_EQ(g.size(), 1u);
    if (!c.queued) {
      EXPECT_EQ(LetterCodes(g), std::vector<int>{14});
      // The refusal quotes the password as it was typed, not in a normalized form.
      EXPECT_NE(g[0].lines[2].find("(" + std::string(c.password) + ")"), std::string::npos);
      EXPECT_FALSE(FileExists(net_.A("vaupdate.dat")));
      continue;
    }
    const TransitHeader& h = g[0].header;
    EXPECT_EQ(h.Origin, kA);
    EXPECT_EQ(h.Destination, (NodeAddress{1, 100, 3}));
    // The detour through a is finished, so the queued group must not name it again.
    EXPECT_TRUE(h.Redirect.IsNone());
    EXPECT_EQ(h.HeaderKind, 1);
    EXPECT_EQ(h.Text1, "Bea Sender");
    EXPECT_EQ(h.Text2, "^YBea");
    // The incoming group said F; the queued header leaves the gender blank.
    EXPECT_EQ(h.SenderGender, ' ');
    EXPECT_EQ(h.Date, kToday);
    EXPECT_EQ(h.Processed, 0);
    std::vector<std::string> recs = net_.Records(net_.A("data/Vtransit.dat"), 84);
    // File header, group header and order, with nothing else written.
    ASSERT_EQ(recs.size(), 3u);
    // Recomputed from the record as it lies in the file, so a header altered after its checksum
    // was set would fail here.
    EXPECT_EQ(h.Checksum, CSumHeader(recs[1]));
    EXPECT_EQ(recs[2], InvasionOrder(c.password, c.leave));
    // An eight-byte notice: user number 2, as Bea is the second record, then 1, then the clock in
    // seconds. 14:35 is 14 * 3600 + 35 * 60 = 52500. The file must equal this one notice, which is
    // why it is removed before the next row.
    std::string notice(8, '\0');
    EncodeInt16(&notice, 0, 2);
    EncodeInt16(&notice, 2, 1);
    EncodeInt32(&notice, 4, 14 * 3600 + 35 * 60);
    EXPECT_EQ(ReadFileBytes(net_.A("vaupdate.dat")), notice);
    std::filesystem::remove(net_.A("vaupdate.dat"));
  }
  // No castle of that name here at all.
  PutUsers({Player("Ann Local", "Ann")});
  Send(GroupFromB("Nobody Here", "Nob"), {InvasionOrder("rose")});
  EXPECT_EQ(LetterCodes(Replies(net_)), std::vector<int>{15});
}

// Each of the three shares is brought into 0 to 100 by itself: 150 becomes 100 and -20 becomes 0.
// No scaling follows, so 100 for stores and 100 for land may stand together.
TEST_F(Military, DeploymentIsStoredWithinZeroToHundred) {
  struct Case {
    int16_t castle, stores, land;
    int16_t want_castle, want_stores, want_land;
  };
  const std::vector<Case> cases = {
      {50, 30, 20, 50, 30, 20},
      {10, 10, 10, 10, 10, 10},  // the sum is not checked
      {150, -20, 40, 100, 0, 40},
      {-32768, 32767, 100, 0, 100, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.castle);
    UserRecord agent = Agent("Bea Sender", "Bea", "SECRET");
    // A garrison that must come out as it went in, since a deployment order changes the
    // percentages and moves no soldiers.
    agent.Soldiers = 420;
    PutUsers({agent});
    Send(GroupFromB("Bea Sender", "Bea"), {Order(26, {{6, c.castle}, {8, c.stores}, {10, c.land}})});
    UserRecord want = agent;
    want.DeployCastle = c.want_castle;
    want.DeployStores = c.want_stores;
    want.DeployLand = c.want_land;
    std::string want_bytes(UserRecord::kRecordSize, ' ');
    want.Encode(&want_bytes);
    EXPECT_EQ(UserBytes(), want_bytes);
    std::vector<Group> g = Replies(net_);
    ASSERT_EQ(LetterCodes(g), std::vector<int>{59});
    // The letter has to quote the stored shares, so an order for 150 is confirmed as 100.
    EXPECT_EQ(g[0].lines[3], "My defences are allocated " + std::to_string(c.want_castle) +
                                 "% to the Castle Grounds,");
    EXPECT_EQ(g[0].lines[4], std::to_string(c.want_stores) + "% to stores, and " +
                                 std::to_string(c.want_land) + "% to Land and Production.^\x0e");
    EXPECT_TRUE(FileExists(net_.A("vaupdate.dat")));
    std::filesystem::remove(net_.A("vaupdate.dat"));
  }
}

// The new castle takes its parts from two places. The player's name and home name come from the
// group header, while handle, password and gender come from the order. It is appended as user 2
// behind the existing record, which must stay as it was.
TEST_F(Military, CastleConstructionBuildsAFreshAgentRecord) {
  // The last record read has values a new castle must not inherit.
  UserRecord last = Player("Ann Local", "Ann");
  last.JoinDate = 1990001;
  last.OnlineFlag = 1;
  last.HealThreshold = 77;
  last.Spare128 = 5;
  last.Decay268 = 9;
  PutUsers({last});
  const std::string before = UserBytes();
  std::string order = Record(4);
  EncodeInt32(&order, 2, 123456);
  // Stored in capitals, as the expected MYPASS shows, although the order gives it in mixed case.
  EncodeText(&order, 6, 10, "MyPass");
  EncodeText(&order, 16, 20, "^GCarl");
  EncodeChar(&order, 36, 'F');
  // The group's handle differs from the one in the order on purpose of the check: the first has to
  // become the home name and the second the castle's handle.
  Send(GroupFromB("Carl Builder", "Carl at home", 'F'), {order});

  UserRecord want = NewAgentRecord(kToday);
  want.UserName = "Carl Builder";
  want.Handle = "^GCarl";
  want.AgentPassword = "MYPASS";
  want.HomeZone = 1;
  want.HomeNet = 100;
  want.HomeNode = 2;
  want.HomeName = "Carl at home";
  want.HomeFlagChar = 'F';
  want.Gender = 'F';
  std::string want_bytes(UserRecord::kRecordSize, ' ');
  want.Encode(&want_bytes);
  const std::string after = UserBytes();
  // Fatal, because the substr calls below rely on there being two full records.
  ASSERT_EQ(after.size(), 2 * UserRecord::kRecordSize);
  EXPECT_EQ(after.substr(0, UserRecord::kRecordSize), before);
  EXPECT_EQ(after.substr(UserRecord::kRecordSize), want_bytes);
  const UserRecord built = net_.User(2);
  // The expected record came from NewAgentRecord itself, so a wrong default there could pass the
  // byte comparison. These lines hold some of its values against fixed figures.
  EXPECT_EQ(built.JoinDate, kToday);
  EXPECT_EQ(built.OnlineFlag, 0);
  EXPECT_EQ(built.PlayerResetDate, kToday - 30);
  EXPECT_EQ(built.GameWord254, 24);

  std::string notice(8, '\0');
  EncodeInt16(&notice, 0, 2);
  // Building writes a 2 in this word, where a queued invasion order writes a 1.
  EncodeInt16(&notice, 2, 2);
  EncodeInt32(&notice, 4, 14 * 3600 + 35 * 60);
  EXPECT_EQ(ReadFileBytes(net_.A("vaupdate.dat")), notice);

  std::vector<Group> g = Replies(net_);
  // The letter comes first and the location report second; the checks below index the groups in
  // that order.
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(LetterCode(g[0]), 36);
  EXPECT_EQ(g[0].from, "^GCarl");
  const TransitHeader& h = g[1].header;
  EXPECT_EQ(h.Origin, kA);
  EXPECT_EQ(h.Destination, kB);
  EXPECT_TRUE(h.Redirect.IsNone());
  // An ordinary group, in contrast to the 1 that marks a queued invasion.
  EXPECT_EQ(h.HeaderKind, 0);
  EXPECT_EQ(h.Text1, "Carl Builder");
  EXPECT_EQ(h.Text2, "^GCarl");
  EXPECT_EQ(h.SenderGender, ' ');
  ASSERT_EQ(g[1].records.size(), 1u);
  // Describes the castle as just built, so these figures follow the defaults of a new agent. A
  // change to those defaults has to be made here as well.
  std::string location = Record(43);
  EncodeInt16(&location, 2, 10);
  EncodeInt16(&location, 4, 10);
  EncodeInt16(&location, 6, 10);
  EncodeInt32(&location, 8, kToday);
  EncodeInt32(&location, 12, 100);
  EncodeInt32(&location, 16, 0);
  EncodeInt32(&location, 20, 0);
  EncodeInt32(&location, 24, 0);
  EncodeInt32(&location, 28, 0);
  EncodeInt16(&location, 32, 1);
  EncodeText(&location, 34, 46, "VMNT : Agent location information");
  EXPECT_EQ(g[1].records[0], location);
}

// The look-ups of a run follow the user file as the run changes it: a
// castle built by one group is the agent of the player's next group and
// the one a missive to its handle reaches.
TEST_F(Military, ACastleBuiltInARunIsFoundByItsLaterGroups) {
  PutUsers({Player("Ann Local", "Ann")});
  std::string order = Record(4);
  EncodeInt32(&order, 2, 123456);
  EncodeText(&order, 6, 10, "MyPass");
  EncodeText(&order, 16, 20, "^GCarl");
  EncodeChar(&order, 36, 'F');
  std::string missive = Record(9);
  // Written without the colour code of ^GCarl, so the missive arrives only if the look-up by
  // handle ignores such codes.
  EncodeText(&missive, 6, 20, "Carl");
  EncodeInt16(&missive, 42, 1);
  EncodeInt16(&missive, 44, 1);
  EncodeText(&missive, 48, 20, "Ann");
  // Record places its text right after the two-byte type, so four filler bytes put the line at
  // byte 6, the position Replies reads lines from.
  const std::string line = Record(10, std::string(4, '\0') + "Welcome, neighbour.");
  const TransitHeader carl = GroupFromB("Carl Builder", "Carl at home", 'F');
  // The packet is put together by hand because Send takes one group, and all three have to be
  // handled in a single run. Their order counts too: the castle must be built before the monster
  // and the missive look for it.
  const std::string packet = HeaderRecord(OutboundFileHeader(kB, kA, "01", kToday, kNowClock)) +
                             HeaderRecord(carl) + order + HeaderRecord(carl) +
                             Order(5, {{6, 0}, {8, 2}}) + HeaderRecord(GroupFromB("Ann B", "Ann B")) +
                             missive + line;
  WriteFileBytes(net_.A("data/Vtransit.dat"), empty_transit_);
  WriteFileBytes(net_.A("inbound/vn003001.01a"), packet);
  const RunResult r = net_.RunA({{"VARDOLIN_NOPAUSE", "1"}});
  ASSERT_EQ(r.exit_code, 0) << r.out;

  ASSERT_EQ(net_.User(2).UserName, "Carl Builder");
  // One letter for each of Carl's two groups: the castle is built, then the monster is accepted.
  // The missive is delivered here and sends nothing back.
  EXPECT_EQ(LetterCodes(Replies(net_)), (std::vector<int>{36, 3}));
  const std::vector<Message> m = net_.Messages();
  ASSERT_EQ(m.size(), 1u);
  // User 2 is the castle added earlier in this same run; the file held just Ann when the run
  // began.
  EXPECT_EQ(m[0].header.ToUser, 2);
  EXPECT_EQ(m[0].lines, std::vector<std::string>{"Welcome, neighbour."});
}

// None of these refusals may touch the user file. A name taken by a local player and one taken by
// an agent print the same line on the screen but bring different letters, 11 and 81.
TEST_F(Military, CastleConstructionRefusals) {
  struct Case {
    const char* what;
    std::vector<UserRecord> users;
    int code;
    const char* line;
  };
  // The limit is reached at exactly 100 records, so the castle that would be number 101 is turned
  // away.
  std::vector<UserRecord> hundred(100, Player("Someone Else", "Else"));
  const char* exists = "Unable to build a castle : User/Agent exists on this realm already.";
  const std::vector<Case> cases = {
      {"local player of that name", {Player("Carl Builder", "Carl")}, 11, exists},
      {"agent of that name", {Agent("Carl Builder", "Carl", "X")}, 81, exists},
      {"realm full", hundred, 12,
       "Incoming Construction Crew denied. 100 users already on this BBS."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutUsers(c.users);
    const std::string before = UserBytes();
    // The spaces set the columns. The text begins at byte 2, so four of them put the password at
    // byte 6, and PASS with six more puts the handle at byte 16.
    RunResult r = Send(GroupFromB("Carl Builder", "Carl"), {Record(4, "    PASS      Carl")});
    EXPECT_EQ(UserBytes(), before);
    EXPECT_EQ(LetterCodes(Replies(net_)), std::vector<int>{c.code});
    EXPECT_TRUE(HasRun(SplitLines(r.out), {c.line, "Notifying Remote User."})) << r.out;
  }
}

// Recon: a's players by score to the asking realm, once a day.
TEST_F(Military, ReconRequestIsAnsweredOnceADayWithThePlayersByScore) {
  UserRecord low = Player("Low Score", "Low");
  UserRecord high = Player("High Score", "High");
  high.Level = 9;
  high.Soldiers = 5000;
  high.GoldInVault = 90000;
  // Has the same fields as Low apart from the names, hence the same score. The two must then stay
  // in file order, with Low first.
  UserRecord tie = Player("Tie Score", "Tie");  // as low
  UserRecord gone = Player("Gone Player", "Gone");
  // A deleted player is still reported and is placed by score like the others.
  gone.UserStatus = UserRecord::kStatusDeleted;
  gone.Level = 3;
  gone.Soldiers = 800;
  PutUsers({low, high, tie, gone});
  TransitHeader request = GroupFromB("Asker Person", "Asker");
  request.Redirect = kA;  // as the asking realm addressed it
  RunResult r = Send(request, {Record(2)});
  std::vector<Group> g = Replies(net_);
  ASSERT_EQ(g.size(), 1u);
  const TransitHeader& h = g[0].header;
  EXPECT_EQ(h.Origin, kA);
  EXPECT_EQ(h.Destination, kB);
  EXPECT_TRUE(h.Redirect.IsNone());  // the answer is not sent round again
  EXPECT_EQ(h.Text1, "Asker Person");
  EXPECT_EQ(h.Text2, "Asker");
  std::vector<std::string> order;
  for (const std::string& rec : g[0].records) {
    EXPECT_EQ(DecodeInt16(rec, 0), 3);
    // Bytes 22 to 41 hold the handle, so the order is compared by handle; the player's name at
    // byte 2 is checked separately for the first record.
    order.push_back(DecodeText(rec, 22, 20));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"High", "Gone", "Low", "Tie"}));
  EXPECT_EQ(DecodeText(g[0].records[0], 2, 20), "High Score");
  EXPECT_EQ(DecodeInt16(g[0].records[0], 42), 9);
  EXPECT_EQ(DecodeInt32(g[0].records[0], 44), PlayerScore(high));
  // Confirms the premise of the expected order: the deleted player comes before Low because of a
  // higher score, not because of position in the file.
  EXPECT_GT(PlayerScore(gone), PlayerScore(low));
  EXPECT_TRUE(HasRun(net_.LogLines(), {"   Processing inbound recon request...",
                                       "Recon Request from : 1:100/2 - Asker Person on " +
                                           ConvertJulian(kToday) + "."}));
  EXPECT_NE(r.out.find("              Recon Request from : 1:100/2 - Asker Person on "),
            std::string::npos);

  // The same request again on the same day. Send has put back the empty transit file, so the
  // absence of groups belongs to this second run.
  r = Send(request, {Record(2)});
  EXPECT_TRUE(Replies(net_).empty());
  EXPECT_NE(r.out.find("              Recon response already sent today - request bypassed."),
            std::string::npos);
}

// Builds a recon record as it travels between realms, with the type in the first two bytes. It has
// the layout the recon request test reads from a's own answer.
std::string ReconLine(const std::string& name, const std::string& handle, int16_t level,
                      int32_t score) {
  std::string rec = Record(3);
  EncodeText(&rec, 2, 20, name);
  EncodeText(&rec, 22, 20, handle);
  EncodeInt16(&rec, 42, level);
  EncodeInt32(&rec, 44, score);
  return rec;
}

// The stored form of the same data: the type is dropped, so each field moves two bytes forward.
// The score ends at byte 46 and the last four of the 50 bytes stay zero.
std::string ReconFileRecord(const std::string& name, const std::string& handle, int16_t level,
                            int32_t score) {
  std::string rec(50, '\0');
  EncodeText(&rec, 0, 20, name);
  EncodeText(&rec, 20, 20, handle);
  EncodeInt16(&rec, 40, level);
  EncodeInt32(&rec, 42, score);
  return rec;
}

// Reads the file anew on each call, so it shows the state after the latest run and not a copy from
// an earlier one.
IndexRecord BInAsIndex(Network& net) {
  const std::string bytes = ReadFileBytes(net.A("data/vidx.dat"));
  return IndexRecord::Decode(
      bytes.substr((kBIndexRec - 1) * IndexRecord::kRecordSize, IndexRecord::kRecordSize));
}

TEST_F(Military, ReconAnswerFillsTheRecordFileOfItsRealm) {
  PutUsers({Player("Ann Local", "Ann")});
  const std::string path = net_.A("data/vrec" + std::to_string(kBIndexRec) + ".dat");
  // Longer than the two 50-byte records that replace it, so an answer written over the old file
  // without shortening it would leave some x behind.
  WriteFileBytes(path, std::string(500, 'x'));  // an older recon, replaced
  // Recon belongs to the whole realm, so the group names no player. The second record has an empty
  // player name and must be stored like any other.
  RunResult r = Send(GroupFromB("", ""), {ReconLine("First One", "Uno", 7, 123456),
                                          ReconLine("", "No Players", 0, 0)});
  EXPECT_EQ(ReadFileBytes(path), ReconFileRecord("First One", "Uno", 7, 123456) +
                                     ReconFileRecord("", "No Players", 0, 0));
  EXPECT_NE(r.out.find("              Incoming recon from Beta Realm"), std::string::npos);
  const std::vector<std::string> news = SplitLines(ReadFileBytes(net_.A("data/vnewst.vdi")));
  // Fatal, because back() on an empty list is undefined.
  ASSERT_FALSE(news.empty());
  EXPECT_EQ(news.back(), "^L^G The Notice Board shows a new recon from ^WBeta Realm^G!");
  EXPECT_EQ(BInAsIndex(net_).LastReconInDate, kToday);

  // An answer broken by a record of another type keeps what came before
  // it and leaves the date of the last recon as it was.
  std::string bytes = ReadFileBytes(net_.A("data/vidx.dat"));
  // Changes one field of one record in place. Decoding and encoding over the original bytes leaves
  // the rest of the index as the first run wrote it.
  IndexRecord b = BInAsIndex(net_);
  // The first run set this to today, which would hide a wrong update. An old date makes it
  // visible.
  b.LastReconInDate = 1996001;
  std::string rec = bytes.substr((kBIndexRec - 1) * IndexRecord::kRecordSize, IndexRecord::kRecordSize);
  b.Encode(&rec);
  bytes.replace((kBIndexRec - 1) * IndexRecord::kRecordSize, IndexRecord::kRecordSize, rec);
  WriteFileBytes(net_.A("data/vidx.dat"), bytes);
  // The second record has the type of a deployment order, which ends the recon at that point. One
  // record is then stored, and both from the first answer are gone.
  r = Send(GroupFromB("", ""), {ReconLine("Kept", "Kept", 1, 1), Record(26)});
  EXPECT_EQ(ReadFileBytes(path), ReconFileRecord("Kept", "Kept", 1, 1));
  EXPECT_NE(r.out.find("Error in inbound transit : Return Recon invalid."), std::string::npos);
  EXPECT_EQ(BInAsIndex(net_).LastReconInDate, 1996001);
}

// Invasions fought here: an attacker from b against a's player "Dan".
class Invasion : public Military {
 protected:
  // One attack, filled in by named fields; those not named keep these defaults. C++ requires the
  // names in the order of declaration. Targets 1, 2 and 3 are stores, crops and castle, and
  // another number raids nothing.
  struct Attack {
    int32_t soldiers = 0;
    int16_t target = 0;
    int16_t morale = 100;
    int16_t weapon = 0;
    int16_t armor = 0;
    std::string handle = "Dan";
  };
  // Sent with each attack and expected again in the soldiers' return and in the MIT return, by
  // which the attacker's realm can match the outcome to the invasion.
  static constexpr int32_t kNumber = 4242;

  // A defender with 100 soldiers but none deployed, so a raid on stores or crops meets no
  // resistance and its result can be calculated exactly. Tests that want a battle raise one of the
  // shares.
  static UserRecord Defender() {
    UserRecord u = Player("Dan Defender", "Dan");
    u.Soldiers = 100;
    u.DeployCastle = 0;
    u.DeployStores = 0;
    u.DeployLand = 0;
    u.FoodStores = 1000;
    u.CurrProd = 100;
    u.DestProd = 100;
    u.Morale = 100;
    u.HitPoints = 20;
    u.MaxHitPoints = 20;
    u.HealCharges = 0;
    u.GoldInHand = 0;
    u.GoldInVault = 0;
    return u;
  }
  // Sets up and runs one invasion. The defender is always user 2, behind Ann. Letters are cleared
  // first, so Letters shows this battle alone, but the news file is not, and a test that compares
  // all the news has to empty it.
  RunResult Fight(const UserRecord& defender, const Attack& a, const std::string& now = kNow) {
    PutUsers({Player("Ann Local", "Ann"), defender});
    WriteFileBytes(net_.A("data/vmsghead.dat"), "");
    WriteFileBytes(net_.A("data/vmsgtext.dat"), "");
    std::string rec = Record(12);
    EncodeInt32(&rec, 2, 0);
    EncodeInt16(&rec, 6, a.armor);
    EncodeInt16(&rec, 8, a.weapon);
    EncodeInt32(&rec, 10, a.soldiers);
    EncodeText(&rec, 14, 20, a.handle);
    EncodeInt16(&rec, 34, a.target);
    EncodeInt16(&rec, 36, a.morale);
    EncodeInt32(&rec, 38, kNumber);
    EncodeText(&rec, 42, 4, "2.21");
    TransitHeader file = OutboundFileHeader(kB, kA, "01", kToday, kNowClock);
    const std::string packet =
        HeaderRecord(file) + HeaderRecord(GroupFromB("Bea Sender", "^YBea", 'F')) + rec;
    WriteFileBytes(net_.A("data/Vtransit.dat"), empty_transit_);
    WriteFileBytes(net_.A("inbound/vn003001.01a"), packet);
    // The clock is passed in because the course of a battle depends on it. A fixed time makes a
    // result repeatable.
    RunResult r = net_.RunA({{"VARDOLIN_NOPAUSE", "1"}, {"VARDOLIN_NOW", now}});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    return r;
  }
  // The groups of the outcome: letters by code, the soldiers' return and
  // the MIT return.
  struct Outcome {
    std::vector<int> letters;
    std::vector<std::string> returns;  // type 14 records
    std::vector<std::string> mit;      // type 45 records
    std::vector<int16_t> order;        // 9 (a letter), 14, 45 as written
  };
  // Sorts the groups by the type of their first record and keeps the sequence in order. The checks
  // inside apply to each group of every battle: it goes directly to b, with no detour.
  Outcome Read() {
    Outcome o;
    for (const Group& g : Replies(net_)) {
      EXPECT_EQ(g.header.Destination, kB);
      EXPECT_TRUE(g.header.Redirect.IsNone());
      // at() throws on a group without records, which fails the test instead of reading past the
      // end.
      const int16_t type = DecodeInt16(g.records.at(0), 0);
      o.order.push_back(type);
      if (type == 9) o.letters.push_back(LetterCode(g));
      if (type == 14) o.returns.push_back(g.records[0]);
      if (type == 45) {
        o.mit.push_back(g.records[0]);
        // The MIT return concerns the realm and not a player, so the name stays empty. Its record
        // repeats the checksum of its own group header.
        EXPECT_EQ(g.header.Text1, "");
        EXPECT_EQ(DecodeInt32(g.records[0], 2), g.header.Checksum);
        EXPECT_EQ(DecodeInt32(g.records[0], 6), kNumber);
        EXPECT_EQ(DecodeText(g.records[0], 10, 74), "Life, the Universe and Everything? 42. :-)");
      }
    }
    return o;
  }
  std::vector<Message> Letters() { return net_.Messages(); }
  std::vector<std::string> News() { return SplitLines(ReadFileBytes(net_.A("data/vnewst.vdi"))); }
};

// The damage is a remainder of the surviving force, not its size. For stores, 20 soldiers leave 0
// and 29 leave 9, so 1000 falls to 991. For crops, 1234 leave 234, so 500 falls to 266 and 400 to
// 166. Both have a lower bound: 4 stores fall to 0 and not below, and production stops at 20 and
// 5.
TEST_F(Invasion, RaidsOnStoresAndCropsTakeTheRemainderOfTheSurvivors) {
  struct Case {
    const char* what;
    int16_t target;
    int32_t soldiers;  // no defenders: all survive
    int32_t stores;
    int16_t curr, dest;
    int32_t want_stores;
    int16_t want_curr, want_dest;
  };
  const std::vector<Case> cases = {
      {"20 destroy nothing", 1, 20, 1000, 100, 100, 1000, 100, 100},
      {"29 destroy 9", 1, 29, 1000, 100, 100, 991, 100, 100},
      {"all of few stores", 1, 29, 4, 100, 100, 0, 100, 100},
      {"crops", 2, 1234, 1000, 500, 400, 1000, 266, 166},
      {"crops never below 20 and 5", 2, 999, 1000, 30, 10, 1000, 20, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UserRecord d = Defender();
    d.FoodStores = c.stores;
    d.CurrProd = c.curr;
    d.DestProd = c.dest;
    // The weapon and armour numbers play no part in the damage here. They are set to distinct
    // values so that they can be recognized in the return record.
    RunResult r = Fight(d, {.soldiers = c.soldiers, .target = c.target, .weapon = 7, .armor = 3});
    const UserRecord after = net_.User(2);
    EXPECT_EQ(after.FoodStores, c.want_stores);
    EXPECT_EQ(after.CurrProd, c.want_curr);
    EXPECT_EQ(after.DestProd, c.want_dest);
    EXPECT_EQ(after.Soldiers, d.Soldiers);
    Outcome o = Read();
    const int code = c.target == 1 ? 56 : 57;
    // The soldiers' return is written before the letter, and the MIT return closes the sequence.
    EXPECT_EQ(o.order, (std::vector<int16_t>{14, 9, 45}));
    EXPECT_EQ(o.letters, std::vector<int>{code});
    ASSERT_EQ(o.returns.size(), 1u);
    const std::string& ret = o.returns[0];
    // With nobody defending, the whole force goes home, and a raid of this kind brings neither
    // gold nor an item.
    EXPECT_EQ(DecodeInt32(ret, 6), c.soldiers);
    EXPECT_EQ(DecodeInt32(ret, 10), 0);
    EXPECT_EQ(DecodeInt16(ret, 26), 0);
    EXPECT_EQ(DecodeInt32(ret, 30), kNumber);
    EXPECT_EQ(DecodeInt16(ret, 34), 7);
    EXPECT_EQ(DecodeInt16(ret, 36), 3);
    EXPECT_EQ(DecodeInt16(ret, 38), 100);
    std::vector<Message> m = Letters();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].header.FromName, "Innocent bystanders");
    EXPECT_EQ(m[0].header.ToUser, 2);
    if (c.target == 1) {
      EXPECT_EQ(m[1].header.FromName, "Stores Supervisor");
      // Reports what was really destroyed: 4 in the row with few stores, although the force would
      // have taken 9.
      EXPECT_EQ(m[1].lines[5], " " + std::to_string(d.FoodStores - c.want_stores) +
                                   " food stores! The invaders were from Beta Realm.");
      EXPECT_NE(r.out.find("     Invading forces were victorious!!! " +
                           std::to_string(d.FoodStores - c.want_stores) +
                           " stores have been destroyed!!!"),
                std::string::npos);
    } else {
      EXPECT_EQ(m[1].header.FromName, "Production Control");
      EXPECT_EQ(m[1].lines[3], "fired by forces from Beta Realm.");
    }
    // The defender has 100 soldiers, but none are deployed to the target, so 0 stand ready.
    EXPECT_NE(r.out.find(" 0  Soldiers stand ready to defend Dan's"), std::string::npos) << r.out;
  }
}

// Target 7 shows what an unknown target does: the warning letter and the news still appear, with
// the place left blank, but nothing is raided and no further letter follows.
TEST_F(Invasion, LettersAndNewsNameTheTarget) {
  struct Case {
    int16_t target;
    const char* letter_line;
    const char* news_end;
  };
  const std::vector<Case> cases = {
      {1, "were headed for your Warehouses!!!", "'s Warehouses."},
      {2, "had flaming brands and were galloping toward your fields!", "'s Crops."},
      {3, "were charging up this road towards your Castle!!!", "'s Castle."},
      {7, "", "'s "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    UserRecord d = Defender();
    d.Gender = 'F';
    d.GoldInHand = 5;  // a castle owner with 20 hit points is pillaged
    // Emptied for each row, as Fight lets the news pile up and the comparison below covers the
    // whole file.
    WriteFileBytes(net_.A("data/vnewst.vdi"), "");
    Fight(d, {.soldiers = 40, .target = c.target});
    std::vector<Message> m = Letters();
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m[0].lines,
              (std::vector<std::string>{"My Lady! My Lady!", "",
                                        "While you were away, something dreadful happened! A whole bunch",
                                        "of these really mean looking men came flying in on horseback. They",
                                        c.letter_line, ""}));
    EXPECT_EQ(News(), (std::vector<std::string>{
                          "^H^R     ^BInvading forces from ^L^W^YBea^H^B on ^L^WBeta Realm",
                          std::string("     ^H^Battacked ^L^WDan") + c.news_end}));
    if (c.target == 7) {
      // Nothing raided: only the MIT record is closed.
      EXPECT_EQ(Read().order, std::vector<int16_t>{45});
      EXPECT_EQ(m.size(), 1u);
    }
  }
}

// The number of fallen depends on the clock, so it isn't fixed here. It is taken from the user
// file, held within the 500 who defended, and then has to agree with the letter and the screen.
TEST_F(Invasion, DefendersWhoWinLoseOnlyTheFallen) {
  UserRecord d = Defender();
  d.Soldiers = 1000;
  d.DeployStores = 50;  // 500 defend, 500 stay
  d.SoldierWeapon = 20;
  const std::vector<std::string> clocks = {"1997-03-05 14:35:00", "1997-03-05 14:35:17",
                                           "1997-03-05 08:01:59"};
  std::string first_users;
  for (const std::string& now : clocks) {
    SCOPED_TRACE(now);
    RunResult r = Fight(d, {.soldiers = 60, .target = 1}, now);
    Outcome o = Read();
    // No soldiers' return, since none of the attackers survive; the letter and the MIT return
    // still go out.
    EXPECT_EQ(o.order, (std::vector<int16_t>{9, 45}));
    EXPECT_EQ(o.letters, std::vector<int>{16});
    EXPECT_TRUE(o.returns.empty());
    std::vector<Message> m = Letters();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[1].header.FromName, "Battle Commander");
    ASSERT_EQ(m[1].lines.size(), 8u);
    EXPECT_EQ(m[1].lines[0], "Lord Dan,");
    EXPECT_EQ(m[1].lines[3], "spotted a force of 60 soldiers coming over the hill.");
    EXPECT_EQ(m[1].lines[7], "from ^YBea on Beta Realm.");
    const UserRecord after = net_.User(2);
    // At 50 percent of 1000 soldiers, 500 take part. A larger loss would mean that men who stayed
    // behind had been counted among the fallen.
    const int32_t lost = d.Soldiers - after.Soldiers;
    EXPECT_GE(lost, 0);
    EXPECT_LE(lost, 500);
    // A battle without losses has a wording of its own, so both forms must be allowed for.
    EXPECT_EQ(m[1].lines[5], lost == 0
                                 ? "Our forces fought like demons and the invaders were routed with no"
                                 : "The battle was hard but we prevailed, our damages being " +
                                       std::to_string(lost));
    EXPECT_NE(r.out.find("Dan lost  " + std::to_string(lost) + " soldiers to the invading force!!!"),
              std::string::npos);
    EXPECT_EQ(after.FoodStores, d.FoodStores);
    // Keeps the result of the first clock, for the repeat after the loop.
    if (first_users.empty()) first_users = UserBytes();
  }
  // The same clock gives the same battle.
  Fight(d, {.soldiers = 60, .target = 1}, clocks[0]);
  EXPECT_EQ(UserBytes(), first_users);
}

// The assault passes the deployed defenders, then the monsters, then the owner, and each row ends
// it at a different stage. Letter 47 comes in every row; a second one tells how it ended: 44
// pillaged, 17 beaten by a monster, 74 beaten by the owner. No second letter means that the fight
// ran out of rounds.
TEST_F(Invasion, CastleAssaultThroughTheRoomsToTheOwner) {
  auto game = NewPosixFileSystem();
  RecordFile catalogue(*game, net_.A("vgame.dat"), kGameRecordSize);
  const WeaponRecord weapon = GetGameRec<WeaponRecord>(catalogue, 5);
  struct Case {
    const char* what;
    int16_t monster_level;  // room 4
    // A percentage, but the defender has 100 soldiers, so it is also the number of men: 10 percent
    // are 10.
    int16_t deploy;
    int32_t soldiers;
    int16_t weapon;        // of the invaders
    int16_t agility;       // of the owner: 30000 is beyond any roll
    int16_t room_after;
    std::vector<int> letters;
    const char* owner_letter;  // the defender's second letter
  };
  const std::vector<Case> cases = {
      {"no monsters", 0, 0, 400, 30, 0, 0, {47, 44}, "Terrified Servant"},
      {"castle defenders fall", 0, 10, 400, 30, 0, 0, {47, 44}, "Terrified Servant"},
      {"a level 1 monster is beaten", 1, 0, 400, 30, 0, 0, {47, 44}, "Terrified Servant"},
      // Strikes every round for more than 20 before two bare-handed
      // soldiers can touch it.
      {"a level 10 monster obliterates the few", 10, 0, 2, 0, 0, 10, {47, 17}, nullptr},
      // Out of reach, and each of his blows fells a soldier.
      {"the owner holds the vault", 0, 0, 3, 0, 30000, 0, {47, 74}, "Admiring Lackey"},
      // Out of reach and harmless: the round limit ends the fight.
      {"neither side can hurt the other", 0, 0, 3, 0, 30000, 0, {47}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UserRecord d = Defender();
    d.RoomMonster[3] = c.monster_level;
    d.DeployCastle = c.deploy;
    d.GoldInHand = 300;
    d.GoldInVault = 700;
    d.WeaponItem = 5;
    d.WeaponRating = 9;
    d.WeaponMinDamage = 1;
    d.WeaponMaxDamage = 2;
    d.HitPoints = 1;
    // Worked out from the letters rather than given as a field, so a row added with 47 alone gets
    // the harmless owner set up below.
    const bool stalemate = c.letters.back() == 47;
    // With 300 each blow of the owner kills, and with 0 none does. Together with the agility this
    // settles the fight without depending on the dice.
    d.Strength = stalemate ? 0 : 300;
    d.WeaponRating = stalemate ? 0 : d.WeaponRating;
    d.Agility = c.agility;
    RunResult r = Fight(d, {.soldiers = c.soldiers, .target = 3, .weapon = c.weapon});
    const UserRecord after = net_.User(2);
    Outcome o = Read();
    EXPECT_EQ(o.letters, c.letters) << r.out;
    EXPECT_EQ(o.order.back(), 45);
    // Expected even where the assault fails later on, because the men deployed to the castle are
    // met first.
    EXPECT_EQ(after.Soldiers, d.Soldiers - c.deploy);  // every castle defender fell
    EXPECT_EQ(after.RoomMonster[3], c.room_after);
    std::vector<Message> m = Letters();
    ASSERT_EQ(m.size(), c.owner_letter == nullptr ? 1u : 2u);
    const bool pillaged = c.letters.back() == 44;
    if (stalemate) {
      // The survivors come home with nothing, before the MIT return.
      EXPECT_EQ(o.order, (std::vector<int16_t>{9, 14, 45}));
      ASSERT_EQ(o.returns.size(), 1u);
      EXPECT_EQ(DecodeInt32(o.returns[0], 6), c.soldiers);
      EXPECT_EQ(DecodeInt32(o.returns[0], 10), 0);
      EXPECT_EQ(DecodeInt16(o.returns[0], 26), 0);
    }
    if (!pillaged) {
      if (!stalemate) {
        // The attackers were wiped out, so there is nobody to send home.
        EXPECT_TRUE(o.returns.empty());  // only the MIT record is closed
      }
      EXPECT_EQ(after.GoldInHand, d.GoldInHand);
      EXPECT_EQ(after.GoldInVault, d.GoldInVault);
      EXPECT_EQ(after.WeaponItem, d.WeaponItem);
      EXPECT_EQ(after.HitPoints, d.HitPoints);
      if (c.owner_letter != nullptr) {
        EXPECT_EQ(m[1].header.FromName, c.owner_letter);
        EXPECT_EQ(m[1].lines[0], "Oh, My Lord - you are WONDERFUL!");
        EXPECT_NE(r.out.find("    Dan spits on the bloody remains of his enemies ..."),
                  std::string::npos);
      } else if (!stalemate) {
        EXPECT_NE(r.out.find(" obliterated invading forces!"), std::string::npos) << r.out;
      }
      continue;
    }
    EXPECT_EQ(after.GoldInHand, 0);
    EXPECT_EQ(after.GoldInVault, 0);
    EXPECT_EQ(after.HitPoints, 0);
    EXPECT_EQ(after.WeaponItem, 0);
    EXPECT_EQ(after.WeaponRating, 0);
    ASSERT_EQ(o.returns.size(), 1u);
    // Hand and vault are emptied together: 300 + 700 = 1000.
    EXPECT_EQ(DecodeInt32(o.returns[0], 10), 1000);
    // The stolen weapon travels as item 5 of class 1, and the owner's weapon fields are cleared
    // above, so it doesn't exist twice.
    EXPECT_EQ(DecodeInt16(o.returns[0], 26), 5);
    EXPECT_EQ(DecodeInt16(o.returns[0], 28), 1);
    // Only the bounds are tested, since the attackers' losses in the rooms and against the owner
    // vary.
    EXPECT_GT(DecodeInt32(o.returns[0], 6), 0);
    EXPECT_LE(DecodeInt32(o.returns[0], 6), c.soldiers);
    EXPECT_EQ(m[1].header.FromName, c.owner_letter);
    ASSERT_EQ(m[1].lines.size(), 11u);
    EXPECT_EQ(m[1].lines[4], "Dan! Dan! I'm so glad you're back!!");
    // The name is read from the game data and trimmed, as it is compared inside running text.
    EXPECT_EQ(m[1].lines[8],
              "saw them leaving and they were carrying your " + Trim(weapon.WeaponName) + "!!!");
    EXPECT_NE(r.out.find("     1000gp pillaged from player vaults."), std::string::npos);
  }
}

// One piece is taken, the dearest, and its rating goes with it. The weapon stays with the owner
// here because a piece of armour costs more.
TEST_F(Invasion, PillageTakesTheDearestPieceWithItsRating) {
  auto game = NewPosixFileSystem();
  RecordFile catalogue(*game, net_.A("vgame.dat"), kGameRecordSize);
  // Armour items by price: the dearest must beat the weapon strictly.
  const int32_t weapon_price = GetGameRec<WeaponRecord>(catalogue, 1).WeaponPrice;
  int16_t dearer = 0;
  // Stops at the first armour item priced above the weapon. An equal price wouldn't do, as the
  // weapon would then be the piece taken.
  for (int16_t item = 1; item <= 60 && dearer == 0; ++item)
    if (GetGameRec<ArmorRecord>(catalogue, item).ArmorPrice > weapon_price) dearer = item;
  // Without such an item the test would have nothing to show, so it stops here instead of passing
  // for the wrong reason.
  ASSERT_NE(dearer, 0);
  UserRecord d = Defender();
  d.WeaponItem = 1;
  d.WeaponRating = 4;
  d.ArmorItem[2] = dearer;
  d.ArmorRating[2] = 6;
  Fight(d, {.soldiers = 300, .target = 3, .weapon = 30});
  const UserRecord after = net_.User(2);
  EXPECT_EQ(after.ArmorItem[2], 0);
  EXPECT_EQ(after.ArmorRating[2], 0);
  EXPECT_EQ(after.WeaponItem, 1);
  EXPECT_EQ(after.WeaponRating, 4);
  Outcome o = Read();
  ASSERT_EQ(o.returns.size(), 1u);
  EXPECT_EQ(DecodeInt16(o.returns[0], 26), dearer);
  // Class 2 marks the item as armour. The number in the record means little without it, as weapons
  // and armour are numbered separately.
  EXPECT_EQ(DecodeInt16(o.returns[0], 28), 2);
  EXPECT_EQ(DecodeInt32(o.returns[0], 10), 0);
  EXPECT_EQ(o.letters, (std::vector<int>{47, 44}));
}

// With no defender of that handle there is no battle and no answer of any kind, not even the MIT
// return that other invasions end with. The cancellation shows just on the screen and in the log.
TEST_F(Invasion, UnknownDefenderCancelsTheInvasionSilently) {
  RunResult r = Fight(Defender(), {.soldiers = 50, .target = 1, .handle = "Nobody"});
  EXPECT_TRUE(Replies(net_).empty());
  EXPECT_TRUE(Letters().empty());
  const std::string line = "User Nobody not in user file ... invasion cancelled.";
  EXPECT_NE(r.out.find(line), std::string::npos);
  const std::vector<std::string> log = net_.LogLines();
  EXPECT_NE(std::find(log.begin(), log.end(), line), log.end());
}

}  // namespace
}  // namespace vardolin::testing
