/*
 * Checks packet names, the letter sequence and the search masks against tables and literal values;
 * the masks are also run through WildcardMatch, to show which names they would find.
 */
#include "transit/packet_name.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "platform/file_system.h"

namespace vardolin {
namespace {

TEST(PacketNameTest, Names) {
  struct Case {
    int64_t own, dest;
    const char* net_id;
    char letter;
    const char* want;
  };
  // The rows cover padding to three digits and numbers that are longer: 1234 and 5 give 1234005,
  // so the digits alone do not show where the first number ends.
  const Case cases[] = {
      {1, 12, "01", 'C', "VN001012.01C"},
      {7, 3, "ab", 'A', "VN007003.abA"},
      {1234, 5, "01", 'Z', "VN1234005.01Z"},
      {999, 1000, "01", 'B', "VN9991000.01B"},
      {1, 1, "1", 'A', "VN001001.1 A"},  // the id is always its 2 characters
  };
  for (const Case& c : cases)
    EXPECT_EQ(PacketFileName(c.own, c.dest, c.net_id, c.letter), c.want);
  EXPECT_THROW(PacketFileName(0, 1, "01", 'A'), FatalError);
}

TEST(PacketNameTest, LetterSequence) {
  struct Case {
    int16_t stored;
    char want;
  };
  const Case cases[] = {
      {'A', 'B'}, {'C', 'D'}, {'Y', 'Z'}, {'Z', 'A'},
      {0, 'A'},  // never used before
      {'@', 'A'}, {'[', 'A'}, {'a', 'A'}, {-1, 'A'},
      {32767, 'A'},  // no overflow on a wild stored value
  };
  for (const Case& c : cases) {
    // The value is kept as a number, so the result is compared both as a code and through
    // PacketLetter.
    int16_t next = NextPacketSeq(c.stored);
    EXPECT_EQ(next, c.want) << c.stored;
    EXPECT_EQ(PacketLetter(next), c.want);
  }
}

TEST(PacketNameTest, Masks) {
  EXPECT_EQ(InboundPacketMask("ab"), "vn*.ab*");
  EXPECT_EQ(InboundPacketMask(" 1"), "vn*.1*");
  const std::string mask = InboundPacketMask("ab");
  EXPECT_TRUE(WildcardMatch(mask, "vn00a1b2.ab3"));
  // Upper-case names must match the lower-case mask.
  EXPECT_TRUE(WildcardMatch(mask, "VN001012.AbC"));
  EXPECT_FALSE(WildcardMatch(mask, "vn00a1b2.ba3"));
  EXPECT_FALSE(WildcardMatch(mask, "xy0001.ab3"));
  EXPECT_TRUE(WildcardMatch(kOutboundPacketMask, "VN001012.01C"));
  EXPECT_FALSE(WildcardMatch(kOutboundPacketMask, "XN001012.01C"));
}

}  // namespace
}  // namespace vardolin
