// Continuous deviates: moments of fixed-seed samples, the set-up caches,
// uniforms of exactly 1.0 and the overflow guard of the F deviates.
#include "random/continuous.h"

#include <gtest/gtest.h>

#include <cmath>

#include "random/generators.h"
#include "random/normal_tables.h"
#include "tests/random/moments.h"

namespace pelorvaine {
namespace {

using testing::ExpectMoments;
using testing::MakeNextRawInteger;

TEST(ContinuousDeviates, MomentsWithinFourStandardErrors) {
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

TEST(ContinuousDeviates, TransferSign) {
  EXPECT_EQ(transferSign(3.0f, -2.0f), -3.0f);
  EXPECT_EQ(transferSign(-3.0f, 0.0f), -3.0f);
  EXPECT_EQ(transferSign(0.0f, -1.0f), 0.0f);
  EXPECT_EQ(transferSign(-3.0f, 2.0f), 3.0f);
}

TEST(ContinuousDeviates, DegenerateIntervalStillDraws) {
  setAllSeeds(1234567890, 123456789);
  EXPECT_EQ(GENUNF(1.0f, 1.0f), 1.0f);
  EXPECT_EQ(nextRawInteger(), 696626468);  // the second raw integer
}

TEST(ContinuousDeviates, BetaSymmetry) {
  // With a = 2 in both, Beta(3, 2) delivers b/(b + w) where Beta(2, 3)
  // delivers w/(b + w) from the same draws.
  for (int k = 0; k < 200; ++k) {
    setAllSeeds(1000 + k, 2000 + k);
    const float x = GENBET(2.0f, 3.0f);
    setAllSeeds(1000 + k, 2000 + k);
    EXPECT_NEAR(GENBET(3.0f, 2.0f), 1.0f - x, 2e-7f);
  }
}

TEST(ContinuousDeviates, BetaNeverReachesAnEndPoint) {
  // A first uniform of exactly 1.0 makes v infinite and w huge: the draw is
  // taken again instead of delivering 1.0 (or 0.0 for the mirrored form).
  setAllSeeds(1234567890, 123456789);
  for (float aa : {2.0f, 3.0f, 0.5f}) {
    MakeNextRawInteger(2147483561);
    const float x = GENBET(aa, aa == 0.5f ? 3.0f : 5.0f - aa);
    EXPECT_GT(x, 0.0f);
    EXPECT_LT(x, 1.0f);
  }
}

TEST(ContinuousDeviates, NormalWithUniformOfOneIsNegative) {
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

TEST(ContinuousDeviates, NormalTablesMatchTheirDefinitions) {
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

TEST(ContinuousDeviates, GammaCachesSurviveASmallShape) {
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

TEST(ContinuousDeviates, FOverflowIsReportedAndCapped) {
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

}  // namespace
}  // namespace pelorvaine
