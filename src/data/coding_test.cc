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

}  // namespace
}  // namespace vardolin
