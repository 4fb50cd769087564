#ifndef VARDOLIN_DATA_NUMBER_TEXT_H_
#define VARDOLIN_DATA_NUMBER_TEXT_H_

// The three forms in which numbers appear in screen, log and report lines.

#include <cstdint>
#include <string>

namespace vardolin {

// A number printed as a number: "-" or a space, the digits, one space
// (12 -> " 12 ", -3 -> "-3 ").
std::string NumberAsPrinted(int64_t v);
// The standard number-to-text conversion: "-" or a space, then the digits
// (12 -> " 12").
std::string NumberText(int64_t v);
// The plain digits, "-" first when negative (12 -> "12", -3 -> "-3").
std::string Digits(int64_t v);
// Digits(v) appended to `out`, without a string of its own.
void AppendDigits(std::string* out, int64_t v);
// NumberAsPrinted(v) appended to `out`.
void AppendNumberAsPrinted(std::string* out, int64_t v);
// Writes Digits(v) to end just before `end` and returns where it starts:
// for a text of several numbers composed in one buffer. kDigitsRoom bytes
// before `end` are enough.
inline constexpr size_t kDigitsRoom = 20;
char* PutDigits(int64_t v, char* end);

}  // namespace vardolin

#endif  // VARDOLIN_DATA_NUMBER_TEXT_H_
