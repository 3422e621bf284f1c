// Sample moments of a fixed-seed run of deviates, checked against the
// distribution's mean and variance within a number of standard errors,
// fixtures that start each test from a fresh generator state and leave it
// behind, and a way to make the next raw integer any chosen value.
#ifndef PELORVAINE_TESTS_RANDOM_MOMENTS_H
#define PELORVAINE_TESTS_RANDOM_MOMENTS_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>

#include "random/generators.h"

namespace pelorvaine::testing {

// Draws of one deviate; the standard error of the variance comes from the
// sample's own fourth central moment.
constexpr int kSampleSize = 200000;
constexpr double kStandardErrors = 4.0;

inline void ExpectMoments(const char* name, const std::function<double()>& draw, double mean,
                          double variance) {
  SCOPED_TRACE(name);
  setAllSeeds(1234567890, 123456789);
  double sum = 0.0;
  static double values[kSampleSize];
  for (int k = 0; k < kSampleSize; ++k) sum += values[k] = draw();
  const double m = sum / kSampleSize;
  double m2 = 0.0, m4 = 0.0;
  for (int k = 0; k < kSampleSize; ++k) {
    const double e = (values[k] - m) * (values[k] - m);
    m2 += e;
    m4 += e * e;
  }
  m2 /= kSampleSize - 1;
  m4 /= kSampleSize;
  EXPECT_NEAR(m, mean, kStandardErrors * std::sqrt(variance / kSampleSize)) << "mean";
  EXPECT_NEAR(m2, variance, kStandardErrors * std::sqrt((m4 - m2 * m2) / kSampleSize))
      << "variance";
}

// For tests that use the generators: each starts from the state of a fresh
// process and leaves that state behind, whatever ran before or runs after
// (seeds, current generator, antithetic switches, the initialised flags).
class FreshGenerators : public ::testing::Test {
 protected:
  void SetUp() override { resetGeneratorState(); }
  void TearDown() override { resetGeneratorState(); }
};

// The same, with every generator at the default seeds before the test.
class SeededGenerators : public FreshGenerators {
 protected:
  static constexpr std::int32_t kSeed1 = 1234567890, kSeed2 = 123456789;
  void SetUp() override {
    FreshGenerators::SetUp();
    setAllSeeds(kSeed1, kSeed2);
  }
};

// (a^e) mod m by repeated squaring.
inline std::int64_t PowerMod(std::int64_t a, std::int64_t e, std::int64_t m) {
  std::int64_t r = 1;
  for (a %= m; e > 0; e >>= 1, a = a * a % m)
    if (e & 1) r = r * a % m;
  return r;
}

// Sets the current generator so that its next raw integer is z (1 .. 2147483561):
// the states after the step are (z + 1, 1), undone through the inverse
// multipliers (Fermat: the moduli are prime).
inline void MakeNextRawInteger(std::int32_t z) {
  const std::int64_t inverse1 = PowerMod(40014, 2147483563 - 2, 2147483563);
  const std::int64_t inverse2 = PowerMod(40692, 2147483399 - 2, 2147483399);
  SETSD(static_cast<std::int32_t>((z + 1LL) * inverse1 % 2147483563),
        static_cast<std::int32_t>(inverse2));
}

}  // namespace pelorvaine::testing

#endif
