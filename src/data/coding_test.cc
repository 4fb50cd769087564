#include "data/coding.h"

#include <gtest/gtest.h>

#include <string>

namespace vardolin {
namespace {

TEST(CodingTest, TextFieldsLoseTrailingBlanksOnly) {
  const std::string rec("ab  c   \0x  ", 12);
  struct Case {
    size_t offset, width;
    std::string text;
  } cases[] = {
      {0, 8, "ab  c"},                  // inner blanks stay
      {2, 3, "  c"},                    // leading blanks stay
      {0, 12, std::string("ab  c   \0x", 10)},  // a zero byte is no blank
      {9, 10, "x"},                     // past the end reads as blanks
      {12, 4, ""},
      {40, 4, ""},
      {5, 3, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeText(rec, c.offset, c.width), c.text) << c.offset << "," << c.width;
    EXPECT_EQ(DecodeRawText(rec, c.offset, c.width).size(), c.width);
  }
}

// Long runs of padding are cut whole: every length of text before every
// length of padding, with blanks inside and in front of the text.
TEST(CodingTest, TrimsCutEveryLengthOfPadding) {
  for (size_t text = 0; text <= 19; ++text) {
    for (size_t pad = 0; pad <= 19; ++pad) {
      std::string kept;
      for (size_t i = 0; i < text; ++i) kept += i % 3 == 1 ? ' ' : static_cast<char>('a' + i);
      if (!kept.empty()) kept.back() = 'z';
      const std::string field = kept + std::string(pad, ' ');
      EXPECT_EQ(TrimRight(field), kept) << text << "," << pad;
      EXPECT_EQ(DecodeText(field, 0, field.size()), kept) << text << "," << pad;
      // Over a text that held more, none of it left behind.
      std::string into(40, 'x');
      DecodeTextInto(&into, field, 0, field.size());
      EXPECT_EQ(into, kept) << text << "," << pad;
      EXPECT_EQ(Trim("  " + field), kept) << text << "," << pad;
      EXPECT_EQ(Trim("   " + std::string(pad, ' ')), "") << pad;
    }
  }
  // Inner runs of blanks as long as the padding stay.
  for (size_t pad = 0; pad <= 17; ++pad) {
    const std::string kept = "a" + std::string(9, ' ') + "z";
    EXPECT_EQ(TrimRight(kept + std::string(pad, ' ')), kept) << pad;
    EXPECT_EQ(TrimRight(std::string(17, ' ') + "z" + std::string(pad, ' ')), std::string(17, ' ') + "z");
  }
  EXPECT_EQ(Trim("  a b  "), "a b");
  EXPECT_EQ(TrimLeft("  a b  "), "a b  ");
}

}  // namespace
}  // namespace vardolin
