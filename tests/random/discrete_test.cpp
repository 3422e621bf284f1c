// Discrete deviates: moments of fixed-seed samples, binomial symmetry, the
// Poisson table across means, and the edge cases of uniform integers,
// permutations and multinomial counts.
#include "random/discrete.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "random/generators.h"
#include "tests/random/moments.h"

namespace pelorvaine {
namespace {

using testing::ExpectMoments;

TEST(DiscreteDeviates, MomentsWithinFourStandardErrors) {
  ExpectMoments("ignuin", [] { return ignuin(3, 9); }, 6.0, 4.0);
  for (float mu : {0.5f, 4.0f, 9.99f, 10.0f, 30.0f, 250.0f})
    ExpectMoments("poissonDeviate", [mu] { return poissonDeviate(mu); }, mu, mu);
  ExpectMoments("binomial inversion", [] { return binomialDeviate(10, 0.3f); }, 3.0, 2.1);
  ExpectMoments("binomial BTPE", [] { return binomialDeviate(200, 0.4f); }, 80.0, 48.0);
  ExpectMoments("binomial above one half", [] { return binomialDeviate(100, 0.7f); }, 70.0, 21.0);
  // Failures before the 5th success: mean n(1-p)/p, variance n(1-p)/p^2.
  ExpectMoments("IGNNBN", [] { return IGNNBN(5, 0.4f); }, 7.5, 18.75);
}

TEST(DiscreteDeviates, BinomialSymmetry) {
  for (std::int32_t n : {10, 100}) {
    setAllSeeds(42, 4242);
    std::vector<std::int32_t> low;
    for (int k = 0; k < 500; ++k) low.push_back(binomialDeviate(n, 0.3f));
    setAllSeeds(42, 4242);
    for (int k = 0; k < 500; ++k) ASSERT_EQ(binomialDeviate(n, 0.7f), n - low[k]) << n;
  }
}

TEST(DiscreteDeviates, PoissonEdges) {
  setAllSeeds(1234567890, 123456789);
  EXPECT_EQ(poissonDeviate(0.0f), 0);
  EXPECT_EQ(poissonDeviate(-1.0f), 0);
  // Means 5, 20, 5 in turn: the third draw finds the table the first left
  // and draws exactly what it would have without the second.
  setAllSeeds(7, 8);
  std::vector<std::int32_t> alone;
  for (int k = 0; k < 50; ++k) alone.push_back(poissonDeviate(5.0f));
  setAllSeeds(7, 8);
  for (int k = 0; k < 50; ++k) {
    std::int32_t s1, s2;
    EXPECT_EQ(poissonDeviate(5.0f), alone[k]);
    GETSD(&s1, &s2);
    poissonDeviate(20.0f);
    SETSD(s1, s2);
  }
}

TEST(DiscreteDeviates, UniformIntegerEdges) {
  setAllSeeds(1234567890, 123456789);
  std::int32_t a, b, c, d;
  GETSD(&a, &b);
  EXPECT_EQ(ignuin(5, 5), 5);
  GETSD(&c, &d);
  EXPECT_EQ(a, c);
  EXPECT_EQ(b, d);
  // The first raw integer 695163044, less 1, modulo 7.
  EXPECT_EQ(ignuin(0, 6), 695163043 % 7);
  for (int k = 0; k < 1000; ++k) {
    const std::int32_t v = ignuin(-3, 3);
    ASSERT_GE(v, -3);
    ASSERT_LE(v, 3);
  }
}

TEST(DiscreteDeviates, PermutationEdges) {
  setAllSeeds(1234567890, 123456789);
  std::int32_t one[1] = {17};
  randomPermutation(one, 1);
  EXPECT_EQ(one[0], 17);
  EXPECT_EQ(nextRawInteger(), 695163044);  // nothing drawn
  std::vector<std::int32_t> values(50);
  std::iota(values.begin(), values.end(), 0);
  randomPermutation(values.data(), 50);
  std::vector<std::int32_t> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  for (std::int32_t k = 0; k < 50; ++k) EXPECT_EQ(sorted[k], k);
  EXPECT_NE(values, sorted);
  randomPermutation(values.data(), 0);
}

TEST(DiscreteDeviates, MultinomialCounts) {
  setAllSeeds(1234567890, 123456789);
  const float p[2] = {0.2f, 0.3f};
  double mean[3] = {0, 0, 0};
  const int draws = 20000;
  for (int k = 0; k < draws; ++k) {
    std::int32_t counts[3] = {-1, -1, -1};
    GENMUL(10, p, 3, counts);
    ASSERT_EQ(counts[0] + counts[1] + counts[2], 10);
    for (int c = 0; c < 3; ++c) mean[c] += counts[c] / static_cast<double>(draws);
  }
  // Means n p with standard errors sqrt(n p (1 - p) / draws).
  EXPECT_NEAR(mean[0], 2.0, 4.0 * std::sqrt(1.6 / draws));
  EXPECT_NEAR(mean[1], 3.0, 4.0 * std::sqrt(2.1 / draws));
  EXPECT_NEAR(mean[2], 5.0, 4.0 * std::sqrt(2.5 / draws));
  std::int32_t none[3] = {-1, -1, -1};
  GENMUL(0, p, 3, none);
  EXPECT_EQ(none[0] + none[1] + none[2], 0);
  EXPECT_EQ(none[2], 0);
}

}  // namespace
}  // namespace pelorvaine
