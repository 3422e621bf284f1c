// Tests of the MaxSub search on position records.
#include "compare/maxsub_search.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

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
