#include "data/number_text.h"

namespace vardolin {
namespace {

// Digits of the magnitude; unsigned so that INT64_MIN has one.
std::string Magnitude(int64_t v) {
  uint64_t m =
      v < 0 ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  std::string out;
  do {
    out.insert(out.begin(), static_cast<char>('0' + m % 10));
    m /= 10;
  } while (m != 0);
  return out;
}

}  // namespace

std::string NumberAsPrinted(int64_t v) { return NumberText(v) + " "; }

std::string NumberText(int64_t v) { return (v < 0 ? "-" : " ") + Magnitude(v); }

std::string Digits(int64_t v) { return (v < 0 ? "-" : "") + Magnitude(v); }

}  // namespace vardolin
