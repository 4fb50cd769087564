// The daily network requests: which realms get time polls, recon and
// self-correction requests on which day, the agent reports, and the bytes
// and order of the groups in the local transit file, and a kill at any
// moment leaving no group half written.

#include <gtest/gtest.h>

#include "data/coding.h"
#include "data/index_record.h"
#include "tests/vmnt/realm.h"
#include "transit/transit_header.h"

namespace vardolin::testing {
namespace {

// One group is two records of 84 bytes. The header is kept both decoded and raw, so that a test
// can also compare the blanks and unused bytes.
struct Group {
  TransitHeader head;
  std::string raw_head, payload;
};

// The groups after the file header of the local transit file.
std::vector<Group> Groups(const Realm& realm) {
  const std::string t = realm.Bytes("data/Vtransit.dat");
  std::vector<Group> out;
  // Starts behind the 84-byte file header and steps 168 bytes. A tail shorter than a group is
  // dropped without notice: 84 + 168 + 84 = 336 bytes give one group. The kill test therefore
  // checks the file size on its own.
  for (size_t at = 84; at + 2 * 84 <= t.size(); at += 2 * 84)
    out.push_back({TransitHeader::Decode(t.substr(at, 84)), t.substr(at, 84),
                   t.substr(at + 84, 84)});
  return out;
}

// The text must not be longer than `width`, because the subtraction is unsigned and would wrap
// round.
std::string Padded(const std::string& text, size_t width) {
  return text + std::string(width - text.size(), ' ');
}

// Type, the check value and a note: the payload of the requests that carry
// no data.
std::string NoteRecord(int16_t type, int32_t check, const std::string& note) {
  // Two bytes of type and four of check value, then 78 of text, fill one 84-byte record.
  std::string rec(6, '\0');
  EncodeInt16(&rec, 0, type);
  EncodeInt32(&rec, 2, check);
  return rec + Padded(note, 78);
}

// Index: 1 Coord Keep (the uplink), 2 Alpha Realm (here), 3 Beta Realm,
// 4 Gamma Realm (status 100), 5 Delta Realm.
class RequestRealm : public Realm {
 public:
  RequestRealm() : Realm({"--node", "1:100/5,name=Delta Realm"}) { AddUser("Ann"); }
};

// 14 January 1997: day 14 of the year.
constexpr char kDay14[] = "1997-01-14 09:30:00";
constexpr int32_t kDay14Number = 1997014;

// A single run in which polls, an agent report, recon requests and a self-correction are due
// together, so that their order in the file can be checked as well as their bytes.
TEST(VmntNetworkRequests, GroupsInTheirOrderWithTheirBytes) {
  RequestRealm realm;
  // Day 14 divides by both 7 and 2, so the poll and the self-correction fall due on the same run.
  realm.SetConfig([](ConfigRecord& c) {
    c.PollFrequency = 7;
    c.SelfCorrectDays = 2;
  });
  // Coord Keep's players are exactly five days old, Beta's six; Delta has
  // never answered.
  realm.SetIndex(1, [](IndexRecord& r) { r.LastReconInDate = 1997009; });
  // These two dates stand on either side of the limit. On day 14 Coord Keep's age is 14 - 9 = 5
  // and brings no request, while Beta Realm's is 14 - 8 = 6 and does.
  realm.SetIndex(3, [](IndexRecord& r) { r.LastReconInDate = 1997008; });
  // An agent record, and one that is no agent.
  const int16_t agent = realm.AddUser("Spy", {"Strength=12", "Intelligence=-3",
                                              "Agility=40", "GoldInHand=123456",
                                              "GoldInVault=7", "Experience=99", "Level=4"},
                                      {"--agent", "1:100/3", "--soldiers", "50"});
  // This player has an AgentFlag too but must bring no report: the list below has just one group
  // of type 43, for Spy.
  realm.AddUser("Home", {"AgentFlag=2"});
  // Read before the run, because the expected report takes the Barracks value from it, a field the
  // test does not set itself.
  const UserRecord spy = realm.User(agent);

  RunResult r = realm.Run({}, kDay14);
  ASSERT_EQ(r.exit_code, 0) << r.out;

  struct Want {
    NodeAddress to;
    std::string text1, text2;
    char gender;
    int16_t type;
  };
  // Within each kind the realms follow the index order. Alpha Realm, being the sender, and Gamma
  // Realm, with status 100, get no poll and no recon request. The agent report still goes to Gamma
  // Realm, the agent's home, whatever its status. Only the self-correction has '-' as the sender's
  // gender.
  const std::vector<Want> want = {
      {{1, 100, 100}, "VMnt Time Poll", "VMnt Time Poll", ' ', 22},
      {{1, 100, 2}, "VMnt Time Poll", "VMnt Time Poll", ' ', 22},
      {{1, 100, 5}, "VMnt Time Poll", "VMnt Time Poll", ' ', 22},
      {{1, 100, 3}, "Spy", "Sir Spy", ' ', 43},
      {{1, 100, 2}, "VMnt Recon", "VMnt Recon", ' ', 2},
      {{1, 100, 5}, "VMnt Recon", "VMnt Recon", ' ', 2},
      {{1, 100, 100}, "VMnt Self Correct", "VMnt Self Correct", '-', 40},
  };
  const std::vector<Group> groups = Groups(realm);
  // Must stop the test on a mismatch, since the loop and the checks after it index `groups` by
  // position.
  ASSERT_EQ(groups.size(), want.size()) << r.out;
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    const Group& g = groups[i];
    TransitHeader h;
    h.RecordType = kGroupHeaderRecord;
    h.Origin = {1, 100, 1};
    h.Destination = want[i].to;
    h.Text1 = want[i].text1;
    h.Text2 = want[i].text2;
    h.SenderGender = want[i].gender;
    h.Date = kDay14Number;
    h.Time = 930;
    h.NetId = "01";
    // Computed once the other fields are filled in, and set before the header is encoded.
    h.Checksum = CSumHeader(h);
    std::string head(84, ' ');
    h.Encode(&head);
    EXPECT_EQ(g.raw_head, head);
    EXPECT_EQ(DecodeInt16(g.payload, 0), want[i].type);
  }
  // The time poll repeats its group header's checksum as the check value; the recon and
  // self-correction requests carry 0 there.
  EXPECT_EQ(groups[0].payload,
            NoteRecord(22, groups[0].head.Checksum, "VMNT : Network Time Poll"));
  EXPECT_EQ(groups[4].payload, NoteRecord(2, 0, "VMNT : Recon Request."));
  EXPECT_EQ(groups[6].payload, NoteRecord(40, 0, "VMNT : Self Correct request."));

  // The data part is 34 bytes: four 16-bit numbers, six 32-bit ones from offset 8 and a 16-bit
  // level at 32. With 46 bytes of text and four blanks it makes 84. The negative Intelligence
  // shows that the sign survives.
  std::string report(34, '\0');
  EncodeInt16(&report, 0, 43);
  EncodeInt16(&report, 2, 12);
  EncodeInt16(&report, 4, -3);
  EncodeInt16(&report, 6, 40);
  EncodeInt32(&report, 8, kDay14Number);
  EncodeInt32(&report, 12, 123456);
  EncodeInt32(&report, 16, 7);
  EncodeInt32(&report, 20, spy.Barracks);
  EncodeInt32(&report, 24, 50);
  EncodeInt32(&report, 28, 99);
  EncodeInt16(&report, 32, 4);
  EXPECT_EQ(groups[3].payload,
            report + Padded("VMNT : Agent location information", 46) + "    ");

  // One unbroken run from the polls to the recon count, so a line out of place or an extra one
  // fails. The self-correction lines are looked for apart, because vmnt prints other steps before
  // them.
  const std::vector<std::string> screen = Realm::SplitCrLf(r.out);
  EXPECT_TRUE(HasRun(screen, {"", "Checking Network Timing Requests ... ",
                              "   Time poll requested every 7 day(s).",
                              "   Polling external nodes : Today is day # 14.",
                              "   Polling " + Padded("Coord Keep", 30),
                              "   Polling " + Padded("Beta Realm", 30),
                              "   Polling " + Padded("Delta Realm", 30), "",
                              "Sending Agent Updates ... ",
                              "   Forwarding Agent Info to Home Realms ...",
                              "   Forwarding " + Padded("Sir Spy", 20), "", "Checking Recons ...",
                              "   Requesting Recon from " + Padded("Beta Realm", 30),
                              "   Requesting Recon from " + Padded("Delta Realm", 30),
                              "   2  recon update requests generated."}))
      << r.out;
  EXPECT_TRUE(HasRun(screen, {"", "Self Correcting Network Activity ...",
                              "   Self Correct processing active every 2 day(s).",
                              "   Self Correction due today - day # 14.",
                              "   Requesting Self Correct from " + Padded("Coord Keep", 30)}))
      << r.out;
}

// An action is due when the day of the year divides by its interval, and an interval of 0 turns it
// off. Day 15 leaves 1 over both 7 and 2, so neither falls due then; day 14 is due for 2.
TEST(VmntNetworkRequests, TheDayAndTheIntervalDecide) {
  struct Case {
    const char* what;
    const char* now;
    int16_t poll_every, correct_every;
    std::vector<std::string> lines;  // a run of screen lines
    size_t polls, corrections;
  };
  // A poll round counts 3 here: Coord Keep, Beta Realm and Delta Realm. In the first case the
  // blank line right after the interval shows that nothing was said of polling.
  const std::vector<Case> cases = {
      {"day 15 of 7: only the interval", "1997-01-15 09:30:00", 7, 0,
       {"Checking Network Timing Requests ... ", "   Time poll requested every 7 day(s).", ""},
       0, 0},
      {"every day", "1997-01-15 09:30:00", 1, 0,
       {"   Polling external nodes : Today is day # 15."}, 3, 0},
      {"no polls", "1997-01-14 09:30:00", 0, 0,
       {"   Poll Frequency Zero. No Time Poll requested.", "", "Sending Agent Updates ... "}, 0,
       0},
      {"no self-correction", "1997-01-14 09:30:00", 0, 0,
       {"Checking MITs ...", "", "Self Correcting Network Activity ...",
        "Self Correction NOT enabled. Bypassing.", "", "Packing MIT File ... OK."},
       0, 0},
      {"self-correction not due", "1997-01-15 09:30:00", 0, 2,
       {"   Self Correct processing active every 2 day(s).",
        "   Self Correction is not due today. Bypassing.", ""},
       0, 0},
      {"self-correction due", "1997-01-14 09:30:00", 0, 2,
       {"   Self Correction due today - day # 14."}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new realm for each case, so that groups from an earlier run cannot be counted again.
    RequestRealm realm;
    realm.SetConfig([&](ConfigRecord& cfg) {
      cfg.PollFrequency = c.poll_every;
      cfg.SelfCorrectDays = c.correct_every;
    });
    // Only the polls and the corrections are counted: every realm's player
    // list is fresh.
    for (int n = 1; n <= 5; ++n)
      realm.SetIndex(n, [](IndexRecord& r) { r.LastReconInDate = 1997014; });
    RunResult r = realm.Run({}, c.now);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(HasRun(Realm::SplitCrLf(r.out), c.lines)) << r.out;
    size_t polls = 0, corrections = 0;
    for (const Group& g : Groups(realm)) {
      // The comparison adds 1 for a match and 0 otherwise; 22 is the time poll and 40 the
      // self-correction request.
      polls += DecodeInt16(g.payload, 0) == 22;
      corrections += DecodeInt16(g.payload, 0) == 40;
    }
    EXPECT_EQ(polls, c.polls);
    EXPECT_EQ(corrections, c.corrections);
  }
}

// Coord Keep is passed over for its status, and of the two active uplinks, records 3 and 5, only
// Beta Realm at record 3 may get the request.
TEST(VmntNetworkRequests, OnlyTheFirstActiveUplinkIsAsked) {
  RequestRealm realm;
  // An interval of 1 makes the correction due on any day.
  realm.SetConfig([](ConfigRecord& c) { c.SelfCorrectDays = 1; });
  // Beta is an uplink too, but comes after Coord Keep, which is inactive.
  realm.SetIndex(1, [](IndexRecord& r) { r.NodeStatus = 100; });
  realm.SetIndex(3, [](IndexRecord& r) { r.RoutingCode = kRouteDefaultOutbound; });
  realm.SetIndex(5, [](IndexRecord& r) { r.RoutingCode = kRouteDefaultOutbound; });
  RunResult r = realm.Run({}, kDay14);
  ASSERT_EQ(r.exit_code, 0) << r.out;
  std::vector<NodeAddress> asked;
  for (const Group& g : Groups(realm))
    if (DecodeInt16(g.payload, 0) == 40) asked.push_back(g.head.Destination);
  EXPECT_EQ(asked, (std::vector<NodeAddress>{{1, 100, 2}}));
}

TEST(VmntNetworkRequests, AKillAnywhereLeavesNoGroupHalfWritten) {
  if (!FileExists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
  bool finished = false;
  // Moves the kill one call later each time, until a run ends by itself before reaching call n.
  // The bound keeps the loop from going on for ever; reaching it without such a run fails the last
  // check.
  for (int n = 1; !finished && n < 150; ++n) {
    SCOPED_TRACE(n);
    RequestRealm realm;
    // Intervals of 1, together with the agent added below, make one run write several kinds of
    // group, so kills can fall between groups as well as inside one.
    realm.SetConfig([](ConfigRecord& c) {
      c.PollFrequency = 1;
      c.SelfCorrectDays = 1;
    });
    realm.AddUser("Spy", {}, {"--agent", "1:100/3"});
    // These are calls that write, sync, delete or rename files, the points between which the state
    // on disk can differ.
    RunResult killed = RunVmntKilledAt(realm.Path(), "pwrite64,fsync,fdatasync,unlink,rename", n, kDay14);
    finished = killed.exit_code == 0;
    // The next program sets the files right first.
    ASSERT_EQ(RunProgram("vnetin", {}, realm.Path(), "", {{"VARDOLIN_NOW", kDay14}}).exit_code,
              0);
    const std::string t = realm.Bytes("data/Vtransit.dat");
    // What follows the file header must be whole groups of 168 bytes. Groups would hide a cut
    // tail.
    EXPECT_EQ((t.size() - 84) % (2 * 84), 0u) << t.size();
    for (const Group& g : Groups(realm)) {
      EXPECT_EQ(g.head.RecordType, kGroupHeaderRecord);
      // A header where a payload belongs would mean that a group lost its second half and the ones
      // after it moved up, which the size alone need not show.
      EXPECT_NE(DecodeInt16(g.payload, 0), kGroupHeaderRecord);
    }
  }
  EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace vardolin::testing
