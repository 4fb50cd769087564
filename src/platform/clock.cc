/*
 * Formats and parses moments in time and supplies the system clock. The helpers work on a DateTime
 * passed to them and do not read the clock. SystemClock decides once, at construction, between a
 * fixed moment and the system's local time.
 */
#include "platform/clock.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include <sys/time.h>

#include "platform/platform.h"

namespace vardolin {

std::string DateText(const DateTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.month, t.day, t.year);
  return buf;
}

std::string TimeText(const DateTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return buf;
}

// 23:59 gives 2359, so a valid time fits easily in int16.
int16_t ClockValue(const DateTime& t) {
  return static_cast<int16_t>(t.hour * 100 + t.minute);
}

double TimerValue(const DateTime& t) {
  return t.hour * 3600.0 + t.minute * 60.0 + t.second + t.hundredths / 100.0;
}

bool ParseDateTime(const std::string& text, DateTime* out) {
  // Parsing into a local leaves *out unchanged on failure.
  DateTime t;
  char tail;
  // The final %c catches trailing text: one extra character makes the count 7, and a short text
  // gives fewer than 6.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &t.year, &t.month,
                  &t.day, &t.hour, &t.minute, &t.second, &tail) != 6)
    return false;
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (t.year < 1 || t.year > 9999 || t.month < 1 || t.month > 12 ||
      t.day < 1 || t.day > kDays[t.month - 1] || t.hour < 0 || t.hour > 23 ||
      t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59)
    return false;
  *out = t;
  return true;
}

namespace {

class SystemClock : public Clock {
 public:
  SystemClock() {
    const char* fixed = std::getenv("VARDOLIN_NOW");
    // An empty variable counts as unset.
    if (fixed != nullptr && *fixed != '\0') {
      if (!ParseDateTime(fixed, &fixed_)) {
        std::fprintf(stderr,
                     "VARDOLIN_NOW must be \"YYYY-MM-DD HH:MM:SS\"; ignored\n");
      } else {
        is_fixed_ = true;
      }
    }
  }

  DateTime Now() override {
    // A fixed moment has hundredths 0, since the parsed text carries none.
    if (is_fixed_) return fixed_;
    timeval tv;
    gettimeofday(&tv, nullptr);
    std::tm tm;
    localtime_r(&tv.tv_sec, &tm);
    DateTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    // Microseconds become 0 to 99, cut rather than rounded: 987654 gives 98.
    t.hundredths = static_cast<int>(tv.tv_usec / 10000);
    return t;
  }

 private:
  bool is_fixed_ = false;
  DateTime fixed_;
};

}  // namespace

std::unique_ptr<Clock> NewSystemClock() { return std::make_unique<SystemClock>(); }

}  // namespace vardolin
