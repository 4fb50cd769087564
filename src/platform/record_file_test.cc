#include "platform/record_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/journal.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace vardolin {
namespace {

constexpr size_t kLength = 8;

// Record n of the file as a read straight from the file layer gives it:
// what RecordFile::Read must leave in the buffer, copy or no copy.
std::string Direct(File& file, int64_t n) {
  std::string rec(kLength, '\0');
  file.ReadAt((n - 1) * static_cast<int64_t>(kLength), rec.data(), kLength);
  return rec;
}

std::string Rec(char c) { return std::string(kLength, c); }

// Reads served from the records read ahead follow every change of the
// file: through this object, another handle, the object's own file, a
// truncation, a removal while open; on the plain and the journaled file
// system alike.
TEST(RecordFileTest, ReadsAheadFollowEveryChange) {
  for (bool journaled : {false, true}) {
    SCOPED_TRACE(journaled ? "journaled" : "plain");
    testing::TempDir dir;
    std::string bytes;
    for (int i = 0; i < 40; ++i) bytes += Rec(static_cast<char>('A' + i));
    testing::WriteFileBytes(dir / "r.dat", bytes);
    std::unique_ptr<FileSystem> posix = NewPosixFileSystem();
    JournaledFileSystem journal(*posix, dir / kJournalFileName, 0);
    FileSystem& fs = journaled ? static_cast<FileSystem&>(journal) : *posix;
    RecordFile rf(fs, dir / "r.dat", kLength);
    RecordFile other(fs, dir / "R.DAT", kLength);

    const struct {
      const char* what;
      std::function<void()> act;
    } steps[] = {
        {"nothing", [] {}},
        {"another handle writes", [&] { other.buffer() = Rec('1'); other.Write(5); }},
        {"this one writes", [&] { rf.buffer() = Rec('2'); rf.Write(4); }},
        {"this one writes across the copy's start", [&] { rf.WriteRecords(1, Rec('3') + Rec('4') + Rec('5')); }},
        {"its own file", [&] { rf.file().WriteAt(3 * kLength, Rec('6')); }},
        {"a truncation", [&] { other.file().Truncate(20 * kLength + 3); }},
        {"a write past the end", [&] { rf.buffer() = Rec('7'); rf.Write(30); }},
        {"an append by another", [&] { other.buffer() = Rec('8'); other.Append(); }},
        {"a removal while open", [&] {
           if (fs.Exists(dir / "r.dat")) fs.Remove(dir / "r.dat");
           rf.buffer() = Rec('9');
           rf.Write(2);
         }},
    };
    for (const auto& step : steps) {
      SCOPED_TRACE(step.what);
      // Each walk starts the copy afresh at a few places before the step.
      for (int64_t start : {1, 3, 17}) {
        rf.Read(start);
        step.act();
        for (int64_t n = start; n <= rf.Count() + 2; ++n) {
          rf.Read(n);
          ASSERT_EQ(rf.buffer(), Direct(rf.file(), n)) << "record " << n << " from " << start;
        }
        rf.Read(start);
        const std::string run = rf.ReadRecords(start, 3);
        EXPECT_EQ(run, Direct(rf.file(), start) + Direct(rf.file(), start + 1) +
                           Direct(rf.file(), start + 2));
        EXPECT_EQ(rf.buffer(), Direct(rf.file(), start + 2));
      }
    }
  }
}

// A short file and long records: a read takes no more than it needs, and
// what lies past the end reads as zero bytes.
TEST(RecordFileTest, ReadPastTheEndOfAShortFile) {
  testing::TempDir dir;
  testing::WriteFileBytes(dir / "g.dat", std::string(5000, 'g') + "tail");
  std::unique_ptr<FileSystem> fs = NewPosixFileSystem();
  RecordFile rf(*fs, dir / "g.dat", 5000);
  rf.Read(2);
  EXPECT_EQ(rf.buffer(), "tail" + std::string(4996, '\0'));
  rf.Read(1);
  EXPECT_EQ(rf.buffer(), std::string(5000, 'g'));
  rf.Read(3);
  EXPECT_EQ(rf.buffer(), std::string(5000, '\0'));
}

}  // namespace
}  // namespace vardolin
