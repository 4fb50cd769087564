#ifndef VARDOLIN_DATA_CODING_H_
#define VARDOLIN_DATA_CODING_H_

// Field encodings of every record: little-endian two's-complement integers
// and space-padded code page 437 text, at fixed offsets of a record.

#include <cstdint>
#include <string>
#include <string_view>

namespace vardolin {

// Readers take a record that may be shorter than its layout (a truncated
// last record): missing bytes read as zero.
int16_t DecodeInt16(std::string_view rec, size_t offset);
int32_t DecodeInt32(std::string_view rec, size_t offset);
char DecodeChar(std::string_view rec, size_t offset);
// The `width` bytes at offset, as stored (missing bytes read as spaces).
std::string DecodeRawText(std::string_view rec, size_t offset, size_t width);
// The text field with its trailing spaces removed.
std::string DecodeText(std::string_view rec, size_t offset, size_t width);

// Writers grow `rec` with zero bytes when it is shorter than offset + width.
void EncodeInt16(std::string* rec, size_t offset, int16_t v);
void EncodeInt32(std::string* rec, size_t offset, int32_t v);
void EncodeChar(std::string* rec, size_t offset, char c);
// Pads with spaces or cuts to `width`.
void EncodeText(std::string* rec, size_t offset, size_t width,
                std::string_view text);

std::string TrimRight(std::string_view s);
std::string TrimLeft(std::string_view s);
// Both sides: the "trimmed" of the record descriptions.
std::string Trim(std::string_view s);
std::string ToUpper(std::string_view s);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace vardolin

#endif  // VARDOLIN_DATA_CODING_H_
