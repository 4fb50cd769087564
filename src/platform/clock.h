#ifndef VARDOLIN_PLATFORM_CLOCK_H_
#define VARDOLIN_PLATFORM_CLOCK_H_

#include <cstdint>
#include <string>

namespace vardolin {

struct DateTime {
  int year = 1980;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

// The clock seam. The real clock reads VARDOLIN_NOW ("YYYY-MM-DD HH:MM:SS")
// when it is set and then always answers that moment.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime Now() = 0;
};

// mm-dd-yyyy
std::string DateText(const DateTime& t);
// hh:mm:ss
std::string TimeText(const DateTime& t);
// hour x 100 + minute
int16_t ClockValue(const DateTime& t);
// Seconds since midnight, with hundredths: the tick counter for reseeding.
double TimerValue(const DateTime& t);

// Parses "YYYY-MM-DD HH:MM:SS"; false when the text is not such a moment.
bool ParseDateTime(const std::string& text, DateTime* out);

}  // namespace vardolin

#endif  // VARDOLIN_PLATFORM_CLOCK_H_
