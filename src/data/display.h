#ifndef VARDOLIN_DATA_DISPLAY_H_
#define VARDOLIN_DATA_DISPLAY_H_

// Display codes of game texts and .vdi display files: "^" followed by one
// character sets a colour or attribute. A code takes two characters in the
// file and none on screen.

#include <string>
#include <string_view>

namespace vardolin {

constexpr char kCodeMark = '^';
// "^" + this character clears the screen.
constexpr char kClearScreenCode = '\x0f';

// The ANSI sequence of the code character `c`; empty when `c` is no code.
std::string_view AnsiForCode(char c);

// The line with every code ("^" and the character after it) removed: the
// .asc form, and the handle without colour codes that handle look-ups also
// compare. A "^" that ends the line has no code character and is removed
// alone, so a line of only codes becomes empty.
std::string StripCodes(std::string_view line);

// The .ans form: every code replaced by its ANSI sequence; a code whose
// character is not in the table is dropped with its character, and a "^"
// that ends the line is dropped.
std::string CodesToAnsi(std::string_view line);

}  // namespace vardolin

#endif  // VARDOLIN_DATA_DISPLAY_H_
