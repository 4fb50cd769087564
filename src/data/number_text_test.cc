/*
 * Runs each number through all three forms side by side, then through the two appending forms
 * against the same expected strings.
 */
#include "data/number_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace vardolin {
namespace {

// The rows cover zero, both signs and both ends of int64. The minimum matters most: its magnitude
// does not fit in int64, so negating it first would overflow.
TEST(NumberTextTest, ThreeForms) {
  struct Case {
    int64_t v;
    const char* printed;
    const char* text;
    const char* digits;
  } cases[] = {
      {12, " 12 ", " 12", "12"},
      {0, " 0 ", " 0", "0"},
      {-3, "-3 ", "-3", "-3"},
      {1997064, " 1997064 ", " 1997064", "1997064"},
      {std::numeric_limits<int64_t>::max(), " 9223372036854775807 ",
       " 9223372036854775807", "9223372036854775807"},
      {std::numeric_limits<int64_t>::min(), "-9223372036854775808 ",
       "-9223372036854775808", "-9223372036854775808"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberAsPrinted(c.v), c.printed) << c.v;
    EXPECT_EQ(NumberText(c.v), c.text) << c.v;
    EXPECT_EQ(Digits(c.v), c.digits) << c.v;
    // The appending forms keep what the text held.
    std::string line = "n=";
    // Both calls extend one string in turn, so 12 must give "n=12 12 ".
    AppendDigits(&line, c.v);
    AppendNumberAsPrinted(&line, c.v);
    EXPECT_EQ(line, std::string("n=") + c.digits + c.printed) << c.v;
  }
}

}  // namespace
}  // namespace vardolin
