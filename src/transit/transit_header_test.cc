#include "transit/transit_header.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "data/codec_test_util.h"
#include "data/coding.h"

namespace vardolin {
namespace {

TEST(TransitHeaderTest, RoundTripKeepsTheUnusedTail) {
  testing::ExpectCodecRoundTrip<TransitHeader>({{77, 7}});
}

TEST(TransitHeaderTest, FieldsAtTheirOffsets) {
  TransitHeader h;
  h.RecordType = 1;
  h.Checksum = -123456;
  h.Origin = {1, 2, 3};
  h.Destination = {4, 5, 6};
  h.Redirect = {7, 8, 9};
  h.HeaderKind = 5;
  h.Text1 = "Text one";
  h.Text2 = "Text two that is much too long";
  h.SenderGender = 'F';
  h.Date = 1997064;
  h.Time = 1435;
  h.Processed = 1;
  h.NetId = "ab";
  std::string rec;
  h.Encode(&rec);
  ASSERT_EQ(rec.size(), 84u);
  EXPECT_EQ(DecodeInt16(rec, 0), 1);
  EXPECT_EQ(DecodeInt32(rec, 2), -123456);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(DecodeInt16(rec, 6 + 2 * i), i + 1);
  EXPECT_EQ(DecodeInt16(rec, 24), 5);
  EXPECT_EQ(rec.substr(26, 20), "Text one            ");
  EXPECT_EQ(rec.substr(46, 20), "Text two that is muc");
  EXPECT_EQ(rec[66], 'F');
  EXPECT_EQ(DecodeInt32(rec, 67), 1997064);
  EXPECT_EQ(DecodeInt16(rec, 71), 1435);
  EXPECT_EQ(DecodeInt16(rec, 73), 1);
  EXPECT_EQ(rec.substr(75, 2), "ab");
  EXPECT_EQ(rec.substr(77), std::string(7, '\0'));

  // Decoded over a header that held longer texts, nothing of them stays.
  TransitHeader over;
  over.Text1 = over.Text2 = "an old text longer than a field";
  over.NetId = "old id";
  TransitHeader::DecodeInto(rec, &over);
  EXPECT_EQ(over.Text1, "Text one");
  EXPECT_EQ(over.Text2, "Text two that is muc");
  EXPECT_EQ(over.NetId, "ab");
  std::string again;
  over.Encode(&again);
  EXPECT_EQ(again, rec);
}

// Marking a header processed in place writes what decoding it, setting the
// field and encoding it write, whatever bytes it holds.
TEST(TransitHeaderTest, SetProcessedInPlaceAsDecodeAndEncode) {
  std::string varied(84, '\0');
  for (size_t i = 0; i < varied.size(); ++i) varied[i] = static_cast<char>(i * 37 + 11);
  const struct {
    const char* what;
    std::string rec;
  } cases[] = {
      {"zero bytes", std::string(84, '\0')},
      {"blanks", std::string(84, ' ')},
      {"every byte value", varied},
      {"texts ending in blanks", std::string(26, '\1') + "Name   " + std::string(13, ' ') + std::string(38, '\xfe')},
      {"a short buffer", std::string(30, 'x')},
  };
  for (const auto& c : cases) {
    for (int16_t processed : {int16_t{1}, int16_t{0}, int16_t{-2}}) {
      std::string want = c.rec;
      TransitHeader h = TransitHeader::Decode(want);
      h.Processed = processed;
      h.Encode(&want);
      std::string got = c.rec;
      SetHeaderProcessed(&got, processed);
      EXPECT_EQ(got, want) << c.what << " " << processed;
    }
  }
}

// S = 1: T = 1234.5 rounds to the even 1234; S = 3: 3703.5 rounds to 3704.
TEST(CSumHeaderTest, KnownValues) {
  struct Case {
    std::string rec;
    int32_t want;
    int32_t want_t;  // the intermediate T
  };
  std::string one(84, '\0');
  one[0] = 1;
  std::string three(84, '\0');
  three[75] = 2;
  three[17] = 1;
  std::string all(84, '\xFF');
  const Case cases[] = {
      {std::string(84, '\0'), 0, 0}, {one, 3335, 1234}, {three, 10011, 3704},
      {all, 13612865, 5036760},  // the largest sum, 16 x 255
      {"", 0, 0},                // a short record reads as zero bytes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CSumHeader(c.rec), c.want) << ::testing::PrintToString(c.rec);
    EXPECT_EQ(CSumIntermediate(c.rec), c.want_t) << ::testing::PrintToString(c.rec);
  }
}

TEST(CSumHeaderTest, DependsOnlyOnTypeAddressesAndNetId) {
  TransitHeader base = LocalFileHeader({99, 100, 5}, "01", 1997064, 1435);
  const int32_t sum = CSumHeader(base);
  struct Change {
    const char* what;
    std::function<void(TransitHeader*)> apply;
    bool changes;
  };
  const Change changes[] = {
      {"text 1", [](TransitHeader* h) { h->Text1 = "Someone"; }, false},
      {"text 2", [](TransitHeader* h) { h->Text2 = "Other"; }, false},
      {"date", [](TransitHeader* h) { h->Date = 1998001; }, false},
      {"time", [](TransitHeader* h) { h->Time = 1; }, false},
      {"kind", [](TransitHeader* h) { h->HeaderKind = 2; }, false},
      {"redirect", [](TransitHeader* h) { h->Redirect = {1, 2, 3}; }, false},
      {"processed", [](TransitHeader* h) { h->Processed = 1; }, false},
      {"gender", [](TransitHeader* h) { h->SenderGender = 'M'; }, false},
      {"checksum", [](TransitHeader* h) { h->Checksum = 42; }, false},
      {"origin node", [](TransitHeader* h) { h->Origin.node = 6; }, true},
      {"origin zone", [](TransitHeader* h) { h->Origin.zone = 1; }, true},
      {"destination", [](TransitHeader* h) { h->Destination.net = 1; }, true},
      {"record type", [](TransitHeader* h) { h->RecordType = 1; }, true},
      {"net id", [](TransitHeader* h) { h->NetId = "02"; }, true},
  };
  for (const Change& c : changes) {
    TransitHeader h = base;
    c.apply(&h);
    EXPECT_EQ(CSumHeader(h) != sum, c.changes) << c.what;
  }
  // The unused tail does not enter it either.
  std::string rec(84, '\x55');
  base.Encode(&rec);
  EXPECT_EQ(CSumHeader(rec), sum);
}

TEST(TransitHeaderTest, FileHeaderBuilders) {
  std::string rec(84, '\x07');
  LocalFileHeader({99, 100, 5}, "ab", 1997064, 1435).Encode(&rec);
  EXPECT_EQ(rec.substr(26, 40),
            "Vardolin Transit.   DON'T edit this file");
  EXPECT_EQ(rec[66], ' ');
  TransitHeader local = TransitHeader::Decode(rec);
  EXPECT_EQ(local.RecordType, kFileHeaderRecord);
  EXPECT_EQ(local.Origin, (NodeAddress{99, 100, 5}));
  EXPECT_TRUE(local.Destination.IsNone());
  EXPECT_TRUE(local.Redirect.IsNone());
  EXPECT_EQ(local.HeaderKind, 0);
  EXPECT_EQ(local.Date, 1997064);
  EXPECT_EQ(local.Time, 1435);
  EXPECT_EQ(local.Processed, 0);
  EXPECT_EQ(local.NetId, "ab");
  EXPECT_EQ(local.Checksum, CSumHeader(rec));
  EXPECT_EQ(rec.substr(77), std::string(7, '\x07'));

  rec.assign(84, '\0');
  OutboundFileHeader({99, 100, 5}, {99, 200, 7}, "ab", 1997065, 1).Encode(&rec);
  EXPECT_EQ(rec.substr(26, 40),
            "Vardolin Transit.   Do NOT edit.        ");
  EXPECT_EQ(rec[66], '-');
  TransitHeader out = TransitHeader::Decode(rec);
  EXPECT_EQ(out.Destination, (NodeAddress{99, 200, 7}));
  EXPECT_TRUE(out.Redirect.IsNone());
  EXPECT_EQ(out.Checksum, CSumHeader(rec));
  EXPECT_NE(out.Checksum, local.Checksum);
}

TEST(TransitHeaderTest, EffectiveDestination) {
  const NodeAddress dest{99, 100, 5};
  struct Case {
    NodeAddress redirect;
    bool outbound_redirect;
    bool inbound_redirect;
  };
  const Case cases[] = {
      {{0, 0, 0}, false, false},
      {{99, 200, 7}, true, true},
      {{0, 200, 0}, false, true},  // zone 0: only the inbound side counts it
      {{0, 0, 7}, false, true},
      {{3, 0, 0}, true, true},
  };
  for (const Case& c : cases) {
    TransitHeader h;
    h.Destination = dest;
    h.Redirect = c.redirect;
    h.HeaderKind = kKindDeclaration;
    SCOPED_TRACE(AddressText(c.redirect));
    EXPECT_EQ(OutboundHasRedirect(h), c.outbound_redirect);
    EXPECT_EQ(InboundHasRedirect(h), c.inbound_redirect);
    EXPECT_EQ(OutboundEffectiveDestination(h),
              c.outbound_redirect ? c.redirect : dest);
    EXPECT_EQ(InboundEffectiveDestination(h),
              c.inbound_redirect ? c.redirect : dest);
    EXPECT_EQ(OutboundHeaderKind(h),
              c.outbound_redirect ? kKindOrdinary : kKindDeclaration);
  }
}

}  // namespace
}  // namespace vardolin
