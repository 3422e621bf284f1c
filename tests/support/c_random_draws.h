// Test helper: a draw of exactly 1.0 from UniformRandom, built on whatever
// C library generator the tests run with. UniformRandom turns a draw r of
// rand() into float(r) * 2^-31 in single precision, so the largest draws
// round up to 1.0; which seed or draw gives one depends on the C library,
// so the draw is found by counting instead of taken from a fixed seed.
#ifndef PELORVAINE_TESTS_SUPPORT_C_RANDOM_DRAWS_H
#define PELORVAINE_TESTS_SUPPORT_C_RANDOM_DRAWS_H

#include <cstdlib>

namespace pelorvaine::testing {

// UniformRandom's value of the C library draw r, worked out here.
inline double UniformOfDraw(int r) {
  return static_cast<double>(static_cast<float>(r) * 4.656613e-10f);
}

// Whether this C library's rand() can give a draw that becomes 1.0.
inline bool CanDrawAOne() { return UniformOfDraw(RAND_MAX) == 1.0; }

// The number of draws after srand(1) before the first that becomes 1.0;
// -1 when none comes within 2^30 draws.
inline long DrawsBeforeAOne() {
  constexpr long kBound = 1L << 30;
  std::srand(1);
  for (long draws = 0; draws < kBound; ++draws) {
    if (UniformOfDraw(std::rand()) == 1.0) return draws;
  }
  return -1;
}

// Seeds the C library's generator with 1 and makes `draws` draws: the next
// draw of a positive state word (one that does not reseed) is the 1.0.
inline void PlaceBeforeTheOne(long draws) {
  std::srand(1);
  for (long k = 0; k < draws; ++k) std::rand();
}

}  // namespace pelorvaine::testing

#endif
