// Invasion forces that never heard back: home into the barracks or camped
// outside, each with its letter, the MIT file packed, and a kill at any
// moment of the step bringing no force home twice.

#include <gtest/gtest.h>

#include "data/agent_mit.h"
#include "data/coding.h"
#include "data/index_record.h"
#include "tests/vmnt/realm.h"

namespace vardolin::testing {
namespace {

// 5 January 1997 (1997005); 1996 had 366 days.
constexpr char kJanuary[] = "1997-01-05 08:00:00";

// One row of the table: the force as its MIT record states it, the castle of the player who sent
// it, and what both must look like after the run. Each row gets a player of its own, so the rows
// cannot affect one another's soldiers or letters.
struct Force {
  const char* what;
  int16_t target_node;  // 1:100/N; 100 Coord Keep (no transit days), 2 Beta (30)
  // Year times 1000 plus day of the year, so 1996361 is 366 - 361 + 5 = 10 days before the run.
  int32_t sent;
  int16_t state;
  int32_t soldiers;
  // The owner's castle.
  int32_t barracks, in_residence;
  // After the run.
  int16_t want_state;  // -1: packed away
  int32_t want_in_residence;
  const char* letter_line;  // line 3 of the letter; "" for none
};

// The wait depends on the target: 10 days for node 100 and 25 for node 2, each tested on the day
// it ends and the day before. A target missing from the index leaves the force under way however
// old it is. A camped force is judged by room alone: the two sent on 1997001 are just 4 days old,
// yet one comes home. A closed record is packed away without soldiers or letter, since 9 barracks
// would have had the room.
const std::vector<Force> kForces = {
    {"ten days without news: home", 100, 1996361, kMitUnderWay, 150, 3, 150, -1, 300,
     "I'm sorry to inform you that the force of  150 Soldiers"},
    {"nine days, across the year end", 100, 1996362, kMitUnderWay, 150, 3, 150, kMitUnderWay, 150,
     ""},
    {"no room: camped", 100, 1996361, kMitUnderWay, 151, 3, 150, kMitCamped, 150,
     "Sad news, I'm afraid. The force of  151 Soldiers"},
    {"thirty transit days wait 25, not 35", 2, 1996346, kMitUnderWay, 10, 1, 0, -1, 10,
     "I'm sorry to inform you that the force of  10 Soldiers"},
    {"24 days of 25", 2, 1996347, kMitUnderWay, 10, 1, 0, kMitUnderWay, 0, ""},
    {"target no longer on the index", 9, 1990001, kMitUnderWay, 10, 1, 0, kMitUnderWay, 0, ""},
    {"camped, still no room", 100, 1997001, kMitCamped, 101, 1, 0, kMitCamped, 0,
     "Just a reminder that we still have  101 Soldiers"},
    {"camped, room now", 100, 1997001, kMitCamped, 100, 2, 100, -1, 200,
     "A quick note to let you know that the  100 Soldiers"},
    {"outcome arrived", 100, 1990001, kMitClosed, 100, 9, 0, -1, 0, ""},
};

// Encodes one row as a record of vmit.dat. The buffer gets its full size beforehand because Encode
// fills in a string that already exists.
std::string Mit(int16_t owner, const Force& f) {
  MitRecord m;
  m.Owner = owner;
  m.TargetName = "Sir Foe";
  m.TargetZone = 1;
  m.TargetNet = 100;
  m.TargetNode = f.target_node;
  m.DateSent = f.sent;
  m.ReturnedFlag = f.state;
  m.Soldiers = f.soldiers;
  std::string rec(MitRecord::kRecordSize, ' ');
  m.Encode(&rec);
  return rec;
}

// A realm with one player and one MIT record for each row of kForces, in the order of the table.
// The tests rely on this: row i belongs to player i + 1, who is named "P" plus i.
class ForcesRealm {
 public:
  ForcesRealm() {
    std::string index = realm.Bytes("data/vidx.dat");
    // Changes this one number inside the index file and leaves the other bytes as they are. The
    // three rows that wait for node 2 depend on the 30 days set here.
    EncodeInt32(&index, 2 * IndexRecord::kRecordSize + 86, 30);  // Beta's InDaysTotal
    realm.Write("data/vidx.dat", index);
    std::string mits;
    for (size_t i = 0; i < kForces.size(); ++i) {
      const Force& f = kForces[i];
      // The number that AddUser returns becomes the Owner in the MIT record, which ties the force
      // to the castle described in the same row.
      const int16_t n = realm.AddUser("P" + std::to_string(i),
                                      {"Barracks=" + std::to_string(f.barracks),
                                       "Soldiers=" + std::to_string(f.in_residence)});
      mits += Mit(n, f);
    }
    realm.Write("vmit.dat", mits);
  }
  Realm realm;
};

// Runs the whole table once, then walks it in order against three results: the soldiers in each
// castle, the MIT records left in the file and the letters each owner received.
TEST(VmntReturningForces, EachStateComesHomeOrWaitsWithItsLetter) {
  ForcesRealm s;
  Realm& realm = s.realm;
  RunResult r = realm.Run({}, kJanuary);
  ASSERT_EQ(r.exit_code, 0) << r.out;

  const std::string mits = realm.Bytes("vmit.dat");
  std::vector<MitRecord> left;
  // Takes the packed file apart in records of 80 bytes.
  for (size_t at = 0; at + 80 <= mits.size(); at += 80)
    left.push_back(MitRecord::Decode(mits.substr(at, 80)));
  // Points at the next unmatched record of the packed file. Rows whose record was packed away do
  // not advance it, so the comparison also demands that packing keeps the order of the rest.
  size_t next = 0;
  const std::vector<Stored> letters = Messages(realm);
  for (size_t i = 0; i < kForces.size(); ++i) {
    const Force& f = kForces[i];
    SCOPED_TRACE(f.what);
    const int16_t owner = static_cast<int16_t>(i + 1);
    EXPECT_EQ(realm.User(owner).Soldiers, f.want_in_residence);
    if (f.want_state >= 0) {
      // Has to be fatal: with too few records left the next line would read past the end of the
      // vector.
      ASSERT_LT(next, left.size());
      EXPECT_EQ(left[next].Owner, owner);
      EXPECT_EQ(left[next].ReturnedFlag, f.want_state);
      ++next;
    }
    // Collects pointers into letters, which stays unchanged for the rest of the test.
    std::vector<const Stored*> mine;
    for (const Stored& m : letters)
      if (m.head.ToUser == owner) mine.push_back(&m);
    // A row without a letter line demands that the owner got no letter at all, and there is
    // nothing further to check for it.
    if (*f.letter_line == '\0') {
      EXPECT_TRUE(mine.empty());
      continue;
    }
    // Exactly one letter for each force that has news; a second one would mean that the step dealt
    // with it twice.
    ASSERT_EQ(mine.size(), 1u);
    const Stored& m = *mine[0];
    EXPECT_EQ(TrimRight(m.head.FromName), "Invasion Commander");
    EXPECT_EQ(m.head.FromUser, 0);
    EXPECT_EQ(m.head.FromRealm, 0);
    EXPECT_EQ(m.head.MsgDate, 1997005);
    // The time is stored as hours times 100 plus minutes, so 08:00 is 800.
    EXPECT_EQ(m.head.MsgTime, 800);
    EXPECT_EQ(m.head.MsgStatus, 1);
    ASSERT_GE(m.lines.size(), 3u);
    EXPECT_EQ(m.lines[0], "Sir P" + std::to_string(i) + ",");
    EXPECT_EQ(m.lines[2], f.letter_line);
  }
  // Five of the nine rows expect a record to stay. A leftover that no row accounts for shows up
  // here.
  EXPECT_EQ(next, left.size());

  // The whole texts of the four letters.
  const auto lines_to = [&](int16_t owner) {
    // Returns the lines of the owner's first letter, or an empty list when there is none, so that
    // a missing letter appears as a failed comparison.
    for (const Stored& m : letters)
      if (m.head.ToUser == owner) return m.lines;
    return std::vector<std::string>{};
  };
  EXPECT_EQ(lines_to(3), (std::vector<std::string>{
                             "Sir P2,", "", "Sad news, I'm afraid. The force of  151 Soldiers",
                             "you sent to invade Sir Foe on Coord Keep",
                             "has returned empty handed. They were unable to locate the enemy",
                             "you specified. That's OK, but there's not enough room in our",
                             "Barracks to accomodate them! They're camped outside the City walls",
                             "at the moment until such time as we have room for them to move",
                             "back in!", "", "Yours to the Death - Invasion Force Commander."}));
  EXPECT_EQ(lines_to(4), (std::vector<std::string>{
                             "Sir P3,", "", "I'm sorry to inform you that the force of  10 Soldiers",
                             "you sent to invade Sir Foe on Beta Realm",
                             "has returned empty handed. They were unable to locate the enemy",
                             "you specified. They've been billeted back in the Barracks awaiting",
                             "your next set of orders!", "",
                             "Your Servant - Invasion Force Commander."}));
  EXPECT_EQ(lines_to(7), (std::vector<std::string>{
                             "Sir P6,", "", "Just a reminder that we still have  101 Soldiers",
                             "waiting outside the city after returning from an aborted attack",
                             "on Sir Foe at Coord Keep.",
                             "They won't be able to rejoin us until we have the Barracks to",
                             "accomodate them!", "", "Yours Always, Invasion Force Commander."}));
  // The total in this letter is counted after the return: 100 in residence plus the 100 who came
  // in.
  EXPECT_EQ(lines_to(8), (std::vector<std::string>{
                             "Sir P7,", "", "A quick note to let you know that the  100 Soldiers",
                             "who were waiting outside the city have rejoined us now there's",
                             "room in our Barracks. With the addition of their numbers, we",
                             "now have a total of 200 Soldiers in residence",
                             "for defence or future Invasion Operations.", "",
                             "Regards, Invasion Force Commander."}));

  const std::vector<std::string> screen = Realm::SplitCrLf(r.out);
  EXPECT_TRUE(HasRun(screen, {"", "Checking MITs ..."})) << r.out;
  EXPECT_TRUE(HasRun(screen, {"", "Packing MIT File ... OK."})) << r.out;
}

// Kills a run at one file operation after another, lets a second run follow on the same realm, and
// demands the result of a single undisturbed return each time.
TEST(VmntReturningForces, AKillAnywhereBringsNoForceHomeTwice) {
  if (!FileExists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
  // Only the step's own kills count: the earlier steps' writes are left
  // to their own tests.
  bool finished = false;
  // The kill moves one call further with each turn until a run gets through to its end. If 99
  // turns are not enough, finished stays false and the last check fails the test.
  for (int n = 1; !finished && n < 100; ++n) {
    SCOPED_TRACE(n);
    // A fresh realm for each turn, so the damage of one kill is not carried into the next.
    ForcesRealm s;
    Realm& realm = s.realm;
    RunResult killed = RunVmntKilledAt(realm.Path(), "pwrite64,fsync,fdatasync,unlink,rename", n, kJanuary);
    // A killed run cannot exit with 0, so this status means that n lay beyond the last of the
    // listed calls.
    finished = killed.exit_code == 0;
    // The run of the next day: whatever the killed run did not finish is
    // done now, and nothing twice.
    ASSERT_EQ(realm.Run({"/O"}, "1997-01-06 08:00:00").exit_code, 0);
    // Players 1 and 8 own the two forces that find room. Both castles are exactly full after one
    // return: 150 + 150 in three barracks, 100 + 100 in two.
    EXPECT_EQ(realm.User(1).Soldiers, 300);
    EXPECT_EQ(realm.User(8).Soldiers, 200);
    // Counts the letters of both owners after both runs: one each, whichever of the two runs wrote
    // them.
    int billeted = 0;
    for (const Stored& m : Messages(realm))
      if (m.head.ToUser == 1 || m.head.ToUser == 8) ++billeted;
    EXPECT_EQ(billeted, 2);
  }
  EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace vardolin::testing
