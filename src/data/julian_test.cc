#include "data/julian.h"

#include <gtest/gtest.h>

#include <limits>

namespace vardolin {
namespace {

TEST(JulianTest, GetJulianOfDateTexts) {
  struct Case {
    const char* text;
    int32_t day_number;
  } cases[] = {
      {"03-05-1997", 1997064},
      {"12-31-1996", 1996366},
      {"01-01-1997", 1997001},
      {"03-01-1996", 1996061},
      {"03-01-1997", 1997060},
      {"02-29-2000", 2000060},  // no century rule
      {"03-01-1900", 1900061},  // nor for 1900
      {"12-31-1997", 1997365},
      // Garbage counts as zero parts; never a failure.
      {"", 0},
      {"garbage!!!", 0},
      {"xx-05-1997", 1997005},
      {"13-01-1997", 1997366},  // a month beyond December: all twelve before
      {"02", 31},               // a month only: January before it
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetJulian(c.text), c.day_number) << c.text;
  EXPECT_EQ(1997001 - 1996366, 635);
}

TEST(JulianTest, ConvertJulianToText) {
  struct Case {
    int32_t day_number;
    const char* text;
  } cases[] = {
      {1997064, "5-3-1997"},
      {1997001, "1-1-1997"},
      {1996366, "31-12-1996"},
      {1996060, "29-2-1996"},
      {1997059, "28-2-1997"},
      {1997060, "1-3-1997"},
      {1997031, "31-1-1997"},
      {1997032, "1-2-1997"},
      {1997365, "31-12-1997"},
      {1997366, "32-12-1997"},  // beyond the last month: December
      {1997999, "665-12-1997"},
      {1997000, "0-1-1997"},
      {0, "0-1-0"},
      {-5, "-5-1-0"},
      {std::numeric_limits<int32_t>::min(), "-648-1--2147483"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ConvertJulian(c.day_number), c.text) << c.day_number;
}

TEST(JulianTest, DayNumberOfClockDateMatchesGetJulian) {
  DateTime t;
  t.year = 1996;
  t.month = 12;
  t.day = 31;
  EXPECT_EQ(DayNumber(t), 1996366);
  EXPECT_EQ(DayNumber(t), GetJulian(DateText(t)));
}

TEST(JulianTest, NewsDate) {
  DateTime today;
  today.year = 2026;
  today.month = 12;
  today.day = 21;
  EXPECT_EQ(NewsDate(5, 3, 1997, today), "Mar 5 1997");
  EXPECT_EQ(NewsDate(0, 0, 0, today), "Dec 21 2026");
  EXPECT_EQ(NewsDate(0, 7, 1999, today), "Dec 21 2026");  // day 0: today
  EXPECT_EQ(NewsDate(1, 13, 1997, today), "??? 1 1997");
  EXPECT_EQ(NewsDate(1, -1, 1997, today), "??? 1 1997");
}

}  // namespace
}  // namespace vardolin

namespace vardolin {
namespace {

TEST(JulianTest, DaysBetweenCountsTrueDaysAcrossYearEnds) {
  struct Case {
    int32_t from, to;
    int64_t days;
  };
  const std::vector<Case> cases = {
      {1996365, 1997001, 2},   // 1996 has 366 days; the plain difference is 636
      {1996366, 1997001, 1},
      {1997365, 1998001, 1},
      {2026350, 2027010, 25},
      {2027010, 2026350, -25},
      {1999365, 2000001, 1},   // every fourth year has 366 days, 2000 too
      {2000366, 2001001, 1},
      {2100365, 2101001, 2},   // 2100 counts as a leap year as well
      {2100366, 2101001, 1},
      {1997064, 1997064, 0},
      {1997001, 1997365, 364},  // within a year: the plain difference
      {1996001, 1999001, 366 + 365 + 365},
      {1997400, 1998035, 0},  // a day beyond the year's end counts on into the next
      {0, 1001, 367},  // year 0 has 366 days; odd stored values never fail
  };
  for (const Case& c : cases)
    EXPECT_EQ(DaysBetween(c.from, c.to), c.days) << c.from << " " << c.to;
}

}  // namespace
}  // namespace vardolin
