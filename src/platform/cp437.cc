#include "platform/cp437.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace vardolin {
namespace {

// Code points 128..255 of code page 437, as UTF-8.
const char* const kHigh[128] = {
    "\xc3\x87", "\xc3\xbc", "\xc3\xa9", "\xc3\xa2", "\xc3\xa4", "\xc3\xa0", "\xc3\xa5", "\xc3\xa7",
    "\xc3\xaa", "\xc3\xab", "\xc3\xa8", "\xc3\xaf", "\xc3\xae", "\xc3\xac", "\xc3\x84", "\xc3\x85",
    "\xc3\x89", "\xc3\xa6", "\xc3\x86", "\xc3\xb4", "\xc3\xb6", "\xc3\xb2", "\xc3\xbb", "\xc3\xb9",
    "\xc3\xbf", "\xc3\x96", "\xc3\x9c", "\xc2\xa2", "\xc2\xa3", "\xc2\xa5", "\xe2\x82\xa7", "\xc6\x92",
    "\xc3\xa1", "\xc3\xad", "\xc3\xb3", "\xc3\xba", "\xc3\xb1", "\xc3\x91", "\xc2\xaa", "\xc2\xba",
    "\xc2\xbf", "\xe2\x8c\x90", "\xc2\xac", "\xc2\xbd", "\xc2\xbc", "\xc2\xa1", "\xc2\xab", "\xc2\xbb",
    "\xe2\x96\x91", "\xe2\x96\x92", "\xe2\x96\x93", "\xe2\x94\x82", "\xe2\x94\xa4", "\xe2\x95\xa1", "\xe2\x95\xa2", "\xe2\x95\x96",
    "\xe2\x95\x95", "\xe2\x95\xa3", "\xe2\x95\x91", "\xe2\x95\x97", "\xe2\x95\x9d", "\xe2\x95\x9c", "\xe2\x95\x9b", "\xe2\x94\x90",
    "\xe2\x94\x94", "\xe2\x94\xb4", "\xe2\x94\xac", "\xe2\x94\x9c", "\xe2\x94\x80", "\xe2\x94\xbc", "\xe2\x95\x9e", "\xe2\x95\x9f",
    "\xe2\x95\x9a", "\xe2\x95\x94", "\xe2\x95\xa9", "\xe2\x95\xa6", "\xe2\x95\xa0", "\xe2\x95\x90", "\xe2\x95\xac", "\xe2\x95\xa7",
    "\xe2\x95\xa8", "\xe2\x95\xa4", "\xe2\x95\xa5", "\xe2\x95\x99", "\xe2\x95\x98", "\xe2\x95\x92", "\xe2\x95\x93", "\xe2\x95\xab",
    "\xe2\x95\xaa", "\xe2\x94\x98", "\xe2\x94\x8c", "\xe2\x96\x88", "\xe2\x96\x84", "\xe2\x96\x8c", "\xe2\x96\x90", "\xe2\x96\x80",
    "\xce\xb1", "\xc3\x9f", "\xce\x93", "\xcf\x80", "\xce\xa3", "\xcf\x83", "\xc2\xb5", "\xcf\x84",
    "\xce\xa6", "\xce\x98", "\xce\xa9", "\xce\xb4", "\xe2\x88\x9e", "\xcf\x86", "\xce\xb5", "\xe2\x88\xa9",
    "\xe2\x89\xa1", "\xc2\xb1", "\xe2\x89\xa5", "\xe2\x89\xa4", "\xe2\x8c\xa0", "\xe2\x8c\xa1", "\xc3\xb7", "\xe2\x89\x88",
    "\xc2\xb0", "\xe2\x88\x99", "\xc2\xb7", "\xe2\x88\x9a", "\xe2\x81\xbf", "\xc2\xb2", "\xe2\x96\xa0", "\xc2\xa0",
};

const std::unordered_map<std::string, char>& ReverseTable() {
  static const auto* table = [] {
    auto* t = new std::unordered_map<std::string, char>;
    for (int i = 0; i < 128; ++i) (*t)[kHigh[i]] = static_cast<char>(128 + i);
    return t;
  }();
  return *table;
}

// Screen texts are checked byte by byte on every line: eight bytes at a
// time, each byte of a word tested by adding to it.
constexpr uint64_t kOnes = 0x0101010101010101u;
constexpr uint64_t kHighBits = 0x80 * kOnes;

uint64_t WordAt(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

}  // namespace

bool IsPrintableAscii(std::string_view text) {
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    const uint64_t w = WordAt(text.data() + i);
    // With every byte below 0x80, adding 0x60 sets a byte's high bit just
    // when it is 0x20 or more, and adding 1 just when it is 0x7F; no sum
    // carries into the next byte.
    if ((w & kHighBits) != 0 || ((w + 0x60 * kOnes) & kHighBits) != kHighBits ||
        ((w + kOnes) & kHighBits) != 0)
      return false;
  }
  for (; i < text.size(); ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (b < 0x20 || b >= 0x7F) return false;
  }
  return true;
}

std::string MaskControlBytes(std::string_view cp437) {
  std::string text(cp437);
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  return text;
}

bool HasControlBytes(std::string_view cp437) {
  // A byte below 0x20 borrows from its high bit when 0x20 is taken from
  // it; a byte of 0x80 or more is kept out by its own high bit. Every
  // line of a screen is checked: the words are joined and looked at once,
  // the last one overlapping the one before rather than read byte by byte.
  const size_t n = cp437.size();
  if (n < 8) {
    for (char c : cp437)
      if (static_cast<uint8_t>(c) < 0x20) return true;
    return false;
  }
  uint64_t joined = 0;
  for (size_t i = 0; i + 8 <= n; i += 8) {
    const uint64_t w = WordAt(cp437.data() + i);
    joined |= (w - 0x20 * kOnes) & ~w;
  }
  const uint64_t last = WordAt(cp437.data() + n - 8);
  joined |= (last - 0x20 * kOnes) & ~last;
  return (joined & kHighBits) != 0;
}

bool IsAscii(std::string_view text) {
  // A screen's whole output is checked at once: 64 bytes a step, the
  // words joined before their high bits are looked at.
  size_t i = 0;
  for (; i + 64 <= text.size(); i += 64) {
    uint64_t joined = 0;
    for (size_t k = 0; k < 64; k += 8) joined |= WordAt(text.data() + i + k);
    if (joined & kHighBits) return false;
  }
  for (; i + 8 <= text.size(); i += 8)
    if (WordAt(text.data() + i) & kHighBits) return false;
  for (; i < text.size(); ++i)
    if (static_cast<uint8_t>(text[i]) >= 128) return false;
  return true;
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  // Runs of plain ASCII go over whole.
  size_t i = 0;
  while (i < cp437.size()) {
    size_t end = i;
    while (end < cp437.size() && static_cast<uint8_t>(cp437[end]) < 128) ++end;
    out.append(cp437.substr(i, end - i));
    if (end < cp437.size()) out += kHigh[static_cast<uint8_t>(cp437[end]) - 128];
    i = end + 1;
  }
  return out;
}

std::string Utf8ToCp437(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    auto b = static_cast<uint8_t>(utf8[i]);
    size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3
               : (b >> 3) == 30 ? 4 : 1;
    if (len == 1) {
      out += b < 0x80 ? utf8[i] : '?';
      ++i;
      continue;
    }
    std::string seq(utf8.substr(i, len));
    auto it = ReverseTable().find(seq);
    out += it == ReverseTable().end() ? '?' : it->second;
    i += len;
  }
  return out;
}

}  // namespace vardolin
