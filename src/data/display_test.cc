#include "data/display.h"

#include <gtest/gtest.h>

namespace vardolin {
namespace {

TEST(DisplayTest, PlainAndAnsiForms) {
  struct Case {
    const char* vdi;
    const char* asc;
    const char* ans;
  } cases[] = {
      {"^H^WThe Vardolin Daily", "The Vardolin Daily",
       "\x1b[1m\x1b[37mThe Vardolin Daily"},
      {"^L^W", "", "\x1b[0m\x1b[37m"},  // only codes: empty line
      {"^\x0f"
       "Top",
       "Top", "\x1b[2JTop"},       // clear screen
      {"^^Gold", "Gold", "Gold"},  // second caret is the (unknown) code
      {"100%^", "100%", "100%"},   // a final caret alone
      {"^", "", ""},
      {"^xplain", "plain", "plain"},  // not in the table
      {"^WSir ^GBob", "Sir Bob", "\x1b[37mSir \x1b[32mBob"},
      {"a ^kb^Kc^rd^Re^gf^Gg^yh^Yi^bj^Bk^ml^Mm^cn^Co^wp^Wq",
       "a bcdefghijklmnopq",
       "a \x1b[40mb\x1b[30mc\x1b[41md\x1b[31me\x1b[42mf\x1b[32mg\x1b[43mh"
       "\x1b[33mi\x1b[44mj\x1b[34mk\x1b[45ml\x1b[35mm\x1b[46mn\x1b[36mo"
       "\x1b[47mp\x1b[37mq"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StripCodes(c.vdi), c.asc) << c.vdi;
    EXPECT_EQ(CodesToAnsi(c.vdi), c.ans) << c.vdi;
  }
}

}  // namespace
}  // namespace vardolin
