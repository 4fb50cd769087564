/*
 * Converts between calendar dates and day numbers. Both ways in, from a text and from a clock
 * date, go through Julian, and the month lengths it adds up are the ones ConvertJulian subtracts
 * again. DayCount has to follow the same leap rule as IsLeapYear, or differences across year ends
 * go wrong.
 */
#include "data/julian.h"

#include "data/number_text.h"
#include "platform/checked.h"

namespace vardolin {
namespace {

constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr const char* kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr",
                                         "May", "Jun", "Jul", "Aug",
                                         "Sep", "Oct", "Nov", "Dec"};

// Value of the leading digits of text[pos, pos + width); 0 when none.
int LeadingDigits(std::string_view text, size_t pos, size_t width) {
  int v = 0;
  for (size_t i = pos; i < pos + width && i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') break;
    v = v * 10 + (text[i] - '0');
  }
  return v;
}

// Bounded inputs: month and day at most 99, year at most 9999 from a date
// text; DayNumber's callers pass clock dates.
int64_t Julian(int64_t year, int month, int64_t day) {
  int64_t before = 0;
  for (int m = 1; m < month && m <= 12; ++m) before += MonthLength(m, year);
  return year * 1000 + before + day;
}

}  // namespace

bool IsLeapYear(int64_t year) { return year % 4 == 0; }

int MonthLength(int month, int64_t year) {
  if (month < 1 || month > 12) return 0;
  if (month == 2 && IsLeapYear(year)) return 29;
  return kMonthDays[month - 1];
}

int32_t GetJulian(std::string_view date_text) {
  // The parts sit at fixed positions and the separators are not looked at, so month and day need
  // two digits: "3-5-1997" would read as month 3, day 0, year 97.
  int month = LeadingDigits(date_text, 0, 2);
  int day = LeadingDigits(date_text, 3, 2);
  int year = LeadingDigits(date_text, 6, 4);
  return static_cast<int32_t>(Julian(year, month, day));
}

int32_t DayNumber(const DateTime& t) {
  return CheckedCast<int32_t>(Julian(t.year, t.month, t.day));
}

int64_t DayCount(int32_t day_number) {
  const int64_t year = FloorDiv<int64_t>(day_number, 1000);
  const int64_t day = day_number - year * 1000;
  // Leap years among the years 0 .. year - 1 (negative years count back).
  const int64_t leaps = FloorDiv<int64_t>(year + 3, 4);
  // 1997001 gives 728905 + 500 + 1 = 729406 and 1996366 gives 728540 + 499 + 366 = 729405, one day
  // apart.
  return year * 365 + leaps + day;
}

int64_t DaysBetween(int32_t from, int32_t to) {
  return DayCount(to) - DayCount(from);
}

std::string ConvertJulian(int32_t day_number) {
  int32_t year = day_number / 1000;
  int32_t day = day_number % 1000;
  int month = 1;
  int32_t total = MonthLength(1, year);
  // total is the length of the current month, not a running sum: for 1997064 day goes 64, 33, 5
  // while month goes 1, 2, 3. Stopping at month 12 leaves any excess in December.
  while (total < day && month < 12) {
    day -= MonthLength(month, year);
    ++month;
    total = MonthLength(month, year);
  }
  return Digits(day) + "-" + Digits(month) + "-" + Digits(year);
}

std::string NewsDate(int day, int month, int year, const DateTime& today) {
  if (day == 0) {
    day = today.day;
    month = today.month;
    year = today.year;
  }
  std::string name = month >= 1 && month <= 12 ? kMonthNames[month - 1] : "???";
  return name + " " + Digits(day) + " " + Digits(year);
}

}  // namespace vardolin
