// Exactly once under a kill or a failing disk: vnetin stopped at every file
// operation of a small run (killed, with the write in hand cut in half, or
// the operation failing with ENOSPC or EIO), then run again to its end,
// leaves the realm's files as one run without faults leaves them.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "tests/vnetin/in_process.h"

namespace vardolin::testing {
namespace {

namespace stdfs = std::filesystem;

// About 30 groups: missives of several lines for a local player, and
// groups for another realm that are copied on.
std::string SmallPacket() {
  std::string out = PacketFileHeader();
  for (int g = 1; g <= 30; ++g) {
    const bool local = g % 3 != 0;
    out += HeaderRecord(GroupTo(local ? NodeAddress{1, 100, 1} : NodeAddress{1, 100, 3}));
    out += MissiveTo(local ? "Ann" : "Cid");
    for (int l = 1; l <= g % 4 + 1; ++l)
      out += LineRecord("group " + std::to_string(g) + " line " + std::to_string(l));
  }
  return out;
}

void CheckEveryStop(bool zipped) {
  Network net;
  net.AddUser("a", {"--name", "Ann Local", "--handle", "Ann"});
  const std::string packet = net.A("inbound/vn004001.01a");
  WriteFileBytes(packet, SmallPacket());
  if (zipped) {
    const std::string plain = net.dir() / "vn004001.01a";
    WriteFileBytes(plain, SmallPacket());
    auto runner = NewPosixProcessRunner();
    ASSERT_EQ(runner->Run({"zip", "-j", "-q", net.dir() / "p.zip", plain}), 0);
    stdfs::rename(net.dir() / "p.zip", packet);
  }
  const std::string fresh = net.dir() / "fresh";
  CopyRealm(net.A(), fresh);

  const std::string clean = net.dir() / "clean";
  CopyRealm(fresh, clean);
  const auto first = RunIn(clean);
  ASSERT_EQ(first.status, 0);
  const Files expected = Snapshot(clean);
  ASSERT_EQ(net.Messages().size(), 0u);
  ASSERT_GT(expected.at("data/vmsgtext.dat").size(), 0u);
  ASSERT_FALSE(expected.count("inbound/vn004001.01a"));

  const std::string run = net.dir() / "run";
  for (int64_t n = 1; n <= first.operations; ++n) {
    for (int err : {0, ENOSPC, EIO}) {
      CopyRealm(fresh, run);
      if (err == 0) {
        EXPECT_EQ(KilledIn(run, n), 137) << "kill at " << n;
      } else {
        EXPECT_EQ(RunIn(run, n, err).status, 1) << "error " << err << " at " << n;
        const std::string report = ReadFileBytes(run + "/Verr.log");
        EXPECT_NE(report.find(err == ENOSPC ? "Fatal error 61" : "Fatal error 57"),
                  std::string::npos)
            << "error " << err << " at " << n << ": " << report;
      }
      EXPECT_EQ(RunIn(run).status, 0) << "rerun after " << err << " at " << n;
      EXPECT_EQ(Differences(Snapshot(run), expected), "") << "stop " << err << " at " << n;
    }
  }
}

TEST(VnetinCrash, StopAtEveryFileOperationThenRerunAppliesEveryGroupOnce) {
  CheckEveryStop(false);
}

TEST(VnetinCrash, ZippedPacketStoppedAnywhereIsUnpackedAndAppliedOnce) {
  CheckEveryStop(true);
}

// A disk whose forces keep failing, all of them or those of one file: run
// after run fails, and once the disk is sound, one run applies every group
// once.
TEST(VnetinCrash, ForcesThatKeepFailingLeaveEveryGroupForTheSoundDisk) {
  struct Case {
    const char* part;  // of the operations that fail
    int err;
  };
  const Case cases[] = {
      {"sync", EIO},
      {"sync data/vmsgtext", EIO},
      {"sync data/vmsghead", ENOSPC},
      {"sync .vjournal", EIO},
      {"sync directory", EIO},
  };
  Network net;
  net.AddUser("a", {"--name", "Ann Local", "--handle", "Ann"});
  WriteFileBytes(net.A("inbound/vn004001.01a"), SmallPacket());
  const std::string fresh = net.dir() / "fresh";
  CopyRealm(net.A(), fresh);
  const std::string clean = net.dir() / "clean";
  CopyRealm(fresh, clean);
  ASSERT_EQ(RunIn(clean).status, 0);
  const Files expected = Snapshot(clean);
  const std::string run = net.dir() / "run";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    CopyRealm(fresh, run);
    for (int failing = 1; failing <= 2; ++failing) {
      EXPECT_EQ(RunIn(run, [&](FaultyFileSystem& fs) { fs.FailEvery(c.part, c.err); }).status, 1)
          << "failing run " << failing;
    }
    EXPECT_EQ(RunIn(run).status, 0);
    EXPECT_EQ(Differences(Snapshot(run), expected), "");
  }
}

}  // namespace
}  // namespace vardolin::testing
