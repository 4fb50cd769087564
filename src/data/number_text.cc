#include "data/number_text.h"

namespace vardolin {
namespace {

// `sign` (if any), the digits of the magnitude, then `tail` (if any);
// unsigned so that INT64_MIN has its digits.
std::string Compose(int64_t v, char sign, char tail) {
  uint64_t m =
      v < 0 ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  char text[22];
  char* end = text + sizeof text;
  char* p = end;
  if (tail != '\0') *--p = tail;
  do {
    *--p = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m != 0);
  if (sign != '\0') *--p = sign;
  return std::string(p, end);
}

}  // namespace

std::string NumberAsPrinted(int64_t v) { return Compose(v, v < 0 ? '-' : ' ', ' '); }

std::string NumberText(int64_t v) { return Compose(v, v < 0 ? '-' : ' ', '\0'); }

std::string Digits(int64_t v) { return Compose(v, v < 0 ? '-' : '\0', '\0'); }

}  // namespace vardolin
