// Exactly once under a kill or a failing disk: vnetin stopped at every file
// operation of a small run (killed, with the write in hand cut in half, or
// the operation failing with ENOSPC or EIO), then run again to its end,
// leaves the realm's files as one run without faults leaves them.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>

#include "tests/support/faulty_run.h"
#include "platform/platform.h"
#include "tests/vnetin/network.h"
#include "vnetin/missive_record.h"
#include "vnetin/vnetin.h"

namespace vardolin::testing {
namespace {

namespace stdfs = std::filesystem;
using Files = std::map<std::string, std::string>;

TransitHeader Group(const NodeAddress& to) {
  TransitHeader h;
  h.RecordType = kGroupHeaderRecord;
  h.Origin = {1, 100, 2};
  h.Destination = to;
  h.Text1 = "Bea Sender";
  h.Text2 = "Bea";
  h.Date = kToday;
  h.Time = kNowClock;
  h.NetId = "01";
  return h;
}

std::string MissiveTo(const std::string& to) {
  std::string rec(kTransitRecordSize, ' ');
  vnetin::MissiveRecord m;
  m.Recipient = to;
  m.Sender = "Bea";
  m.Encode(&rec);
  return rec;
}

std::string LineRecord(const std::string& text) {
  std::string rec(kTransitRecordSize, ' ');
  vnetin::MissiveLine l;
  l.Line = text;
  l.Encode(&rec);
  return rec;
}

// About 30 groups: missives of several lines for a local player, and
// groups for another realm that are copied on.
std::string SmallPacket() {
  std::string out = HeaderRecord(
      OutboundFileHeader({1, 100, 2}, {1, 100, 1}, "01", kToday, kNowClock));
  for (int g = 1; g <= 30; ++g) {
    const bool local = g % 3 != 0;
    out += HeaderRecord(Group(local ? NodeAddress{1, 100, 1} : NodeAddress{1, 100, 3}));
    out += MissiveTo(local ? "Ann" : "Cid");
    for (int l = 1; l <= g % 4 + 1; ++l)
      out += LineRecord("group " + std::to_string(g) + " line " + std::to_string(l));
  }
  return out;
}

// Every file of the realm but the logs, whose lines of a stopped run stay.
Files Snapshot(const std::string& dir) {
  Files files;
  for (const auto& e : stdfs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    const std::string name = stdfs::relative(e.path(), dir).string();
    if (name == "VNet.Log" || name == "Verr.log" || name == "vardolin.lck") continue;
    files[name] = ReadFileBytes(e.path().string());
  }
  return files;
}

// The names of the files that differ, for a readable failure.
std::string Differences(const Files& got, const Files& want) {
  std::string out;
  for (const auto& [name, bytes] : got)
    if (!want.count(name) || want.at(name) != bytes) out += " " + name;
  for (const auto& [name, bytes] : want)
    if (!got.count(name)) out += " -" + name;
  return out;
}

void CopyRealm(const std::string& from, const std::string& to) {
  stdfs::remove_all(to);
  stdfs::copy(from, to, stdfs::copy_options::recursive);
}

// One vnetin run in `dir`, on the real disk through the fault injector.
FaultyOutcome RunIn(const std::string& dir, int64_t fail_at = 0, int err = 0) {
  return RunWithFaults(dir, [](Platform& p) { return vnetin::Run({}, p); }, fail_at, err);
}

// The same, killed at operation `n`: the exit status of the child.
int KilledIn(const std::string& dir, int64_t n) {
  return KilledAtOperation(dir, n, [](Platform& p) { return vnetin::Run({}, p); });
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

}  // namespace
}  // namespace vardolin::testing
