/*
 * Builds a small game directory in a temporary directory by running vrealm, runs vmnt there as a
 * separate process under a set clock, and reads the results back from disk. Nothing is cached
 * between calls, so a read after a run sees what the program left. Tests first change records
 * through the setters, which decode one record, alter it and write the file back, then call Run
 * and compare files or screen lines. The free functions add a link check of the message files, a
 * run killed at a chosen system call, and searches in output.
 */
#ifndef VARDOLIN_TESTS_VMNT_REALM_H_
#define VARDOLIN_TESTS_VMNT_REALM_H_

// One realm made by the realm kit for the maintenance tests, with the
// clock fixed: "game" (1:100/1) in a network of four nodes, and helpers to
// run vmnt in it and read its files back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/coding.h"
#include "data/config_record.h"
#include "data/index_record.h"
#include "data/message_base.h"
#include "data/user_record.h"
#include "platform/platform.h"
#include "platform/record_file.h"
#include "tests/support/test_support.h"
#include "transit/transit_header.h"

namespace vardolin::testing {

// 5 March 1997, day 1997064.
inline constexpr char kNow[] = "1997-03-05 14:35:00";
// Year times 1000 plus the day of the year: 31 + 28 + 5 = 64. It has to change together with kNow,
// because tests compare bytes that vmnt derives from the clock with this number.
inline constexpr int32_t kToday = 1997064;

class Realm {
 public:
  // Extra arguments of "vrealm new" (--config FIELD=VALUE ...).
  explicit Realm(const std::vector<std::string>& new_args = {}) {
    // The node list has to exist before "vrealm new" reads it. It lies beside the game directory,
    // not in it, so listings of the game's files do not show it.
    WriteFileBytes(dir_ / "nodes",
                   "1:100/100,name=Coord Keep\n"
                   "1:100/1,name=Alpha Realm\n"
                   "1:100/2,name=Beta Realm\n"
                   "1:100/3,name=Gamma Realm,status=100\n");
    std::vector<std::string> args = {"new", Path(), "--address", "1:100/1", "--name",
                                     "Alpha Realm", "--nodes", dir_ / "nodes"};
    args.insert(args.end(), new_args.begin(), new_args.end());
    Vrealm(args);
  }

  // With no name this is the game directory itself with a slash at its end, so Found can count on
  // a slash being there.
  std::string Path(const std::string& name = "") const { return dir_ / ("game/" + name); }

  // A failed run is recorded against the test but does not stop it: the output is still returned
  // and the caller goes on.
  std::string Vrealm(const std::vector<std::string>& args) {
    RunResult r = RunProgram("vrealm", args, dir_.path(), "", {{"VARDOLIN_NOW", kNow}});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    return r.out;
  }

  // A local player with the given "--set FIELD=VALUE" settings.
  int16_t AddUser(const std::string& name, const std::vector<std::string>& sets = {},
                  const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"user", "add", Path(), "--name", name, "--handle",
                                     "Sir " + name};
    for (const std::string& s : sets) {
      args.push_back("--set");
      args.push_back(s);
    }
    args.insert(args.end(), more.begin(), more.end());
    // The number follows the first five characters of the output, and stoi stops at the first
    // character that is no digit. It is the 1-based record number that User and SetUser take.
    return static_cast<int16_t>(std::stoi(Vrealm(args).substr(5)));
  }

  // The exit status is left to the caller, since some tests expect a failure, such as 3 for an
  // aborted reset.
  RunResult Run(const std::vector<std::string>& args = {}, const std::string& now = kNow,
                const std::string& input = "") {
    return RunProgram("vmnt", args, Path(), input, {{"VARDOLIN_NOW", now}});
  }

  // Names are matched without regard to case, as the programs match them.
  std::string Bytes(const std::string& name) const { return ReadFileBytes(Found(name)); }
  // Writes under exactly the name given, without the search in Found. To replace a file, spell it
  // as it is on disk; on a case-sensitive file system another spelling makes a second file.
  void Write(const std::string& name, const std::string& bytes) {
    WriteFileBytes(Path(name), bytes);
  }
  bool Has(const std::string& name) const { return FileExists(Found(name)); }
  // Only the last part of the name is compared without case; directories must be spelled exactly.
  // With no match the path comes back as asked for, which makes Has return false.
  std::string Found(const std::string& name) const {
    const std::string path = Path(name);
    const size_t slash = path.rfind('/');
    const std::string dir = path.substr(0, slash);
    const std::string want = ToUpper(path.substr(slash + 1));
    for (const std::string& n : ListDir(dir))
      if (ToUpper(n) == want) return dir + "/" + n;
    return path;
  }

  // Records count from 1, so player 1 starts at offset 0 and player 2 one kRecordSize further.
  std::string UserBytes(int16_t n) const {
    return Bytes("vusr.dat").substr((n - 1) * UserRecord::kRecordSize, UserRecord::kRecordSize);
  }
  UserRecord User(int16_t n) const { return UserRecord::Decode(UserBytes(n)); }
  void SetUser(int16_t n, const std::function<void(UserRecord&)>& change) {
    std::string all = Bytes("vusr.dat");
    std::string rec = all.substr((n - 1) * UserRecord::kRecordSize, UserRecord::kRecordSize);
    UserRecord u = UserRecord::Decode(rec);
    change(u);
    // Encodes into the string the record was decoded from. Its length must stay the same, or the
    // replace below would shift the records after it.
    u.Encode(&rec);
    all.replace((n - 1) * UserRecord::kRecordSize, UserRecord::kRecordSize, rec);
    Write("vusr.dat", all);
  }

  // Record n of the file is element n - 1 here. An incomplete record at the end is left out by the
  // loop's bound.
  std::vector<IndexRecord> Index() const {
    std::vector<IndexRecord> out;
    const std::string b = Bytes("data/vidx.dat");
    for (size_t at = 0; at + IndexRecord::kRecordSize <= b.size(); at += IndexRecord::kRecordSize)
      out.push_back(IndexRecord::Decode(b.substr(at, IndexRecord::kRecordSize)));
    return out;
  }
  void SetIndex(int n, const std::function<void(IndexRecord&)>& change) {
    std::string all = Bytes("data/vidx.dat");
    std::string rec = all.substr((n - 1) * IndexRecord::kRecordSize, IndexRecord::kRecordSize);
    IndexRecord r = IndexRecord::Decode(rec);
    change(r);
    r.Encode(&rec);
    all.replace((n - 1) * IndexRecord::kRecordSize, IndexRecord::kRecordSize, rec);
    Write("data/vidx.dat", all);
  }

  // The local transit file's header record as vmnt writes it today.
  static std::string TransitFileHeader() {
    // The record is 84 bytes, blank before encoding. 1435 is the time of kNow as hour times 100
    // plus minutes, so this header fits only runs at that clock.
    std::string rec(84, ' ');
    LocalFileHeader({1, 100, 1}, "01", kToday, 1435).Encode(&rec);
    return rec;
  }

  ConfigRecord Config() const { return ConfigRecord::Decode(Bytes("vcfg.dat")); }
  void SetConfig(const std::function<void(ConfigRecord&)>& change) {
    std::string rec = Bytes("vcfg.dat");
    ConfigRecord c = ConfigRecord::Decode(rec);
    change(c);
    c.Encode(&rec);
    Write("vcfg.dat", rec);
  }

  // Posts messages through the data layer, as the net managers do.
  void Post(const NewMessage& m) {
    // Declared first so that it is destroyed last, after the two record files that were opened
    // through it.
    auto fs = NewPosixFileSystem();
    RecordFile heads(*fs, Path("data/vmsghead.dat"), MessageHeader::kRecordSize);
    RecordFile texts(*fs, Path("data/vmsgtext.dat"), MessageText::kRecordSize);
    MessageBase(heads, texts).Post(m);
  }
  std::vector<MessageHeader> Headers() const {
    std::vector<MessageHeader> out;
    const std::string b = Bytes("data/vmsghead.dat");
    for (size_t at = 0; at + MessageHeader::kRecordSize <= b.size();
         at += MessageHeader::kRecordSize)
      out.push_back(MessageHeader::Decode(b.substr(at, MessageHeader::kRecordSize)));
    return out;
  }

  std::vector<std::string> Lines(const std::string& name) const { return SplitCrLf(Bytes(name)); }

  // Splits at line feeds and drops one carriage return before each. A line end at the very end
  // adds no empty line, while an unended last line is kept: "a\r\n\r\nb" gives "a", "" and "b".
  static std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      out.push_back(line);
      at = end + 1;
    }
    return out;
  }

 private:
  TempDir dir_;
};

// Whether `lines` holds `wanted` as consecutive lines.
struct Stored {
  MessageHeader head;
  std::vector<std::string> lines;
};

// Every header with its lines, checking each link both ways.
inline std::vector<Stored> Messages(const Realm& realm) {
  const std::string texts = realm.Bytes("data/vmsgtext.dat");
  std::vector<Stored> out;
  const std::vector<MessageHeader> heads = realm.Headers();
  for (size_t h = 1; h <= heads.size(); ++h) {
    Stored s{heads[h - 1], {}};
    // Text records are 90 bytes and count from 1. The bound admits only whole records: with 270
    // bytes t = 3 passes and t = 4 ends the walk. A FirstTextRec of 0 reads nothing, which the
    // check after the loop reports.
    for (size_t t = heads[h - 1].FirstTextRec; t >= 1 && t * 90 <= texts.size(); ++t) {
      const MessageText line = MessageText::Decode(texts.substr((t - 1) * 90, 90));
      if (line.HeaderRec != static_cast<int32_t>(h)) break;
      s.lines.push_back(TrimRight(line.LineText));
    }
    EXPECT_FALSE(s.lines.empty()) << "header " << h << " has no first line";
    out.push_back(s);
  }
  // Every text record belongs to the header before it or to the next one.
  int32_t last = 0;
  // Owners may repeat or rise by one, so 1, 1, 2 passes and 1, 3 fails. This finds text records
  // that no header's walk above would reach.
  for (size_t at = 0; at < texts.size(); at += 90) {
    const int32_t owner = MessageText::Decode(texts.substr(at, 90)).HeaderRec;
    EXPECT_TRUE(owner == last || owner == last + 1) << "text " << at / 90 + 1;
    last = owner;
  }
  return out;
}

// vmnt run with `args` in `dir` under strace and killed at the n-th of
// the system calls `calls` (names joined by commas), clock at `now`; its
// result (exit status 0: the run ended before the n-th call).
inline RunResult RunVmntKilledAt(const std::string& dir, const std::string& calls, int n,
                                 const std::string& now = kNow,
                                 const std::vector<std::string>& args = {}) {
  // KILL cannot be caught, so vmnt gets no chance to tidy up. The trace goes to /dev/null to keep
  // strace's lines out of the returned output.
  std::vector<std::string> line = {"-f", "-qq", "-o", "/dev/null", "-e", "trace=" + calls, "-e",
                                   "inject=" + calls + ":signal=KILL:when=" + std::to_string(n),
                                   BinPath("vmnt")};
  line.insert(line.end(), args.begin(), args.end());
  // LeakSanitizer does not work under ptrace, which strace uses, so a sanitizer build would fail
  // here without this option.
  return RunPath("/usr/bin/strace", line, dir, "",
                 {{"VARDOLIN_NOW", now}, {"ASAN_OPTIONS", "detect_leaks=0"}});
}

// A line between two wanted ones makes the search fail. An empty `wanted` is found in any `lines`
// that is not empty.
inline bool HasRun(const std::vector<std::string>& lines,
                   const std::vector<std::string>& wanted) {
  return std::search(lines.begin(), lines.end(), wanted.begin(), wanted.end()) != lines.end();
}
inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace vardolin::testing

#endif  // VARDOLIN_TESTS_VMNT_REALM_H_
