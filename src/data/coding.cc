#include "data/coding.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vardolin {
namespace {

// Where the text ends once its trailing spaces are cut. Fields are mostly
// padding: eight bytes are compared at a time.
size_t TrimmedEnd(std::string_view s) {
  constexpr uint64_t kEightSpaces = 0x2020202020202020u;
  size_t end = s.size();
  while (end >= 8) {
    uint64_t word;
    std::memcpy(&word, s.data() + end - 8, 8);
    const uint64_t differs = word ^ kEightSpaces;
    // Little-endian, the last byte is the word's top: its top zero bytes
    // are the blanks that end it.
    if constexpr (std::endian::native == std::endian::little) {
      if (differs != 0) return end - static_cast<size_t>(std::countl_zero(differs)) / 8;
    } else if (differs != 0) {
      break;
    }
    end -= 8;
  }
  while (end > 0 && s[end - 1] == ' ') --end;
  return end;
}

// TrimRight(DecodeRawText(...)) without the padded copy: the blanks that
// stand for bytes past the record are trimmed anyway.
std::string_view TextField(std::string_view rec, size_t offset, size_t width) {
  std::string_view text = offset < rec.size() ? rec.substr(offset, width) : std::string_view();
  return text.substr(0, TrimmedEnd(text));
}

}  // namespace

std::string DecodeRawText(std::string_view rec, size_t offset, size_t width) {
  std::string out;
  DecodeRawTextInto(&out, rec, offset, width);
  return out;
}

void DecodeRawTextInto(std::string* out, std::string_view rec, size_t offset, size_t width) {
  const std::string_view held = offset < rec.size() ? rec.substr(offset, width) : std::string_view();
  out->assign(held);
  out->resize(width, ' ');
}

std::string DecodeText(std::string_view rec, size_t offset, size_t width) {
  return std::string(TextField(rec, offset, width));
}

void DecodeTextInto(std::string* out, std::string_view rec, size_t offset, size_t width) {
  out->assign(TextField(rec, offset, width));
}

void EncodeText(std::string* rec, size_t offset, size_t width,
                std::string_view text) {
  coding_detail::Grow(rec, offset + width);
  const size_t n = std::min(width, text.size());
  char* p = rec->data() + offset;
  if (n > 0) std::memcpy(p, text.data(), n);
  std::memset(p + n, ' ', width - n);
}

std::string TrimRight(std::string_view s) { return std::string(TrimRightView(s)); }

std::string_view TrimRightView(std::string_view s) { return s.substr(0, TrimmedEnd(s)); }

std::string TrimLeft(std::string_view s) {
  size_t begin = 0;
  while (begin < s.size() && s[begin] == ' ') ++begin;
  return std::string(s.substr(begin));
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

std::string_view TrimView(std::string_view s) {
  s = s.substr(0, TrimmedEnd(s));
  size_t begin = 0;
  while (begin < s.size() && s[begin] == ' ') ++begin;
  return s.substr(begin);
}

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
