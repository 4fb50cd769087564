/*
 * Runs the group and walk helpers against real files in a temporary directory and compares the
 * results with bytes built in memory. Each test opens a RecordFile on its file and checks what the
 * helpers return, and also what they leave in the record buffer or on disk. Some files are written
 * in lower case and opened with a capital V, so those tests also rely on a name lookup that
 * ignores case.
 */
#include "transit/transit_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/coding.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace vardolin {
namespace {

// Records of one type come out identical, so only the type bytes tell records apart.
std::string Rec(int16_t type) {
  std::string rec(84, 'x');
  EncodeInt16(&rec, 0, type);
  return rec;
}

TEST(TransitFileTest, Groups) {
  using R = GroupHeaderRule;
  struct Case {
    const char* what;
    std::vector<int16_t> types;  // record 2 on; record 1 is the file header
    R rule;
    std::vector<TransitGroup> want;
  };
  const Case cases[] = {
      {"file header only", {}, R::kWriters, {}},
      {"two groups", {1, 2, 10, 1, 9}, R::kWriters, {{2, 4}, {5, 6}}},
      {"header last", {1, 2, 1}, R::kWriters, {{2, 3}, {4, 4}}},
      {"empty groups", {1, 1}, R::kWriters, {{2, 2}, {3, 3}}},
      {"records before the first header", {2, 3, 1, 4}, R::kWriters, {{4, 5}}},
      {"999 for the writers", {1, 999, 2}, R::kWriters, {{2, 4}}},
      {"999 inbound", {1, 999, 2}, R::kInbound, {{2, 2}, {3, 4}}},
      {"a long group", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 1, 21},
       R::kWriters, {{2, 21}, {22, 23}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    std::string bytes = Rec(0);
    for (int16_t t : c.types) bytes += Rec(t);
    testing::WriteFileBytes(dir / "vtransit.dat", bytes);
    auto fs = NewPosixFileSystem();
    RecordFile file(*fs, dir / "Vtransit.dat", kTransitRecordSize);
    EXPECT_EQ(ListGroups(file, c.rule), c.want);
    // A group read whole is its records, and leaves its last one in the
    // buffer.
    for (const TransitGroup& g : c.want) {
      // Records count from 1, so record n covers bytes (n - 1) x 84 up to n x 84: group {2, 4} is
      // bytes 84 to 336, end excluded.
      const size_t from = static_cast<size_t>(g.header - 1) * kTransitRecordSize;
      const size_t to = static_cast<size_t>(g.last) * kTransitRecordSize;
      EXPECT_EQ(ReadGroup(file, g.header, c.rule), bytes.substr(from, to - from)) << g.header;
      EXPECT_EQ(file.buffer(), bytes.substr(to - kTransitRecordSize, kTransitRecordSize)) << g.header;
    }
  }
}

// Records 2..2001, each its own bytes, span several pieces of the walk;
// it marks some of them as it goes, as the filter marks headers.
TEST(TransitFileTest, WalkRecordsHandsEveryRecordOnceInOrder) {
  testing::TempDir dir;
  std::string bytes;
  for (int i = 1; i <= 2001; ++i) {
    std::string rec(kTransitRecordSize, static_cast<char>('a' + i % 26));
    // The fill letter repeats every 26 records; the number at offset 2 makes each record unique.
    EncodeInt32(&rec, 2, i);
    bytes += rec;
  }
  testing::WriteFileBytes(dir / "vtransit.dat", bytes);
  auto fs = NewPosixFileSystem();
  RecordFile file(*fs, dir / "Vtransit.dat", kTransitRecordSize);
  std::string want_after = bytes;
  int64_t next = 2;
  // 65536 / 84 gives 780 records per piece, so the walk reads 2..781, 782..1561 and 1562..2001.
  WalkRecords(file, 2, 2001, [&](int64_t n, std::string_view rec) {
    // A failed ASSERT leaves only the lambda, so the walk itself goes on to the next record.
    ASSERT_EQ(n, next++);
    const size_t at = static_cast<size_t>(n - 1) * kTransitRecordSize;
    ASSERT_EQ(rec, std::string_view(bytes).substr(at, kTransitRecordSize));
    if (n % 7 == 0) {
      // The buffer holds the last record of the piece, so record n has to be copied in before
      // Write(n) stores it.
      file.buffer().assign(rec);
      file.buffer()[80] = '!';
      file.Write(n);
      want_after[at + 80] = '!';
    }
  });
  EXPECT_EQ(next, 2002);
  // The last piece was read before 1995 was marked.
  EXPECT_EQ(file.buffer(), want_after.substr(1994 * kTransitRecordSize, kTransitRecordSize));
  EXPECT_EQ(file.ReadRecords(1, 2001), want_after);
}

// A file cut short in its last record: the walk hands that record with
// zero bytes for what is missing, as reading it gives it.
TEST(TransitFileTest, WalkRecordsHandsAShortLastRecordAsReadGivesIt) {
  testing::TempDir dir;
  std::string bytes;
  for (int i = 1; i <= 3; ++i) bytes += std::string(kTransitRecordSize, static_cast<char>('a' + i));
  bytes += std::string(50, 'z');
  testing::WriteFileBytes(dir / "vtransit.dat", bytes);
  auto fs = NewPosixFileSystem();
  RecordFile file(*fs, dir / "vtransit.dat", kTransitRecordSize);
  // The 50 bytes of a fourth record still count as a record.
  ASSERT_EQ(file.Count(), 4);
  std::string walked;
  WalkRecords(file, 1, 4, [&](int64_t, std::string_view rec) { walked += rec; });
  // Copied now, because the reads below overwrite the buffer.
  const std::string last = file.buffer();
  EXPECT_EQ(walked, bytes + std::string(kTransitRecordSize - 50, '\0'));
  EXPECT_EQ(walked, file.ReadRecords(1, 4));
  file.Read(4);
  EXPECT_EQ(last, file.buffer());
}

TEST(TransitFileTest, FileHeaderOnlyWhenEmpty) {
  testing::TempDir dir;
  auto fs = NewPosixFileSystem();
  const TransitHeader header = LocalFileHeader({99, 100, 5}, "01", 1997064, 1435);
  {
    // The inner scope ends the RecordFile before the file is read back from disk.
    RecordFile file(*fs, dir / "Vtransit.dat", kTransitRecordSize);
    EXPECT_TRUE(EnsureFileHeader(file, header));
    EXPECT_EQ(file.Count(), 1);
    file.buffer() = Rec(1);
    EXPECT_EQ(file.Append(), 2);
    // With two records present, the call has to refuse and leave the count as it is.
    EXPECT_FALSE(EnsureFileHeader(file, header));
    EXPECT_EQ(file.Count(), 2);
  }
  std::string bytes = testing::ReadFileBytes(dir / "Vtransit.dat");
  ASSERT_EQ(bytes.size(), 168u);
  EXPECT_EQ(TransitHeader::Decode(bytes.substr(0, 84)).Text1,
            "Vardolin Transit.");
  EXPECT_EQ(bytes.substr(84), Rec(1));
}

}  // namespace
}  // namespace vardolin
