/*
 * Gives the outbound manager's tests a throwaway directory in which each realm is a subdirectory,
 * built by running the vrealm program. A test first makes a realm with MakeRealm, queues traffic
 * through Kit or Missive, runs vnetout with Out, and then reads the packets, log, index and
 * transit file back as raw bytes or decoded records. Both programs get the clock from
 * VARDOLIN_NOW, so dates in the results can be compared with constants. The directory held in dir_
 * is the state that the helpers share.
 */
#ifndef VARDOLIN_TESTS_VNETOUT_NETWORK_FIXTURE_H_
#define VARDOLIN_TESTS_VNETOUT_NETWORK_FIXTURE_H_

// A small network made by the realm kit for the outbound manager's tests:
// the hub, two leaves below it, and a neighbour that leaf 1 mails directly.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/index_record.h"
#include "platform/platform.h"
#include "platform/record_file.h"
#include "tests/support/test_support.h"
#include "transit/transit_header.h"

namespace vardolin::vnetout_test {

using testing::FileExists;
using testing::ListDir;
using testing::ReadFileBytes;
using testing::RunProgram;
using testing::RunProgramApart;
using testing::RunResult;
using testing::TempDir;
using testing::WriteFileBytes;

// These three give one moment and must change together: March 5 is day 31 + 28 + 5 = 64 of 1997,
// hence 1997064, and 14:35 is 14 * 100 + 35 = 1435.
constexpr const char* kNow = "1997-03-05 14:35:00";
constexpr int32_t kToday = 1997064;
constexpr int16_t kTime = 1435;
const NodeAddress kHub{1, 100, 100};
const NodeAddress kLeaf1{1, 100, 1};
const NodeAddress kLeaf2{1, 100, 2};
const NodeAddress kNeighbour{1, 100, 3};

// Record numbers every realm's index gives the nodes.
constexpr int kHubRec = 1, kLeaf1Rec = 2, kLeaf2Rec = 3, kNeighbourRec = 4;

// Low byte first, so 258 (0x0102) gives the bytes 02 01; the masks also make a negative value come
// out in two's complement.
inline std::string Int16(int v) {
  std::string s(2, '\0');
  s[0] = static_cast<char>(v & 0xff);
  s[1] = static_cast<char>((v >> 8) & 0xff);
  return s;
}
// Low half first. The cast to unsigned keeps the shift from copying the sign bit into the upper
// half.
inline std::string Int32(int32_t v) {
  return Int16(v & 0xffff) + Int16((static_cast<uint32_t>(v) >> 16) & 0xffff);
}

// Splits a file into whole records; a shorter tail is left out, and an empty file gives an empty
// list. The size must not be zero, or the loop would not advance.
inline std::vector<std::string> Records(const std::string& path, size_t size) {
  const std::string bytes = ReadFileBytes(path);
  std::vector<std::string> out;
  for (size_t at = 0; at + size <= bytes.size(); at += size)
    out.push_back(bytes.substr(at, size));
  return out;
}

// Counts records from 0, so first_record is also the number of records skipped; a start beyond the
// end makes substr throw.
inline std::string Cut(const std::string& bytes, size_t first_record, size_t size) {
  return bytes.substr(first_record * size);
}

inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class NetworkTest : public ::testing::Test {
 protected:
  // The network: the hub, two leaves below it, and a neighbour that leaf 1
  // mails directly. `extra` adds settings to a node's line of the list.
  void WriteNodeList(const std::map<std::string, std::string>& extra = {}) {
    // A vector keeps this order in the file, which matches the record numbers 1 to 4 of kHubRec to
    // kNeighbourRec.
    const std::vector<std::pair<std::string, std::string>> nodes = {
        {"1:100/100", "name=Hub Realm"},
        {"1:100/1", "name=Leaf One,connect=1:100/1"},
        {"1:100/2", "name=Leaf Two"},
        {"1:100/3", "name=Neighbour,connect=1:100/1"},
    };
    std::string list;
    for (const auto& [addr, settings] : nodes) {
      list += addr + "," + settings;
      auto e = extra.find(addr);
      if (e != extra.end()) list += "," + e->second;
      list += "\n";
    }
    WriteFileBytes(Path("nodes.txt"), list);
  }

  void MakeRealm(const std::string& name) {
    static const std::map<std::string, std::vector<std::string>> kRealms = {
        {"hub", {"--address", "1:100/100", "--uplink", "1:100/1"}},
        {"leaf1", {"--address", "1:100/1", "--uplink", "1:100/100"}},
        {"leaf2", {"--address", "1:100/2"}},
    };
    // An existing list is kept, so a test can write one with extra settings before it makes its
    // realms.
    if (!FileExists(Path("nodes.txt"))) WriteNodeList();
    std::vector<std::string> args = {"new", name, "--nodes", "nodes.txt",
                                     "--name", name};
    for (const std::string& a : kRealms.at(name)) args.push_back(a);
    Kit(args);
  }

  // Runs in the network directory, so realm names and nodes.txt are relative to it. A failure is
  // recorded here but does not end the test.
  RunResult Kit(const std::vector<std::string>& args) {
    RunResult r = RunProgram("vrealm", args, dir_->path(), "",
                             {{"VARDOLIN_NOW", kNow}});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    return r;
  }

  // Runs inside the realm's own directory and leaves the exit code to the caller, because some
  // tests expect a refusal.
  RunResult Out(const std::string& realm, const std::vector<std::string>& args = {},
                const std::string& now = kNow) {
    return RunProgram("vnetout", args, Path(realm), "",
                      {{"VARDOLIN_NOW", now}});
  }

  // A missive from leaf 1's player to `to`.
  void Missive(const std::string& realm, const std::string& to,
               const std::string& line, const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"act", realm, "9", "--to", to, "--player",
                                     "Al Smith", "--line", line,
                                     "Recipient=Boris"};
    for (const std::string& a : more) args.push_back(a);
    Kit(args);
  }

  std::string Path(const std::string& p) const { return *dir_ / p; }
  std::string Transit(const std::string& realm) {
    return ReadFileBytes(Path(realm + "/data/Vtransit.dat"));
  }
  std::string Log(const std::string& realm) {
    return ReadFileBytes(Path(realm + "/VNet.Log"));
  }
  // Record numbers start at 1 while the list starts at 0; at() throws if the index file is too
  // short.
  IndexRecord Index(const std::string& realm, int rec) {
    return IndexRecord::Decode(
        Records(Path(realm + "/data/vidx.dat"), IndexRecord::kRecordSize)
            .at(rec - 1));
  }
  // Sets fields of an index record in place.
  void PatchIndex(const std::string& realm, int rec,
                  void (*change)(IndexRecord*)) {
    // The record is read, changed and encoded back into the same buffer before it is written. The
    // change is a plain function pointer, so a lambda passed here cannot capture anything.
    auto fs = NewPosixFileSystem();
    RecordFile f(*fs, Path(realm + "/data/vidx.dat"), IndexRecord::kRecordSize);
    f.Read(rec);
    IndexRecord r = IndexRecord::Decode(f.buffer());
    change(&r);
    r.Encode(&f.buffer());
    f.Write(rec);
  }

  // The file header of a packet from leaf 1 to `dest`, as created now.
  static std::string PacketHeader(const NodeAddress& from, const NodeAddress& dest) {
    std::string rec(kTransitRecordSize, '\0');
    OutboundFileHeader(from, dest, "01", kToday, kTime).Encode(&rec);
    return rec;
  }

  // A fresh network directory, for the cases of a table.
  void Reset() { dir_ = std::make_unique<TempDir>(); }

  // Created with the fixture object, so Path works before any SetUp runs.
  std::unique_ptr<TempDir> dir_ = std::make_unique<TempDir>();
};

}  // namespace vardolin::vnetout_test

#endif  // VARDOLIN_TESTS_VNETOUT_NETWORK_FIXTURE_H_
