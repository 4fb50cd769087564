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
inline int16_t DecodeInt16(std::string_view rec, size_t offset);
inline int32_t DecodeInt32(std::string_view rec, size_t offset);
inline char DecodeChar(std::string_view rec, size_t offset);
// The `width` bytes at offset, as stored (missing bytes read as spaces).
std::string DecodeRawText(std::string_view rec, size_t offset, size_t width);
// The same into `out`, whose room is reused.
void DecodeRawTextInto(std::string* out, std::string_view rec, size_t offset, size_t width);
// The text field with its trailing spaces removed.
std::string DecodeText(std::string_view rec, size_t offset, size_t width);
// The same into `out`, whose room is reused.
void DecodeTextInto(std::string* out, std::string_view rec, size_t offset, size_t width);

// Writers grow `rec` with zero bytes when it is shorter than offset + width.
inline void EncodeInt16(std::string* rec, size_t offset, int16_t v);
inline void EncodeInt32(std::string* rec, size_t offset, int32_t v);
inline void EncodeChar(std::string* rec, size_t offset, char c);
// Pads with spaces or cuts to `width`.
void EncodeText(std::string* rec, size_t offset, size_t width,
                std::string_view text);

std::string TrimRight(std::string_view s);
// TrimRight without a copy: a view of `s` up to its last non-blank.
std::string_view TrimRightView(std::string_view s);
std::string TrimLeft(std::string_view s);
// Both sides: the "trimmed" of the record descriptions.
std::string Trim(std::string_view s);
// Trim without a copy.
std::string_view TrimView(std::string_view s);
std::string ToUpper(std::string_view s);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// The integer and character fields are read and written for every record
// of a run: inline, so that a field costs a few instructions.
namespace coding_detail {

inline uint8_t ByteAt(std::string_view rec, size_t i) {
  return i < rec.size() ? static_cast<uint8_t>(rec[i]) : 0;
}

inline void Grow(std::string* rec, size_t size) {
  if (rec->size() < size) rec->resize(size, '\0');
}

}  // namespace coding_detail

inline int16_t DecodeInt16(std::string_view rec, size_t offset) {
  using coding_detail::ByteAt;
  // A field inside the record in one check (a single load, once compiled).
  if (rec.size() >= 2 && offset <= rec.size() - 2) {
    const auto* p = reinterpret_cast<const unsigned char*>(rec.data() + offset);
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
  }
  return static_cast<int16_t>(
      static_cast<uint16_t>(ByteAt(rec, offset) | (ByteAt(rec, offset + 1) << 8)));
}

inline int32_t DecodeInt32(std::string_view rec, size_t offset) {
  using coding_detail::ByteAt;
  if (rec.size() >= 4 && offset <= rec.size() - 4) {
    const auto* p = reinterpret_cast<const unsigned char*>(rec.data() + offset);
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) |
                                (static_cast<uint32_t>(p[3]) << 24));
  }
  const uint32_t v = static_cast<uint32_t>(ByteAt(rec, offset)) |
                     (static_cast<uint32_t>(ByteAt(rec, offset + 1)) << 8) |
                     (static_cast<uint32_t>(ByteAt(rec, offset + 2)) << 16) |
                     (static_cast<uint32_t>(ByteAt(rec, offset + 3)) << 24);
  return static_cast<int32_t>(v);
}

inline char DecodeChar(std::string_view rec, size_t offset) {
  return static_cast<char>(coding_detail::ByteAt(rec, offset));
}

inline void EncodeInt16(std::string* rec, size_t offset, int16_t v) {
  coding_detail::Grow(rec, offset + 2);
  const auto u = static_cast<uint16_t>(v);
  char* p = rec->data() + offset;
  p[0] = static_cast<char>(u & 0xff);
  p[1] = static_cast<char>(u >> 8);
}

inline void EncodeInt32(std::string* rec, size_t offset, int32_t v) {
  coding_detail::Grow(rec, offset + 4);
  const auto u = static_cast<uint32_t>(v);
  char* p = rec->data() + offset;
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((u >> (8 * i)) & 0xff);
}

inline void EncodeChar(std::string* rec, size_t offset, char c) {
  coding_detail::Grow(rec, offset + 1);
  (*rec)[offset] = c;
}

}  // namespace vardolin

#endif  // VARDOLIN_DATA_CODING_H_
