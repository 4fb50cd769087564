/*
 * Pins the byte layout and the report texts of the node index and alias records. Layout cases
 * write values at literal offsets with the data/coding.h encoders and read them back through
 * Decode, so a field that moves fails even when Encode and Decode still agree with each other. The
 * text cases run tables of codes through the formatting functions, with range ends and uncovered
 * values among them.
 */
#include "data/index_record.h"

#include <gtest/gtest.h>

#include "data/codec_test_util.h"
#include "data/coding.h"

namespace vardolin {
namespace {

TEST(IndexRecordTest, RoundTripKeepsTheUncoveredTail) {
  // The pair gives start and length of the bytes no field covers, 116 to 119. The alias call names
  // none, since its last field, an i32 at 42, ends exactly at 46.
  testing::ExpectCodecRoundTrip<IndexRecord>({{116, 4}});
  testing::ExpectCodecRoundTrip<AliasRecord>();
}

TEST(IndexRecordTest, FieldsAtTheirOffsets) {
  std::string rec(IndexRecord::kRecordSize, ' ');
  EncodeInt16(&rec, 4, 5);
  EncodeInt16(&rec, 66, -1);
  EncodeInt16(&rec, 100, 7);
  EncodeText(&rec, 94, 2, "AB");
  EncodeText(&rec, 103, 4, "2.21");
  EncodeInt32(&rec, 111, 1997064);
  EncodeChar(&rec, 115, 'z');
  IndexRecord r = IndexRecord::Decode(rec);
  EXPECT_EQ(r.IdxNode, 5);
  EXPECT_EQ(r.RoutingCode, -1);
  EXPECT_EQ(r.ConnectNode, 7);
  EXPECT_EQ(r.NodeNetId, "AB");
  EXPECT_EQ(r.NodeVersion, "2.21");
  EXPECT_EQ(r.LastReconReplyDate, 1997064);
  EXPECT_EQ(r.Archiver, 'z');

  std::string alias(AliasRecord::kRecordSize, '\0');
  EncodeInt16(&alias, 10, 9);
  EncodeText(&alias, 12, 30, "Added by Vnetin : 5-3-1997");
  EncodeInt32(&alias, 42, 1997064);
  AliasRecord a = AliasRecord::Decode(alias);
  EXPECT_EQ(a.AliasToNode, 9);
  EXPECT_EQ(a.AliasNote, "Added by Vnetin : 5-3-1997");
  EXPECT_EQ(a.AliasDate, 1997064);
}

TEST(IndexRecordTest, LongTextIsCut) {
  IndexRecord r;
  // The name field is 30 bytes wide, and the expected text is exactly the first 30 characters of
  // this one.
  r.BbsName = "DON'T edit this file. And more text here";
  std::string rec;
  r.Encode(&rec);
  EXPECT_EQ(IndexRecord::Decode(rec).BbsName, "DON'T edit this file. And more");
}

TEST(AliasRecordTest, UnusedWhenFromZoneIsZero) {
  AliasRecord a;
  a.AliasFromNet = 100;
  a.AliasFromNode = 5;
  a.AliasToZone = 99;
  a.AliasDate = 1997064;
  EXPECT_FALSE(a.IsUsed());
  a.AliasFromZone = 99;
  EXPECT_TRUE(a.IsUsed());
}

TEST(IndexRecordTest, ReportTexts) {
  const NodeAddress via{99, 100, 5};
  struct Case {
    int16_t code;
    int16_t mail_type;
    const char* text;
  } cases[] = {
      {kRouteThisNode, 0, "This Node"},
      {kRouteThisNode, 1, "This Node"},
      {kRouteDefaultOutbound, 1, "Default Outbound (Hold)"},
      {kRouteDefaultOutbound, 0, "Default Outbound (Direct)"},
      {kRouteDirect, 2, "Normal Outbound (Direct)"},
      {kRouteDirect, 1, "Normal Outbound (Hold)"},
      {1, 1, "Route to 99:100/5"},
      {32499, 0, "Route to 99:100/5"},
      {kRouteUnresolved, 1, " (Hold)"},
      {-5, 0, " (Direct)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RoutingReportText(c.code, c.mail_type, via), c.text) << c.code;

  struct Tag {
    int16_t status;
    const char* tag;
  } tags[] = {{0, " [A]"},   {10, " [C]"}, {50, " [P]"}, {100, " [I]"},
              {200, " [D]"}, {75, " [?]"}, {-1, " [?]"}};
  // 75 lies between 50 and 100 and still gives the unknown tag: tags go by exact status, not by
  // range.
  for (const Tag& t : tags) EXPECT_EQ(StatusTag(t.status), t.tag) << t.status;

  EXPECT_EQ(AddressText({-1, 0, 32767}), "-1:0/32767");
  std::string line = "to ";
  AppendAddressText(&line, {-32768, -32768, -32768});
  EXPECT_EQ(line, "to -32768:-32768/-32768");
}

}  // namespace
}  // namespace vardolin
