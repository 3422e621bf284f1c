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

namespace pelorvaine {
namespace {

using testing::ChiSquare;
using testing::ExpectMoments;
using testing::MakeNextRawInteger;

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

// Upper-tail quantile by bisection on the complementary error function.
double UpperQuantile(double q) {
  double lo = 0.0, hi = 40.0;
  for (int k = 0; k < 200; ++k) {
    const double mid = 0.5 * (lo + hi);
    (0.5 * std::erfc(mid / std::sqrt(2.0)) > q ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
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
