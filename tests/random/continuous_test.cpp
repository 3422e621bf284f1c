// Continuous deviates: moments of fixed-seed samples, the set-up caches,
// uniforms of exactly 1.0, the overflow guard of the F deviates, beta and
// gamma deviates at extreme shapes against their distribution functions,
// and the shapes that stop.
#include "random/continuous.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "random/generators.h"
#include "random/normal_tables.h"
#include "tests/random/goodness_of_fit.h"
#include "tests/random/moments.h"
#include "tests/random/normal_reference.h"

namespace pelorvaine {
namespace {

using testing::ChiSquare;
using testing::ExpectMoments;
using testing::MakeNextRawInteger;
using testing::RawIntegerFor;
using testing::UpperQuantile;

class ContinuousDeviates : public testing::SeededGenerators {};

TEST_F(ContinuousDeviates, MomentsWithinFourStandardErrors) {
  ExpectMoments("uniform", [] { return uniformDeviate(); }, 0.5, 1.0 / 12.0);
  ExpectMoments("GENUNF", [] { return GENUNF(2.0f, 5.0f); }, 3.5, 9.0 / 12.0);
  ExpectMoments("standardNormal", [] { return standardNormal(); }, 0.0, 1.0);
  ExpectMoments("normalDeviate", [] { return normalDeviate(3.0f, 2.0f); }, 3.0, 4.0);
  ExpectMoments("standardExponential", [] { return standardExponential(); }, 1.0, 1.0);
  ExpectMoments("exponentialDeviate", [] { return exponentialDeviate(2.0f); }, 2.0, 4.0);
  for (float a : {0.3f, 0.999f, 1.0f, 2.5f, 5.0f, 20.0f})
    ExpectMoments("standardGamma", [a] { return standardGamma(a); }, a, a);
  ExpectMoments("gammaDeviate", [] { return gammaDeviate(2.0f, 3.0f); }, 1.5, 0.75);
  ExpectMoments("GENCHI", [] { return GENCHI(3.0f); }, 3.0, 6.0);
  ExpectMoments("GENNCH", [] { return GENNCH(3.0f, 2.0f); }, 5.0, 14.0);
  // F(5, 10): mean d2/(d2-2), variance 2 d2^2 (d1+d2-2) / (d1 (d2-2)^2 (d2-4)).
  ExpectMoments("GENF", [] { return GENF(5.0f, 10.0f); }, 1.25, 2600.0 / 1920.0);
  // Non-central F(5, 10, 2): mean d2 (d1+l) / (d1 (d2-2)), variance
  // 2 (d2/d1)^2 ((d1+l)^2 + (d1+2l)(d2-2)) / ((d2-2)^2 (d2-4)).
  ExpectMoments("GENNF", [] { return GENNF(5.0f, 10.0f, 2.0f); }, 1.75, 8.0 * 121.0 / 384.0);
  // Beta(a, b): mean a/(a+b), variance ab / ((a+b)^2 (a+b+1)).
  ExpectMoments("GENBET BB", [] { return GENBET(2.0f, 3.0f); }, 0.4, 0.04);
  ExpectMoments("GENBET BC", [] { return GENBET(0.5f, 3.0f); }, 0.5 / 3.5, 1.5 / (12.25 * 4.5));
  ExpectMoments("GENBET BC both small", [] { return GENBET(0.5f, 0.5f); }, 0.5, 0.125);
}

TEST_F(ContinuousDeviates, TransferSign) {
  EXPECT_EQ(transferSign(3.0f, -2.0f), -3.0f);
  EXPECT_EQ(transferSign(-3.0f, 0.0f), -3.0f);
  EXPECT_EQ(transferSign(0.0f, -1.0f), 0.0f);
  EXPECT_EQ(transferSign(-3.0f, 2.0f), 3.0f);
}

TEST_F(ContinuousDeviates, DegenerateIntervalStillDraws) {
  setAllSeeds(1234567890, 123456789);
  EXPECT_EQ(GENUNF(1.0f, 1.0f), 1.0f);
  EXPECT_EQ(nextRawInteger(), 696626468);  // the second raw integer
}

TEST_F(ContinuousDeviates, BetaSymmetry) {
  // With a = 2 in both, Beta(3, 2) delivers b/(b + w) where Beta(2, 3)
  // delivers w/(b + w) from the same draws.
  for (int k = 0; k < 200; ++k) {
    setAllSeeds(1000 + k, 2000 + k);
    const float x = GENBET(2.0f, 3.0f);
    setAllSeeds(1000 + k, 2000 + k);
    EXPECT_NEAR(GENBET(3.0f, 2.0f), 1.0f - x, 2e-7f);
  }
}

TEST_F(ContinuousDeviates, NormalWithUniformOfOneIsNegative) {
  setAllSeeds(1234567890, 123456789);
  MakeNextRawInteger(2147483561);
  EXPECT_LT(standardNormal(), 0.0f);
}

TEST_F(ContinuousDeviates, NormalTablesMatchTheirDefinitions) {
  using namespace normal_tables;
  double a[32];
  for (int i = 0; i < 32; ++i) a[i] = UpperQuantile(0.5 - i / 64.0);
  for (int i = 1; i <= 31; ++i) {
    SCOPED_TRACE(i);
    const double t = (a[i] * a[i] - a[i - 1] * a[i - 1]) / 2.0;
    EXPECT_NEAR(kDirectBound[i - 1], t, 1e-6 * t);
    EXPECT_NEAR(kDirectStretch[i - 1], (a[i] - a[i - 1]) / (1.0 - t), 1e-6);
    const double d = i < 6 ? 0.0 : UpperQuantile(std::ldexp(1.0, -(i + 1))) -
                                       UpperQuantile(std::ldexp(1.0, -i));
    EXPECT_NEAR(kTailStep[i - 1], d, 1e-6);
  }
}

// One uniform in the direct part of each of the 31 intervals, on both sides
// of 1/2, and the uniform 1.0: the deviate from quantiles computed here, and
// no further draw.
TEST_F(ContinuousDeviates, NormalOfOneUniformInEveryInterval) {
  std::vector<float> uniforms = {1.0f};
  for (int i = 1; i <= 31; ++i) {
    const double lo = testing::IntervalQuantile(i - 1), hi = testing::IntervalQuantile(i);
    const double position = (1.0 + (hi * hi - lo * lo) / 2.0) / 2.0;  // midway from t_i to 1
    uniforms.push_back(static_cast<float>((i + position) / 64.0));
    uniforms.push_back(static_cast<float>(0.5 + (i + position) / 64.0));
  }
  for (const float target : uniforms) {
    SCOPED_TRACE(target);
    const auto raw = static_cast<std::int32_t>(std::min(RawIntegerFor(target), 2147483561L));
    MakeNextRawInteger(raw);
    const float u = uniformDeviate();
    const std::int32_t following = nextRawInteger();
    const testing::OneUniformNormal expected = testing::NormalOfOneUniform(u);
    ASSERT_TRUE(expected.direct) << u;
    MakeNextRawInteger(raw);
    EXPECT_NEAR(standardNormal(), expected.value, 1e-5);
    EXPECT_EQ(nextRawInteger(), following);
  }
}

// SA: the first uniform, doubled until it passes 1, gives h halvings (each
// adds ln 2) and a fraction u; for u above q_1 one uniform is drawn, then one
// more for every q_k (q_k = sum of (ln 2)^i / i! for i <= k, q_8 taken as 1)
// below u, and the deviate adds ln 2 times the least of them. The uniforms
// are forced on both sides of every q_k, computed here.
TEST_F(ContinuousDeviates, ExponentialStepsThroughItsSeriesRowByRow) {
  const double ln2 = std::log(2.0);
  double q[9] = {0.0};
  double term = 1.0;
  for (int k = 1; k <= 8; ++k) q[k] = q[k - 1] + (term *= ln2 / k);
  struct Case {
    int halvings;
    double fraction;
    int more;  // uniforms drawn after the first
  };
  constexpr double kStep = 4e-7;  // a few single-precision steps of the fraction
  std::vector<Case> cases = {{0, 0.3, 0}, {1, 0.2, 0}, {3, 0.6, 0}, {2, 0.9, 2}, {0, 1.0, 8}};
  for (int k = 1; k <= 7; ++k) {
    cases.push_back({0, q[k] - kStep, k == 1 ? 0 : k});
    cases.push_back({0, q[k] + kStep, k + 1});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.halvings << " halvings, fraction " << c.fraction);
    const double first = (1.0 + c.fraction) / std::ldexp(1.0, c.halvings + 1);
    const auto raw = static_cast<std::int32_t>(std::min(RawIntegerFor(first), 2147483561L));
    MakeNextRawInteger(raw);
    const float u = uniformDeviate();
    std::vector<float> more(c.more);
    for (float& x : more) x = uniformDeviate();
    const std::int32_t following = nextRawInteger();
    const double fraction = std::ldexp(u, c.halvings + 1) - 1.0;
    ASSERT_NEAR(fraction, c.fraction, kStep / 2);
    const double expected =
        c.halvings * ln2 +
        (more.empty() ? fraction : ln2 * *std::min_element(more.begin(), more.end()));
    MakeNextRawInteger(raw);
    EXPECT_NEAR(standardExponential(), expected, 2e-6);
    EXPECT_EQ(nextRawInteger(), following);
  }
}

// GD's second stage has one set of constants for shapes up to 3.686, one up
// to 13.022 and one above: four million draws of a shape of each against the
// distribution function, over 5% cells.
TEST_F(ContinuousDeviates, GammaOfEachStageRangeFollowsItsDistribution) {
  constexpr int kDraws = 4000000;
  std::vector<float> draws(kDraws);
  for (float a : {2.5f, 10.0f, 20.0f}) {
    SCOPED_TRACE(a);
    setAllSeeds(kSeed1, kSeed2);
    for (float& x : draws) x = standardGamma(a);
    const ChiSquare fit = testing::ValueTest(
        draws, [a](double x) { return 1.0 - testing::UpperGamma(a, x); }, 1e-30,
        a + 50.0 * std::sqrt(a) + 50.0);
    EXPECT_GT(fit.p, 1e-3) << "chi-square " << fit.statistic << " on " << fit.df << " df";
  }
}

// Cheng's methods take a pair of uniforms (u1, u2), with v = beta ln(u1 /
// (1 - u1)), w = a e^v and z = u1^2 u2, exactly when
//   BB: (a + b) ln((a + b) / (b + w)) + (a + 1 / beta) v - ln 4 >= ln z,
//   BC: (a + b) (ln((a + b) / (b + w)) + v) - ln 4 >= ln z;
// (BB: a the smaller shape, beta = sqrt((a + b - 2) / (2ab - a - b)); BC: a
// the larger, beta = 1 / b);
// their quick tests only settle some pairs sooner. Over many forced first
// pairs, away from that boundary, a pair is taken (nothing more drawn, the
// deviate made from its w) exactly when the test, computed here, accepts it.
TEST_F(ContinuousDeviates, BetaTakesAPairExactlyWhenChengsTestAcceptsIt) {
  struct Shapes {
    float aa, bb;
  };
  for (const Shapes& shapes : {Shapes{2.0f, 3.0f}, Shapes{3.0f, 2.0f}, Shapes{1.5f, 1.5f},
                               Shapes{20.0f, 30.0f}, Shapes{0.5f, 3.0f}, Shapes{3.0f, 0.5f},
                               Shapes{0.5f, 0.5f}, Shapes{1.0f, 4.0f}}) {
    SCOPED_TRACE(::testing::Message() << "GENBET(" << shapes.aa << ", " << shapes.bb << ")");
    const double lower = std::min(shapes.aa, shapes.bb), upper = std::max(shapes.aa, shapes.bb);
    const bool bb = lower > 1.0;  // BB: a the smaller shape; BC: a the larger
    const double a = bb ? lower : upper, b = bb ? upper : lower, alpha = a + b;
    const double beta = bb ? std::sqrt((alpha - 2.0) / (2.0 * a * b - alpha)) : 1.0 / b;
    int taken = 0, refused = 0;
    for (std::int64_t m = 1; m <= 20000; ++m) {
      const auto raw = static_cast<std::int32_t>(m * 107374 % 2147483000 + 1);
      MakeNextRawInteger(raw);
      const double u1 = uniformDeviate(), u2 = uniformDeviate();
      const std::int32_t following = nextRawInteger();
      if (u1 >= 1.0) continue;
      const double v = beta * std::log(u1 / (1.0 - u1)), w = a * std::exp(v);
      const double lnz = std::log(u1 * u1 * u2);
      const double test = bb ? alpha * std::log(alpha / (b + w)) + (a + 1.0 / beta) * v -
                                   std::log(4.0) - lnz
                             : alpha * (std::log(alpha / (b + w)) + v) - std::log(4.0) - lnz;
      if (!std::isfinite(w) || std::fabs(test) < 1e-4) continue;
      MakeNextRawInteger(raw);
      const float x = GENBET(shapes.aa, shapes.bb);
      const bool pairTaken = nextRawInteger() == following;
      ASSERT_EQ(pairTaken, test >= 0.0) << "u1 " << u1 << ", u2 " << u2;
      if (!pairTaken) {
        ++refused;
        continue;
      }
      ++taken;
      const double expected = shapes.aa == a ? w / (b + w) : b / (b + w);
      ASSERT_NEAR(x, expected, 1e-5 * expected + 1e-30) << "u1 " << u1 << ", u2 " << u2;
    }
    // Both outcomes arise for every pair of shapes.
    EXPECT_GT(taken, 1000);
    EXPECT_GT(refused, 100);
  }
}

TEST_F(ContinuousDeviates, GammaCachesSurviveASmallShape) {
  // Shapes 2, 0.5, 2: the third call redoes step 1 but keeps step 4, and so
  // draws what a fresh process would draw for shape 2.
  setAllSeeds(11, 22);
  const float first = standardGamma(2.0f);
  setAllSeeds(33, 44);
  standardGamma(0.5f);
  setAllSeeds(11, 22);
  EXPECT_EQ(standardGamma(2.0f), first);
  EXPECT_EQ(standardGamma(0.0f), 0.0f);
}

TEST_F(ContinuousDeviates, FOverflowIsReportedAndCapped) {
  // One degree of freedom in the denominator can give a chi-square so small
  // that the quotient overflows: search a seed that does, then check the
  // message and the capped value.
  bool seen = false;
  for (int seed = 1; seed < 200000 && !seen; ++seed) {
    setAllSeeds(seed, seed);
    ::testing::internal::CaptureStderr();
    const float f = GENF(1000.0f, 0.01f);
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (f == 1.0e38f) {
      seen = true;
      EXPECT_NE(err.find(" GENF - generated numbers would cause overflow Numerator "),
                std::string::npos);
      EXPECT_NE(err.find(" GENF returning 1.0E38"), std::string::npos);
    } else {
      EXPECT_EQ(err, "");
    }
  }
  EXPECT_TRUE(seen);
}

// Beta and gamma deviates at shapes from 1e-40 to 1e8, on both sides of the
// single-precision range of the beta methods (2^-100 .. 2^16): a chi-square
// over 5% cells of the distribution function (or fewer, where the mass
// sits beyond what single precision resolves), computed here.
class ExtremeShapes : public testing::SeededGenerators {};

TEST_F(ExtremeShapes, DrawsFollowTheirDistributions) {
  struct Row {
    std::string name;
    std::function<float()> draw;
    std::function<double(double)> cdf;
    double lowest, highest;  // cell bounds single precision resolves
  };
  auto beta = [](float a, float b) {
    std::ostringstream name;
    name << "GENBET(" << a << ", " << b << ")";
    return Row{name.str(), [a, b] { return GENBET(a, b); },
               [a, b](double x) { return testing::BetaCdf(a, b, x); }, 1e-30, 1.0 - 0x1p-10};
  };
  auto gamma = [](float a) {
    std::ostringstream name;
    name << "standardGamma(" << a << ")";
    return Row{name.str(), [a] { return standardGamma(a); },
               [a](double x) { return 1.0 - testing::UpperGamma(a, x); }, 1e-30,
               a + 50.0 * std::sqrt(a) + 50.0};
  };
  const std::vector<Row> rows = {
      beta(1e-30f, 1e-30f), beta(1e-40f, 1e-40f), beta(0.01f, 0.01f),  beta(0.2f, 0.2f),
      beta(5.0f, 0.01f),    beta(1000.0f, 0.5f),  beta(65536.0f, 65536.0f), beta(3e5f, 1e5f),
      beta(1e8f, 1e8f),     beta(0.5f, 3e5f),     gamma(1e-3f),         gamma(1e6f)};
  constexpr int kDraws = 100000;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    setAllSeeds(kSeed1, kSeed2);
    std::vector<float> draws(kDraws);
    for (float& x : draws) x = row.draw();
    if (row.name[0] == 'G') {
      const auto [lowest, highest] = std::minmax_element(draws.begin(), draws.end());
      EXPECT_GT(*lowest, 0.0f);
      EXPECT_LT(*highest, 1.0f);
    }
    const ChiSquare fit = testing::ValueTest(draws, row.cdf, row.lowest, row.highest);
    EXPECT_GT(fit.p, 1e-3) << "chi-square " << fit.statistic << " on " << fit.df << " df";
  }
}

TEST_F(ExtremeShapes, BetaNeverReachesAnEndPoint) {
  // A first uniform of exactly 1.0 makes v infinite and w huge: Beta(2, 3)
  // would round to 1.0 and delivers the value just below it instead; the
  // mirrored forms come out tiny but above 0.
  MakeNextRawInteger(2147483561);
  EXPECT_EQ(GENBET(2.0f, 3.0f), 1.0f - 0x1p-24f);
  for (float aa : {3.0f, 0.5f}) {
    MakeNextRawInteger(2147483561);
    const float x = GENBET(aa, aa == 0.5f ? 3.0f : 5.0f - aa);
    EXPECT_GT(x, 0.0f);
    EXPECT_LT(x, 1.0f);
  }
}

TEST(ExtremeShapesStop, ShapesNoDrawCanHonour) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* text;
  };
  const Case cases[] = {
      {"NaN", [nan] { GENBET(nan, 1.0f); },
       " AA or BB not finite in GENBET - Abort! AA:              NAN BB     1.000000E+00\n"},
      {"infinite", [inf] { GENBET(2.0f, inf); },
       " AA or BB not finite in GENBET - Abort! AA:     2.000000E+00 BB              INF\n"},
      {"negative infinite", [inf] { GENBET(-inf, 1.0f); },
       " AA or BB <= 0 in GENBET - Abort! AA:             -INF BB     1.000000E+00\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(c.call(), ::testing::ExitedWithCode(1),
                ::testing::Matcher<const std::string&>(c.text));
  }
}

}  // namespace
}  // namespace pelorvaine
