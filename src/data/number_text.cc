#include "data/number_text.h"

namespace vardolin {
namespace {

// Writes `sign` (if any), the digits of the magnitude, then `tail` (if
// any) to end just before `end`, and returns where they start; unsigned so
// that INT64_MIN has its digits. 22 bytes before `end` are enough.
char* Compose(int64_t v, char sign, char tail, char* end) {
  uint64_t m =
      v < 0 ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  char* p = end;
  if (tail != '\0') *--p = tail;
  // Two digits a step: screen and log lines hold many numbers.
  while (m >= 100) {
    const auto two = static_cast<unsigned>(m % 100);
    m /= 100;
    *--p = static_cast<char>('0' + two % 10);
    *--p = static_cast<char>('0' + two / 10);
  }
  if (m >= 10) {
    *--p = static_cast<char>('0' + m % 10);
    m /= 10;
  }
  *--p = static_cast<char>('0' + m);
  if (sign != '\0') *--p = sign;
  return p;
}

std::string Compose(int64_t v, char sign, char tail) {
  char text[22];
  char* end = text + sizeof text;
  return std::string(Compose(v, sign, tail, end), end);
}

}  // namespace

std::string NumberAsPrinted(int64_t v) { return Compose(v, v < 0 ? '-' : ' ', ' '); }

std::string NumberText(int64_t v) { return Compose(v, v < 0 ? '-' : ' ', '\0'); }

std::string Digits(int64_t v) { return Compose(v, v < 0 ? '-' : '\0', '\0'); }

char* PutDigits(int64_t v, char* end) { return Compose(v, v < 0 ? '-' : '\0', '\0', end); }

void AppendDigits(std::string* out, int64_t v) {
  char text[kDigitsRoom];
  char* end = text + sizeof text;
  const char* begin = PutDigits(v, end);
  out->append(begin, static_cast<size_t>(end - begin));
}

void AppendNumberAsPrinted(std::string* out, int64_t v) {
  char text[kDigitsRoom + 2];
  char* end = text + sizeof text;
  const char* begin = Compose(v, v < 0 ? '-' : ' ', ' ', end);
  out->append(begin, static_cast<size_t>(end - begin));
}

}  // namespace vardolin
