#ifndef VARDOLIN_DATA_JULIAN_H_
#define VARDOLIN_DATA_JULIAN_H_

// Day numbers ("Julian dates"): year x 1000 + day of the year, the form
// stored in every record and exchanged between realms. February has 29 days
// in every year divisible by 4 (no century rule); differences are plain
// subtractions, so they are whole days only within one year.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace vardolin {

bool IsLeapYear(int64_t year);
// Days of month 1..12 of `year`; 0 for any other month.
int MonthLength(int month, int64_t year);

// Day number of a date text mm-dd-yyyy. Each of the three parts counts as
// the value of its leading digits (0 when it has none), so garbage text
// gives a small or zero day number, never a failure; a month above 12
// counts as the sum of all twelve months.
int32_t GetJulian(std::string_view date_text);

// Day number of a calendar date, computed as GetJulian does.
int32_t DayNumber(const DateTime& t);

// Days from a fixed origin to `day_number`: the difference of two counts is
// the true number of days between them, also across year ends (the plain
// difference of 1997001 and 1996366 is 635, of their counts 1). The day of
// the year is taken as it is stored, so a value beyond the year's length
// counts on into the next year; within one year the difference of two
// counts equals the plain difference.
int64_t DayCount(int32_t day_number);
// True days from `from` to `to`, negative when `to` is the earlier day.
int64_t DaysBetween(int32_t from, int32_t to);

// "d-m-yyyy" without leading zeros (1997064 -> "5-3-1997"). A day of the
// year beyond the last month falls in December ("66-12-1997" for 1997400);
// day of the year 0 or a negative number gives day 0 or a negative day of
// January, without failing.
std::string ConvertJulian(int32_t day_number);

// "Mar 5 1997". With `day` 0 the three values are taken from `today`. A
// month outside 1..12 shows as "???".
std::string NewsDate(int day, int month, int year, const DateTime& today);

}  // namespace vardolin

#endif  // VARDOLIN_DATA_JULIAN_H_
