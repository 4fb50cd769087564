// The conversion under a kill or a failing disk: upgrade stopped at every
// file operation of a small run (killed, with the write in hand cut in
// half, or the operation failing with ENOSPC or EIO), then run again to
// its end, leaves the user and configuration files as one run without
// faults leaves them; a failing run says so and ends with status 1.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/support/faulty_run.h"
#include "tests/support/test_support.h"
#include "upgrade/upgrade.h"

namespace vardolin::testing {
namespace {

// The run with the sysop's Y, its screen kept in `screen`.
ProgramRun UpgradeAnsweringY(std::string* screen) {
  return [screen](Platform& p) {
    FakeKeyboard keys("y");
    FakeConsole console;
    Platform with = p;
    with.keyboard = &keys;
    with.console = &console;
    const int status = upgrade::Run({}, with);
    if (screen != nullptr) *screen = console.text();
    return status;
  };
}

RealmFiles Everything(const std::string& dir) { return FilesBelow(dir, {}); }

TEST(UpgradeCrash, StopAtEveryFileOperationThenRerunConvertsOnce) {
  TempDir work;
  const std::string fresh = work / "fresh";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"new", fresh, "--version", "2.20"},
           {"user", "add", fresh, "--name", "Ann Early", "--handle", "Ann", "--set",
            "LastLogon=1997064"},
           {"user", "add", fresh, "--name", "Bob Late", "--handle", "Bob", "--set",
            "LastLogon=1996300"},
           {"user", "add", fresh, "--name", "Cid Never", "--handle", "Cid", "--set",
            "LastLogon=0"}}) {
    const RunResult r = RunProgram("vrealm", args, work.path());
    ASSERT_EQ(r.exit_code, 0) << r.out;
  }

  const std::string clean = work / "clean";
  CopyRealm(fresh, clean);
  const FaultyOutcome first = RunWithFaults(clean, UpgradeAnsweringY(nullptr));
  ASSERT_EQ(first.status, 0);
  const RealmFiles expected = Everything(clean);
  const RealmFiles before = Everything(fresh);
  ASSERT_NE(expected.at("vusr.dat"), before.at("vusr.dat")) << "no record converted";
  ASSERT_NE(expected.at("vcfg.dat"), before.at("vcfg.dat")) << "no version set";
  // Two opens, a write per record and the configuration's.
  ASSERT_GE(first.operations, 6);

  const std::string run = work / "run";
  for (int64_t n = 1; n <= first.operations; ++n) {
    for (int err : {0, ENOSPC, EIO}) {
      CopyRealm(fresh, run);
      if (err == 0) {
        EXPECT_EQ(KilledAtOperation(run, n, UpgradeAnsweringY(nullptr)), 137) << "kill at " << n;
      } else {
        std::string screen;
        EXPECT_EQ(RunWithFaults(run, UpgradeAnsweringY(&screen), n, err).status, 1)
            << "error " << err << " at " << n;
        EXPECT_NE(screen.find("Upgrade stopped by error " +
                              std::to_string(err == ENOSPC ? 61 : 57) + ": "),
                  std::string::npos)
            << "error " << err << " at " << n << ":\n"
            << screen;
        EXPECT_EQ(screen.find("Done."), std::string::npos) << "error " << err << " at " << n;
      }
      // The version is never set ahead of the records it vouches for.
      const RealmFiles stopped = Everything(run);
      if (stopped.at("vcfg.dat") == expected.at("vcfg.dat")) {
        EXPECT_EQ(stopped.at("vusr.dat"), expected.at("vusr.dat"))
            << "version set ahead of the records: stop " << err << " at " << n;
      }
      EXPECT_EQ(RunWithFaults(run, UpgradeAnsweringY(nullptr)).status, 0)
          << "rerun after " << err << " at " << n;
      EXPECT_EQ(Differences(Everything(run), expected), "") << "stop " << err << " at " << n;
    }
  }
}

}  // namespace
}  // namespace vardolin::testing
