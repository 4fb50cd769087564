#ifndef VARDOLIN_DATA_CODEC_TEST_UTIL_H_
#define VARDOLIN_DATA_CODEC_TEST_UTIL_H_

// Checks shared by the record codec tests: decode then encode gives the
// same bytes, only the bytes no field covers keep the buffer's old content,
// and a short record decodes without reading past its end.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vardolin::testing {

// Deterministic bytes of every value, spaces included.
inline std::string PatternBytes(size_t n, uint32_t seed) {
  std::string out(n, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : out) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 16);
  }
  return out;
}

// `uncovered`: [offset, offset + width) ranges that belong to no field.
template <typename Record>
void ExpectCodecRoundTrip(
    std::vector<std::pair<size_t, size_t>> uncovered = {}) {
  const size_t n = Record::kRecordSize;
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    std::string orig = PatternBytes(n, seed);
    std::string rec = orig;
    Record::Decode(orig).Encode(&rec);
    EXPECT_EQ(rec, orig) << "seed " << seed;

    std::string other = PatternBytes(n, seed + 100);
    std::string onto = other;
    Record::Decode(orig).Encode(&onto);
    std::vector<bool> is_uncovered(n, false);
    for (auto [offset, width] : uncovered)
      for (size_t i = offset; i < offset + width; ++i) is_uncovered[i] = true;
    for (size_t i = 0; i < n; ++i)
      EXPECT_EQ(onto[i], is_uncovered[i] ? other[i] : orig[i]) << "byte " << i;

    // A short record (the last one of a file cut short) decodes as if
    // padded; under ASan a read past its end fails the test.
    for (size_t len : {size_t{0}, size_t{1}, n / 2, n - 1}) {
      std::string cut = orig.substr(0, len);
      std::string back;
      Record::Decode(cut).Encode(&back);
      ASSERT_EQ(back.size(), n);
      for (size_t i = 0; i < len; ++i) {
        if (is_uncovered[i]) continue;
        EXPECT_EQ(back[i], cut[i]) << "length " << len << " byte " << i;
      }
    }
  }
}

}  // namespace vardolin::testing

#endif  // VARDOLIN_DATA_CODEC_TEST_UTIL_H_
