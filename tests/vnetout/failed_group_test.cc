// A group of the local transit file whose handling ends in a fatal error
// stops no later run: rolled back, tried once more by the next run on its
// own, then set aside for the sysop, while every other group is sent once.
// A failing disk is never the group's fault.

#include <cerrno>
#include <functional>

#include "data/coding.h"
#include "data/user_record.h"
#include "platform/faulty_file_system.h"
#include "tests/support/faulty_run.h"
#include "tests/vnetout/network_fixture.h"
#include "tests/vnetout/realm_snapshot.h"
#include "transit/failed_group.h"
#include "vnetout/steps.h"
#include "vnetout/vnetout.h"

namespace vardolin::vnetout_test {
namespace {

constexpr size_t kRec = kTransitRecordSize;

testing::FaultyOutcome RunIn(const std::string& dir,
                             const std::function<void(FaultyFileSystem&)>& arm = {}) {
  return testing::RunWithFaults(
      dir, [](Platform& p) { return vnetout::Run({}, p); },
      arm ? arm : [](FaultyFileSystem&) {});
}

// Leaf 2, where Al Smith keeps an agent with 500 soldiers; in its transit
// file a missive for the hub, an invasion order of `soldiers` due today,
// and another missive for the hub.
class VnetoutFailedGroup : public NetworkTest {
 protected:
  // `archiver`: the hub's packet stands from an earlier run, compressed
  // with it when not empty.
  void Make(const std::string& soldiers, const char* archiver = nullptr) {
    if (archiver != nullptr && *archiver != '\0')
      WriteNodeList({{"1:100/100", std::string("archiver=") + archiver}});
    MakeRealm("leaf2");
    Kit({"user", "add", "leaf2", "--name", "Al Smith", "--handle", "Alaric", "--agent",
         "1:100/1", "--soldiers", "500"});
    if (archiver != nullptr) {
      Missive("leaf2", "1:100/100", "Earlier");
      ASSERT_EQ(RunIn(Realm()).status, 0);
    }
    Missive("leaf2", "1:100/100", "Before");
    before_ = Transit("leaf2").substr(kRec);
    order_at_ = Transit("leaf2").size() / kRec + 1;
    Kit({"act", "leaf2", "6", "--kind", "1", "--to", "1:100/100", "--player", "Al Smith",
         "--handle", "Alaric", "RaidDate=" + std::to_string(kToday), "TargetHandle=Victor",
         "Soldiers=" + soldiers, "Target=3"});
    order_ = Transit("leaf2").substr(kRec + before_.size());
    Missive("leaf2", "1:100/100", "After");
    after_ = Transit("leaf2").substr(kRec + before_.size() + order_.size());
  }
  std::string Realm() { return Path("leaf2"); }
  // The groups in the hub's packet, after its file header.
  std::string Sent() {
    const std::string p = Path("leaf2/outbound/VN003001.01A");
    return FileExists(p) ? ReadFileBytes(p).substr(kRec) : "";
  }
  int32_t Soldiers() {
    return UserRecord::Decode(Records(Path("leaf2/vusr.dat"), UserRecord::kRecordSize).at(0))
        .Soldiers;
  }
  bool Exists(const char* name) { return FileExists(Path("leaf2/") + name); }

  std::string before_, order_, after_;
  size_t order_at_ = 0;  // the order group's header record
};

// Soldiers that take the barracks past what they can count: an overflow.
constexpr const char* kOverflowing = "-2147483647";

TEST_F(VnetoutFailedGroup, FailsTwiceThenIsSetAsideAndEverythingElseIsSentOnce) {
  Make(kOverflowing);
  const std::string transit = Transit("leaf2");
  const std::string at = "Group at record " + std::to_string(order_at_) + " of ";

  const std::vector<std::string> logs = {"VNet.Log", "Verr.log", "vardolin.lck"};
  testing::RealmFiles untouched = testing::FilesBelow(Realm(), logs);
  EXPECT_EQ(RunIn(Realm()).status, 1);
  EXPECT_TRUE(Contains(ReadFileBytes(Path("leaf2/Verr.log")), "Fatal error 6"));
  EXPECT_EQ(Sent(), "") << "the failed batch is rolled back";
  // Nothing half-written: the order's invasion group, the packet and its
  // attach are gone with the rest; only the note is new.
  untouched[vnetout::kFailedGroupFileName] = ReadFileBytes(Path("leaf2/vnetout.try"));
  EXPECT_EQ(testing::Differences(testing::FilesBelow(Realm(), logs), untouched), "");
  EXPECT_TRUE(Contains(Log("leaf2"), at + "data/Vtransit.dat failed (error 6) - the next run "
                                          "tries it once more.\r\n"));
  EXPECT_FALSE(Exists(kSetAsideFileName));

  EXPECT_EQ(RunIn(Realm()).status, 1);
  EXPECT_EQ(Sent(), before_) << "what comes before the group stands";
  EXPECT_TRUE(Contains(Log("leaf2"), at + "data/Vtransit.dat failed twice (error 6) - set aside "
                                          "in Vsetaside.dat.\r\n"));
  // The sysop finds the group as it was, under the transit file's header.
  const std::string aside = ReadFileBytes(Path("leaf2/Vsetaside.dat"));
  EXPECT_EQ(aside, transit.substr(0, kRec) + order_);

  EXPECT_EQ(RunIn(Realm()).status, 0);
  EXPECT_EQ(Sent(), before_ + after_);
  EXPECT_EQ(Transit("leaf2"), transit.substr(0, kRec)) << "the set-aside group is gone";
  EXPECT_EQ(Soldiers(), 500) << "no soldier ever left";
  EXPECT_FALSE(Exists(vnetout::kFailedGroupFileName));
  EXPECT_EQ(ReadFileBytes(Path("leaf2/Vsetaside.dat")), aside);
}

// A failure that is not the group's, or that goes away: the group is tried
// again as often as it fails and, once it goes through, sent once with the
// others; nothing is ever set aside.
TEST_F(VnetoutFailedGroup, OnlyAGroupFailingTwiceOfItselfIsSetAside) {
  struct Case {
    const char* what;
    int err;     // errno of every operation on the MIT file, while it fails
    int code;    // the error the report gives
    int failed;  // runs that fail
  };
  const Case cases[] = {
      {"a full disk", ENOSPC, 61, 3},
      {"an I/O error", EIO, 57, 3},
      {"a failure of the group's that goes away", EEXIST, 58, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    Make("100");
    for (int run = 1; run <= c.failed; ++run) {
      EXPECT_EQ(RunIn(Realm(), [&](FaultyFileSystem& fs) { fs.FailEvery("vmit", c.err); })
                    .status,
                1);
      EXPECT_TRUE(Contains(ReadFileBytes(Path("leaf2/Verr.log")),
                           "Fatal error " + std::to_string(c.code)));
      EXPECT_EQ(Soldiers(), 500);
    }
    EXPECT_EQ(RunIn(Realm()).status, 0);
    EXPECT_FALSE(Exists(kSetAsideFileName));
    EXPECT_FALSE(Exists(vnetout::kFailedGroupFileName));
    EXPECT_EQ(Soldiers(), 400) << "the invasion left once";
    EXPECT_EQ(Records(Path("leaf2/vmit.dat"), 80).size(), 1u);
    // Before, After, then the invasion the order became.
    const std::string sent = Sent();
    ASSERT_EQ(sent.size(), before_.size() + after_.size() + 2 * kRec);
    EXPECT_EQ(sent.substr(0, before_.size() + after_.size()), before_ + after_);
    EXPECT_EQ(DecodeInt16(sent, before_.size() + after_.size() + kRec), 12);
  }
}

// Killed at any file operation of the run that sets the group aside (the
// hub's packet standing from an earlier run, plain or compressed), then
// run again until a run ends normally: the realm is as without the kill,
// the group set aside once and every other group sent once.
TEST_F(VnetoutFailedGroup, KilledWhileSettingAsideLeavesEveryGroupOnce) {
  for (const char* archiver : {"", "Z"}) {
    SCOPED_TRACE(archiver);
    Reset();
    Make(kOverflowing, archiver);
    const std::string noted = Path("noted"), clean = Path("clean"), run = Path("run");
    const std::string scratch = Path("scratch");
    ASSERT_EQ(RunIn(Realm()).status, 1);
    testing::CopyRealm(Realm(), noted);
    testing::CopyRealm(noted, clean);
    const auto second = RunIn(clean);
    ASSERT_EQ(second.status, 1);
    ASSERT_EQ(RunIn(clean).status, 0);
    const testing::RealmFiles expected = Snapshot(clean, scratch);
    ASSERT_EQ(expected.count(kSetAsideFileName), 1u);
    ASSERT_EQ(expected.at("outbound/VN003001.01A").starts_with("unpacked:"), *archiver != '\0');

    for (int64_t n = 1; n <= second.operations; ++n) {
      testing::CopyRealm(noted, run);
      EXPECT_EQ(
          testing::KilledAtOperation(run, n, [](Platform& p) { return vnetout::Run({}, p); }),
          137)
          << "kill at " << n;
      int status = 1;
      for (int reruns = 0; status != 0 && reruns < 3; ++reruns) status = RunIn(run).status;
      EXPECT_EQ(status, 0) << "kill at " << n;
      EXPECT_EQ(testing::Differences(Snapshot(run, scratch), expected), "") << "kill at " << n;
    }
  }
}

}  // namespace
}  // namespace vardolin::vnetout_test
