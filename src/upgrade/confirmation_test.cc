/*
 * Puts AskToUpgrade through a table of scripted key sequences. Each row feeds a fake keyboard and
 * records what a fake console shows, then checks the returned answer, the exact text after the
 * prompt and the number of keys left unread. The last check matters because the question must stop
 * reading at the first Y or N.
 */
#include "upgrade/confirmation.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/test_support.h"

namespace vardolin::upgrade {
namespace {

const char kPrompt[] =
    "\nConfig, User and Version check passed OK. Do you wish to run this "
    "utility\n"
    "and upgrade your Vardolin 2.20 game to operate with version 2.21? "
    "(Y/N) : ";
const char kNoChange[] =
    "\nOK. Returning you to the system with no changes applied.\n";

struct AnswerCase {
  const char* name;
  const char* keys;
  Answer answer;
  // A std::string, because the test joins it to kPrompt with +, which two char pointers would not
  // allow.
  std::string after_prompt;
  size_t keys_left;  // keys after the answer stay unread
};

// What CTest and gtest show for a case: its name, not its bytes.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class AskToUpgradeTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AskToUpgradeTest, ReadsOneAnswer) {
  const AnswerCase& c = GetParam();
  testing::FakeConsole console;
  testing::FakeKeyboard keyboard(c.keys);
  EXPECT_EQ(AskToUpgrade(console, keyboard), c.answer);
  EXPECT_EQ(console.text(), kPrompt + c.after_prompt);
  // WaitKey returns a negative value at end of input. For "YN" the question takes Y, so the loop
  // counts only N and left is 1.
  size_t left = 0;
  while (keyboard.WaitKey() >= 0) ++left;
  EXPECT_EQ(left, c.keys_left);
}

// In "q1 y" the keys q, 1 and space are echoed on lines of their own, letters in upper case, and
// do not answer.
INSTANTIATE_TEST_SUITE_P(
    Cases, AskToUpgradeTest,
    ::testing::Values(
        AnswerCase{"UpperY", "YN", Answer::kYes, "Y\n", 1},
        AnswerCase{"LowerY", "y", Answer::kYes, "Y\n", 0},
        AnswerCase{"LowerN", "ny", Answer::kNo, std::string("N\n") + kNoChange,
                   1},
        AnswerCase{"OtherKeysWait", "q1 y", Answer::kYes, "Q\n1\n \nY\n", 0},
        AnswerCase{"EndOfInput", "", Answer::kNoAnswer,
                   "\n\nNo answer given: end of input. Returning you to the "
                   "system with no changes applied.\n",
                   0},
        AnswerCase{"EndAfterOtherKey", "x", Answer::kNoAnswer,
                   "X\n\nNo answer given: end of input. Returning you to the "
                   "system with no changes applied.\n",
                   0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vardolin::upgrade
