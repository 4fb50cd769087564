/*
 * Steps a 64-bit state by a fixed odd constant and scrambles it into each draw. Next and Between
 * share that state, so a draw by one shifts what the other returns.
 */
#include "platform/random.h"

#include <cstring>

namespace vardolin {
namespace {

uint64_t SplitMix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

}  // namespace

void Random::Seed(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  state_ = SplitMix(state_ ^ SplitMix(bits));
}

uint64_t Random::NextBits() {
  state_ += 0x9e3779b97f4a7c15ULL;
  uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

double Random::Next() {
  // The top 53 bits over 2^53: at most 1 - 2^-53, so never 1.0.
  return static_cast<double>(NextBits() >> 11) * (1.0 / 9007199254740992.0);
}

int64_t Random::Between(int64_t lo, int64_t hi) {
  if (hi <= lo) return lo;
  // Unsigned, as hi - lo can overflow int64_t; the full range wraps to 0.
  uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo) + 1;
  if (span == 0) return static_cast<int64_t>(NextBits());  // full range
  return static_cast<int64_t>(static_cast<uint64_t>(lo) + NextBits() % span);
}

}  // namespace vardolin
