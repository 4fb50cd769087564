#ifndef VARDOLIN_PLATFORM_CP437_H_
#define VARDOLIN_PLATFORM_CP437_H_

#include <string>
#include <string_view>

namespace vardolin {

// Code page 437 bytes as UTF-8; bytes below 32 and 127 pass through as the
// control characters they are.
std::string Cp437ToUtf8(std::string_view cp437);
// Whether every byte is below 128: such text reads the same in both.
bool IsAscii(std::string_view text);
// UTF-8 text as code page 437; characters it lacks become "?".
std::string Utf8ToCp437(std::string_view utf8);
// The text with every byte below 32 as "?", for a line of a log: a peer's
// LF or NUL must not break the CR LF lines. Letters above 127 stay.
std::string MaskControlBytes(std::string_view cp437);
// Whether some byte is below 32, which MaskControlBytes would change.
bool HasControlBytes(std::string_view cp437);
// Whether every byte is a printable ASCII character (32..126).
bool IsPrintableAscii(std::string_view text);

}  // namespace vardolin

#endif  // VARDOLIN_PLATFORM_CP437_H_
