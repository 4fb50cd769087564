#include "platform/record_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/journal.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace vardolin {
namespace {

using testing::PutBytes;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

constexpr size_t kLength = 100;
// Several windows' worth of records, the last one cut short.
constexpr int64_t kRecords = 130;

std::string Record(char c) { return std::string(kLength, c); }

std::string Seed() {
  std::string bytes;
  for (int64_t n = 1; n <= kRecords; ++n) bytes += Record(static_cast<char>('A' + n % 26));
  bytes.resize(bytes.size() - 30);
  return bytes;
}

// Record n as a direct read of `bytes` gives it: zero bytes past the end.
std::string RecordOf(const std::string& bytes, int64_t n) {
  const auto at = static_cast<size_t>(n - 1) * kLength;
  std::string rec = at < bytes.size() ? bytes.substr(at, kLength) : std::string();
  rec.resize(kLength, '\0');
  return rec;
}

// What the reader holds before each step, which the step must keep true or
// drop: a first window, of the first records (every record read, the first
// last), or the grown window a walk through every record leaves.
enum class Held { kFirstRecords, kWalkedToTheEnd };

// Whatever changes the file, and through whichever handle, a read through
// the record buffer gives the record as the file holds it then.
void CheckReadsFollowChanges(FileSystem& fs, const std::string& path, Held held) {
  std::string model = Seed();
  WriteFileBytes(path, model);
  RecordFile reader(fs, path, kLength);
  RecordFile writer(fs, path, kLength);
  std::unique_ptr<File> raw = fs.Open(path, OpenMode::kReadWrite);
  std::unique_ptr<File> log = fs.Open(path, OpenMode::kAppend);
  auto put = [&](int64_t offset, const std::string& data) { PutBytes(&model, offset, data); };
  struct Step {
    const char* what;
    std::function<void()> act;
  } steps[] = {
      {"own write", [&] { reader.buffer() = Record('a'); reader.Write(2); put(100, Record('a')); }},
      {"own records inside the window",
       [&] {
         const std::string recs = Record('h') + Record('i');
         reader.WriteRecords(5, recs);
         put(400, recs);
       }},
      {"own write in a later window",
       [&] { reader.buffer() = Record('b'); reader.Write(60); put(5900, Record('b')); }},
      {"own records across windows",
       [&] {
         const std::string recs = Record('c') + Record('d') + Record('e');
         reader.WriteRecords(40, recs);
         put(3900, recs);
       }},
      {"own field inside the window",
       [&] { reader.buffer() = Record('j'); reader.WriteField(3, 10, 5); put(210, "jjjjj"); }},
      {"own field in a later window",
       [&] { reader.buffer() = Record('k'); reader.WriteField(70, 0, 1); put(6900, "k"); }},
      {"own field of the record cut short: written whole",
       [&] { reader.buffer() = Record('l'); reader.WriteField(kRecords, 0, 1); put((kRecords - 1) * 100, Record('l')); }},
      {"own field from bytes, the buffer left alone",
       [&] {
         reader.buffer() = Record('m');
         reader.WriteFieldBytes(4, 20, "mn");
         put(320, "mn");
         EXPECT_EQ(reader.buffer(), Record('m'));
       }},
      {"own field from bytes in a later window",
       [&] { reader.WriteFieldBytes(80, 99, "o"); put(7999, "o"); }},
      {"another record file", [&] { writer.buffer() = Record('f'); writer.Write(3); put(200, Record('f')); }},
      {"a raw write inside a record", [&] { raw->WriteAt(4150, "xyz"); put(4150, "xyz"); }},
      {"own write past the end",
       [&] { reader.buffer() = Record('g'); reader.Write(kRecords + 2); put((kRecords + 1) * 100, Record('g')); }},
      {"an append", [&] { log->WriteAt(0, "++"); put(static_cast<int64_t>(model.size()), "++"); }},
      {"truncated inside a record", [&] { raw->Truncate(1234); model.resize(1234); }},
      {"own field from bytes of the record cut short: written whole",
       [&] {
         std::string whole = RecordOf(model, 13);
         whole[50] = 'q';
         reader.buffer() = Record('r');
         reader.WriteFieldBytes(13, 50, "q");
         put(1200, whole);
         EXPECT_EQ(reader.buffer(), Record('r'));
         EXPECT_EQ(raw->Size(), 1300);
       }},
      {"grown by truncation", [&] { raw->Truncate(1500); model.resize(1500, '\0'); }},
  };
  for (const Step& s : steps) {
    if (held == Held::kFirstRecords)
      for (int64_t n = kRecords + 3; n >= 1; --n) reader.Read(n);
    else
      for (int64_t n = 1; n <= kRecords + 3; ++n) reader.Read(n);
    s.act();
    // Runs of records, from the window when it holds them, the first one
    // longer than a first window, past the end.
    for (auto [first, count] : {std::pair<int64_t, int64_t>{90, 45}, {2, 4}, {1, 41}, {38, 5}}) {
      std::string want;
      for (int64_t n = first; n < first + count; ++n) want += RecordOf(model, n);
      ASSERT_EQ(reader.ReadRecords(first, count), want) << s.what << ", records " << first;
      ASSERT_EQ(reader.buffer(), RecordOf(model, first + count - 1)) << s.what;
      // Into room that held other bytes: every one of them read over.
      std::string into(want.size(), '@');
      reader.ReadRecordsInto(first, count, &into);
      ASSERT_EQ(into, want) << s.what << ", records " << first << " into used room";
    }
    reader.Read(kRecords);
    std::string tail;
    for (int64_t n = kRecords - 2; n <= kRecords + 3; ++n) tail += RecordOf(model, n);
    ASSERT_EQ(reader.ReadRecords(kRecords - 2, 6), tail) << s.what << ", past the end";
    std::string into(tail.size(), '@');
    reader.ReadRecordsInto(kRecords - 2, 6, &into);
    ASSERT_EQ(into, tail) << s.what << ", past the end into used room";
    // A peek shows what a read would, and leaves the buffer alone.
    reader.buffer() = Record('#');
    for (int64_t n = kRecords + 3; n >= 1; --n)
      ASSERT_EQ(reader.Peek(n), RecordOf(model, n)) << s.what << ", peek at " << n;
    ASSERT_EQ(reader.buffer(), Record('#')) << s.what;
    for (int64_t n = 1; n <= kRecords + 3; ++n) {
      reader.Read(n);
      ASSERT_EQ(reader.buffer(), RecordOf(model, n)) << s.what << ", record " << n;
    }
  }
  fs.Commit();
  EXPECT_EQ(ReadFileBytes(path), model);
}

TEST(RecordFileTest, ReadsFollowEveryChangeOfTheFile) {
  TempDir dir;
  std::unique_ptr<FileSystem> posix = NewPosixFileSystem();
  for (auto [held, name] : {std::pair{Held::kFirstRecords, "first"}, {Held::kWalkedToTheEnd, "walked"}}) {
    {
      SCOPED_TRACE(std::string("straight to the files, holding ") + name);
      CheckReadsFollowChanges(*posix, dir / (std::string(name) + ".dat"), held);
    }
    {
      SCOPED_TRACE(std::string("through the journal, holding ") + name);
      JournaledFileSystem journal(*posix, dir / (std::string(".journal-") + name), 0);
      CheckReadsFollowChanges(journal, dir / (std::string(name) + "-journal.dat"), held);
    }
  }
}

// The seeded file, read through a journal.
class JournaledRecordFileTest : public ::testing::Test {
 protected:
  static std::string SeedFile(const std::string& path) {
    std::string bytes = Seed();
    WriteFileBytes(path, bytes);
    return bytes;
  }

  TempDir dir;
  std::unique_ptr<FileSystem> posix = NewPosixFileSystem();
  const std::string path = dir / "r.dat";
  const std::string seed = SeedFile(path);  // before the reader opens it
  JournaledFileSystem journal{*posix, dir / ".journal", 0};
  RecordFile reader{journal, path, kLength};
};

// A rollback gives the file its committed bytes back; a reader holding a
// window of the undone bytes reads the committed ones.
TEST_F(JournaledRecordFileTest, ReadsAfterARollbackSeeTheCommittedBytes) {
  reader.buffer() = Record('z');
  reader.Write(5);
  journal.Flush();  // the bytes reach the file, journaled
  reader.Read(5);
  EXPECT_EQ(reader.buffer(), Record('z'));
  journal.Rollback();
  for (int64_t n : {5, 6, 4}) {
    reader.Read(n);
    EXPECT_EQ(reader.buffer(), RecordOf(seed, n)) << n;
  }
}

// Writes to a file removed while open go nowhere: reads go on giving what
// the file held.
TEST_F(JournaledRecordFileTest, AWriteToARemovedFileChangesNoRead) {
  reader.Read(2);
  journal.Remove(path);
  reader.buffer() = Record('z');
  reader.Write(2);
  reader.Read(2);
  EXPECT_EQ(reader.buffer(), RecordOf(seed, 2));
}

}  // namespace
}  // namespace vardolin
