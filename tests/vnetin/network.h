#ifndef VARDOLIN_TESTS_VNETIN_NETWORK_H_
#define VARDOLIN_TESTS_VNETIN_NETWORK_H_

// A small network for the inbound manager's tests: realm "a" (1:100/1, the
// realm under test) and its peer "b" (1:100/2), made by the realm kit from
// one node list, so that their indexes agree. Packets are made as b's
// programs make them: groups written into b's local transit file, which is
// then dropped into a's inbound directory.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <algorithm>

#include "data/coding.h"
#include "data/message_base.h"
#include "platform/platform.h"
#include "platform/record_file.h"
#include "data/user_record.h"
#include "tests/support/test_support.h"
#include "transit/transit_header.h"

namespace vardolin::testing {

inline constexpr char kNow[] = "1997-03-05 14:35:00";
inline constexpr int32_t kToday = 1997064;
inline constexpr int16_t kNowClock = 1435;

struct Message {
  MessageHeader header;
  std::vector<std::string> lines;
};

class Network {
 public:
  Network();

  std::string A(const std::string& name = "") const { return dir_ / ("a/" + name); }
  std::string B(const std::string& name = "") const { return dir_ / ("b/" + name); }
  const TempDir& dir() const { return dir_; }

  // Runs the realm kit; fails the test when it fails.
  std::string Vrealm(const std::vector<std::string>& args);
  // vrealm act on b (or `realm`): one game group.
  void Act(const std::vector<std::string>& args, const std::string& realm = "b");
  int16_t AddUser(const std::string& realm, const std::vector<std::string>& args);
  // Moves b's local transit file into a's inbound directory as `name` and
  // returns the packet's bytes.
  std::string SendBToA(const std::string& name);

  // vnetin in a: the screen in `out`, standard error in `err`.
  RunResult RunA(const std::map<std::string, std::string>& env = {});

  std::vector<Message> Messages(const std::string& realm = "a");
  std::vector<std::string> Records(const std::string& path, size_t record_size);
  UserRecord User(int16_t n, const std::string& realm = "a");
  // The lines of a's VNet.Log (CR LF removed).
  std::vector<std::string> LogLines();

 private:
  TempDir dir_;
};

// Lines of a text, split at "\n" ("\r" dropped).
std::vector<std::string> SplitLines(const std::string& text);
// Whether `lines` holds `wanted` as consecutive lines.
bool HasRun(const std::vector<std::string>& lines, const std::vector<std::string>& wanted);

// A transit record built field by field, for packets the realm kit cannot
// make (garbage, a record of another type inside a missive ...).
std::string HeaderRecord(const TransitHeader& h);
std::string Record(int16_t type, const std::string& rest = "");

// Definitions.


inline Network::Network() {
  WriteFileBytes(dir_ / "nodes",
                 "1:100/100,name=Coord Keep\n"
                 "1:100/1,name=Alpha Realm\n"
                 "1:100/2,name=Beta Realm\n"
                 "1:100/3,name=Gamma Realm\n");
  Vrealm({"new", A(), "--address", "1:100/1", "--name", "Alpha Realm", "--nodes",
          dir_ / "nodes"});
  Vrealm({"new", B(), "--address", "1:100/2", "--name", "Beta Realm", "--nodes",
          dir_ / "nodes"});
}

inline std::string Network::Vrealm(const std::vector<std::string>& args) {
  RunResult r = RunProgram("vrealm", args, dir_.path(), "", {{"VARDOLIN_NOW", kNow}});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  return r.out;
}

inline void Network::Act(const std::vector<std::string>& args, const std::string& realm) {
  std::vector<std::string> all = {"act", dir_ / realm};
  all.insert(all.end(), args.begin(), args.end());
  Vrealm(all);
}

inline int16_t Network::AddUser(const std::string& realm, const std::vector<std::string>& args) {
  std::vector<std::string> all = {"user", "add", dir_ / realm};
  all.insert(all.end(), args.begin(), args.end());
  // "User N: NAME (HANDLE)"
  return static_cast<int16_t>(std::stoi(Vrealm(all).substr(5)));
}

inline std::string Network::SendBToA(const std::string& name) {
  const std::string bytes = ReadFileBytes(B("data/Vtransit.dat"));
  WriteFileBytes(A("inbound/" + name), bytes);
  WriteFileBytes(B("data/Vtransit.dat"), "");
  return bytes;
}

inline RunResult Network::RunA(const std::map<std::string, std::string>& env) {
  std::map<std::string, std::string> all = {{"VARDOLIN_NOW", kNow}};
  for (const auto& [k, v] : env) all[k] = v;
  return RunProgramApart("vnetin", {}, A(), "", all);
}

inline std::vector<Message> Network::Messages(const std::string& realm) {
  auto fs = NewPosixFileSystem();
  RecordFile heads(*fs, dir_ / (realm + "/data/vmsghead.dat"), MessageHeader::kRecordSize);
  RecordFile texts(*fs, dir_ / (realm + "/data/vmsgtext.dat"), MessageText::kRecordSize);
  MessageBase base(heads, texts);
  std::vector<Message> out;
  for (int32_t n = 1; n <= base.header_count(); ++n) {
    Message m;
    m.header = base.ReadHeader(n);
    m.lines = base.ReadLines(n, m.header);
    out.push_back(m);
  }
  return out;
}

inline std::vector<std::string> Network::Records(const std::string& path, size_t record_size) {
  const std::string bytes = ReadFileBytes(path);
  std::vector<std::string> out;
  for (size_t at = 0; at < bytes.size(); at += record_size) out.push_back(bytes.substr(at, record_size));
  return out;
}

inline UserRecord Network::User(int16_t n, const std::string& realm) {
  const std::string bytes = ReadFileBytes(dir_ / (realm + "/vusr.dat"));
  return UserRecord::Decode(bytes.substr((n - 1) * UserRecord::kRecordSize, UserRecord::kRecordSize));
}

inline std::vector<std::string> Network::LogLines() { return SplitLines(ReadFileBytes(A("VNet.Log"))); }

inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      out.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) out.push_back(line);
  return out;
}

inline bool HasRun(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
  if (wanted.size() > lines.size()) return false;
  for (size_t i = 0; i + wanted.size() <= lines.size(); ++i)
    if (std::equal(wanted.begin(), wanted.end(), lines.begin() + i)) return true;
  return false;
}

inline std::string HeaderRecord(const TransitHeader& h) {
  std::string rec(kTransitRecordSize, ' ');
  TransitHeader copy = h;
  copy.Encode(&rec);
  copy.Checksum = CSumHeader(rec);
  copy.Encode(&rec);
  return rec;
}

inline std::string Record(int16_t type, const std::string& rest) {
  std::string rec(kTransitRecordSize, ' ');
  EncodeInt16(&rec, 0, type);
  rec.replace(2, std::min(rest.size(), kTransitRecordSize - 2), rest.substr(0, kTransitRecordSize - 2));
  return rec;
}

}  // namespace vardolin::testing

#endif  // VARDOLIN_TESTS_VNETIN_NETWORK_H_
