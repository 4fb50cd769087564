// The small platform services: checked arithmetic, the clock texts, the
// random generator, code page 437 and running programs.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/checked.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/platform.h"
#include "platform/random.h"

namespace vardolin {
namespace {

int CodeOf(void (*f)()) {
  try {
    f();
  } catch (const FatalError& e) {
    return e.code();
  }
  return 0;
}

TEST(CheckedTest, OverflowAndDivisionByZeroAreFatal) {
  EXPECT_EQ(CheckedAdd<int16_t>(32000, 767), 32767);
  EXPECT_EQ(CodeOf([] { CheckedAdd<int16_t>(32000, 768); }), kErrOverflow);
  EXPECT_EQ(CodeOf([] { CheckedSub<int32_t>(INT32_MIN, 1); }), kErrOverflow);
  EXPECT_EQ(CodeOf([] { CheckedMul<int32_t>(65536, 32768); }), kErrOverflow);
  EXPECT_EQ(CodeOf([] { CheckedDiv<int32_t>(INT32_MIN, -1); }), kErrOverflow);
  EXPECT_EQ(CodeOf([] { CheckedDiv<int16_t>(1, 0); }), kErrDivisionByZero);
  EXPECT_EQ(CodeOf([] { CheckedCast<int16_t>(40000); }), kErrOverflow);
  EXPECT_EQ(CheckedCast<int16_t>(-32768), -32768);
}

TEST(CheckedTest, FloorDivAndRoundingHalvesToEven) {
  EXPECT_EQ(FloorDiv<int32_t>(7, 2), 3);
  EXPECT_EQ(FloorDiv<int32_t>(-7, 2), -4);
  EXPECT_EQ(FloorDiv<int32_t>(-8, 2), -4);
  EXPECT_EQ(RoundToInt<int32_t>(2.5), 2);
  EXPECT_EQ(RoundToInt<int32_t>(3.5), 4);
  EXPECT_EQ(RoundToInt<int32_t>(-2.5), -2);
  EXPECT_EQ(RoundToInt<int16_t>(2.6), 3);
  EXPECT_EQ(CodeOf([] { RoundToInt<int16_t>(32767.5); }), kErrOverflow);
  EXPECT_EQ(CodeOf([] { RoundToInt<int32_t>(std::numeric_limits<double>::quiet_NaN()); }),
            kErrOverflow);
}

TEST(ClockTest, TextsAndValues) {
  DateTime t;
  ASSERT_TRUE(ParseDateTime("1997-03-05 00:05:09", &t));
  EXPECT_EQ(DateText(t), "03-05-1997");
  EXPECT_EQ(TimeText(t), "00:05:09");
  EXPECT_EQ(ClockValue(t), 5);
  ASSERT_TRUE(ParseDateTime("1996-12-31 23:59:00", &t));
  EXPECT_EQ(ClockValue(t), 2359);
  EXPECT_DOUBLE_EQ(TimerValue(t), 86340.0);
  for (const char* bad : {"", "1997-13-01 00:00:00", "1997-03-05", "1997-02-30 00:00:00",
                          "1997-03-05 24:00:00", "1997-03-05 10:00:00x"})
    EXPECT_FALSE(ParseDateTime(bad, &t)) << bad;
}

TEST(RandomTest, ReseedingWithTheSameValueDoesNotRepeatDraws) {
  Random r;
  r.Seed(1234.5);
  double a = r.Next();
  r.Seed(1234.5);
  double b = r.Next();
  EXPECT_NE(a, b);
  // Same history, same draws: runs with a fixed clock are repeatable.
  Random s;
  s.Seed(1234.5);
  EXPECT_EQ(s.Next(), a);
  for (int i = 0; i < 1000; ++i) {
    double v = r.Next();
    ASSERT_GE(v, 0.0);
    ASSERT_LT(v, 1.0);
    int64_t k = r.Between(1, 6);
    ASSERT_GE(k, 1);
    ASSERT_LE(k, 6);
  }
}

TEST(Cp437Test, ConvertsBothWays) {
  EXPECT_EQ(Cp437ToUtf8("\xFE\xC4 a"), "\u25A0\u2500 a");
  EXPECT_EQ(Utf8ToCp437("\u25A0\u2500 a\u00E9"), "\xFE\xC4 a\x82");
  EXPECT_EQ(Utf8ToCp437("\u4E2D"), "?");
  EXPECT_EQ(MaskControlBytes(std::string("a\0\n\r\x1F \x80\xFE\x7F", 9)), "a???? \x80\xFE\x7F");
  std::string all;
  for (int i = 1; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(all)), all);
}

// Every byte value at each place of a word and of the tail after it,
// among neighbours just above the control bytes and above 127.
TEST(Cp437Test, ControlBytesFoundWhereverTheyStand) {
  for (char filler : {' ', 'A', '\x7F', '\x80', '\xFF'}) {
    for (size_t length : {1, 7, 8, 9, 16, 17}) {
      for (size_t at = 0; at < length; ++at) {
        for (int b = 0; b < 256; ++b) {
          std::string text(length, filler);
          text[at] = static_cast<char>(b);
          EXPECT_EQ(HasControlBytes(text), b < 0x20)
              << "byte " << b << " at " << at << " of " << length << " among " << int{filler};
        }
      }
    }
  }
  EXPECT_FALSE(HasControlBytes(""));
}

// A byte of 128 or more anywhere, at either side of an eight-byte or a
// 64-byte step.
TEST(Cp437Test, AsciiOnlyBelow128) {
  std::vector<size_t> lengths = {63, 64, 65, 71, 72, 127, 128, 137};
  for (size_t length = 0; length <= 17; ++length) lengths.push_back(length);
  for (size_t length : lengths) {
    const std::string plain(length, '\x7F');
    EXPECT_TRUE(IsAscii(plain)) << length;
    for (size_t at = 0; at < length; ++at) {
      for (char high : {'\x80', '\xFF'}) {
        std::string text = plain;
        text[at] = high;
        EXPECT_FALSE(IsAscii(text)) << length << " " << at;
      }
    }
  }
}

// Every byte value at every place of texts up to two words long, among
// plain letters: the word-at-a-time check sees each one.
TEST(Cp437Test, PrintableAsciiOnlyFrom32To126) {
  EXPECT_TRUE(IsPrintableAscii(""));
  for (size_t length = 1; length <= 17; ++length) {
    for (size_t at = 0; at < length; ++at) {
      for (int b = 0; b < 256; ++b) {
        std::string text(length, 'a');
        text[at] = static_cast<char>(b);
        EXPECT_EQ(IsPrintableAscii(text), b >= 0x20 && b < 0x7F) << length << " " << at << " " << b;
      }
    }
  }
  EXPECT_TRUE(IsPrintableAscii(" ~ ~ ~ ~ ~ ~ ~ ~ ~"));
}

TEST(ProcessTest, RunsWithoutAShell) {
  auto runner = NewPosixProcessRunner();
  EXPECT_EQ(runner->Run({"true"}), 0);
  EXPECT_EQ(runner->Run({"false"}), 1);
  // A shell would run the second command; as one argument it is just text.
  EXPECT_EQ(runner->Run({"test", "a; exit 3", "=", "a; exit 3"}), 0);
  EXPECT_EQ(runner->Run({"no-such-program-xyz"}), -1);
  EXPECT_TRUE(runner->Available("true"));
  EXPECT_FALSE(runner->Available("no-such-program-xyz"));
}

}  // namespace
}  // namespace vardolin
