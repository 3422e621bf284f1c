// Tests of the score statistics: moments, extreme-value values and fits,
// compositional normalisation, divergences, and the aligners' score
// distribution with its z-scores and E-values.
#include "dynamic/statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "dynamic/smith_waterman.h"
#include "tests/dynamic/alignment_fixtures.h"

namespace pelorvaine {
namespace {

using testing::DiagnosticsTest;

using StatisticsTest = DiagnosticsTest;

Seq<float> SeqOf(const std::vector<float>& values) {
  Seq<float> seq;
  for (float v : values) seq.pushBack(v);
  return seq;
}

// The n quantiles mu - ln(-ln((i + 0.5) / n)) / lambda of an extreme-value
// distribution, in a scrambled order.
std::vector<float> GumbelQuantiles(unsigned n, double mu, double lambda) {
  std::vector<float> values(n);
  for (unsigned i = 0; i < n; ++i) {
    const unsigned k = (i * 389u) % n;  // 389 is prime to the sizes used
    values[i] = static_cast<float>(mu - std::log(-std::log((k + 0.5) / n)) / lambda);
  }
  return values;
}

TEST_F(StatisticsTest, MeanVarianceAndStandardDeviation) {
  EXPECT_EQ(Mean(Seq<float>()), 0.0f);
  EXPECT_EQ(Variance(Seq<float>()), 0.0f);
  const Seq<float> data = SeqOf({1, 2, 3});
  EXPECT_FLOAT_EQ(Mean(data), 2.0f);
  EXPECT_FLOAT_EQ(Variance(data), 2.0f / 3.0f);  // divides by n
  EXPECT_FLOAT_EQ(StandardDeviation(data), std::sqrt(2.0f / 3.0f));
}

TEST_F(StatisticsTest, ExtremeValuePAndEValues) {
  EXPECT_EQ(EVDPValue(-7.0f, 0.0f, 1.0f), 1.0);  // (x - mu) lambda below -6.565
  EXPECT_EQ(EVDPValue(710.0f, 0.0f, 1.0f), 0.0);  // above 709.78
  const double t = std::exp(-20.0);                // below 1e-7: t itself
  EXPECT_DOUBLE_EQ(EVDPValue(20.0f, 0.0f, 1.0f), t);
  EXPECT_NEAR(EVDPValue(1.0f, 0.0f, 1.0f), 1.0 - std::exp(-std::exp(-1.0)), 1e-7);
  // t = e^-14 (about 8e-7) is not below 1e-7: 1 - exp(-t), which is short of
  // t by about t^2 / 2.
  const double t14 = std::exp(-14.0);
  EXPECT_NEAR(EVDPValue(14.0f, 0.0f, 1.0f), 1.0 - std::exp(-t14), 1e-16);
  EXPECT_GT(t14 - EVDPValue(14.0f, 0.0f, 1.0f), 2e-13);
  EXPECT_EQ(EVDEValue(1.0f, 0.0f, 1.0f, 0), 0.0);
  EXPECT_NEAR(EVDEValue(1.0f, 0.0f, 1.0f, 50), 50 * (1.0 - std::exp(-std::exp(-1.0))), 1e-5);
}

TEST_F(StatisticsTest, MaximumLikelihoodFitOfGumbelQuantiles) {
  // The root of the likelihood equation for these 1000 values, found by a
  // bisection in double precision: lambda 0.500388, mu 2.000039.
  const Seq<float> x = SeqOf(GumbelQuantiles(1000, 2.0, 0.5));
  float mu = -1.0f;
  float lambda = -1.0f;
  EXPECT_EQ(EVDMaxLikelyFit(x, mu, lambda), 1);
  EXPECT_NEAR(lambda, 0.50039, 1e-4);
  EXPECT_NEAR(mu, 2.00004, 1e-4);

  // The censored fit with nothing censored is the plain one.
  float censoredMu = 0.0f;
  float censoredLambda = 0.0f;
  EXPECT_EQ(EVDCensoredFit(x, 0, 0.0f, censoredMu, censoredLambda), 1);
  EXPECT_NEAR(censoredLambda, lambda, 1e-5);
  EXPECT_NEAR(censoredMu, mu, 1e-4);

  // The distance to the fitted distribution is small, and the data come
  // back sorted.
  Seq<float> data = x;
  float deviation = -1.0f;
  EVDMaxDeviation(data, lambda, mu, deviation);
  EXPECT_GT(deviation, 0.0f);
  EXPECT_LT(deviation, 0.01f);
  for (unsigned long i = 1; i < data.size(); ++i) EXPECT_LE(data(i - 1), data(i));
  EXPECT_EQ(Diagnostics(), "");
}

TEST_F(StatisticsTest, FitCensoredBelowMuRecoversTheDistribution) {
  // Censoring the values below mu and fitting the rest leaves exact
  // quantiles where they are (mu 2, lambda 0.5) and close to their own
  // distribution function; fitting all values again as observed besides
  // the censored count would move mu to about 1.37 at a distance of 0.12.
  Seq<float> data = SeqOf(GumbelQuantiles(1000, 2.0, 0.5));
  float mu = 0.0f;
  float lambda = 1.0f;
  float deviation = -1.0f;
  EVDFit(data, mu, lambda, deviation);
  EXPECT_NEAR(mu, 2.0, 1e-3);
  EXPECT_NEAR(lambda, 0.5, 1e-3);
  EXPECT_LT(deviation, 0.002f);
  EXPECT_EQ(Diagnostics(), "");
}

// Ten scores, five at 0 and five at 10000: the likelihood root is
// lambda = t / 10000 with t tanh(t / 2) = 2, far below the 0.2 that
// Newton-Raphson starts from, which it does not reach in 100 updates. The
// plain fit brackets downward in steps of 0.1 and bisects to the root; the
// censored fit steps by 0.03 and passes below 0 before it brackets a root
// under 0.02.
TEST_F(StatisticsTest, FitsThatNeedBracketingAndBisection) {
  std::vector<float> values(5, 0.0f);
  values.insert(values.end(), 5, 10000.0f);
  const Seq<float> x = SeqOf(values);
  double lo = 0.1;
  double hi = 10.0;
  for (int i = 0; i < 200; ++i) {
    const double mid = (lo + hi) / 2;
    (mid * std::tanh(mid / 2) < 2.0 ? lo : hi) = mid;
  }
  const double root = lo / 10000.0;  // 0.00023994

  float mu = -1.0f;
  float lambda = -1.0f;
  EXPECT_EQ(EVDMaxLikelyFit(x, mu, lambda), 1);
  EXPECT_NEAR(lambda, root, 1e-5);  // the bisection stops at |f / df| < 1e-5
  // mu = -ln(S0 / N) / lambda with S0 = 5 + 5 e^(-10000 lambda).
  const double s0 = 5.0 + 5.0 * std::exp(-10000.0 * lambda);
  EXPECT_NEAR(mu, -std::log(s0 / 10.0) / lambda, 1e-3 * std::fabs(mu));
  EXPECT_EQ(Diagnostics(), "EVDMaxLikelyFit(): Newton/Raphson failed; switchover to bisection.\n");

  diagnostics_.str("");
  float censoredMu = 7.0f;
  float censoredLambda = 9.0f;
  EXPECT_EQ(EVDCensoredFit(x, 0, 0.0f, censoredMu, censoredLambda), 0);
  EXPECT_EQ(censoredMu, 7.0f);
  EXPECT_EQ(censoredLambda, 9.0f);
  EXPECT_EQ(Diagnostics(),
            "EVDCensoredFit(): Newton/Raphson failed; switched to bisection.\n"
            "EVDCensoredFit(): failed to bracket root.\n");
}

// The Kolmogorov-Smirnov distance, worked out here in double precision:
// the largest gap between the fitted distribution at each sorted value and
// the empirical steps i / n and (i + 1) / n on either side of it.
TEST_F(StatisticsTest, MaxDeviationTakesBothSidesOfEachStep) {
  struct Case {
    std::vector<float> data;
    float lambda, mu;
  };
  const std::vector<Case> cases = {
      {{2.0f}, 1.0f, 0.0f},                 // C = 0.87: the step below is farther
      {{-1.0f}, 1.0f, 0.0f},                // C = 0.066: the step above is farther
      {{3.0f, -1.0f, 0.5f}, 1.0f, 0.0f},    // unsorted on entry
      {{0.1f, 0.2f, 0.3f, 5.0f}, 2.0f, 1.0f},
  };
  for (const Case& c : cases) {
    std::vector<float> sorted = c.data;
    std::sort(sorted.begin(), sorted.end());
    const double n = static_cast<double>(sorted.size());
    double expected = 0.0;
    for (size_t i = 0; i < sorted.size(); ++i) {
      const double fitted = std::exp(-std::exp(-c.lambda * (sorted[i] - c.mu)));
      expected = std::max({expected, std::fabs((i + 1) / n - fitted), std::fabs(i / n - fitted)});
    }
    Seq<float> data = SeqOf(c.data);
    float deviation = -1.0f;
    EVDMaxDeviation(data, c.lambda, c.mu, deviation);
    EXPECT_NEAR(deviation, expected, 1e-6) << c.data.size() << " values from " << c.data[0];
    for (size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(data(i), sorted[i]);
  }
}

TEST_F(StatisticsTest, ProbabilityFormNormalization) {
  // 0.25 (2 e^l + 2 e^-2l) = 1 has the root l = ln((1 + sqrt 5) / 2).
  Matrix<float> scores = testing::MatrixOf({{1, -2}, {-2, 1}});
  const Seq<float> half = SeqOf({0.5f, 0.5f});
  float lambda = 0.0f;
  EXPECT_EQ(compositional_normalization(scores, half, half, lambda), 1);
  EXPECT_NEAR(lambda, std::log((1.0 + std::sqrt(5.0)) / 2.0), 1e-5);

  float f = 0.0f;
  float df = 0.0f;
  EXPECT_EQ(compositional_normalization_function(scores, 0.0f, half, half, f, df), 1);
  EXPECT_FLOAT_EQ(f, 0.0f);    // the weights sum to 1
  EXPECT_FLOAT_EQ(df, -0.5f);  // the expected score
  EXPECT_EQ(Diagnostics(), "");
}

// Scores -1 and +1 with weights 1 - w and w: f = (1 - w) e^-l + w e^l - 1
// has the root l = ln((1 - w) / w) (u = e^l solves w u^2 - u + (1 - w) = 0).
// For w = 0.05 Newton-Raphson steps below 0 from 1.0, restarts at 2.0 and
// converges; for w = 0.01 it keeps restarting, and after the left bracket
// fails the right bracket and bisection find the root; for w = 4e-5 the
// root lies beyond 10, still inside the right bracket's limit of 100.
TEST_F(StatisticsTest, NormalizationRestartsBracketsAndBisects) {
  struct Case {
    double w;
    bool newtonConverges;
  };
  const std::vector<Case> cases = {{0.05, true}, {0.01, false}, {4e-5, false}};
  const Matrix<float> scores = testing::MatrixOf({{-1, 1}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    diagnostics_.str("");
    const Seq<float> one = SeqOf({1.0f});
    const Seq<float> weights =
        SeqOf({static_cast<float>(1.0 - c.w), static_cast<float>(c.w)});
    float lambda = 0.0f;
    EXPECT_EQ(compositional_normalization(scores, one, weights, lambda), 1);
    EXPECT_NEAR(lambda, std::log((1.0 - c.w) / c.w), 1e-4);
    EXPECT_EQ(Diagnostics(),
              c.newtonConverges
                  ? ""
                  : "compositional_normalization(): Newton/Raphson failed; switchover to "
                    "bisection.\n"
                    "compositional_normalization(): failed to left bracket root.\n");
  }
}

TEST_F(StatisticsTest, EquationsWithoutARootFailAndKeepTheCallersValues) {
  // Equal values: f = 1 / lambda has no root, so Newton-Raphson and the
  // bracketing both fail, and mu and lambda stay as they were.
  const Seq<float> equal = SeqOf(std::vector<float>(10, 3.0f));
  float mu = 7.0f;
  float lambda = 9.0f;
  EXPECT_EQ(EVDMaxLikelyFit(equal, mu, lambda), 0);
  EXPECT_EQ(EVDCensoredFit(equal, 0, 0.0f, mu, lambda), 0);
  EXPECT_EQ(mu, 7.0f);
  EXPECT_EQ(lambda, 9.0f);
  EXPECT_EQ(Diagnostics(),
            "EVDMaxLikelyFit(): Newton/Raphson failed; switchover to bisection.\n"
            "EVDMaxLikelyFit(): failed to bracket root.\n"
            "EVDCensoredFit(): Newton/Raphson failed; switched to bisection.\n"
            "EVDCensoredFit(): failed to bracket root.\n");

  // Only negative scores: the expected exponentiated score stays below 1;
  // both bracketing directions fail and lambda is left at 1.0.
  diagnostics_.str("");
  const Seq<float> half = SeqOf({0.5f, 0.5f});
  float scale = 0.0f;
  EXPECT_EQ(compositional_normalization(testing::MatrixOf({{-1, -2}, {-2, -1}}), half, half,
                                        scale),
            0);
  EXPECT_EQ(scale, 1.0f);
  EXPECT_EQ(Diagnostics(),
            "compositional_normalization(): Newton/Raphson failed; switchover to bisection.\n"
            "compositional_normalization(): failed to left bracket root.\n"
            "compositional_normalization(): failed to right bracket root.\n");
}

TEST_F(StatisticsTest, ProbabilityFormSizeErrors) {
  struct Case {
    unsigned long x, y, px, py;
    std::string message;
  };
  const std::vector<Case> cases = {
      {0, 2, 2, 2, "Error: data.xSize() == 0\n"},
      {2, 0, 2, 2, "Error: data.ySize() == 0\n"},
      {3, 2, 2, 2, "Error: data.xSize() == 3, is greater than xProbabilties.size() == 2\n"},
      {2, 3, 2, 2, "Error: data.ySize() == 3, is greater than yProbabilties.size() == 2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    diagnostics_.str("");
    const Matrix<float> data(c.x, c.y);
    float lambda = 0.0f;
    float f = 1.0f;
    float df = 1.0f;
    EXPECT_EQ(compositional_normalization(data, Seq<float>(c.px), Seq<float>(c.py), lambda), 0);
    EXPECT_EQ(compositional_normalization_function(data, 1.0f, Seq<float>(c.px),
                                                   Seq<float>(c.py), f, df),
              0);
    EXPECT_EQ(Diagnostics(), c.message + c.message);
  }
}

// Background frequencies of the first 20 codes, for the independent sum.
const std::vector<double> kTwentyFrequencies = {
    0.0756, 0.0515, 0.0450, 0.0529, 0.0168, 0.0401, 0.0634, 0.0683, 0.0223, 0.0577,
    0.0939, 0.0595, 0.0235, 0.0408, 0.0491, 0.0716, 0.0570, 0.0123, 0.0318, 0.0654};

TEST_F(StatisticsTest, CodeSequenceNormalization) {
  // Identity scores +4, others -1, over one of each of the 20 codes; the
  // root of sum w e^(l s) = 1 found here by bisection in double precision.
  Seq<Matrix<float>> matrices(1);
  Matrix<float>& scores = matrices(0);
  scores.setSizes(24, 24);
  for (unsigned long i = 0; i < 24; ++i) {
    for (unsigned long j = 0; j < 24; ++j) scores(i, j) = i == j ? 4.0f : -1.0f;
  }
  Seq<unsigned long> codes;
  for (unsigned long i = 0; i < 20; ++i) codes.pushBack(i);

  const auto f = [](double l) {
    double sum = 0.0;
    for (size_t i = 0; i < 20; ++i) {
      for (size_t j = 0; j < 20; ++j) {
        const double w = kTwentyFrequencies[i] * 0.96 * kTwentyFrequencies[j];
        sum += w * std::exp(l * (i == j ? 4.0 : -1.0));
      }
    }
    return sum - 1.0;
  };
  double lo = 0.01;
  double hi = 5.0;
  for (int i = 0; i < 200; ++i) {
    const double mid = (lo + hi) / 2;
    (f(mid) < 0.0 ? lo : hi) = mid;
  }
  float lambda = 0.0f;
  EXPECT_EQ(compositional_normalization(matrices, codes, codes, lambda), 1);
  EXPECT_NEAR(lambda, lo, 1e-4);
}

// Every row of the background table: with one code k in both sequences, a
// score of 2 and lambda 0, df = 2 w with w = 0.96 q_k^2. Codes 20 and 21
// (B and Z) hold the sums of codes 2 + 3 (N + D) and 5 + 6 (Q + E).
TEST_F(StatisticsTest, CodeSequenceWeightsFollowTheBackgroundTable) {
  std::vector<double> q = kTwentyFrequencies;
  q.push_back(q[2] + q[3]);
  q.push_back(q[5] + q[6]);
  q.push_back(0.0649);
  q.push_back(0.0649);
  Seq<Matrix<float>> matrices(1);
  matrices(0).setSizes(24, 24);
  matrices(0).initAllVals(2.0f);
  for (unsigned long k = 0; k < 24; ++k) {
    Seq<unsigned long> code;
    code.pushBack(k);
    float f = 0.0f;
    float df = 0.0f;
    compositional_normalization_function(matrices, 0.0f, code, code, f, df);
    const double w = q[k] * 0.96 * q[k];
    EXPECT_NEAR(df, 2.0 * w, 2e-6 * w) << "code " << k;
    EXPECT_NEAR(f, w - 1.0, 1e-6) << "code " << k;
  }
}

TEST_F(StatisticsTest, CodeSequenceNormalizationRefusesBadCodes) {
  Seq<unsigned long> good;
  good.pushBack(0);
  good.pushBack(3);
  Seq<unsigned long> beyondTable = good;
  beyondTable.pushBack(24);
  Seq<unsigned long> beyondMatrix = good;
  beyondMatrix.pushBack(5);

  Seq<Matrix<float>> big(1);
  big(0).setSizes(30, 30);
  Seq<Matrix<float>> small(1);
  small(0).setSizes(5, 5);
  struct Case {
    const char* name;
    const Seq<Matrix<float>>* matrices;
    const Seq<unsigned long>* a;
    const Seq<unsigned long>* b;
  };
  const Seq<Matrix<float>> none;
  const std::vector<Case> cases = {
      {"no matrix", &none, &good, &good},
      {"code 24 in a", &big, &beyondTable, &good},
      {"code 24 in b", &big, &good, &beyondTable},
      {"code outside the matrix", &small, &beyondMatrix, &good},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    diagnostics_.str("");
    float lambda = -1.0f;
    EXPECT_EQ(compositional_normalization(*c.matrices, *c.a, *c.b, lambda), 0);
    EXPECT_EQ(Diagnostics().rfind("Error: ", 0), 0u) << Diagnostics();
    float f = 1.0f;
    float df = 1.0f;
    compositional_normalization_function(*c.matrices, 1.0f, *c.a, *c.b, f, df);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(df, 0.0f);
  }
}

TEST_F(StatisticsTest, RelativeEntropyAndJensenShannon) {
  const Seq<float> p = SeqOf({0.5f, 0.5f});
  const Seq<float> q = SeqOf({0.25f, 0.75f});
  EXPECT_EQ(RelativeEntropy(p, p), 0.0f);
  // 0.5 log2(2) + 0.5 log2(2/3)
  EXPECT_NEAR(RelativeEntropy(p, q), 0.5 + 0.5 * std::log2(2.0 / 3.0), 1e-6);
  EXPECT_NEAR(JensenShannonDivergence(p, q, 0.5f), JensenShannonDivergence(q, p, 0.5f), 1e-6);
  EXPECT_GT(JensenShannonDivergence(p, q, 0.5f), 0.0f);
  // Disjoint certainties: m = (w, 1 - w) and the divergence is the binary
  // entropy of w, whatever side the weight stands on.
  const Seq<float> onlyFirst = SeqOf({1.0f, 0.0f});
  const Seq<float> onlySecond = SeqOf({0.0f, 1.0f});
  for (float w : {0.25f, 0.75f}) {
    const double entropy = -w * std::log2(w) - (1 - w) * std::log2(1 - w);
    EXPECT_NEAR(JensenShannonDivergence(onlyFirst, onlySecond, w), entropy, 1e-6) << w;
    // m = (1 - w) q + w p: w weighs p, and 1 - w weighs q.
    double expected = 0.0;
    for (unsigned long i = 0; i < 2; ++i) {
      const double m = (1 - w) * q(i) + w * p(i);
      expected += (1 - w) * q(i) * std::log2(q(i) / m) + w * p(i) * std::log2(p(i) / m);
    }
    EXPECT_NEAR(JensenShannonDivergence(p, q, w), expected, 1e-6) << w;
  }

  // A zero p adds nothing; a positive p against a zero q is infinite.
  const Seq<float> certain = SeqOf({1.0f, 0.0f});
  EXPECT_FLOAT_EQ(RelativeEntropy(certain, p), 1.0f);
  EXPECT_EQ(RelativeEntropy(p, certain), std::numeric_limits<float>::infinity());
  EXPECT_FALSE(std::isnan(JensenShannonDivergence(certain, p, 0.5f)));
  EXPECT_EQ(Diagnostics(), "");

  const Seq<float> three = SeqOf({0.2f, 0.3f, 0.5f});
  EXPECT_EQ(RelativeEntropy(p, three), -1.0f);
  EXPECT_EQ(JensenShannonDivergence(p, three, 0.5f), -1.0f);
  const std::string text = Diagnostics();
  const std::string sizes = "Error: size of p == 2, does not match size of q == 3\n";
  const std::string file = " of file dynamic/statistics.cpp\n";
  const size_t second = text.find("Error: line ", 1);
  ASSERT_NE(second, std::string::npos);
  for (const std::string& block : {text.substr(0, second), text.substr(second)}) {
    EXPECT_EQ(block.rfind("Error: line ", 0), 0u) << block;
    EXPECT_NE(block.find(file + sizes), std::string::npos) << block;
  }
  EXPECT_NE(text.substr(0, second), text.substr(second));  // each with its own line
}

TEST_F(StatisticsTest, DistributionThinning) {
  SmithWaterman sw;
  sw.setMaxDistributionScores(2);
  for (float score : {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}) EXPECT_EQ(sw.addDistributionScore(score), 1);
  EXPECT_EQ(sw.distributionScoreList().size(), 10u);
  EXPECT_EQ(sw.addDistributionScore(10.0f), 1);
  EXPECT_EQ(sw.distributionScoreList(), (std::vector<float>{0, 5}));
  EXPECT_EQ(sw.totalScores(), 11u);
  EXPECT_FLOAT_EQ(sw.sumOfScores(), 55.0f);

  SmithWaterman none;
  none.setMaxDistributionScores(0);
  EXPECT_EQ(none.addDistributionScore(3.0f), 0);
  EXPECT_EQ(none.totalScores(), 1u);
  EXPECT_FLOAT_EQ(none.sumOfScores(), 3.0f);
  EXPECT_TRUE(none.distributionScoreList().empty());
}

// One raw score offered both to the distribution and as a result.
void AddScored(SmithWaterman& sw, float score) {
  sw.addDistributionScore(score);
  FullAlignmentResult result;
  result.setRawScore(score);
  result.setZScore(score);
  sw.addFullAlignmentResult(result);
}

TEST_F(StatisticsTest, ZScoresAndEValuesShareTheFittedScale) {
  // Scores of mean about 60: 1000 extreme-value quantiles (mu 59, lambda 1).
  const std::vector<float> scores = GumbelQuantiles(1000, 59.0, 1.0);
  const Seq<float> all = SeqOf(scores);
  const float mean = Mean(all);
  float top = scores[0];
  for (float s : scores) top = std::max(top, s);
  ASSERT_NEAR(mean, 59.5772, 0.01);

  SmithWaterman sw;
  sw.setMaxAlignmentResults(2);
  for (float s : scores) sw.addDistributionScore(s);
  for (float s : {top, mean}) {
    FullAlignmentResult result;
    result.setZScore(s);
    sw.addFullAlignmentResult(result);
  }
  EXPECT_EQ(sw.calculateEValues(), 1);

  // The sample mean stands near z = 0, not at its raw value.
  const FullAlignmentResult* atMean = sw.fullAlignmentResult(1);
  EXPECT_LT(std::fabs(atMean->zScore()), 0.1f);
  // The best of 1000 scores is expected about once among 1000, the mean
  // (the 57th percentile of this distribution) about 430 times.
  const FullAlignmentResult* best = sw.fullAlignmentResult(0);
  EXPECT_GT(best->eValue(), 0.1f);
  EXPECT_LT(best->eValue(), 10.0f);
  EXPECT_NEAR(atMean->eValue(), 1000 * (1.0 - std::exp(-std::exp(-0.5772))), 60.0);
  // The stored list is on the same scale.
  Seq<float> stored = SeqOf(sw.distributionScoreList());
  EXPECT_LT(std::fabs(Mean(stored)), 0.1f);
  EXPECT_EQ(Diagnostics(), "");
}

// 980 scores spread evenly over [50, 80] and 20 outliers at 1065: the
// filter drops the outliers in its first round and keeps the rest, so the
// z-scores are those of the 980 (mean 65, standard deviation about 8.66),
// however many rounds the filter ran.
TEST_F(StatisticsTest, ZScoresStandardiseByTheKeptScores) {
  std::vector<float> kept;
  for (int i = 0; i < 980; ++i) kept.push_back(50.0f + 30.0f * i / 979.0f);
  double mean = 0.0;
  for (float v : kept) mean += v;
  mean /= kept.size();
  double variance = 0.0;
  for (float v : kept) variance += (v - mean) * (v - mean);
  variance /= kept.size();
  const double sd = std::sqrt(variance);

  SmithWaterman sw;
  for (float v : kept) sw.addDistributionScore(v);
  for (int i = 0; i < 20; ++i) sw.addDistributionScore(1065.0f);
  const std::vector<float> raw = {75.0f, 65.0f, 52.0f};  // the list keeps them in this order
  for (float r : raw) {
    FullAlignmentResult result;
    result.setZScore(r);
    sw.addFullAlignmentResult(result);
  }
  EXPECT_EQ(sw.calculateZScores(), 1);
  EXPECT_NEAR(sw.zScoreMean(), mean, 1e-3);
  EXPECT_NEAR(sw.zScoreVariance(), variance, 1e-2);
  for (unsigned long i = 0; i < raw.size(); ++i) {
    EXPECT_NEAR(sw.fullAlignmentResult(i)->zScore(), (raw[i] - mean) / sd, 1e-3) << raw[i];
  }
  EXPECT_NEAR(sw.distributionScore(0), (50.0 - mean) / sd, 1e-3);
  EXPECT_NEAR(sw.distributionScore(999), (1065.0 - mean) / sd, 1e-2);
}

TEST_F(StatisticsTest, EqualScoresGiveZeroZScoresAndFiniteEValues) {
  SmithWaterman sw;
  for (int i = 0; i < 20; ++i) AddScored(sw, 7.0f);
  EXPECT_EQ(sw.calculateEValues(), 1);
  EXPECT_NE(Diagnostics().find("Warning: Failure to fit filtered data to an EVD, removing filter\n"),
            std::string::npos);
  ASSERT_GT(sw.noOfFullAlignmentResults(), 0u);
  for (unsigned long i = 0; i < sw.noOfFullAlignmentResults(); ++i) {
    EXPECT_EQ(sw.fullAlignmentResult(i)->zScore(), 0.0f);
    EXPECT_TRUE(std::isfinite(sw.fullAlignmentResult(i)->eValue()));
  }
  for (float v : sw.distributionScoreList()) EXPECT_EQ(v, 0.0f);

  float score = 5.0f;
  float mu = 0.0f;
  float lambda = 1.0f;
  float deviation = 0.0f;
  const float e = ScoreEValue(score, SeqOf(std::vector<float>(12, 5.0f)), mu, lambda, deviation);
  EXPECT_EQ(score, 0.0f);
  EXPECT_TRUE(std::isfinite(e));
}

// The E-value counts every score offered (1000), also when the kept list
// was thinned to fewer.
TEST_F(StatisticsTest, EValuesCountEveryScoreOfferedNotTheThinnedList) {
  SmithWaterman sw;
  sw.setMaxDistributionScores(100);
  const std::vector<float> scores = GumbelQuantiles(1000, 59.0, 1.0);
  for (float s : scores) sw.addDistributionScore(s);
  ASSERT_LT(sw.distributionScoreList().size(), 1000u);
  for (float s : {62.0f, 59.0f}) {
    FullAlignmentResult result;
    result.setZScore(s);
    sw.addFullAlignmentResult(result);
  }
  EXPECT_EQ(sw.calculateEValues(), 1);
  EXPECT_EQ(sw.totalScores(), 1000u);
  for (unsigned long i = 0; i < sw.noOfFullAlignmentResults(); ++i) {
    const FullAlignmentResult& r = *sw.fullAlignmentResult(i);
    const double expected = 1000.0 * EVDPValue(r.zScore(), sw.zScoreMu(), sw.zScoreLambda());
    EXPECT_NEAR(r.eValue(), expected, 1e-5 * expected) << i;
  }
}

TEST_F(StatisticsTest, ScoreEValueCountsEveryScoreOfTheData) {
  // Five outliers far above the rest are filtered out of the fit, but the
  // E-value still counts all 505 scores.
  std::vector<float> values = GumbelQuantiles(500, 30.0, 0.8);
  values.insert(values.end(), 5, 1000.0f);
  float score = 33.0f;
  float mu = 0.0f;
  float lambda = 1.0f;
  float deviation = 0.0f;
  const float e = ScoreEValue(score, SeqOf(values), mu, lambda, deviation);
  const double expected = 505.0 * EVDPValue(score, mu, lambda);
  EXPECT_GT(expected, 1.0);
  EXPECT_NEAR(e, expected, 1e-5 * expected);
}

TEST_F(StatisticsTest, ScoreEValueStandardisesTheScoreWithTheData) {
  const Seq<float> data = SeqOf(GumbelQuantiles(500, 30.0, 0.8));
  float score = Mean(data);
  float mu = 0.0f;
  float lambda = 1.0f;
  float deviation = 0.0f;
  const float e = ScoreEValue(score, data, mu, lambda, deviation);
  EXPECT_LT(std::fabs(score), 0.1f);
  EXPECT_GT(e, 100.0f);  // the mean is exceeded by a good part of 500 scores
  EXPECT_LT(e, 400.0f);
}

}  // namespace
}  // namespace pelorvaine
