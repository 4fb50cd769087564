// Exactly once under a kill or a failing disk: vnetout stopped at every
// file operation of a small run (killed, with the write in hand cut in
// half, or the operation failing with ENOSPC or EIO), then run again to
// its end, leaves packets, attaches and transit file as one run without
// faults leaves them: no group copied twice, none lost.

#include <cerrno>
#include <filesystem>

#include "tests/support/faulty_run.h"
#include "tests/vnetout/network_fixture.h"
#include "tests/vnetout/realm_snapshot.h"
#include "vnetout/vnetout.h"

namespace vardolin::vnetout_test {
namespace {

using Files = testing::RealmFiles;
using testing::CopyRealm;
using testing::Differences;

// One vnetout run in `dir`, on the real disk through the fault injector.
testing::FaultyOutcome RunIn(const std::string& dir, int64_t fail_at = 0, int err = 0) {
  return testing::RunWithFaults(dir, [](Platform& p) { return vnetout::Run({}, p); }, fail_at, err);
}

// The same, killed at operation `n`: the exit status of the child.
int KilledIn(const std::string& dir, int64_t n) {
  return testing::KilledAtOperation(dir, n, [](Platform& p) { return vnetout::Run({}, p); });
}

class VnetoutCrash : public NetworkTest {
 protected:
  // Groups for three neighbours, the hub's packet (compressed when
  // `archiver`) already standing from an earlier run.
  void CheckEveryStop(const std::string& archiver) {
    if (!archiver.empty()) WriteNodeList({{"1:100/100", "archiver=" + archiver}});
    MakeRealm("leaf1");
    Missive("leaf1", "1:100/100", "Earlier");
    ASSERT_EQ(Out("leaf1").exit_code, 0);
    for (int i = 1; i <= 4; ++i)
      for (const char* to : {"1:100/100", "1:100/2", "1:100/3"})
        Missive("leaf1", to, "Group " + std::to_string(i) + " for " + to);
    const std::string fresh = Path("fresh"), clean = Path("clean"), run = Path("run");
    const std::string scratch = Path("scratch");
    CopyRealm(Path("leaf1"), fresh);
    CopyRealm(fresh, clean);
    const auto first = RunIn(clean);
    ASSERT_EQ(first.status, 0);
    const Files expected = Snapshot(clean, scratch);
    ASSERT_EQ(Transit("clean"), Transit("fresh").substr(0, 84));

    for (int64_t n = 1; n <= first.operations; ++n) {
      for (int err : {0, ENOSPC, EIO}) {
        CopyRealm(fresh, run);
        if (err == 0) {
          EXPECT_EQ(KilledIn(run, n), 137) << "kill at " << n;
        } else {
          EXPECT_EQ(RunIn(run, n, err).status, 1) << "error " << err << " at " << n;
          EXPECT_TRUE(Contains(ReadFileBytes(run + "/Verr.log"),
                               err == ENOSPC ? "Fatal error 61" : "Fatal error 57"))
              << "error " << err << " at " << n;
        }
        EXPECT_EQ(RunIn(run).status, 0) << "rerun after " << err << " at " << n;
        EXPECT_EQ(Differences(Snapshot(run, scratch), expected), "")
            << "stop " << err << " at " << n;
      }
    }
  }
};

TEST_F(VnetoutCrash, StopAtEveryFileOperationThenRerunCopiesEveryGroupOnce) {
  CheckEveryStop("");
}

TEST_F(VnetoutCrash, CompressedPacketStoppedAnywhereHoldsEveryGroupOnce) {
  CheckEveryStop("Z");
}

}  // namespace
}  // namespace vardolin::vnetout_test
