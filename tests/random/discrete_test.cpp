// Discrete deviates: moments of fixed-seed samples, binomial symmetry, the
// Poisson table across means, the edge cases of uniform integers,
// permutations and multinomial counts, binomial, Poisson and negative
// binomial deviates at extreme parameters against their probabilities, and
// the parameters that stop.
#include "random/discrete.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iomanip>
#include <limits>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "random/generators.h"
#include "tests/random/goodness_of_fit.h"
#include "tests/random/moments.h"
#include "tests/random/normal_reference.h"

namespace pelorvaine {
namespace {

using testing::ChiSquare;
using testing::ExpectMoments;
using testing::MakeNextRawInteger;
using testing::RawIntegerFor;

class DiscreteDeviates : public testing::SeededGenerators {};

TEST_F(DiscreteDeviates, MomentsWithinFourStandardErrors) {
  ExpectMoments("ignuin", [] { return ignuin(3, 9); }, 6.0, 4.0);
  for (float mu : {0.5f, 4.0f, 9.99f, 10.0f, 30.0f, 250.0f})
    ExpectMoments("poissonDeviate", [mu] { return poissonDeviate(mu); }, mu, mu);
  ExpectMoments("binomial inversion", [] { return binomialDeviate(10, 0.3f); }, 3.0, 2.1);
  ExpectMoments("binomial BTPE", [] { return binomialDeviate(200, 0.4f); }, 80.0, 48.0);
  ExpectMoments("binomial above one half", [] { return binomialDeviate(100, 0.7f); }, 70.0, 21.0);
  // Failures before the 5th success: mean n(1-p)/p, variance n(1-p)/p^2.
  ExpectMoments("IGNNBN", [] { return IGNNBN(5, 0.4f); }, 7.5, 18.75);
}

TEST_F(DiscreteDeviates, BinomialSymmetry) {
  for (std::int32_t n : {10, 100}) {
    setAllSeeds(42, 4242);
    std::vector<std::int32_t> low;
    for (int k = 0; k < 500; ++k) low.push_back(binomialDeviate(n, 0.3f));
    setAllSeeds(42, 4242);
    for (int k = 0; k < 500; ++k) ASSERT_EQ(binomialDeviate(n, 0.7f), n - low[k]) << n;
  }
}

TEST_F(DiscreteDeviates, PoissonEdges) {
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

TEST_F(DiscreteDeviates, UniformIntegerEdges) {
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

// ignuin(10, 16): maxnow = 7 (2147483561 / 7) = 2147483555; a raw integer
// less 1 up to maxnow (maxnow itself included) gives 10 + its remainder by
// 7, one above it is drawn again. ignuin(0, 2147483561) has maxnow 0 and
// takes a raw integer of 1.
TEST_F(DiscreteDeviates, UniformIntegerTakesDrawsUpToMaxnow) {
  constexpr std::int64_t kMaxnow = 2147483555;
  for (const std::int32_t raw : {2147483556, 2147483555, 695163044, 2147483557, 2147483561}) {
    SCOPED_TRACE(raw);
    MakeNextRawInteger(raw);
    nextRawInteger();
    const std::int32_t second = nextRawInteger(), third = nextRawInteger();
    const bool taken = raw - 1 <= kMaxnow;
    ASSERT_TRUE(taken || second - 1 <= kMaxnow);
    MakeNextRawInteger(raw);
    ASSERT_EQ(ignuin(10, 16), 10 + ((taken ? raw : second) - 1) % 7);
    ASSERT_EQ(nextRawInteger(), taken ? second : third);
  }
  MakeNextRawInteger(1);
  EXPECT_EQ(ignuin(0, 2147483561), 0);
}

// Each of the six orders of three values is equally likely: 60000 shuffles
// against 10000 each, a chi-square on 5 degrees of freedom.
TEST_F(DiscreteDeviates, PermutationOrdersAreEquallyLikely) {
  std::map<std::vector<std::int32_t>, int> seen;
  for (int k = 0; k < 60000; ++k) {
    std::vector<std::int32_t> values = {0, 1, 2};
    randomPermutation(values.data(), 3);
    ++seen[values];
  }
  ASSERT_EQ(seen.size(), 6u);
  double statistic = 0.0;
  for (const auto& [order, count] : seen) statistic += (count - 1e4) * (count - 1e4) / 1e4;
  EXPECT_GT(testing::UpperGamma(2.5, statistic / 2.0), 1e-3) << "chi-square " << statistic;
}

// A mean of 10 takes PD's normal step: with a uniform in the direct part of
// an interval, g = 10 + sqrt(10) z and k = floor(g) >= l = floor(10 -
// 1.1484) = 8 comes out at once. A mean of 9.99 inverts the distribution
// function with the same uniform. Both computed here.
TEST_F(DiscreteDeviates, PoissonMeanTenTakesTheNormalStepAndBelowTheTable) {
  int differ = 0;
  for (const double u : {0.13, 0.26, 0.34, 0.41, 0.46, 0.52}) {
    SCOPED_TRACE(u);
    const auto raw = static_cast<std::int32_t>(RawIntegerFor(u));
    MakeNextRawInteger(raw);
    const float uniform = uniformDeviate();
    const testing::OneUniformNormal z = testing::NormalOfOneUniform(uniform);
    ASSERT_TRUE(z.direct);
    const double g = 10.0 + std::sqrt(10.0) * z.value;
    ASSERT_GE(g, 8.0);
    ASSERT_GT(std::fabs(g - std::round(g)), 1e-3);
    MakeNextRawInteger(raw);
    EXPECT_EQ(poissonDeviate(10.0f), static_cast<std::int32_t>(g));
    // Inversion: the least k with u <= F(k).
    std::int32_t k = 0;
    double term = std::exp(-static_cast<double>(9.99f)), cdf = term;
    while (uniform > cdf) cdf += term *= 9.99f / ++k;
    ASSERT_GT(std::fabs(cdf - uniform), 1e-5);
    ASSERT_GT(std::fabs(cdf - term - uniform), 1e-5);
    MakeNextRawInteger(raw);
    EXPECT_EQ(poissonDeviate(9.99f), k);
    differ += k != static_cast<std::int32_t>(g);
  }
  EXPECT_GT(differ, 0);
}

// Inversion (n min(p, 1 - p) < 30): the count is the least ix with u <
// F(ix), F the distribution function for min(p, 1 - p), and n - ix when p >
// 1/2 (not at 1/2). Forced uniforms; F computed here.
TEST_F(DiscreteDeviates, BinomialInversionOfForcedUniforms) {
  struct Case {
    std::int32_t n;
    float prob;
  };
  for (const Case& c : {Case{10, 0.3f}, Case{10, 0.5f}, Case{10, 0.7f}, Case{59, 0.5f},
                        Case{100, 0.05f}, Case{1000, 0.98f}}) {
    SCOPED_TRACE(::testing::Message() << "binomialDeviate(" << c.n << ", " << c.prob << ")");
    const double p = std::min(static_cast<double>(c.prob), 1.0 - c.prob);
    for (const double u : {0.001, 0.05, 0.3, 0.52, 0.77, 0.95, 0.999}) {
      SCOPED_TRACE(u);
      MakeNextRawInteger(static_cast<std::int32_t>(RawIntegerFor(u)));
      const float uniform = uniformDeviate();
      std::int32_t ix = 0;
      double cdf = 0.0, pmf = 0.0;
      for (;; ++ix) {
        pmf = std::exp(std::lgamma(c.n + 1.0) - std::lgamma(ix + 1.0) -
                       std::lgamma(c.n - ix + 1.0) + ix * std::log(p) +
                       (c.n - ix) * std::log1p(-p));
        if (uniform < (cdf += pmf)) break;
      }
      ASSERT_GT(std::min(cdf - uniform, uniform - (cdf - pmf)), 1e-5);
      MakeNextRawInteger(static_cast<std::int32_t>(RawIntegerFor(u)));
      EXPECT_EQ(binomialDeviate(c.n, c.prob), c.prob > 0.5f ? c.n - ix : ix);
    }
  }
}

// BTPE's first pair of uniforms, forced: the set-up and the four regions as
// Kachitvichyanukul and Schmeiser publish them, computed here in double,
// with a count accepted when v <= f(ix) / f(m), the ratio of binomial
// probabilities. Pairs accepted at once and away from every boundary must
// give the count of their region, and draw nothing more.
TEST_F(DiscreteDeviates, BtpeFirstPairInEveryRegion) {
  struct Case {
    std::int32_t n;
    float prob;
  };
  for (const Case& c : {Case{200, 0.4f}, Case{150, 0.35f}, Case{150, 0.65f}, Case{1000, 0.1f}}) {
    SCOPED_TRACE(::testing::Message() << "binomialDeviate(" << c.n << ", " << c.prob << ")");
    const double p = std::min(static_cast<double>(c.prob), 1.0 - c.prob), q = 1.0 - p;
    const double xnp = c.n * p, ffm = xnp + p, fm = std::floor(ffm), xnpq = xnp * q;
    const double p1 = std::floor(2.195 * std::sqrt(xnpq) - 4.6 * q) + 0.5;
    const double xm = fm + 0.5, xl = xm - p1, xr = xm + p1;
    const double cc = 0.134 + 20.5 / (15.3 + fm);
    double al = (ffm - xl) / (ffm - xl * p);
    const double xll = al * (1.0 + 0.5 * al);
    al = (xr - ffm) / (xr * q);
    const double xlr = al * (1.0 + 0.5 * al);
    const double p2 = p1 * (1.0 + 2.0 * cc), p3 = p2 + cc / xll, p4 = p3 + cc / xlr;
    auto logPmf = [&](double k) {
      return std::lgamma(c.n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(c.n - k + 1.0) +
             k * std::log(p) + (c.n - k) * std::log(q);
    };
    auto awayFromInteger = [](double x) { return std::fabs(x - std::round(x)) > 1e-3; };
    int accepted[4] = {0, 0, 0, 0};
    for (std::int64_t m = 1; m <= 4000; ++m) {
      const auto raw = static_cast<std::int32_t>(m * 536870 % 2147483000 + 1);
      MakeNextRawInteger(raw);
      const double u = static_cast<double>(uniformDeviate()) * p4;
      double v = uniformDeviate();
      const std::int32_t following = nextRawInteger();
      const double bounds[4] = {p1, p2, p3, p4};
      const int region = static_cast<int>(std::upper_bound(bounds, bounds + 4, u) - bounds);
      if (region > 3 || std::fabs(u - bounds[std::min(region, 3)]) < 1e-3 ||
          (region > 0 && std::fabs(u - bounds[region - 1]) < 1e-3))
        continue;
      double x;
      if (region == 0) {
        x = xm - p1 * v + u;
      } else if (region == 1) {
        x = xl + (u - p1) / cc;
        v = v * cc + 1.0 - std::fabs(xm - x) / p1;
        if (v > 1.0 || v <= 0.0) continue;
      } else if (region == 2) {
        x = xl + std::log(v) / xll;
        v *= (u - p2) * xll;
      } else {
        x = xr - std::log(v) / xlr;
        v *= (u - p3) * xlr;
      }
      if (x < 0.0 || x >= c.n + 1.0 || !awayFromInteger(x)) continue;
      const double ix = std::floor(x);
      if (region > 0) {
        const double f = std::exp(logPmf(ix) - logPmf(fm));
        if (std::fabs(v - f) < 1e-4 * f || v > f) continue;
      }
      ++accepted[region];
      MakeNextRawInteger(raw);
      const std::int32_t count = static_cast<std::int32_t>(ix);
      ASSERT_EQ(binomialDeviate(c.n, c.prob), c.prob > 0.5f ? c.n - count : count)
          << "region " << region << ", u " << u << ", v " << v;
      ASSERT_EQ(nextRawInteger(), following);
    }
    for (int region = 0; region < 4; ++region) EXPECT_GE(accepted[region], 10) << region;
  }
}

TEST_F(DiscreteDeviates, PermutationEdges) {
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

TEST_F(DiscreteDeviates, MultinomialCounts) {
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
  // Once the events are used up nothing more is drawn: n = 0 takes one
  // binomial draw; with p = 0.9 and a uniform of 1 / 2147483563 the first
  // category takes all five events (the count for 0.1 is 0).
  const float most[2] = {0.9f, 0.05f};
  for (const std::int32_t n : {0, 5}) {
    SCOPED_TRACE(n);
    MakeNextRawInteger(1);
    nextRawInteger();
    const std::int32_t second = nextRawInteger();
    MakeNextRawInteger(1);
    std::int32_t counts[3] = {-1, -1, -1};
    GENMUL(n, most, 3, counts);
    EXPECT_EQ(counts[0], n);
    EXPECT_EQ(counts[1], 0);
    EXPECT_EQ(counts[2], 0);
    EXPECT_EQ(nextRawInteger(), second);
  }
}

// Large n with p near 0 or 1 (BTPE and inversion), tiny and large Poisson
// means (up to 2^24, beyond which counts keep single-precision spacing) and
// a negative binomial of large mean: a chi-square over cells of counts,
// each expecting at least 20 draws, against probabilities computed here.
class ExtremeParameters : public testing::SeededGenerators {};

TEST_F(ExtremeParameters, DrawsFollowTheirDistributions) {
  struct Row {
    std::string name;
    std::function<std::int64_t()> draw;
    std::function<double(std::int64_t)> logPmf;
    double mean, sd, largest;
  };
  auto binomial = [](std::int32_t n, float prob) {
    const double p = prob;
    std::ostringstream name;
    name << "binomialDeviate(" << n << ", " << std::setprecision(9) << prob << ")";
    return Row{name.str(), [n, prob] { return binomialDeviate(n, prob); },
               [n, p](std::int64_t k) {
                 return std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0) +
                        k * std::log(p) + (n - k) * std::log1p(-p);
               },
               n * p, std::sqrt(n * p * (1.0 - p)), static_cast<double>(n)};
  };
  auto poisson = [](float mu) {
    const double m = mu;
    std::ostringstream name;
    name << "poissonDeviate(" << mu << ")";
    return Row{name.str(), [mu] { return poissonDeviate(mu); },
               [m](std::int64_t k) { return k * std::log(m) - m - std::lgamma(k + 1.0); }, m,
               std::sqrt(m), 1e300};
  };
  auto negativeBinomial = [](std::int32_t n, float prob) {
    const double p = prob;
    std::ostringstream name;
    name << "IGNNBN(" << n << ", " << prob << ")";
    return Row{name.str(), [n, prob] { return IGNNBN(n, prob); },
               [n, p](std::int64_t k) {
                 return std::lgamma(k + static_cast<double>(n)) - std::lgamma(k + 1.0) -
                        std::lgamma(n) + n * std::log(p) + k * std::log1p(-p);
               },
               n * (1.0 - p) / p, std::sqrt(n * (1.0 - p)) / p, 1e300};
  };
  const std::vector<Row> rows = {binomial(100000000, 1e-6f),
                                 binomial(10000000, 1e-5f),
                                 binomial(100000000, 7.5e-8f),
                                 binomial(1000000000, 3e-9f),
                                 binomial(100000000, 0.999999f),
                                 binomial(100000000, 1.0f - 0x1p-24f),
                                 poisson(1e-3f),
                                 poisson(1e4f),
                                 poisson(1.6e7f),
                                 negativeBinomial(5, 1e-4f)};
  constexpr int kDraws = 100000;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    setAllSeeds(kSeed1, kSeed2);
    std::vector<std::int64_t> draws(kDraws);
    for (std::int64_t& k : draws) k = row.draw();
    const auto lo = static_cast<std::int64_t>(std::max(0.0, row.mean - 12.0 * row.sd - 5.0));
    const auto hi =
        static_cast<std::int64_t>(std::min(row.largest, row.mean + 12.0 * row.sd + 5.0));
    const ChiSquare fit = testing::CountTest(
        draws, lo, hi, [&row](std::int64_t k) { return std::exp(row.logPmf(k)); });
    EXPECT_GT(fit.p, 1e-3) << "chi-square " << fit.statistic << " on " << fit.df << " df";
  }
}

TEST_F(ExtremeParameters, LargestArgumentsStayInRange) {
  constexpr std::int32_t kLargest = std::numeric_limits<std::int32_t>::max();
  for (int k = 0; k < 1000; ++k) {
    // Mean about 1.07e9, standard deviation about 23,000.
    const std::int32_t half = binomialDeviate(kLargest, 0.5f);
    ASSERT_LT(std::abs(half - kLargest / 2.0), 10.0 * 23170.0) << half;
    const std::int32_t few = binomialDeviate(kLargest, 1e-9f);  // mean 2.1
    ASSERT_GE(few, 0);
    ASSERT_LE(few, 30);
    // The largest accepted mean: 2.0e9, standard deviation about 44,700.
    ASSERT_LT(std::abs(poissonDeviate(2.0e9f) - 2.0e9), 10.0 * 44721.0);
  }
}

TEST(ExtremeParametersStop, ParametersNoDrawCanHonour) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const char* kMean = "MU is NaN, infinite or above 2.0E9 in poissonDeviate\n";
  const char* kProb = "PROB is NaN or outside [0, 1] in binomialDeviate\n";
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* text;
  };
  const Case cases[] = {
      {"Poisson NaN", [nan] { poissonDeviate(nan); }, kMean},
      {"Poisson infinite", [inf] { poissonDeviate(inf); }, kMean},
      {"Poisson minus infinite", [inf] { poissonDeviate(-inf); }, kMean},
      {"Poisson 3e9", [] { poissonDeviate(3e9f); }, kMean},
      {"Poisson above 2e9", [] { poissonDeviate(std::nextafter(2.0e9f, 3e9f)); }, kMean},
      {"binomial n", [] { binomialDeviate(-1, 0.5f); }, "N < 0 in binomialDeviate\n"},
      {"binomial NaN", [nan] { binomialDeviate(10, nan); }, kProb},
      {"binomial above 1", [] { binomialDeviate(10, 1.5f); }, kProb},
      {"binomial below 0", [] { binomialDeviate(10, -0.5f); }, kProb},
      {"IGNNBN NaN", [nan] { IGNNBN(5, nan); }, "P is NaN in IGNNBN\n"},
      {"IGNNBN mean", [] { IGNNBN(5, 1e-30f); }, "N (1 - P) / P above 2.0E9 in IGNNBN\n"},
      {"GENMUL NaN",
       [nan] {
         const float p[2] = {nan, 0.2f};
         std::int32_t counts[3];
         GENMUL(10, p, 3, counts);
       },
       "Some P(i) is NaN in GENMUL\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(c.call(), ::testing::ExitedWithCode(1),
                ::testing::Matcher<const std::string&>(c.text));
  }
}

}  // namespace
}  // namespace pelorvaine
