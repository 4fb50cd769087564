/*
 * Posts messages to a base over two real files in a temporary directory and checks what comes back
 * through counts, decoded headers, lines and raw bytes. The tests share one pair of record files
 * per fixture, and each post appends to both, so the expected record numbers follow from the order
 * of the posts. The last test points headers at wrong text records and expects no lines from them.
 */
#include "data/message_base.h"

#include <gtest/gtest.h>

#include <memory>

#include "data/codec_test_util.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace vardolin {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using Lines = std::vector<std::string>;

TEST(MessageRecordTest, RoundTrip) {
  testing::ExpectCodecRoundTrip<MessageHeader>();
  testing::ExpectCodecRoundTrip<MessageText>();
}

class MessageBaseTest : public ::testing::Test {
 protected:
  MessageBaseTest()
      : headers_(*fs_, dir_ / "vmsghead.dat", MessageHeader::kRecordSize),
        texts_(*fs_, dir_ / "vmsgtext.dat", MessageText::kRecordSize) {}

  NewMessage Letter(int16_t to, Lines lines) {
    NewMessage m;
    m.ToUser = to;
    m.FromName = "Invasion Commander";
    m.Lines = std::move(lines);
    m.Date = 1997064;
    m.Time = 1405;
    return m;
  }

  // Members are initialised in declaration order, so the directory and the file system must stay
  // above the two files built from them.
  TempDir dir_;
  std::unique_ptr<FileSystem> fs_ = NewPosixFileSystem();
  RecordFile headers_;
  RecordFile texts_;
};

TEST_F(MessageBaseTest, PostWritesHeaderAndAdjacentLines) {
  // A message already in the base: new ones go after it.
  MessageBase base(headers_, texts_);
  base.Post(Letter(3, {"old"}));
  // A new base takes its counts from the file lengths: 60 / 60 = 1 header and 90 / 90 = 1 line.
  MessageBase reopened(headers_, texts_);
  EXPECT_EQ(reopened.header_count(), 1);
  EXPECT_EQ(reopened.text_count(), 1);

  const std::string long_line(90, 'x');
  int32_t first = reopened.Post(Letter(2, {"Line one", long_line}));
  NewMessage missive = Letter(-1, {"Hello all"});
  missive.FromName = "A sender name longer than twenty";
  missive.FromUser = 4;
  missive.FromRealm = 7;
  missive.Word43 = 0;
  missive.ReplyRealm = 9;
  int32_t second = reopened.Post(missive);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 3);
  EXPECT_EQ(reopened.header_count(), 3);
  EXPECT_EQ(reopened.text_count(), 4);

  MessageHeader h = reopened.ReadHeader(first);
  // Text record 1 holds "old", the two lines of this letter take 2 and 3, and the missive starts
  // at 4.
  EXPECT_EQ(h.FirstTextRec, 2);
  EXPECT_EQ(h.ToUser, 2);
  EXPECT_EQ(h.FromName, "Invasion Commander");
  EXPECT_EQ(h.FromUser, 0);
  EXPECT_EQ(h.FromRealm, 0);
  EXPECT_EQ(h.MsgDate, 1997064);
  EXPECT_EQ(h.ReadFlag, 0);
  EXPECT_EQ(h.MsgStatus, 1);
  EXPECT_EQ(h.Word43, 1);
  EXPECT_EQ(h.RedirectDate, 0);
  EXPECT_EQ(h.ReplyRealm, 0);
  EXPECT_EQ(h.Word51, 0);
  // MsgTime: int16 1405 (0x057D) then three blanks; blank filler.
  std::string head = ReadFileBytes(dir_ / "vmsghead.dat").substr(60, 60);
  // Header 2 starts at byte (2 - 1) x 60 = 60; MsgTime is stored low byte first.
  EXPECT_EQ(head.substr(32, 5), std::string("\x7d\x05   ", 5));
  EXPECT_EQ(head.substr(53), "       ");

  EXPECT_EQ(reopened.ReadLines(first, h),
            (Lines{"Line one", long_line.substr(0, 78)}));
  std::string text = ReadFileBytes(dir_ / "vmsgtext.dat");
  EXPECT_EQ(text.size(), 4u * 90);
  // Text record 3 holds the 90-character line: its first 78 characters fill offsets 4 to 81, and
  // the rest must not spill into the filler.
  EXPECT_EQ(text.substr(2 * 90 + 82, 8), "        ");

  MessageHeader m = reopened.ReadHeader(second);
  EXPECT_EQ(m.FirstTextRec, 4);
  EXPECT_EQ(m.ToUser, -1);
  EXPECT_EQ(m.FromName, "A sender name longer");
  EXPECT_EQ(m.FromUser, 4);
  EXPECT_EQ(m.FromRealm, 7);
  EXPECT_EQ(m.Word43, 0);
  EXPECT_EQ(m.ReplyRealm, 9);
  EXPECT_EQ(reopened.ReadLines(second, m), Lines{"Hello all"});
}

TEST_F(MessageBaseTest, InconsistentHeadersHaveNoLines) {
  MessageBase base(headers_, texts_);
  base.Post(Letter(1, {"a", "b"}));
  int32_t empty = base.Post(Letter(1, {}));
  MessageHeader h = base.ReadHeader(empty);
  EXPECT_EQ(h.FirstTextRec, 3);  // one past the last text record
  EXPECT_FALSE(base.IsConsistent(empty, h));
  // The next message's first line is not the empty one's.
  int32_t next = base.Post(Letter(1, {"c"}));
  // Text record 3 exists by now, but it points back to header 3, not to the empty message's header
  // 2.
  EXPECT_FALSE(base.IsConsistent(empty, h));
  EXPECT_EQ(base.ReadLines(empty, h), Lines{});
  EXPECT_EQ(base.ReadLines(next, base.ReadHeader(next)), Lines{"c"});

  // Header 1 owns text records 1 and 2, and record 3 belongs to header 3. Reading from 2 therefore
  // gives only "b" and stops where the back pointer changes.
  struct Case {
    int32_t first_text_rec;
    Lines lines;
  } cases[] = {
      {0, {}},         {-5, {}},   {3, {}},  // a line of another message
      {4, {}},                               // beyond the text file
      {1, {"a", "b"}}, {2, {"b"}},  // still its own line: read from there
  };
  MessageHeader first = base.ReadHeader(1);
  for (const Case& c : cases) {
    first.FirstTextRec = c.first_text_rec;
    EXPECT_EQ(base.IsConsistent(1, first), !c.lines.empty())
        << c.first_text_rec;
    EXPECT_EQ(base.ReadLines(1, first), c.lines) << c.first_text_rec;
  }
}

}  // namespace
}  // namespace vardolin
