// Small shared utilities: the last component of a path, and a uniform random
// number service over the C library generator with a caller-held seed word.
#include "support/utility.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace pelorvaine {

const char* BaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

void SetRandomSeed(long* state, long* seed) {
  long s = *seed;
  if (s == 0) {
    s = static_cast<long>(std::time(nullptr));
    *seed = s;
  }
  if (s > 0) {
    s = -s;
    *seed = s;
  }
  *state = s;
}

long SetRandomSeedValue(long* state, long seed) {
  SetRandomSeed(state, &seed);
  return seed;
}

long SeedFromClock(long* state) { return SetRandomSeedValue(state, 0); }

double UniformRandom(long* state) {
  if (*state <= 0) {
    *state = -*state;
    std::srand(static_cast<unsigned>(*state));
  }
  const int r = std::rand();
  *state = r;
  // 2^-31 as the single-precision constant; the product stays in single
  // precision, so the largest draws round up to exactly 1.0.
  return static_cast<double>(static_cast<float>(r) * 4.656613e-10f);
}

}  // namespace pelorvaine
