/*
 * Checks the byte layout of the admin payloads by encoding them into record buffers and reading
 * the bytes back. Encoding works in place on a buffer the caller supplies, so the tests prepare it
 * first, with zeros or with an encoded group header, and then look both at the bytes a payload
 * writes and at those it must leave alone. The check bytes 2..5 are set and read apart from the
 * structs.
 */
#include "transit/admin_payloads.h"

#include <gtest/gtest.h>

#include <string>

#include "data/codec_test_util.h"
#include "data/coding.h"
#include "transit/transit_header.h"

namespace vardolin {
namespace {

// Ranges no field of the type covers, the check bytes 2..5 included (a
// separate accessor owns them).
TEST(AdminPayloadsTest, RoundTripsKeepUndefinedBytes) {
  // Each pair is an offset and a length: {72, 12} names bytes 72..83, the tail of an 84-byte
  // record.
  testing::ExpectCodecRoundTrip<NodeFileUpdatePayload>({{2, 4}, {72, 12}});
  testing::ExpectCodecRoundTrip<RequestNotePayload>({{2, 4}});
  testing::ExpectCodecRoundTrip<TimePollResponsePayload>({{2, 4}, {10, 74}});
  testing::ExpectCodecRoundTrip<IndexFileUpdatePayload>({{2, 4}, {82, 2}});
  testing::ExpectCodecRoundTrip<WormPayload>({{2, 4}});
  // No range is given because the line starts at byte 2 and fills the 82 bytes that remain, the
  // check bytes included.
  testing::ExpectCodecRoundTrip<RoutingResponsePayload>();
  testing::ExpectCodecRoundTrip<ResetPayload>({{2, 4}, {11, 73}});
  testing::ExpectCodecRoundTrip<CoordinatorMessagePayload>({{2, 4}});
  testing::ExpectCodecRoundTrip<SelfCorrectionResponsePayload>(
      {{2, 4}, {82, 2}});
}

// A payload written right after a group header in the same buffer: the
// header's bytes survive where the payload defines nothing, and the check
// field takes the header's checksum.
TEST(AdminPayloadsTest, WrittenOverAGroupHeader) {
  TransitHeader h = LocalFileHeader({99, 100, 5}, "01", 1997064, 1435);
  h.RecordType = kGroupHeaderRecord;
  h.Checksum = CSumHeader(h);
  std::string buffer;
  h.Encode(&buffer);
  // Kept apart because the payload's Encode below overwrites the start of the buffer.
  const std::string header = buffer;

  TimePollResponsePayload p;
  p.TransitDays = 3;
  p.Encode(&buffer);
  SetPayloadCheck(&buffer, h.Checksum);
  EXPECT_EQ(RecordTypeOf(buffer), kTimePollResponse);
  EXPECT_EQ(PayloadCheck(buffer), h.Checksum);
  EXPECT_EQ(DecodeInt32(buffer, 6), 3);
  // The 32-bit day count fills bytes 6..9, so from byte 10 on the header must show through
  // unchanged.
  EXPECT_EQ(buffer.substr(10), header.substr(10));
}

TEST(AdminPayloadsTest, FieldsAtTheirOffsets) {
  std::string rec(84, '\0');
  IndexFileUpdatePayload u;
  u.Directive = kDirectiveConnectionUpdate;
  u.Node = {1, 2, 3};
  u.Second = {4, 5, 6};
  u.BbsName = "Realm";
  u.SysopName = "Sysop";
  u.NodeNetId = "ab";
  u.Encode(&rec);
  EXPECT_EQ(DecodeInt16(rec, 0), 31);
  EXPECT_EQ(DecodeInt16(rec, 6), 5);
  // Node and Second lie back to back, three 16-bit values each, so offsets 8, 10 and so on up to
  // 18 hold 1 to 6.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(DecodeInt16(rec, 8 + 2 * i), i + 1);
  EXPECT_EQ(rec.substr(20, 5), "Realm");
  EXPECT_EQ(rec.substr(50, 5), "Sysop");
  EXPECT_EQ(rec.substr(80, 2), "ab");

  rec.assign(84, '\0');
  SelfCorrectionResponsePayload s;
  s.Node = {1, 2, 3};
  s.NodeStatus = 100;
  s.BbsName = "B";
  s.SysopName = "S";
  s.RoutingCode = -1;
  s.Connect = {7, 8, 9};
  s.Encode(&rec);
  EXPECT_EQ(DecodeInt16(rec, 0), 41);
  EXPECT_EQ(DecodeInt16(rec, 10), 3);
  EXPECT_EQ(DecodeInt16(rec, 12), 100);
  EXPECT_EQ(rec[14], 'B');
  EXPECT_EQ(rec[44], 'S');
  EXPECT_EQ(DecodeInt16(rec, 74), -1);
  EXPECT_EQ(DecodeInt16(rec, 76), 7);
  EXPECT_EQ(DecodeInt16(rec, 80), 9);

  rec.assign(84, '\0');
  WormPayload w;
  w.RecordType = kWormResponse;
  w.WriterRecord = 12;
  w.Date = 1997064;
  w.Time = 1435;
  // The explicit length keeps all four bytes; without it the string would end at the zero byte
  // after 0x01.
  w.WormId = std::string("\x01\x00\xFF\x7F", 4);
  w.Text = std::string(kWormArrived) + " at Realm";
  w.Encode(&rec);
  EXPECT_EQ(DecodeInt16(rec, 0), 33);
  EXPECT_EQ(DecodeInt16(rec, 6), 12);
  EXPECT_EQ(DecodeInt32(rec, 8), 1997064);
  EXPECT_EQ(DecodeInt16(rec, 12), 1435);
  EXPECT_EQ(rec.substr(14, 4), w.WormId);
  EXPECT_EQ(rec.substr(18, 16), "Worm004 at Realm");

  rec.assign(84, '\0');
  ResetPayload r;
  r.ResetDate = 1997100;
  r.AckFlag = 'Y';
  r.Encode(&rec);
  EXPECT_EQ(DecodeInt32(rec, 6), 1997100);
  EXPECT_EQ(rec[10], 'Y');

  rec.assign(84, '\0');
  NodeFileUpdatePayload n;
  n.Node = {1, 2, 3};
  n.BbsName = "B";
  n.SysopName = "S";
  n.Encode(&rec);
  EXPECT_EQ(DecodeInt16(rec, 0), 20);
  EXPECT_EQ(DecodeInt16(rec, 6), 1);
  EXPECT_EQ(DecodeInt16(rec, 10), 3);
  EXPECT_EQ(rec[12], 'B');
  EXPECT_EQ(rec[42], 'S');
}

TEST(AdminPayloadsTest, TextLines) {
  std::string rec(84, '\0');
  RoutingResponsePayload line;
  line.Line = "Route";
  line.Encode(&rec);
  // The line is padded with spaces, not zero bytes: 5 letters and 77 spaces.
  EXPECT_EQ(rec.substr(2), "Route" + std::string(77, ' '));  // exactly 82

  rec.assign(84, '\0');
  RequestNotePayload note;
  note.RecordType = kSelfCorrectionRequest;
  note.Text = std::string(90, 'x');  // cut to its 78 characters
  note.Encode(&rec);
  EXPECT_EQ(DecodeInt16(rec, 0), 40);
  // The text starts at byte 6 and 6 + 78 = 84, so this also shows that the overlong text did not
  // lengthen the record.
  EXPECT_EQ(rec.substr(6), std::string(78, 'x'));
  EXPECT_EQ(rec.substr(2, 4), std::string(4, '\0'));

  rec.assign(84, '\0');
  CoordinatorMessagePayload msg;
  msg.Text = "Reset acknowledged";
  msg.Encode(&rec);
  EXPECT_EQ(DecodeInt16(rec, 0), 39);
  EXPECT_EQ(CoordinatorMessagePayload::Decode(rec).Text, "Reset acknowledged");
  EXPECT_EQ(rec.size(), 84u);
}

TEST(AdminPayloadsTest, OnlyUpperCaseYAsksForAnAcknowledgement) {
  // A zero byte does not show when printed as a character, hence the number in the failure
  // message.
  for (char c : {'Y', 'y', 'N', ' ', '\0'}) {
    ResetPayload p;
    p.AckFlag = c;
    EXPECT_EQ(p.WantsAck(), c == 'Y') << static_cast<int>(c);
  }
}

}  // namespace
}  // namespace vardolin
