// Tests of the fragment variation statistics: the score and its window, the
// measures of real fragments, the per-position records and their statistics.
#include "pdb/frag_var.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>

#include "pdb/containers.h"
#include "support/logger.h"
#include "tests/pdb/atom_fixtures.h"
#include "tests/support/captured_output.h"
#include "tests/support/process_state.h"
#include "tests/support/reference_dihedral.h"

namespace pelorvaine {
namespace {

using testing::AtomSpec;
using testing::MakeChain;

constexpr double kPi = 3.14159265358979323846;

// The score window, the background table and the logger are process-wide:
// a test that changes them puts them back as they were.
using FragVarStateKept = testing::KeptState<testing::KeptFragmentScoring, testing::KeptLogger>;

// The d5 (Ca-Ca distance difference) whose term alone makes the score s.
double DistanceDifferenceFor(double s) { return std::exp(s / 2.25646) - 1.0; }

TEST(FragmentScoreInRange, Window) {
  // With one side all zeros, the entries of b are the differences themselves: 0 and 1 are the dot
  // products, 2 to 4 the dihedrals, 5 the distance.
  const double zero[6] = {0, 0, 0, 0, 0, 0};
  struct Case {
    const char* what;
    double b[6];
    unsigned long separation;
    int expected;
  };
  // The default window is 0.03 to 11.4701, so a score of 0 is outside while 1.44748 ln 4 = 2.007
  // is inside. Dot products 5 and -5 give 4.76954 ln 11 + 1.003 = 12.44, too high.
  // DistanceDifferenceFor inverts the distance term 2.25646 ln(1 + d5), which puts a case within
  // 0.0001 of either bound.
  const Case cases[] = {
      {"identical, no separation: score 0", {0, 0, 0, 0, 0, 0}, 0, 0},
      {"identical, separation 3: 1.44748 ln 4", {0, 0, 0, 0, 0, 0}, 3, 1},
      {"just below the low end", {0, 0, 0, 0, 0, DistanceDifferenceFor(0.0299)}, 0, 0},
      {"just above the low end", {0, 0, 0, 0, 0, DistanceDifferenceFor(0.0301)}, 0, 1},
      {"just below the high end", {0, 0, 0, 0, 0, DistanceDifferenceFor(11.4700)}, 0, 1},
      {"just above the high end", {0, 0, 0, 0, 0, DistanceDifferenceFor(11.4702)}, 0, 0},
      // 4.76954 ln(1 + 0.5 + 0.5) + 1.44748 ln 2 = 6.243 inside; the dot
      // products count both, and negative differences count as positive.
      {"dot products", {0.5, -0.5, 0, 0, 0, 0}, 1, 1},
      {"dot products too far", {5.0, -5.0, 0, 0, 0, 0}, 1, 0},
      {"huge separation", {0, 0, 0, 0, 0, 0}, std::numeric_limits<unsigned long>::max(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FragmentScoreInRange(zero, c.b, c.separation), c.expected);
  }
}

// A dihedral difference of 350 degrees counts as 10: with the distance term
// at 10.5 the score stays inside the window only through the wrap (at most
// 11.11 against 13.1 unwrapped), in both directions and for each of the
// three dihedrals; 170 degrees apart do not wrap and push it out.
TEST(FragmentScoreInRange, DihedralDifferencesWrap) {
  // The distance term takes 10.5 of the 11.4701 allowed and separation 0 adds nothing, so about
  // 0.97 is left for the dihedral under test.
  const double d5 = DistanceDifferenceFor(10.5);
  const double degree = kPi / 180.0;
  for (int k = 2; k <= 4; ++k) {
    for (double sign : {1.0, -1.0}) {
      SCOPED_TRACE(::testing::Message() << "dihedral " << k << " sign " << sign);
      double a[6] = {0, 0, 0, 0, 0, 0};
      double b[6] = {0, 0, 0, 0, 0, d5};
      // 175 and -175 are 350 degrees apart by subtraction but 10 degrees the short way round.
      a[k] = sign * 175.0 * degree;
      b[k] = -sign * 175.0 * degree;
      EXPECT_EQ(FragmentScoreInRange(a, b, 0), 1);
      // 85 and -85 are 170 degrees apart, below the half turn, so the difference must be kept as
      // it is.
      a[k] = sign * 85.0 * degree;
      b[k] = -sign * 85.0 * degree;
      EXPECT_EQ(FragmentScoreInRange(a, b, 0), 0);
    }
  }
}

TEST(FragmentScoreInRange, NotANumberIsOutside) {
  const double a[6] = {0, 0, 0, 0, 0, 0};
  const double b[6] = {0, 0, 0, 0, 0, std::nan("")};
  // Separation 3 alone would score 2.007, inside the window, so only the NaN can cause the 0.
  // Comparisons with a NaN are false, so a test that merely rejects scores below the low or above
  // the high bound would let it through.
  EXPECT_EQ(FragmentScoreInRange(a, b, 3), 0);
}

TEST(FragmentScore, SeparationTermAndPeriodicDihedrals) {
  const double zero[6] = {0, 0, 0, 0, 0, 0};
  // Each term is a logarithm of one plus a difference, so equal fragments without separation give
  // exactly 0 and no tolerance is needed.
  EXPECT_EQ(FragmentScore(zero, zero, 0), 0.0);
  EXPECT_NEAR(FragmentScore(zero, zero, 1), 1.44748 * std::log(2.0), 1e-6);
  // The product is repeated as a worked-out number, so that a slip in the constant or in the kind
  // of logarithm cannot pass unnoticed on both sides.
  EXPECT_NEAR(FragmentScore(zero, zero, 1), 1.00332, 5e-6);

  const double degree = kPi / 180.0;
  for (int k = 2; k <= 4; ++k) {
    SCOPED_TRACE(::testing::Message() << "dihedral " << k);
    double wide[6] = {0, 0, 0, 0, 0, 0}, narrow[6] = {0, 0, 0, 0, 0, 0};
    wide[k] = 350.0 * degree;
    narrow[k] = 10.0 * degree;
    EXPECT_NEAR(FragmentScore(wide, zero, 2), FragmentScore(narrow, zero, 2), 1e-6);
    // The arguments are swapped here: the score depends on the size of the difference, not on
    // which fragment comes first.
    EXPECT_NEAR(FragmentScore(zero, wide, 2), FragmentScore(narrow, zero, 2), 1e-6);
  }
}

TEST(FragmentDifferences, SignedFormKeepsTheSignAfterOneWrap) {
  const double degree = kPi / 180.0;
  const double a[6] = {0.5, -0.25, 170 * degree, -170 * degree, 20 * degree, 7.0};
  const double b[6] = {0.25, 0.5, -170 * degree, 170 * degree, 50 * degree, 9.5};
  // 170 - (-170) = 340 wraps to -20 degrees and -340 wraps to 20, while 20 - 50 = -30 needs no
  // wrap. The dot products and the distance are plain differences.
  const double expectedSigned[6] = {0.25, -0.75, -20 * degree, 20 * degree, -30 * degree, -2.5};
  double signedOut[6], absolute[6];
  FragmentSignedDifferences(a, b, signedOut);
  FragmentDifferences(a, b, absolute);
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(signedOut[k], expectedSigned[k], 1e-12);
    // The absolute form must equal the size of the signed one, wrap included, so the two functions
    // cannot drift apart.
    EXPECT_NEAR(absolute[k], std::fabs(expectedSigned[k]), 1e-12);
  }
}

TEST(FragmentScoreWindow, SetOrdersTheBoundsAndTheTestUsesThem) {
  const FragVarStateKept kept;
  // The default bounds are checked first, which holds only if no earlier test left its own window
  // behind; this is why each test that changes it keeps a guard.
  EXPECT_EQ(FragmentScoreWindowLow(), 0.03);
  EXPECT_EQ(FragmentScoreWindowHigh(), 11.4701);
  // The bounds are passed high first on purpose; they must be stored in ascending order, or no
  // score could fall inside the window.
  SetFragmentScoreWindow(11.0, 0.5);
  EXPECT_EQ(FragmentScoreWindowLow(), 0.5);
  EXPECT_EQ(FragmentScoreWindowHigh(), 11.0);

  // Identical fragments with n = 1 score 1.00332: inside [0.5, 11], outside
  // [2, 11].
  const double zero[6] = {0, 0, 0, 0, 0, 0};
  EXPECT_EQ(FragmentScoreInRange(zero, zero, 1), 1);
  SetFragmentScoreWindow(2.0, 11.0);
  EXPECT_EQ(FragmentScoreInRange(zero, zero, 1), 0);
}

TEST(BackgroundFragmentSD, LengthsOutsideTheTableUseLengthNine) {
  const FragVarStateKept kept;
  EXPECT_EQ(BackgroundFragmentSD(5, 12), 4.9526);
  // Lengths 2 and 12 lie on either side of the table's 3 to 9, and both get the value of length 9,
  // not that of the nearest length.
  EXPECT_EQ(BackgroundFragmentSD(5, 2), 4.9526);
  EXPECT_EQ(BackgroundFragmentSD(0, 3), 0.4377);
  EXPECT_EQ(BackgroundFragmentSD(2, 6), 1.5760);
  SetBackgroundFragmentSD(2, 6, 0.25);
  EXPECT_EQ(BackgroundFragmentSD(2, 6), 0.25);
  // The neighbouring length shows that the setter changed one entry and not a whole row.
  EXPECT_EQ(BackgroundFragmentSD(2, 7), 1.7953);
  // Measures outside the table read nothing and change nothing.
  EXPECT_EQ(BackgroundFragmentSD(6, 5), 0.0);
  EXPECT_EQ(BackgroundFragmentSD(-1, 5), 0.0);
  SetBackgroundFragmentSD(6, 5, 9.0);
  EXPECT_EQ(BackgroundFragmentSD(6, 5), 0.0);
  // In a flat layout with six measures per length, measure 6 of length 5 would fall on measure 0
  // of length 6. The untouched 0.4433 shows that the rejected write did not spill over.
  EXPECT_EQ(BackgroundFragmentSD(0, 6), 0.4433);
}

TEST(PrintFragmentBackground, HeaderThenOneBlockPerLength) {
  testing::CapturedOutput out(stdout);
  PrintFragmentBackground();
  // The capture is released before the checks, so that their own messages are not swallowed with
  // the table.
  const std::string text = out.Release();
  const std::string head =
      "#####################################\n"
      "# Background variation for fragments\n"
      "#####################################\n"
      "# Measure       S.D.\n"
      "#####################################\n"
      "[Size 3]\n"
      "N-Ca-Ca     =    0.438\n"
      "Ca-Ca-C     =    0.394\n"
      "N-Ca-Ca-C   =    1.614\n"
      "C-N-Ca-Ca   =    0.475\n"
      "Ca-Ca-C-N   =    0.463\n"
      "Ca-Ca       =    0.613\n"
      "[Size 4]\n";
  const std::string tail =
      "[Size 9]\n"
      "N-Ca-Ca     =    0.519\n"
      "Ca-Ca-C     =    0.518\n"
      "N-Ca-Ca-C   =    1.528\n"
      "C-N-Ca-Ca   =    1.191\n"
      "Ca-Ca-C-N   =    1.182\n"
      "Ca-Ca       =    4.953\n";
  EXPECT_EQ(text.compare(0, head.size(), head), 0) << text;
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  // Five header lines, then seven blocks for lengths 3 to 9, each with a title and six measures,
  // make 54 lines. Only the first and last blocks are compared as text; this count covers those
  // between.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5 + 7 * 7);
}

TEST(ModalFragmentLength, FirstOfEqualCountsAndNoneCounted) {
  FragData data;
  EXPECT_EQ(ModalFragmentLength(&data), 0u);
  for (unsigned length : {7u, 5u, 7u, 5u}) CountFragmentLength(&data, length);
  // Both lengths are counted twice and 7 was seen first, so the tie goes to the shorter length and
  // not to the earlier one.
  EXPECT_EQ(ModalFragmentLength(&data), 5u);
  CountFragmentLength(&data, 7);
  EXPECT_EQ(ModalFragmentLength(&data), 7u);
}

TEST(MeanAndStandardDeviation, SampleStatistics) {
  // The outputs start at -1 so that a call which left them unwritten would show up.
  double sd = -1.0, mean = -1.0;
  MeanAndStandardDeviation({}, &sd, &mean);
  EXPECT_EQ(sd, 0.0);
  EXPECT_EQ(mean, 0.0);
  MeanAndStandardDeviation({2.5}, &sd, &mean);
  EXPECT_EQ(mean, 2.5);
  // One sample leaves n - 1 = 0 as the divisor, so the deviation is defined as 0 rather than
  // computed.
  EXPECT_EQ(sd, 0.0);
  // 1, 2, 4: mean 7/3, squared deviations 16/9 + 1/9 + 25/9 = 42/9 over 2.
  MeanAndStandardDeviation({1.0, 2.0, 4.0}, &sd, &mean);
  EXPECT_NEAR(mean, 7.0 / 3.0, 1e-12);
  EXPECT_NEAR(sd, std::sqrt(21.0 / 9.0), 1e-12);
}

// Five equal samples of 0.7 leave the sum-of-squares formula a rounding
// error below zero; the spread is zero, not a NaN.
TEST(MeanAndStandardDeviation, EqualSamplesHaveNoSpread) {
  double sd = -1.0, mean = -1.0;
  MeanAndStandardDeviation({0.7, 0.7, 0.7, 0.7, 0.7}, &sd, &mean);
  // The deviation must be exactly 0, since a tiny negative variance would give a NaN from the
  // square root; the mean may still carry a rounding error.
  EXPECT_EQ(sd, 0.0);
  EXPECT_NEAR(mean, 0.7, 1e-15);
}

// A record whose samples are given by hand: two fragments of length 5.
FragData TwoSampleRecord(short position, double spread) {
  FragData data(position);
  for (int k = 0; k < 6; ++k) {
    // The gap between the two samples grows with the measure: for a spread of 0.1, measure 0 holds
    // 1.0 and 1.1, and measure 5 holds 6.0 and 6.6.
    data.samples[k] = {1.0 + k, 1.0 + k + spread * (k + 1)};
  }
  // The length is counted once per sample. Its most frequent value, here 5, selects the background
  // row used by ComputeFragDataStatistics.
  CountFragmentLength(&data, 5);
  CountFragmentLength(&data, 5);
  return data;
}

TEST(ComputeFragDataStatistics, LogRatiosAgainstTheBackground) {
  FragData single(4);
  single.samples[0] = {1.0};
  for (int k = 1; k < 6; ++k) single.samples[k] = {2.0};
  CountFragmentLength(&single, 5);
  ComputeFragDataStatistics(&single);
  // State 1 stands for a record with means but no spread, as one sample gives no deviation. Its
  // ratios and score stay 0, and state 2 marks a record that has both.
  EXPECT_EQ(single.state, 1);
  EXPECT_EQ(single.score, 0.0);
  EXPECT_EQ(single.mean[0], 1.0);
  for (double ratio : single.logRatio) EXPECT_EQ(ratio, 0.0);

  // Two samples x and x + s: SD = s / sqrt(2).
  FragData data = TwoSampleRecord(4, 0.1);
  ComputeFragDataStatistics(&data);
  EXPECT_EQ(data.state, 2);
  // These are the background deviations for length 5, the modal length of the record, in measure
  // order.
  const double background5[6] = {0.4566, 0.4388, 1.5141, 0.8263, 0.7664, 2.7852};
  double sum = 0.0;
  for (int k = 0; k < 6; ++k) {
    const double sd = 0.1 * (k + 1) / std::sqrt(2.0);
    EXPECT_NEAR(data.sd[k], sd, 1e-12);
    EXPECT_NEAR(data.mean[k], 1.0 + k + 0.05 * (k + 1), 1e-12);
    // For measure 0 the deviation is 0.1 / sqrt(2) = 0.0707, and ln(0.0707 / 0.4566) is about
    // -1.87: the fragments vary less than the background.
    EXPECT_NEAR(data.logRatio[k], std::log(sd / background5[k]), 1e-12);
    sum += std::log(sd / background5[k]);
  }
  // The score is the exponential of the mean log ratio, which is the geometric mean of the six
  // ratios of deviation to background.
  EXPECT_NEAR(data.score, std::exp(sum / 6.0), 1e-12);
}

TEST(ComputePooledFragDataStatistics, LogRatiosAgainstPooledSpread) {
  FragDataList list;
  AppendFragData(&list, new FragData(TwoSampleRecord(3, 0.1)));
  AppendFragData(&list, new FragData(TwoSampleRecord(8, 0.3)));
  FragData* lone = new FragData(5);
  // A single sample of 100 lies far from the others, so a pool that wrongly took in this
  // incomplete record would miss the expected ratios by a wide margin.
  for (int k = 0; k < 6; ++k) lone->samples[k] = {100.0};
  AppendFragData(&list, lone);
  ComputePooledFragDataStatistics(&list);

  // Pooled over the four samples of the two complete records only.
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    const double values[4] = {1.0 + k, 1.0 + k + 0.1 * (k + 1), 1.0 + k, 1.0 + k + 0.3 * (k + 1)};
    double mean = 0.0;
    for (double v : values) mean += v / 4.0;
    double squares = 0.0;
    for (double v : values) squares += (v - mean) * (v - mean);
    // For measure 0 the samples 1, 1.1, 1 and 1.3 have mean 1.1 and squared deviations summing to
    // 0.06, so the pooled deviation is sqrt(0.02) = 0.1414. The first record's 0.0707 gives ln 0.5
    // = -0.693, the second's 0.2121 gives ln 1.5 = 0.405.
    const double pooled = std::sqrt(squares / 3.0);
    EXPECT_NEAR(list.first->logRatio[k], std::log(0.1 * (k + 1) / std::sqrt(2.0) / pooled), 1e-9);
    EXPECT_NEAR(list.first->next->logRatio[k], std::log(0.3 * (k + 1) / std::sqrt(2.0) / pooled),
                1e-9);
  }
  double mean = 0.0;
  for (double ratio : list.first->logRatio) mean += ratio / 6.0;
  // The pooled score is the plain mean of the log ratios, without the exponential that
  // ComputeFragDataStatistics applies, so 0 and not 1 means that the record varies like the pool.
  EXPECT_NEAR(list.first->score, mean, 1e-12);
  EXPECT_EQ(lone->state, 1);
  EXPECT_EQ(lone->score, 0.0);
}

// Equal samples have no spread, in the pool nor in any record: each log
// ratio is 0 (the record varies as the pool does), where ln(0 / 0) gave a
// NaN score. A measure without spread beside measures with spread adds 0
// to the mean.
TEST(ComputePooledFragDataStatistics, ZeroSpreadGivesLogRatioZero) {
  FragDataList same;
  for (short position : {2, 6}) {
    FragData* data = new FragData(position);
    for (auto& samples : data->samples) samples = {0.7, 0.7, 0.7};
    CountFragmentLength(data, 4);
    AppendFragData(&same, data);
  }
  ComputePooledFragDataStatistics(&same);
  for (const FragData* data = same.first; data != nullptr; data = data->next) {
    EXPECT_EQ(data->state, 2);
    // The exact comparison also rejects a NaN, which is not equal to anything.
    for (double ratio : data->logRatio) EXPECT_EQ(ratio, 0.0);
    EXPECT_EQ(data->score, 0.0);
  }

  FragDataList mixed;
  AppendFragData(&mixed, new FragData(TwoSampleRecord(3, 0.1)));
  AppendFragData(&mixed, new FragData(TwoSampleRecord(8, 0.3)));
  // Only measure 5 is made constant, with the same 2.9 in both records, so its deviation is zero
  // in the pool as well as in each record.
  for (FragData* data = mixed.first; data != nullptr; data = data->next)
    data->samples[5] = {2.9, 2.9};
  ComputePooledFragDataStatistics(&mixed);
  // Measures 0..4 as in the test above; measure 5 adds 0.
  double expected = 0.0;
  for (int k = 0; k < 5; ++k) {
    const double values[4] = {1.0 + k, 1.0 + k + 0.1 * (k + 1), 1.0 + k, 1.0 + k + 0.3 * (k + 1)};
    double mean = 0.0;
    for (double v : values) mean += v / 4.0;
    double squares = 0.0;
    for (double v : values) squares += (v - mean) * (v - mean);
    // The divisor stays 6 although only five measures contribute: each log ratio is -0.693, so the
    // score is 5 * -0.693 / 6 = -0.578.
    expected += std::log(0.1 * (k + 1) / std::sqrt(2.0) / std::sqrt(squares / 3.0)) / 6.0;
  }
  EXPECT_EQ(mixed.first->logRatio[5], 0.0);
  EXPECT_NEAR(mixed.first->score, expected, 1e-9);
}

// Backbone of residues first..last along a straight-ish zigzag, enough for
// well-defined measures.
void AppendBackbone(Chain* chain, short first, short last, bool withN = true) {
  for (short r = first; r <= last; ++r) {
    const double x = 3.8 * r, y = (r % 2) ? 1.0 : -1.0;
    if (withN)
      chain->AppendAtom(testing::MakeAtom(" N  ", "ALA", r, ' ', x - 1.2, y, 0.3));
    chain->AppendAtom(testing::MakeAtom(" CA ", "ALA", r, ' ', x, y * 1.5, 0.0));
    // The z coordinate of C changes with the residue number and y alternates, which keeps the
    // atoms out of one plane and off one line, so that the dihedrals are defined.
    chain->AppendAtom(testing::MakeAtom(" C  ", "ALA", r, ' ', x + 1.3, y, -0.4 * r));
  }
}

TEST(AnalyseChain, MissingAtomsAreReportedAndNothingIsStored) {
  const FragVarStateKept kept;
  SetVerbosity(2);
  Chain empty;
  FragData data;
  // The empty chain is analysed before the capture starts, so whatever it prints cannot mix with
  // the text checked below.
  EXPECT_EQ(AnalyseChain(&data, &empty), 0);

  Chain noN;
  AppendBackbone(&noN, 1, 4, false);
  testing::CapturedOutput err(stderr);
  EXPECT_EQ(AnalyseChain(&data, &noN), 0);
  const std::string text = err.Release();
  EXPECT_NE(text.find("WARN  : Missing startN"), std::string::npos) << text;
  // The chain has its C-alpha atoms and lacks only N, so the warning must name the missing atom
  // and not list the others.
  EXPECT_EQ(text.find("startCA"), std::string::npos) << text;
  EXPECT_EQ(noN.fragVarData, nullptr);
  // The chain and the record must both be unchanged after a failure; a sample without its length
  // count would put later statistics out of step.
  EXPECT_TRUE(data.samples[0].empty());
  EXPECT_TRUE(data.lengthCounts.empty());
}

TEST(AnalyseChainList, RecordsPerStartSortedWithStatistics) {
  ChainList chains;
  // Position 20 comes first in the input, so the order found below must come from sorting. Start 3
  // has lengths 5, 7 and 5; start 20 has 5 and 7.
  for (auto [first, last] : {std::pair<short, short>{20, 24}, {3, 7}, {20, 26}, {3, 9}, {3, 7}}) {
    Chain* chain = new Chain();
    AppendBackbone(chain, first, last);
    chains.Append(chain);
  }
  FragDataList list;
  EXPECT_EQ(AnalyseChainList(&list, &chains, 1), 1);
  ASSERT_NE(list.first, nullptr);
  EXPECT_EQ(list.first->position, 3);
  ASSERT_NE(list.first->next, nullptr);
  EXPECT_EQ(list.first->next->position, 20);
  EXPECT_EQ(list.last, list.first->next);
  // Each chain starting at 3 adds one sample per measure, so its record holds three.
  EXPECT_EQ(list.first->samples[5].size(), 3u);
  EXPECT_EQ(ModalFragmentLength(list.first), 5u);
  EXPECT_EQ(list.first->state, 2);
  // Lengths 5 and 7 tie at position 20: the shorter one's background.
  EXPECT_EQ(ModalFragmentLength(list.first->next), 5u);
  for (Chain* chain = chains.firstChain; chain != nullptr; chain = chain->next) {
    EXPECT_NE(chain->fragVarData, nullptr);
  }
}

// Unit vectors, written apart from the library.
struct Vec {
  double x, y, z;
};
Vec Sub(const double* a, const double* b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Unit(Vec a) {
  // A zero vector would divide by zero here, so the two points passed to Sub must differ.
  const double l = std::sqrt(Dot(a, a));
  return {a.x / l, a.y / l, a.z / l};
}

const Atom* Find(const Chain& chain, int resSeq, const char* name) {
  for (const Atom* atom = chain.firstAtom; atom != nullptr; atom = atom->next) {
    // Names are compared with their padding, so " CA " matches but "CA" does not. The insertion
    // code is ignored, and the first atom with the number and name is returned.
    if (atom->resSeq == resSeq && std::string(atom->name) == name) return atom;
  }
  return nullptr;
}

TEST(FragmentGeometry, RealFragmentsAgainstADirectComputation) {
  const std::string path = testing::ExampleFile("1hpv_A.pdb");
  auto chain = testing::ReadAtomRecords(path);
  ASSERT_NE(chain, nullptr);
  // The fragments have 5, 7, 9 and 10 residues. The last is longer than the background table,
  // which does not matter here because the geometry is independent of it.
  for (auto [s, e] : {std::pair<int, int>{1, 5}, {10, 16}, {40, 48}, {90, 99}}) {
    SCOPED_TRACE(::testing::Message() << s << ".." << e);
    // The result of Find is used without a null check, so the example file must hold N, CA and C
    // for both end residues of each range.
    const double* ns = Find(*chain, s, " N  ")->coord;
    const double* cas = Find(*chain, s, " CA ")->coord;
    const double* cs = Find(*chain, s, " C  ")->coord;
    const double* ne = Find(*chain, e, " N  ")->coord;
    const double* cae = Find(*chain, e, " CA ")->coord;
    const double* ce = Find(*chain, e, " C  ")->coord;
    double out[6];
    FragmentGeometry(ns, cas, cs, ne, cae, ce, out);
    // The first two measures are cosines: the dot product of the unit bond vector at one end with
    // the unit vector along the Ca-Ca line.
    EXPECT_NEAR(out[0], Dot(Unit(Sub(cas, ns)), Unit(Sub(cae, cas))), 1e-12);
    EXPECT_NEAR(out[1], Dot(Unit(Sub(cae, cas)), Unit(Sub(ce, cae))), 1e-12);
    // Dihedrals get a looser tolerance than the dot products, as the reference reaches them by a
    // separate computation.
    EXPECT_NEAR(out[2], testing::ReferenceDihedral(ns, cas, cae, ce), 1e-9);
    // C, N and Ca all belong to the start residue, and only the last point is from the end; the
    // next measure mirrors this with three atoms of the end residue.
    EXPECT_NEAR(out[3], testing::ReferenceDihedral(cs, ns, cas, cae), 1e-9);
    EXPECT_NEAR(out[4], testing::ReferenceDihedral(cas, cae, ce, ne), 1e-9);
    EXPECT_NEAR(out[5], std::sqrt(Dot(Sub(cae, cas), Sub(cae, cas))), 1e-12);

    // The same measures through AnalyseChain on the fragment alone.
    Chain fragment;
    for (const Atom* atom = chain->firstAtom; atom != nullptr; atom = atom->next) {
      // The atoms are copied, so the fragment can own its own set and the full chain stays whole
      // for the next range.
      if (atom->resSeq >= s && atom->resSeq <= e) fragment.AppendAtom(new Atom(*atom));
    }
    FragData data;
    ASSERT_EQ(AnalyseChain(&data, &fragment), 1);
    // Exact equality is right here, because the copied coordinates go through the same calculation
    // as the direct call above.
    for (int k = 0; k < 6; ++k) EXPECT_EQ(fragment.fragVarData[k], out[k]);
    // The length counts both end residues: 1..5 gives 5 - 1 + 1 = 5. The record is new in each
    // round, so the count is 1.
    EXPECT_EQ(data.lengthCounts.at(static_cast<unsigned>(e - s + 1)), 1u);
  }
}

}  // namespace
}  // namespace pelorvaine
