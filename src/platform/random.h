#ifndef VARDOLIN_PLATFORM_RANDOM_H_
#define VARDOLIN_PLATFORM_RANDOM_H_

#include <cstdint>

namespace vardolin {

// The one uniform pseudo-random generator. Seed mixes the value into the
// current state, so reseeding twice from the same value (two reseeds in the
// same clock tick) does not repeat the earlier draws.
class Random {
 public:
  Random() = default;
  void Seed(double value);
  // Uniform in [0, 1).
  double Next();
  // Uniform integer in lo..hi inclusive (lo <= hi).
  int64_t Between(int64_t lo, int64_t hi);

 private:
  uint64_t NextBits();
  uint64_t state_ = 0x853c49e6748fea9bULL;
};

}  // namespace vardolin

#endif  // VARDOLIN_PLATFORM_RANDOM_H_
