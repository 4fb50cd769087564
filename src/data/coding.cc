#include "data/coding.h"

#include <algorithm>

namespace vardolin {
namespace {

uint8_t ByteAt(std::string_view rec, size_t i) {
  return i < rec.size() ? static_cast<uint8_t>(rec[i]) : 0;
}

void Grow(std::string* rec, size_t size) {
  if (rec->size() < size) rec->resize(size, '\0');
}

}  // namespace

int16_t DecodeInt16(std::string_view rec, size_t offset) {
  uint16_t v = static_cast<uint16_t>(ByteAt(rec, offset) |
                                     (ByteAt(rec, offset + 1) << 8));
  return static_cast<int16_t>(v);
}

int32_t DecodeInt32(std::string_view rec, size_t offset) {
  uint32_t v = static_cast<uint32_t>(ByteAt(rec, offset)) |
               (static_cast<uint32_t>(ByteAt(rec, offset + 1)) << 8) |
               (static_cast<uint32_t>(ByteAt(rec, offset + 2)) << 16) |
               (static_cast<uint32_t>(ByteAt(rec, offset + 3)) << 24);
  return static_cast<int32_t>(v);
}

char DecodeChar(std::string_view rec, size_t offset) {
  return static_cast<char>(ByteAt(rec, offset));
}

std::string DecodeRawText(std::string_view rec, size_t offset, size_t width) {
  std::string out(width, ' ');
  for (size_t i = 0; i < width && offset + i < rec.size(); ++i)
    out[i] = rec[offset + i];
  return out;
}

std::string DecodeText(std::string_view rec, size_t offset, size_t width) {
  // TrimRight(DecodeRawText(...)) without the padded copy: the blanks that
  // stand for bytes past the record are trimmed anyway.
  std::string_view text = offset < rec.size() ? rec.substr(offset, width) : std::string_view();
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return std::string(text.substr(0, end));
}

void EncodeInt16(std::string* rec, size_t offset, int16_t v) {
  Grow(rec, offset + 2);
  uint16_t u = static_cast<uint16_t>(v);
  (*rec)[offset] = static_cast<char>(u & 0xff);
  (*rec)[offset + 1] = static_cast<char>(u >> 8);
}

void EncodeInt32(std::string* rec, size_t offset, int32_t v) {
  Grow(rec, offset + 4);
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i)
    (*rec)[offset + i] = static_cast<char>((u >> (8 * i)) & 0xff);
}

void EncodeChar(std::string* rec, size_t offset, char c) {
  Grow(rec, offset + 1);
  (*rec)[offset] = c;
}

void EncodeText(std::string* rec, size_t offset, size_t width,
                std::string_view text) {
  Grow(rec, offset + width);
  for (size_t i = 0; i < width; ++i)
    (*rec)[offset + i] = i < text.size() ? text[i] : ' ';
}

std::string TrimRight(std::string_view s) {
  size_t end = s.size();
  while (end > 0 && s[end - 1] == ' ') --end;
  return std::string(s.substr(0, end));
}

std::string TrimLeft(std::string_view s) {
  size_t begin = 0;
  while (begin < s.size() && s[begin] == ' ') ++begin;
  return std::string(s.substr(begin));
}

std::string Trim(std::string_view s) { return TrimLeft(TrimRight(s)); }

std::string ToUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ToUpper(a) == ToUpper(b);
}

}  // namespace vardolin
