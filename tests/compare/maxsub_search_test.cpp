// Tests of the MaxSub search on position records.
#include "compare/maxsub_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/compare/engine_fixture.h"
#include "tests/compare/record_fixtures.h"

using namespace pelorvaine;
using namespace pelorvaine::testing;

namespace {

std::vector<Point> Chain1hpvA() { return ReadCalphaPoints(ExampleFile("1hpv_A.pdb")); }

struct SearchResult {
  double score = 0.0, gRmsd = 0.0, rmsd = 0.0, tm = 0.0, index = 0.0;
  unsigned mapped = 0, pairs = 0;
};

SearchResult RunSolutions(PositionArray& e, PositionArray& p) {
  SearchResult r;
  r.score = MaxSubSolutions(e.data(), e.count, p.data(), p.count, &r.mapped, &r.gRmsd, &r.rmsd, &r.pairs, &r.tm,
                            &r.index);
  return r;
}

// The second half of the chain turned by `degrees` about an axis through
// the C-alpha at `hinge`.
std::vector<Point> Hinged(const std::vector<Point>& chain, size_t hinge, double degrees) {
  double r[9];
  AxisRotation({0.0, 0.0, 1.0}, degrees * M_PI / 180.0, r);
  std::vector<Point> out = chain;
  const Point h = chain[hinge];
  for (size_t i = hinge; i < chain.size(); ++i) {
    const Point d = {chain[i][0] - h[0], chain[i][1] - h[1], chain[i][2] - h[2]};
    for (int k = 0; k < 3; ++k) out[i][k] = r[3 * k] * d[0] + r[3 * k + 1] * d[1] + r[3 * k + 2] * d[2] + h[k];
  }
  return out;
}

class MaxSubSearchTest : public EngineTest {};

}  // namespace

TEST_F(MaxSubSearchTest, AutomaticDistanceCutOff) {
  struct Case {
    unsigned n;
    int clamp;
    double factor, expected;
  } cases[] = {
      {99, 0, 1.0, 3.6305},  {100, 0, 1.0, 3.6520}, {300, 0, 1.0, 6.3601}, {14, 0, 1.0, 0.5},
      {20, 0, 1.0, 0.5},     {20, 1, 1.0, 3.5},     {2000, 0, 1.0, 13.7835}, {2000, 1, 1.0, 8.0},
      {99, 1, 1.0, 3.6305},  {20, 0, 2.0, 0.6407},  {100, 0, 0.1, 0.5},      {14, 1, 1.0, 3.5},
  };
  for (const Case& c : cases) {
    ChangeOptions([&](MaxSubOptions& o) { o.tmScaleFactor = c.factor; });
    EXPECT_NEAR(AutomaticDistanceCutOff(c.n, c.clamp), c.expected, 5e-5)
        << "n=" << c.n << " clamp=" << c.clamp << " factor=" << c.factor;
  }
}

TEST_F(MaxSubSearchTest, SeedLengthsAndWindows) {
  struct Case {
    unsigned m;
    int halvings;
    std::vector<unsigned> lengths;
  } cases[] = {
      {100, 2, {100, 50, 25, 4}}, {5, 1, {5, 4}},   {166, 2, {166, 83, 41, 4}}, {100, -1, {4}},
      {7, 3, {7, 4}},             {8, 1, {8, 4, 4}}, {100, 0, {100, 4}},
  };
  for (const Case& c : cases) {
    unsigned lengths[kMaxSeedLengths];
    const unsigned n = SeedLengths(c.m, c.halvings, lengths);
    EXPECT_EQ(std::vector<unsigned>(lengths, lengths + n), c.lengths) << "m=" << c.m << " halvings=" << c.halvings;
  }
  std::vector<unsigned> starts25, starts100;
  unsigned windows4 = 0;
  ForEachSeedWindow(100, 2, [&](unsigned start, unsigned length) {
    if (length == 25) starts25.push_back(start);
    if (length == 100) starts100.push_back(start);
    if (length == 4) ++windows4;
    return true;
  });
  EXPECT_EQ(starts25, (std::vector<unsigned>{0, 12, 24, 36, 48, 60, 72}));
  EXPECT_EQ(starts100, (std::vector<unsigned>{0}));
  EXPECT_EQ(windows4, 49u);  // 0, 2, ..., 96
}

TEST_F(MaxSubSearchTest, SelectionRules) {
  double d2[] = {1.0, 20.0, 1.0, 1.0};
  std::int32_t flags[4] = {0, 0, 0, 0};
  unsigned count = 0;
  double rms = -1.0;

  // By distance: the pair at sqrt(20) stays out; distance2 == c^2 is in.
  EXPECT_EQ(SelectWithinBound(d2, flags, 4, &count, 3.0, &rms), 1);
  EXPECT_EQ(count, 3u);
  EXPECT_DOUBLE_EQ(rms, 1.0);
  EXPECT_EQ(flags[1], 0);
  EXPECT_EQ(SelectWithinBound(d2, flags, 4, &count, 1.0, &rms), 1);
  EXPECT_EQ(count, 3u);
  SelectWithinCutOff(d2, flags, 4, &count, std::sqrt(20.0));
  EXPECT_EQ(count, 4u);

  // By mean squared distance: 23 / 4 <= 9, so all four.
  ChangeOptions([&](MaxSubOptions& o) { o.rmsdBoundSelection = 1; });
  EXPECT_EQ(SelectWithinBound(d2, flags, 4, &count, 3.0, &rms), 1);
  EXPECT_EQ(count, 4u);
  EXPECT_DOUBLE_EQ(rms, std::sqrt(23.0 / 4.0));
  for (std::int32_t f : flags) EXPECT_EQ(f, 1);
  // 1, 1, 20 (mean 7.3) in; 30 would raise the mean to 13.
  d2[0] = 30.0;
  EXPECT_EQ(SelectWithinBound(d2, flags, 4, &count, 3.0, &rms), 1);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(flags[0], 0);
  // Two or fewer selected: failure with rms 0.
  EXPECT_EQ(SelectWithinBound(d2, flags, 4, &count, 1.0, &rms), 0);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(rms, 0.0);
}

TEST_F(MaxSubSearchTest, SignificanceRule) {
  struct Case {
    unsigned pairs;
    double score, expected;
  } cases[] = {{30, 0.1, 0.0},     {40, 0.1, 0.1},   {25, 0.125, 0.125}, {25, 0.1249, 0.0},
               {24, 0.9, 0.0},     {39, 0.2, 0.2},   {3, 0.0, 0.0}};
  ChangeOptions([&](MaxSubOptions& o) { o.scorePoorAlignments = 0; });
  for (const Case& c : cases) {
    EXPECT_EQ(SignificantMaxSub(c.score, c.pairs), c.expected) << c.pairs << " pairs, score " << c.score;
  }
  ChangeOptions([&](MaxSubOptions& o) { o.scorePoorAlignments = 1; });
  EXPECT_EQ(SignificantMaxSub(0.1, 30), 0.1);
}

TEST_F(MaxSubSearchTest, FitSkipsSelectedRecordsWithoutPartner) {
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> u(-10.0, 10.0);
  std::vector<Point> points;
  for (int i = 0; i < 8; ++i) points.push_back({u(rng), u(rng), u(rng)});
  PositionArray e = RecordsFromPoints(points);
  double r[9];
  AxisRotation({0.0, 1.0, 0.0}, 0.5, r);
  PositionArray p = RecordsFromPoints(Moved(points, r, {3.0, 0.0, 1.0}));
  for (unsigned i = 0; i < 8; ++i) {
    p.records[i].partner = static_cast<int>(i);
    p.records[i].subsetFlag = 1;
  }
  // A selected record left without a partner must not be read through.
  p.records[0].partner = -1;
  p.records[0].x = 1e6;
  const double rmsd = FitSubset(e.data(), p.data(), 8, 1);
  EXPECT_GE(rmsd, 0.0);
  EXPECT_LT(rmsd, 1e-5);
  for (unsigned i = 1; i < 8; ++i) EXPECT_LT(p.records[i].distance2, 1e-12);
  EXPECT_EQ(p.records[0].distance2, 0.0);  // no partner, no distance
}

TEST_F(MaxSubSearchTest, RigidCopyIsCompleteMaxSub) {
  const std::vector<Point> chain = Chain1hpvA();
  ASSERT_FALSE(chain.empty()) << "cannot read examples/1hpv_A.pdb";
  double r[9];
  AxisRotation({0.6, 0.0, 0.8}, 1.3, r);
  PositionArray e = RecordsFromPoints(chain);
  PositionArray p = RecordsFromPoints(Moved(chain, r, {10.0, -4.0, 2.5}));
  ChangeOptions([&](MaxSubOptions& o) { o.seedHalvings = 2; });
  SetEngineLevel(5);
  ::testing::internal::CaptureStdout();
  const SearchResult s = RunSolutions(e, p);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Complete maxsub found\n"), std::string::npos);
  EXPECT_NE(out.find("Iter 1: Pairs=  99, RMSD= 0.000, MAXSUB=1.000. Len=  99. gRMSD= 0.000, TM=1.000\n"),
            std::string::npos);
  EXPECT_NEAR(s.score, 1.0, 1e-9);
  EXPECT_NEAR(s.tm, 1.0, 1e-9);
  EXPECT_LT(s.rmsd, 1e-5);
  EXPECT_EQ(s.pairs, 99u);
  EXPECT_EQ(s.mapped, 99u);
  ASSERT_EQ(SolutionCount(), 1u);
  EXPECT_EQ(GetSolution(0), nullptr);
  EXPECT_EQ(GetSolution(2), nullptr);
  // The stored transform carries the model back onto the reference.
  SuperpositionTransform t = *GetSolution(1)->transform;
  for (unsigned i = 0; i < p.count; ++i) {
    const double in[3] = {p.records[i].x, p.records[i].y, p.records[i].z};
    double out3[3];
    ApplyTransform(t, in, out3);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(out3[k], chain[i][k], 1e-9);
    EXPECT_EQ(p.records[i].partner, static_cast<int>(i));
    EXPECT_EQ(p.records[i].selectedFlag, 1);
  }
  // The printed superposition: the centres of both sets, the translation
  // between them and the rows of the rotation that undoes r (r transposed).
  const Point ce = Centroid(chain), cp = Centroid(PointsOf(p));
  const std::vector<std::pair<std::string, Point>> lines = {
      {"Center Pred. ", cp},
      {"Center Exp.  ", ce},
      {"Translation  ", {ce[0] - cp[0], ce[1] - cp[1], ce[2] - cp[2]}},
      {"Rot. Mat.    ", {r[0], r[3], r[6]}},
      {"             ", {r[1], r[4], r[7]}},
      {"             ", {r[2], r[5], r[8]}}};
  std::size_t at = out.find("Center Pred. ");
  ASSERT_NE(at, std::string::npos) << out;
  for (const auto& [label, expected] : lines) {
    ASSERT_EQ(out.compare(at, label.size(), label), 0) << out.substr(at, 60);
    Point printed;
    ASSERT_EQ(std::sscanf(out.c_str() + at + label.size(), "%lf %lf %lf", &printed[0], &printed[1], &printed[2]), 3);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(printed[k], expected[k], 2e-6) << label << k;
    at = out.find('\n', at) + 1;
  }
}

TEST_F(MaxSubSearchTest, TwoDomainsGiveTwoSolutions) {
  const std::vector<Point> chain = Chain1hpvA();
  ASSERT_FALSE(chain.empty()) << "cannot read examples/1hpv_A.pdb";
  PositionArray e = RecordsFromPoints(chain);
  PositionArray p = RecordsFromPoints(Hinged(chain, 50, 90.0));
  ChangeOptions([&](MaxSubOptions& o) { o.seedHalvings = 2; });
  ChangeOptions([&](MaxSubOptions& o) { o.maxSolutions = 2; });
  ChangeOptions([&](MaxSubOptions& o) { o.solutionCapacity = 2; });
  ChangeOptions([&](MaxSubOptions& o) { o.keepPairLists = 1; });
  const SearchResult s = RunSolutions(e, p);
  ASSERT_EQ(SolutionCount(), 2u);
  const MaxSubSolution* first = GetSolution(1);
  const MaxSubSolution* second = GetSolution(2);
  std::set<int> a, b;
  for (const SolutionPair& q : first->pairs->pairs) a.insert(q.predictionIndex);
  for (const SolutionPair& q : second->pairs->pairs) b.insert(q.predictionIndex);
  // The first solution is one domain (plus the hinge residues that stay
  // within the cut-off), the second the other; both fit exactly.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(a.count(i), 1u) << i;
  for (int i = 56; i < 99; ++i) EXPECT_EQ(b.count(i), 1u) << i;
  EXPECT_LE(*a.rbegin(), 55);
  EXPECT_GE(*b.begin(), 50);
  for (int i : a) EXPECT_EQ(b.count(i), 0u) << i;
  EXPECT_LT(first->rmsd, 0.5);
  EXPECT_LT(second->rmsd, 1e-5);
  EXPECT_EQ(first->pairCount, a.size());
  EXPECT_EQ(second->pairCount, b.size());
  EXPECT_EQ(s.pairs, a.size() + b.size());
  // Sum of the scores, and the summed-score index (2 s1 + s2) / 2.
  EXPECT_NEAR(s.score, first->maxSubScore + second->maxSubScore, 1e-12);
  EXPECT_NEAR(s.index, (2.0 * first->maxSubScore + second->maxSubScore) / 2.0, 1e-12);
  // The results and the current superposition are the first solution's.
  EXPECT_EQ(s.rmsd, first->rmsd);
  EXPECT_EQ(s.tm, first->tmScore);
  SuperpositionTransform current;
  CopyCurrentSuperposition(&current);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(current.rotation[k], first->transform->rotation[k]);

  // With room for one entry all solutions are still searched and summed.
  ChangeOptions([&](MaxSubOptions& o) { o.solutionCapacity = 1; });
  const SearchResult one = RunSolutions(e, p);
  EXPECT_EQ(SolutionCount(), 1u);
  EXPECT_NEAR(one.score, s.score, 1e-12);
}

// A later solution searches the residues the earlier ones took on neither
// side: the same residues are taken in the experiment as in the prediction,
// so every residue left maps, and the two rigid domains between them cover
// the whole chain at any hinge angle. (On this chain, at 45 and 60 degrees,
// the search's subset and the rescored pairs of the first solution differ.)
TEST_F(MaxSubSearchTest, LaterSolutionsSearchEveryResidueLeft) {
  const std::vector<Point> chain = ReadCalphaPoints(SourceFile("tests/compare/fixtures/3zrx_B_ca.pdb"));
  ASSERT_EQ(chain.size(), 110u) << "cannot read tests/compare/fixtures/3zrx_B_ca.pdb";
  const unsigned n = static_cast<unsigned>(chain.size());
  ChangeOptions([&](MaxSubOptions& o) {
    o.seedHalvings = 2;
    o.maxSolutions = 3;
    o.solutionCapacity = 3;
    o.keepPairLists = 1;
    o.scorePoorAlignments = 1;  // as the tool scores them
  });
  for (double degrees : {30.0, 45.0, 60.0}) {
    PositionArray e = RecordsFromPoints(chain);
    PositionArray p = RecordsFromPoints(Hinged(chain, 66, degrees));
    const SearchResult s = RunSolutions(e, p);
    ASSERT_GE(SolutionCount(), 2u) << degrees << " degrees";
    std::vector<int> solutionOf(n, 0);
    unsigned taken = 0;
    for (unsigned k = 1; k <= SolutionCount(); ++k) {
      const MaxSubSolution* solution = GetSolution(k);
      // Everything the earlier solutions left is mapped in this one.
      EXPECT_EQ(solution->mappedCount, n - taken) << degrees << " degrees, solution " << k;
      for (const SolutionPair& q : solution->pairs->pairs) {
        EXPECT_EQ(q.predictionIndex, q.experimentIndex);
        EXPECT_EQ(solutionOf[q.predictionIndex], 0) << "residue " << q.predictionIndex << " taken twice";
        solutionOf[q.predictionIndex] = static_cast<int>(k);
      }
      taken += solution->pairCount;
    }
    for (unsigned i = 0; i < n; ++i) {
      EXPECT_NE(solutionOf[i], 0) << degrees << " degrees: residue " << i << " in no solution";
      EXPECT_EQ(e.records[i].selectedFlag, p.records[i].selectedFlag) << degrees << " degrees, residue " << i;
    }
    EXPECT_EQ(s.pairs, taken);
  }
}

TEST_F(MaxSubSearchTest, FewerThanFiveMappedResiduesDoNothing) {
  const std::vector<Point> points = {{0, 0, 0}, {3.8, 0, 0}, {7.6, 0, 0}, {11.4, 0, 0}, {15.2, 0, 0}, {19, 0, 0}};
  PositionArray e = RecordsFromPoints(points);
  PositionArray p = RecordsFromPoints(points, 3);  // residues 3..8 against 1..6: four shared
  SetEngineLevel(4);
  ::testing::internal::CaptureStdout();
  const SearchResult s = RunSolutions(e, p);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Iter 1: Less than 5 mapped residues - NOTHING DONE!\n"), std::string::npos);
  EXPECT_NE(out.find("Exiting iterations at 1 / 1 - Insignificant MAXSUB scores\n"), std::string::npos);
  EXPECT_EQ(s.score, 0.0);
  EXPECT_EQ(s.pairs, 0u);
  EXPECT_EQ(s.mapped, 4u);
  EXPECT_EQ(SolutionCount(), 0u);
}

TEST_F(MaxSubSearchTest, EverySearchModeFindsARigidCopy) {
  const std::vector<Point> chain = Chain1hpvA();
  ASSERT_FALSE(chain.empty()) << "cannot read examples/1hpv_A.pdb";
  double r[9];
  AxisRotation({0.0, 1.0, 0.0}, -0.8, r);
  struct Mode {
    const char* name;
    int tmSearch, rmsdBound, halvings;
  } modes[] = {{"MaxSub-driven", 0, 0, 2}, {"TM-driven", 1, 0, 2}, {"RMSD-bounded", 0, 1, 1}, {"seed 4 only", 0, 0, -1}};
  for (const Mode& mode : modes) {
    ChangeOptions([&](MaxSubOptions& o) { o.tmSearch = mode.tmSearch; });
    ChangeOptions([&](MaxSubOptions& o) { o.rmsdBoundSelection = mode.rmsdBound; });
    ChangeOptions([&](MaxSubOptions& o) { o.seedHalvings = mode.halvings; });
    PositionArray e = RecordsFromPoints(chain);
    PositionArray p = RecordsFromPoints(Moved(chain, r, {1.0, 2.0, 3.0}));
    const SearchResult s = RunSolutions(e, p);
    EXPECT_NEAR(s.score, 1.0, 1e-9) << mode.name;
    EXPECT_NEAR(s.tm, 1.0, 1e-9) << mode.name;
    EXPECT_EQ(s.pairs, 99u) << mode.name;
  }
}

// Re-mapping passes on the superposed coordinates: they run only when asked
// for, the best pass is the result, and they end on convergence.
TEST_F(MaxSubSearchTest, OptimisationPassesRemapOnTheSuperposition) {
  const std::vector<Point> chain = Chain1hpvA();
  ASSERT_FALSE(chain.empty()) << "cannot read examples/1hpv_A.pdb";
  SetEngineLevel(6);
  SearchResult single, passes;
  std::string out[2];
  for (unsigned optimisations : {1u, 20u}) {
    ChangeOptions([&](MaxSubOptions& o) { o.maxOptimisations = optimisations; });
    PositionArray e = RecordsFromPoints(chain);
    PositionArray p = RecordsFromPoints(Hinged(chain, 50, 30.0));
    ::testing::internal::CaptureStdout();
    (optimisations == 1 ? single : passes) = RunSolutions(e, p);
    out[optimisations == 1 ? 0 : 1] = ::testing::internal::GetCapturedStdout();
  }
  EXPECT_EQ(out[0].find("Opt  2:"), std::string::npos);
  EXPECT_NE(out[1].find("Opt  1: Generating similarity matrix using d0 = 3.63 : dmax = 9.45"),
            std::string::npos)
      << out[1];
  EXPECT_NE(out[1].find("Opt  2: Experiment and Prediction share"), std::string::npos);
  const bool ended = out[1].find("Mapping has converged") != std::string::npos ||
                     out[1].find("mapped residues\n") != std::string::npos ||
                     out[1].find("Opt 20:") != std::string::npos;
  EXPECT_TRUE(ended) << out[1];
  EXPECT_GE(passes.score, single.score - 1e-9);
  EXPECT_GT(passes.score, 0.0);
}

namespace {

// The automatic cut-off by its formula (the exponent is 0.33333).
double CutOffFormula(double n) { return 1.24 * std::pow(n - 15.0, 0.33333) - 1.8; }

// Squared distances of the points of b, carried by the direct fit onto a.
std::vector<double> DirectFitDistances2(const std::vector<Point>& a, const std::vector<Point>& b) {
  double r[9];
  ReferenceFit(a, b, true, r);
  return FittedDistances2(a, b, r);
}

}  // namespace

// A model of the first 60 of the chain's 99 residues, each C-alpha moved off
// by at most 0.4 A per coordinate, turned and shifted: every pair lies well
// within the cut-off of 60 mapped pairs, so the solution is the direct fit of
// all 60. Its MaxSub score sums 1 / (1 + (d / d0)^2) with the d0 of the 60
// mapped pairs, its TM-score with the d0 of the experiment's 99 residues,
// both over the experiment's 99; -N sets the TM-score's length and d0.
TEST_F(MaxSubSearchTest, ShorterModelIsScoredOverTheExperiment) {
  const std::vector<Point> chain = Chain1hpvA();
  ASSERT_EQ(chain.size(), 99u) << "cannot read examples/1hpv_A.pdb";
  const std::vector<Point> core(chain.begin(), chain.begin() + 60);
  std::vector<Point> model = core;
  for (size_t i = 0; i < model.size(); ++i) {
    model[i][0] += 0.4 * std::sin(1.7 * i);
    model[i][1] += 0.4 * std::cos(2.3 * i);
    model[i][2] += 0.4 * std::sin(3.1 * i + 1.0);
  }
  double turn[9];
  AxisRotation({0.48, 0.6, 0.64}, 0.9, turn);
  model = Moved(model, turn, {5.0, -3.0, 8.0});

  const std::vector<double> d2 = DirectFitDistances2(core, model);
  const double mapped0 = CutOffFormula(60.0);  // 2.61 A
  struct Case {
    unsigned tmLength;
    double tmD0, tmNorm;
  } cases[] = {{0, CutOffFormula(99.0), 99.0}, {80, CutOffFormula(80.0), 80.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tmLength);
    double maxSub = 0.0, tm = 0.0, sum2 = 0.0;
    for (double v : d2) {
      ASSERT_LT(v, 0.5 * mapped0 * mapped0);
      maxSub += 1.0 / (1.0 + v / (mapped0 * mapped0));
      tm += 1.0 / (1.0 + v / (c.tmD0 * c.tmD0));
      sum2 += v;
    }
    ChangeOptions([&](MaxSubOptions& o) {
      o.seedHalvings = 2;
      o.tmLength = c.tmLength;
    });
    PositionArray e = RecordsFromPoints(chain);
    PositionArray p = RecordsFromPoints(model);
    const SearchResult s = RunSolutions(e, p);
    EXPECT_EQ(s.mapped, 60u);
    EXPECT_EQ(s.pairs, 60u);
    EXPECT_NEAR(s.score, maxSub / 99.0, 1e-6);
    EXPECT_NEAR(s.tm, tm / c.tmNorm, 1e-6);
    EXPECT_NEAR(s.rmsd, std::sqrt(sum2 / 60.0), 1e-6);
    EXPECT_NEAR(s.gRmsd, std::sqrt(sum2 / 60.0), 1e-6);

    // The TM-driven search keeps the subset of best TM-score: never below
    // the fit of all pairs.
    ChangeOptions([&](MaxSubOptions& o) { o.tmSearch = true; });
    PositionArray e2 = RecordsFromPoints(chain);
    PositionArray p2 = RecordsFromPoints(model);
    const SearchResult t = RunSolutions(e2, p2);
    EXPECT_GE(t.tm, tm / c.tmNorm - 1e-9);
    EXPECT_LT(t.tm, tm / c.tmNorm + 0.01);
    ChangeOptions([&](MaxSubOptions& o) { o.tmSearch = false; });
  }
}

namespace {

// The subset searches of one pass, written out step by step over the
// direct fit of reference_fit.h, on mapped pairs k = (e[k], p[k]): the seed
// windows, the four threshold steps, the extensions and the final fit, each
// fit superposing the prediction as the previous one left it; then the
// refits that score the pass and the solution. The TM-driven search keeps
// the subset of best TM-score, or the MaxSub-driven pairs when their fit
// scores higher.
class ReferenceSearch {
 public:
  // cutOff 0 selects the automatic cut-off of the mapped pairs.
  ReferenceSearch(const std::vector<Point>& e, const std::vector<Point>& p, int halvings, double cutOff)
      : e_(e), start_(p), halvings_(halvings), given_(cutOff) {
    const double m = static_cast<double>(e.size());
    tmD0_ = m > 14 ? std::max(0.5, CutOffFormula(m)) : 0.5;  // the experiment is the mapped set here
    cut_ = cutOff != 0.0 ? cutOff : tmD0_;
  }

  struct Solution {
    std::vector<int> pairs;  // within the cut-off under the final fit
    double score = 0.0, tm = 0.0;
    double rmsd = 0.0, gRmsd = 0.0;  // over those pairs, and over every mapped pair
  };

  // The MaxSub-driven pass and its scoring.
  Solution MaxSubDriven() {
    p_ = start_;
    double rms = 0.0;
    const std::vector<int> best = GrowByMaxSub(&rms);
    if (Count(best) == 0) return {};
    const std::vector<int> scored = WithinCutOff(FitOn(best), cut_, true);  // the pass's scoring
    return Final(scored);
  }

  // The TM-driven pass: the subset of best TM-score, or the MaxSub-driven
  // pairs when their fit scores higher; scored on that subset.
  Solution TmDriven() {
    p_ = start_;
    double rms = 0.0;
    const std::vector<int> grown = GrowByMaxSub(&rms);
    double fallbackTm = 0.0;
    std::vector<int> fallback;
    if (Count(grown) > 0) {
      fallback = WithinCutOff(FitOn(grown), cut_, true);
      if (Count(fallback) > 2) {
        p_ = start_;
        fallbackTm = Tm(FitOn(fallback));
      }
    }
    p_ = start_;
    double tm = 0.0;
    std::vector<int> best = GrowByTm(&tm);
    if (fallbackTm > 0.0 && (Count(best) == 0 || fallbackTm > tm)) best = fallback;
    if (Count(best) == 0) return {};
    return Final(best);
  }

 private:
  static unsigned Count(const std::vector<int>& s) { return static_cast<unsigned>(std::count(s.begin(), s.end(), 1)); }

  // Fits the current prediction on the subset, moves it, and returns the
  // squared distances of every pair.
  std::vector<double> FitOn(const std::vector<int>& subset) {
    std::vector<Point> a, b;
    for (size_t k = 0; k < subset.size(); ++k) {
      if (subset[k] != 0) a.push_back(e_[k]), b.push_back(p_[k]);
    }
    double r[9];
    ReferenceFit(a, b, true, r);
    const Point ca = Centroid(a), cb = Centroid(b);
    std::vector<double> d2;
    for (size_t k = 0; k < p_.size(); ++k) {
      const Point d = {p_[k][0] - cb[0], p_[k][1] - cb[1], p_[k][2] - cb[2]};
      double s = 0.0;
      for (int c = 0; c < 3; ++c) {
        p_[k][c] = r[3 * c] * d[0] + r[3 * c + 1] * d[1] + r[3 * c + 2] * d[2] + ca[c];
        s += (p_[k][c] - e_[k][c]) * (p_[k][c] - e_[k][c]);
      }
      d2.push_back(s);
    }
    return d2;
  }

  static std::vector<int> WithinCutOff(const std::vector<double>& d2, double c, bool strict) {
    std::vector<int> s;
    for (double v : d2) s.push_back(strict ? v < c * c : v <= c * c);
    return s;
  }

  double Tm(const std::vector<double>& d2) const {
    double t = 0.0;
    for (double v : d2) t += 1.0 / (1.0 + v / (tmD0_ * tmD0_));
    return t / static_cast<double>(d2.size());
  }

  std::vector<int> Window(unsigned start, unsigned length) const {
    std::vector<int> s(e_.size(), 0);
    for (unsigned k = start; k < start + length; ++k) s[k] = 1;
    return s;
  }

  template <typename Visit>
  void ForEachWindow(Visit&& visit) const {
    const unsigned m = static_cast<unsigned>(e_.size());
    std::vector<unsigned> lengths;
    if (halvings_ < 0) {
      lengths.push_back(4);
    } else {
      for (int k = 0; k <= halvings_; ++k) {
        const unsigned length = static_cast<unsigned>(m / std::pow(2.0, k));
        if (length <= 3) break;
        lengths.push_back(length);
      }
      lengths.push_back(4);
    }
    for (unsigned length : lengths) {
      for (unsigned start = 0; start + length <= m; start += length / 2) {
        if (!visit(Window(start, length))) return;
      }
    }
  }

  std::vector<int> GrowByMaxSub(double* bestRms) {
    const unsigned m = static_cast<unsigned>(e_.size());
    const double d = cut_;
    std::vector<int> best(m, 0);
    unsigned bestPairs = 0;
    *bestRms = 0.0;
    ForEachWindow([&](const std::vector<int>& seed) {
      std::vector<int> subset = seed;
      unsigned count = 0;
      double rms = 0.0;
      auto select = [&](const std::vector<double>& d2, double c) {
        subset = WithinCutOff(d2, c, false);
        count = Count(subset);
        double sum = 0.0;
        for (size_t k = 0; k < d2.size(); ++k) sum += subset[k] ? d2[k] : 0.0;
        rms = count > 2 ? std::sqrt(sum / count) : 0.0;
      };
      for (int k = 1; k <= 4; ++k) {
        const std::vector<double> d2 = FitOn(subset);
        const double t = d * k * 0.25;
        if (t < 0.5) continue;
        select(d2, t);
        if (count <= 2) subset = seed;
      }
      for (int x = 0; x < 21; ++x) {
        const unsigned previous = count;
        select(FitOn(subset), d);
        if (count <= 2) {
          subset = seed;
          break;
        }
        if (count <= previous) break;
      }
      select(FitOn(subset), d);
      if (count > 3 && (count > bestPairs || (count == bestPairs && rms < *bestRms))) {
        bestPairs = count;
        *bestRms = rms;
        best = subset;
        if (bestPairs == m) return false;
      }
      return true;
    });
    return best;
  }

  std::vector<int> GrowByTm(double* bestTm) {
    const unsigned m = static_cast<unsigned>(e_.size());
    const double c = given_ != 0.0 ? given_ : std::min(8.0, std::max(3.5, cut_));
    std::vector<int> best(m, 0);
    *bestTm = 0.0;
    ForEachWindow([&](const std::vector<int>& seed) {
      std::vector<int> subset = seed;
      unsigned count = 0;
      auto fit_and_keep = [&]() {
        const std::vector<double> d2 = FitOn(subset);
        const double s = Tm(d2);
        if (s > *bestTm) *bestTm = s, best = subset;
        return d2;
      };
      for (int k = 1; k <= 4; ++k) {
        const std::vector<double> d2 = fit_and_keep();
        subset = WithinCutOff(d2, c * k * 0.25, false);
        count = Count(subset);
        if (count <= 2) subset = seed;
      }
      for (int x = 0; x < 21; ++x) {
        const unsigned previous = count;
        const std::vector<double> d2 = fit_and_keep();
        subset = WithinCutOff(d2, c, false);
        count = Count(subset);
        if (count <= 2 || count == previous) break;
      }
      return true;
    });
    return best;
  }

  // The solution: fitted from the coordinates as given on the pass's
  // subset, its pairs those strictly within the cut-off.
  Solution Final(const std::vector<int>& subset) {
    p_ = start_;
    const std::vector<double> d2 = FitOn(subset);
    Solution s;
    double sum = 0.0, within2 = 0.0, all2 = 0.0;
    for (size_t k = 0; k < d2.size(); ++k) {
      all2 += d2[k];
      if (d2[k] < cut_ * cut_) {
        s.pairs.push_back(static_cast<int>(k));
        sum += 1.0 / (1.0 + d2[k] / (cut_ * cut_));
        within2 += d2[k];
      }
    }
    s.score = sum / static_cast<double>(d2.size());
    s.tm = Tm(d2);
    if (!s.pairs.empty()) s.rmsd = std::sqrt(within2 / static_cast<double>(s.pairs.size()));
    s.gRmsd = std::sqrt(all2 / static_cast<double>(d2.size()));
    return s;
  }

  std::vector<Point> e_, start_, p_;
  int halvings_;
  double given_ = 0.0, cut_ = 0.5, tmD0_ = 0.5;
};

// A model and the cut-off to search it with (0: the automatic one).
struct GrowthModel {
  std::string name;
  std::vector<Point> points;
  double cutOff = 0.0;
};

// Points moved off by up to `amount` along each axis, in a pattern fixed
// by `phase`.
std::vector<Point> Noisy(std::vector<Point> s, double amount, double phase) {
  for (size_t i = 0; i < s.size(); ++i) {
    s[i][0] += amount * std::sin(1.3 * i + phase);
    s[i][1] += amount * std::cos(2.9 * i + 2.0 * phase);
    s[i][2] += amount * std::sin(4.1 * i + 1.0 + 3.0 * phase);
  }
  return s;
}

// Models of the 1HPV chain (or its first 60 or 5 residues) that give the
// growth work: hinge motions under noise, every residue well off its place
// under a large cut-off (no long window fits within a quarter of it),
// residues moved off in alternating directions, two rigid halves of equal
// size whose fits differ only in RMS, and five residues of which only three
// superpose.
std::vector<GrowthModel> GrowthModels(const std::vector<Point>& chain) {
  std::vector<GrowthModel> models;
  const std::vector<Point> sixty(chain.begin(), chain.begin() + 60);
  for (const size_t hinge : {30u, 40u, 50u, 60u, 70u}) {
    for (const double degrees : {20.0, 45.0, 90.0}) {
      for (const double noise : {0.3, 0.9, 2.0}) {
        const std::string name = "hinge " + std::to_string(static_cast<int>(degrees)) + " degrees at " +
                                 std::to_string(hinge) + ", noise " + std::to_string(noise);
        models.push_back({name, Noisy(Hinged(chain, hinge, degrees), noise, 0.01 * hinge + 0.1 * degrees)});
      }
    }
    models.push_back({"60 residues, hinge at " + std::to_string(hinge / 2),
                      Noisy(Hinged(sixty, hinge / 2, 40.0), 0.6, 0.1 * hinge)});
  }
  // The MaxSub-driven pairs of this one fit to a higher TM-score than any
  // subset that the TM-driven growth visits (0.33640 against 0.33629 with
  // one halving): the TM-driven search must keep them.
  models.push_back({"hinge 120 degrees at 50, noise 2.5", Noisy(Hinged(chain, 50, 120.0), 2.5, 12.5)});
  for (const double amount : {2.5, 4.0}) {
    models.push_back({"noise " + std::to_string(amount) + " under 8 A", Noisy(chain, amount, amount), 8.0});
  }
  models.push_back({"noise 2.2", Noisy(chain, 2.2, 0.0)});
  std::vector<Point> alternating = chain;
  for (size_t i = 0; i < alternating.size(); ++i) alternating[i][2] += (i % 2 == 0 ? 1.3 : -1.3) + 0.1 * std::sin(1.0 * i);
  models.push_back({"alternating 1.3 A", alternating});
  for (const bool quieterSecond : {false, true}) {
    std::vector<Point> first(chain.begin(), chain.begin() + 49), second(chain.begin() + 49, chain.begin() + 98);
    first = Noisy(first, quieterSecond ? 0.3 : 0.1, 0.0);
    second = Noisy(second, quieterSecond ? 0.1 : 0.3, 0.0);
    for (Point& q : second) q[0] += 20.0;
    first.insert(first.end(), second.begin(), second.end());
    models.push_back({quieterSecond ? "equal halves, second quieter" : "equal halves, first quieter", first});
  }
  std::vector<Point> five(chain.begin(), chain.begin() + 5);
  five[3][1] += 1.5;
  five[4][2] += 5.0;
  models.push_back({"five residues, three in place", five});
  return models;
}

}  // namespace

// Every step of the growth decides which pairs a solution keeps: both
// searches give the solutions of the step-by-step search, pair for pair.
TEST_F(MaxSubSearchTest, GrowthFindsTheSubsetsOfTheStepByStepSearch) {
  const std::vector<Point> chain = Chain1hpvA();
  ASSERT_EQ(chain.size(), 99u) << "cannot read examples/1hpv_A.pdb";
  for (const GrowthModel& model : GrowthModels(chain)) {
    const std::vector<Point> experiment(chain.begin(), chain.begin() + model.points.size());
    for (const int halvings : {2, 1}) {
      for (const bool tm : {false, true}) {
        SCOPED_TRACE(model.name + (tm ? ", TM-driven" : ", MaxSub-driven") + ", halvings " + std::to_string(halvings));
        ReferenceSearch reference(experiment, model.points, halvings, model.cutOff);
        const ReferenceSearch::Solution expected = tm ? reference.TmDriven() : reference.MaxSubDriven();
        ChangeOptions([&](MaxSubOptions& o) {
          o.seedHalvings = halvings;
          o.tmSearch = tm;
          o.scorePoorAlignments = true;
          o.distanceCutOff = model.cutOff;
        });
        PositionArray e = RecordsFromPoints(experiment);
        PositionArray p = RecordsFromPoints(model.points);
        const SearchResult s = RunSolutions(e, p);
        std::vector<int> selected;
        for (unsigned k = 0; k < p.count; ++k)
          if (p.records[k].selectedFlag != 0) selected.push_back(static_cast<int>(k));
        EXPECT_EQ(selected, expected.pairs);
        EXPECT_EQ(s.pairs, expected.pairs.size());
        EXPECT_NEAR(s.score, expected.score, 1e-6);
        EXPECT_NEAR(s.tm, expected.tm, 1e-6);
        EXPECT_NEAR(s.rmsd, expected.rmsd, 1e-6);
        EXPECT_NEAR(s.gRmsd, expected.gRmsd, 1e-6);
      }
    }
  }
}

// A hinged, noisy copy numbered 1 or 2 past the experiment: the mapping by
// number pairs every residue with a neighbour of its own, and only the
// passes that re-map on the superposition, run while the TM-score still
// changes by 0.001 or more, bring the solution back to that of the copy
// numbered as the experiment, most residues on their own.
TEST_F(MaxSubSearchTest, PassesRecoverFromAShiftedNumbering) {
  const std::vector<Point> chain = Chain1hpvA();
  ASSERT_EQ(chain.size(), 99u) << "cannot read examples/1hpv_A.pdb";
  const std::vector<Point> model = Noisy(Hinged(chain, 50, 20.0), 0.5, 0.0);
  ChangeOptions([&](MaxSubOptions& o) {
    o.seedHalvings = 2;
    o.maxOptimisations = 20;
    o.scorePoorAlignments = true;
  });
  PositionArray e0 = RecordsFromPoints(chain);
  PositionArray p0 = RecordsFromPoints(model);
  const SearchResult numbered = RunSolutions(e0, p0);
  ASSERT_GT(numbered.pairs, 60u);
  for (const int shift : {1, 2}) {
    SCOPED_TRACE(shift);
    PositionArray e = RecordsFromPoints(chain);
    PositionArray p = RecordsFromPoints(model, 1 + shift);
    const SearchResult s = RunSolutions(e, p);
    EXPECT_GT(s.score, numbered.score - 0.01);
    EXPECT_GE(s.pairs + 2, numbered.pairs);
    unsigned own = 0;
    for (unsigned i = 0; i < p.count; ++i) own += p.records[i].selectedFlag != 0 && p.records[i].partner == static_cast<int>(i);
    // By number alone no residue would be on its own.
    EXPECT_GE(own, s.pairs * 3 / 4);
  }
}

namespace {

struct PassLine {
  unsigned pass, pairs, mapped;
};

// The "Opt  k: Pairs=..., Len=..." lines of the passes.
std::vector<PassLine> PassLines(const std::string& out) {
  std::vector<PassLine> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    PassLine p;
    double rmsd, score;
    if (std::sscanf(line.c_str(), "Opt %u: Pairs=%u, RMSD=%lf, MAXSUB=%lf. Len=%u.", &p.pass, &p.pairs, &rmsd, &score,
                    &p.mapped) == 5)
      lines.push_back(p);
  }
  return lines;
}

}  // namespace

// Numbered 3 past the experiment, the copy's passes end by turns on the
// same pair count from different mappings: the solution is the first pass
// with the most pairs, a later pass with as many does not replace it.
TEST_F(MaxSubSearchTest, TheFirstPassWithTheMostPairsIsKept) {
  const std::vector<Point> chain = Chain1hpvA();
  ASSERT_EQ(chain.size(), 99u) << "cannot read examples/1hpv_A.pdb";
  ChangeOptions([&](MaxSubOptions& o) {
    o.seedHalvings = 2;
    o.maxOptimisations = 20;
    o.scorePoorAlignments = true;
  });
  SetEngineLevel(5);
  PositionArray e = RecordsFromPoints(chain);
  PositionArray p = RecordsFromPoints(Noisy(Hinged(chain, 50, 20.0), 0.5, 0.0), 4);
  ::testing::internal::CaptureStdout();
  const SearchResult s = RunSolutions(e, p);
  const std::vector<PassLine> passes = PassLines(::testing::internal::GetCapturedStdout());
  ASSERT_GT(passes.size(), 2u);
  const PassLine* first = &passes.front();
  unsigned ties = 0;
  for (const PassLine& q : passes) {
    if (q.pairs > first->pairs) {
      first = &q;
      ties = 0;
    } else if (q.pairs == first->pairs && q.mapped != first->mapped) {
      ++ties;
    }
  }
  ASSERT_GT(ties, 0u) << "no later pass with as many pairs from another mapping";
  EXPECT_EQ(s.mapped, first->mapped) << "pass " << first->pass;
}

// Residues 93 .. 98 turned 120 degrees about residue 92: the first solution
// takes the other 93, the second the six left, and then no residue is left
// to search. With one residue fewer in the turned end, the two left over
// after the first solution are too few for another.
TEST_F(MaxSubSearchTest, LaterSolutionsTakeTheLastResidues) {
  const std::vector<Point> chain = Chain1hpvA();
  ASSERT_EQ(chain.size(), 99u) << "cannot read examples/1hpv_A.pdb";
  ChangeOptions([&](MaxSubOptions& o) {
    o.seedHalvings = 2;
    o.maxSolutions = 3;
    o.solutionCapacity = 3;
    o.scorePoorAlignments = true;
  });
  SetEngineLevel(4);
  struct Case {
    size_t hinge;
    unsigned solutions, first, second;
    const char* last;
  } cases[] = {{92, 2, 93, 6, "Exiting iterations at 2 / 3 - No more subsets (99 / 99 matched)\n"},
               {96, 1, 97, 0, "Exiting iterations at 1 / 3 - No more subsets (97 / 99 matched)\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hinge);
    PositionArray e = RecordsFromPoints(chain);
    PositionArray p = RecordsFromPoints(Hinged(chain, c.hinge, 120.0));
    ::testing::internal::CaptureStdout();
    const SearchResult s = RunSolutions(e, p);
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(SolutionCount(), c.solutions);
    EXPECT_EQ(GetSolution(c.solutions + 1), nullptr);  // room for 3, but no more were found
    EXPECT_EQ(GetSolution(1)->pairCount, c.first);
    if (c.solutions > 1) {
      EXPECT_EQ(GetSolution(2)->pairCount, c.second);
    }
    EXPECT_EQ(s.pairs, c.first + c.second);
    EXPECT_NE(out.find(c.last), std::string::npos) << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
  }
}

// A model of residues 11 .. 60: each listed pair indexes the experiment's
// records 10 places after the model's.
TEST_F(MaxSubSearchTest, PairListsIndexBothArrays) {
  const std::vector<Point> chain = Chain1hpvA();
  ASSERT_EQ(chain.size(), 99u) << "cannot read examples/1hpv_A.pdb";
  ChangeOptions([&](MaxSubOptions& o) { o.keepPairLists = true; });
  PositionArray e = RecordsFromPoints(chain);
  PositionArray p = RecordsFromPoints(std::vector<Point>(chain.begin() + 10, chain.begin() + 60), 11);
  const SearchResult s = RunSolutions(e, p);
  ASSERT_EQ(s.pairs, 50u);
  const SolutionPairList& list = *GetSolution(1)->pairs;
  ASSERT_EQ(list.count(), 50u);
  for (unsigned k = 0; k < 50; ++k) {
    EXPECT_EQ(list.pairs[k].predictionIndex, static_cast<int>(k));
    EXPECT_EQ(list.pairs[k].experimentIndex, static_cast<int>(k + 10));
    EXPECT_EQ(list.pairs[k].experimentResidue, static_cast<int>(k + 10));
  }
}
