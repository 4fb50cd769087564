#ifndef VARDOLIN_TESTS_VNETIN_IN_PROCESS_H_
#define VARDOLIN_TESTS_VNETIN_IN_PROCESS_H_

// vnetin run in this process on the real disk, through the fault
// injector: failing an operation, or killed at one (in a child), the
// packets it is given, and the realm's files compared with another run's.

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "platform/faulty_file_system.h"
#include "platform/platform.h"
#include "tests/support/faulty_run.h"
#include "tests/vnetin/network.h"
#include "vnetin/missive_record.h"
#include "vnetin/vnetin.h"

namespace vardolin::testing {

using Files = std::map<std::string, std::string>;

inline TransitHeader GroupTo(const NodeAddress& to, const std::string& player = "Bea Sender") {
  TransitHeader h;
  h.RecordType = kGroupHeaderRecord;
  h.Origin = {1, 100, 2};
  h.Destination = to;
  h.Text1 = player;
  h.Text2 = "Bea";
  h.Date = kToday;
  h.Time = kNowClock;
  h.NetId = "01";
  return h;
}

inline std::string MissiveTo(const std::string& to) {
  std::string rec(kTransitRecordSize, ' ');
  vnetin::MissiveRecord m;
  m.Recipient = to;
  m.Sender = "Bea";
  m.Encode(&rec);
  return rec;
}

inline std::string LineRecord(const std::string& text) {
  std::string rec(kTransitRecordSize, ' ');
  vnetin::MissiveLine l;
  l.Line = text;
  l.Encode(&rec);
  return rec;
}

inline std::string PacketFileHeader() {
  return HeaderRecord(OutboundFileHeader({1, 100, 2}, {1, 100, 1}, "01", kToday, kNowClock));
}

// Every file of the realm but the logs, whose lines of a stopped run stay.
inline Files Snapshot(const std::string& dir) {
  namespace stdfs = std::filesystem;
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
inline std::string Differences(const Files& got, const Files& want) {
  std::string out;
  for (const auto& [name, bytes] : got)
    if (!want.count(name) || want.at(name) != bytes) out += " " + name;
  for (const auto& [name, bytes] : want)
    if (!got.count(name)) out += " -" + name;
  return out;
}

inline void CopyRealm(const std::string& from, const std::string& to) {
  namespace stdfs = std::filesystem;
  stdfs::remove_all(to);
  stdfs::copy(from, to, stdfs::copy_options::recursive);
}

inline FaultyOutcome RunIn(const std::string& dir, int64_t fail_at = 0, int err = 0) {
  return RunWithFaults(dir, [](Platform& p) { return vnetin::Run({}, p); }, fail_at, err);
}

inline FaultyOutcome RunIn(const std::string& dir,
                           const std::function<void(FaultyFileSystem&)>& arm) {
  return RunWithFaults(dir, [](Platform& p) { return vnetin::Run({}, p); }, arm);
}

// The same, killed at operation `n`: the exit status of the child.
inline int KilledIn(const std::string& dir, int64_t n) {
  return KilledAtOperation(dir, n, [](Platform& p) { return vnetin::Run({}, p); });
}

}  // namespace vardolin::testing

#endif  // VARDOLIN_TESTS_VNETIN_IN_PROCESS_H_
