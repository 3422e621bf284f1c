// Tests of the pairwise and one-against-list scores, on real chains checked
// against an independent fit, and on small hand-built chains.
#include "compare/pair_scores.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "compare/maxsub_search.h"
#include "compare/residue_mapping.h"
#include "pdb/atom.h"
#include "pdb/chain.h"
#include "pdb/pdb_reader.h"
#include "tests/compare/engine_fixture.h"
#include "tests/compare/record_fixtures.h"

using namespace pelorvaine;
using namespace pelorvaine::testing;

namespace {

constexpr PdbReadOptions kAllAtoms = kReadModelAllAtoms;

std::unique_ptr<Chain> ReadChainAt(const std::string& path) {
  Chain* chain = nullptr;
  ReadChainFile(path.c_str(), chain, kAllAtoms, nullptr, 0, 1);
  return std::unique_ptr<Chain>(chain);
}

// A chain of examples/, there in every clone.
std::unique_ptr<Chain> ReadExample(const char* name) {
  std::unique_ptr<Chain> chain = ReadChainAt(ExampleFile(name));
  EXPECT_TRUE(chain) << "cannot read examples/" << name;
  return chain;
}

// A chain of C-alpha atoms (ALA) at the given points, numbered from first.
std::unique_ptr<Chain> CalphaChain(const std::vector<Point>& points, short first = 1) {
  auto chain = std::make_unique<Chain>();
  for (size_t i = 0; i < points.size(); ++i) {
    chain->AppendAtom(new Atom(points[i][0], points[i][1], points[i][2], " CA ", "ALA",
                               static_cast<short>(first + i), ' '));
  }
  return chain;
}

// A chain of C-alpha atoms at the given points with the residue numbers and
// names of the C-alphas of `like` from its skip-th on.
std::unique_ptr<Chain> CalphaModelOf(const Chain& like, const std::vector<Point>& points, unsigned skip = 0) {
  auto chain = std::make_unique<Chain>();
  const Atom* y = like.firstAtom;
  for (unsigned k = 0; y != nullptr; y = y->next) {
    if (std::strcmp(y->name, " CA ") == 0 && k++ == skip) break;
  }
  for (const Point& p : points) {
    while (y != nullptr && std::strcmp(y->name, " CA ") != 0) y = y->next;
    if (y == nullptr) break;
    chain->AppendAtom(new Atom(p[0], p[1], p[2], " CA ", y->resName, y->resSeq, y->iCode));
    y = y->next;
  }
  return chain;
}

void MoveChain(Chain& chain, const double r[9], const Point& t) {
  for (Atom* a = chain.firstAtom; a != nullptr; a = a->next) {
    const double x = a->coord[0], y = a->coord[1], z = a->coord[2];
    for (int k = 0; k < 3; ++k) a->coord[k] = r[3 * k] * x + r[3 * k + 1] * y + r[3 * k + 2] * z + t[k];
  }
}

// Scores of the full superposition of b onto a, computed directly: the RMSD,
// and the sums 1 / (1 + (d / d0)^2) over pairs within d0 and over all pairs.
struct DirectScores {
  double rmsd, maxSub, tm;
  unsigned within1A;
};

DirectScores ScoreFullFit(const std::vector<Point>& a, const std::vector<Point>& b, double d0) {
  double r[9];
  DirectScores s;
  s.rmsd = ReferenceFit(a, b, true, r);
  double maxSub = 0.0, tm = 0.0;
  s.within1A = 0;
  for (double d2 : FittedDistances2(a, b, r)) {
    const double term = 1.0 / (1.0 + d2 / (d0 * d0));
    tm += term;
    if (d2 < d0 * d0) maxSub += term;
    if (d2 < 1.0) ++s.within1A;
  }
  s.maxSub = maxSub / static_cast<double>(a.size());
  s.tm = tm / static_cast<double>(a.size());
  return s;
}

class PairScores : public EngineTest {
 protected:
  void SetUp() override {
    ChangeOptions([&](MaxSubOptions& o) { o.seedHalvings = 2; });
  }
};

}  // namespace

// Two chains of one protein with the same residues: RMSD, URMSD, MaxSub,
// TM-score and GDT against a direct fit of all C-alpha pairs.
void CheckSameResiduePair(const std::string& experiment, const std::string& prediction, unsigned residues,
                          double rmsdToThreeDecimals) {
  SCOPED_TRACE(experiment);
  std::unique_ptr<Chain> a = ReadChainAt(experiment), b = ReadChainAt(prediction);
  ASSERT_TRUE(a && b) << "cannot read " << experiment << " and " << prediction;
  const std::vector<Point> pa = ReadCalphaPoints(experiment);
  const std::vector<Point> pb = ReadCalphaPoints(prediction);
  ASSERT_EQ(pa.size(), residues);
  ASSERT_EQ(pb.size(), residues);
  const DirectScores direct = ScoreFullFit(pa, pb, AutomaticDistanceCutOff(residues, 0));

  unsigned pairs = 0;
  double urmsd = -1.0;
  SuperpositionTransform t;
  SolutionPairList list;
  const double rmsd = RmsdOfChains(*a, *b, &pairs, &t, &list, &urmsd, 1, 0, kUrmsdCompute);
  EXPECT_EQ(pairs, residues);
  EXPECT_NEAR(rmsd, direct.rmsd, 1e-6);
  EXPECT_NEAR(rmsd, rmsdToThreeDecimals, 5e-4);
  EXPECT_EQ(list.count(), residues);
  EXPECT_NEAR(urmsd, ReferenceFit(UnitVectors(pa), UnitVectors(pb), true), 1e-6);

  PairwiseMaxSubResult result;
  const double maxSub = MaxSubOfChains(*a, *b, &result);
  EXPECT_EQ(result.pairs, residues);
  // Every pair lies within the cut-off, so the MaxSub fit is the full fit.
  EXPECT_NEAR(maxSub, direct.maxSub, 1e-6);
  EXPECT_NEAR(result.tmScore, direct.tm, 1e-6);
  ASSERT_TRUE(result.transform);
  ASSERT_TRUE(result.pairList);
  EXPECT_TRUE(result.pairList->empty());

  EXPECT_EQ(direct.within1A, residues);
  EXPECT_NEAR(GdtOfChains(*a, *b), 100.0, 1e-9);
}

TEST_F(PairScores, BundledChainPair) {
  CheckSameResiduePair(ExampleFile("1hpv_A.pdb"), ExampleFile("1hpv_B.pdb"), 99, 0.232);
  std::unique_ptr<Chain> a = ReadExample("1hpv_A.pdb"), b = ReadExample("1hpv_B.pdb");
  ASSERT_TRUE(a && b);
  PairwiseMaxSubResult result;
  EXPECT_NEAR(MaxSubOfChains(*a, *b, &result), 0.996, 5e-4);
  EXPECT_NEAR(result.tmScore, 0.996, 5e-4);
}

// With the second bit of the URMSD word the superposition's rotation is the
// URMSD rotation (of the unit vectors of the superposed model) applied after
// the RMSD rotation: together the best rotation of the unit vectors of the
// model as read, by a direct fit. The centres stay those of the RMSD fit.
TEST_F(PairScores, UrmsdRotationAfterTheRmsdRotation) {
  std::unique_ptr<Chain> a = ReadExample("1hpv_A.pdb"), b = ReadExample("1hpv_B.pdb");
  ASSERT_TRUE(a && b);
  const std::vector<Point> pa = ReadCalphaPoints(ExampleFile("1hpv_A.pdb"));
  const std::vector<Point> pb = ReadCalphaPoints(ExampleFile("1hpv_B.pdb"));
  double r[9], u[9];
  ReferenceFit(pa, pb, true, r);
  ReferenceFit(UnitVectors(pa), UnitVectors(pb), true, u);
  unsigned pairs = 0;
  double urmsd = 0.0;
  SuperpositionTransform plain, composed;
  SolutionPairList list;
  RmsdOfChains(*a, *b, &pairs, &plain, &list, &urmsd, false, false, kUrmsdCompute);
  RmsdOfChains(*a, *b, &pairs, &composed, &list, &urmsd, false, false, kUrmsdCompute | kUrmsdRotationAfter);
  for (int k = 0; k < 9; ++k) {
    EXPECT_NEAR(plain.rotation[k], r[k], 1e-6) << k;
    EXPECT_NEAR(composed.rotation[k], u[k], 1e-6) << k;
  }
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(composed.experimentCentre[k], plain.experimentCentre[k]);
    EXPECT_EQ(composed.predictionCentre[k], plain.predictionCentre[k]);
  }
  // The URMSD rotation of the superposed model, u r^T, applied before r
  // instead would differ: the order matters here.
  double w[9], reversed[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      w[3 * i + j] = 0.0;
      for (int k = 0; k < 3; ++k) w[3 * i + j] += u[3 * i + k] * r[3 * j + k];
    }
  double difference = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      reversed[3 * i + j] = 0.0;
      for (int k = 0; k < 3; ++k) reversed[3 * i + j] += r[3 * i + k] * w[3 * k + j];
      difference = std::max(difference, std::fabs(reversed[3 * i + j] - u[3 * i + j]));
    }
  EXPECT_GT(difference, 1e-3);
}

TEST_F(PairScores, RealChainPairs) {
  if (DataFile("pdb-entries/1tii_D.pdb").empty() || DataFile("pdb-entries/1tii_E.pdb").empty())
    GTEST_SKIP() << "PDB entry 1TII not found under " << PELORVAINE_DATA_DIR;
  CheckSameResiduePair(DataPath("pdb-entries/1tii_D.pdb"), DataPath("pdb-entries/1tii_E.pdb"), 98, 0.263);
}

TEST_F(PairScores, RigidCopyScoresPerfectly) {
  std::unique_ptr<Chain> a = ReadExample("1hpv_A.pdb"), b = ReadExample("1hpv_A.pdb");
  ASSERT_TRUE(a && b);
  double r[9];
  AxisRotation({0.0, 0.6, 0.8}, 2.5, r);
  MoveChain(*b, r, {30.0, -7.0, 12.0});
  unsigned pairs = 0;
  double urmsd = -1.0;
  SuperpositionTransform t;
  SolutionPairList list;
  // The closed-form fit leaves about 1e-6 of rounding in an exact RMSD.
  EXPECT_NEAR(RmsdOfChains(*a, *b, &pairs, &t, &list, &urmsd, 0, 0, kUrmsdCompute), 0.0, 1e-5);
  EXPECT_NEAR(urmsd, 0.0, 1e-5);
  EXPECT_EQ(pairs, 99u);
  // Backbone records: the pairs are counted as residues.
  EXPECT_NEAR(RmsdOfChains(*a, *b, &pairs, &t, &list, &urmsd, 0, 1, 0), 0.0, 1e-5);
  EXPECT_EQ(pairs, 99u);
  EXPECT_NEAR(RmsdOfChains(*a, *b, &pairs, &t, &list, &urmsd, 1, 1, 0), 0.0, 1e-5);
  EXPECT_EQ(pairs, 99u);
  EXPECT_EQ(list.count(), 99u);
  PairwiseMaxSubResult result;
  EXPECT_NEAR(MaxSubOfChains(*a, *b, &result), 1.0, 1e-9);
  EXPECT_NEAR(result.tmScore, 1.0, 1e-9);
  EXPECT_NEAR(GdtOfChains(*a, *b), 100.0, 1e-9);
  // The transform carries the moved copy back.
  const double p[3] = {b->firstAtom->coord[0], b->firstAtom->coord[1], b->firstAtom->coord[2]};
  double q[3];
  ApplyTransform(*result.transform, p, q);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(q[k], a->firstAtom->coord[k], 1e-9);
}

// Long chains: copies of the 1HPV chain laid 40 or 50 A apart along x
// (extended) or on a 5 x 5 x 5 lattice 50 A apart (compact), against a
// turned and shifted copy with 0.5 A of Gaussian noise on every coordinate.
// Every fitting path gives the RMSD of the direct SVD fit within 0.001 A:
// all pairs lie within the cut-offs, so each ends on the full fit. GDT is
// counted under the SVD fit, within one residue at one cut-off.
TEST_F(PairScores, LongChainsFitAsTheDirectSvdFit) {
  const std::vector<Point> unit = ReadCalphaPoints(ExampleFile("1hpv_A.pdb"));
  ASSERT_EQ(unit.size(), 99u) << "cannot read examples/1hpv_A.pdb";
  struct Case {
    int copies;
    bool extended;
    double spacing;
  };
  const Case cases[] = {{1, false, 0.0},   {10, true, 40.0},  {30, true, 40.0},
                        {50, true, 40.0},  {101, true, 50.0}, {101, false, 50.0}};
  std::mt19937 rng(29);
  std::normal_distribution<double> noise(0.0, 0.5);
  double turn[9];
  AxisRotation({0.36, 0.48, 0.8}, 1.2, turn);
  for (const Case& c : cases) {
    std::vector<Point> a;
    for (int k = 0; k < c.copies; ++k) {
      const Point offset = c.extended ? Point{k * c.spacing, 0.0, 0.0}
                                      : Point{(k % 5) * c.spacing, (k / 5 % 5) * c.spacing, (k / 25) * c.spacing};
      for (const Point& p : unit) a.push_back({p[0] + offset[0], p[1] + offset[1], p[2] + offset[2]});
    }
    std::vector<Point> b = Moved(a, turn, {12.0, -30.0, 7.5});
    for (Point& p : b)
      for (double& v : p) v += noise(rng);
    const std::string label = std::to_string(a.size()) + (c.extended ? " extended" : " compact");
    double r[9];
    const double expected = SvdFit(a, b, true, r);
    ASSERT_GT(expected, 0.8) << label;  // 0.5 A on each of three coordinates

    // GDT under the SVD fit.
    const std::vector<double> d2 = FittedDistances2(a, b, r);
    double gdt = 0.0;
    for (double cut : {1.0, 2.0, 4.0, 8.0}) {
      const auto within = std::count_if(d2.begin(), d2.end(), [cut](double v) { return v < cut * cut; });
      gdt += 25.0 * static_cast<double>(within) / static_cast<double>(a.size());
    }

    std::unique_ptr<Chain> experiment = CalphaChain(a), prediction = CalphaChain(b);
    unsigned pairs = 0;
    double urmsd = -1.0;
    SuperpositionTransform t;
    SolutionPairList list;
    EXPECT_NEAR(RmsdOfChains(*experiment, *prediction, &pairs, &t, &list, &urmsd, false, false, 0), expected, 1e-3)
        << label;
    EXPECT_EQ(pairs, a.size()) << label;
    EXPECT_NEAR(GdtOfChains(*experiment, *prediction), gdt, 25.0 / a.size() + 1e-9) << label;
    for (bool tm : {false, true}) {
      ChangeOptions([&](MaxSubOptions& o) { o.tmSearch = tm; });
      PairwiseMaxSubResult result;
      MaxSubOfChains(*experiment, *prediction, &result);
      ASSERT_FALSE(result.solutions.empty()) << label;
      EXPECT_EQ(result.solutions.front().pairCount, a.size()) << label << (tm ? " TM" : " MaxSub");
      EXPECT_NEAR(result.solutions.front().rmsd, expected, 1e-3) << label << (tm ? " TM" : " MaxSub");
    }
    ChangeOptions([&](MaxSubOptions& o) { o.tmSearch = false; });
  }
}

TEST_F(PairScores, RmsdNeedsThreePairs) {
  const std::vector<Point> points = {{0, 0, 0}, {3.8, 0, 0}, {3.8, 3.8, 0}, {3.8, 3.8, 3.8}, {7.6, 3.8, 3.8}};
  std::unique_ptr<Chain> a = CalphaChain(points, 1);
  struct Case {
    short first;
    unsigned pairs;
    bool fits;
  } cases[] = {{3, 3, true}, {4, 2, false}};  // 3..7 and 4..8 against 1..5
  for (const Case& c : cases) {
    std::unique_ptr<Chain> b = CalphaChain(points, c.first);
    SuperpositionTransform t;
    t.experimentCentre[0] = 99.0;
    SolutionPairList list;
    unsigned pairs = 0;
    double urmsd = 0.0;
    SetEngineLevel(3);
    ::testing::internal::CaptureStdout();
    const double rmsd = RmsdOfChains(*a, *b, &pairs, &t, &list, &urmsd, 1, 0, 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(pairs, c.pairs);
    if (c.fits) {
      EXPECT_GE(rmsd, 0.0);
      EXPECT_NE(t.experimentCentre[0], 99.0);
      EXPECT_EQ(out, "");
    } else {
      EXPECT_EQ(rmsd, -1.0);
      EXPECT_EQ(t.experimentCentre[0], 99.0);  // not written
      EXPECT_EQ(out, "RMSD failed, insufficient equivalent atoms in Chains (2)\n");
    }
  }
}

TEST_F(PairScores, FailedReferenceRmsdIsNegative) {
  const std::vector<Point> points = {{0, 0, 0}, {3.8, 0, 0}, {3.8, 3.8, 0}, {3.8, 3.8, 3.8}, {7.6, 3.8, 3.8}};
  std::unique_ptr<Chain> model = CalphaChain(points, 4);  // two residues shared with 1..5
  unsigned pairs = 99;
  double urmsd = 1.0;
  // No reference yet: a failure, not a perfect score.
  EXPECT_LT(RmsdVsReference(*model, &pairs, &urmsd, 0, kUrmsdCompute, nullptr), 0.0);
  std::unique_ptr<Chain> reference = CalphaChain(points, 1);
  EXPECT_EQ(SetRmsdReference(*reference, 0), 5u);
  EXPECT_LT(RmsdVsReference(*model, &pairs, &urmsd, 0, kUrmsdCompute, nullptr), 0.0);
  EXPECT_EQ(pairs, 2u);
  EXPECT_EQ(urmsd, 0.0);
  std::unique_ptr<Chain> copy = CalphaChain(points, 1);
  SuperpositionTransform t;
  EXPECT_NEAR(RmsdVsReference(*copy, &pairs, &urmsd, 0, kUrmsdCompute, &t), 0.0, 1e-5);
  EXPECT_EQ(pairs, 5u);
  EXPECT_NEAR(urmsd, 0.0, 1e-5);
}

TEST_F(PairScores, UnitVectorRmsdNeedsFourPairs) {
  // A bent chain against a straight one: the unit vectors differ.
  const std::vector<Point> straight = {{0, 0, 0}, {3.8, 0, 0}, {7.6, 0, 0}, {11.4, 0, 0}, {15.2, 0, 0}};
  const std::vector<Point> bent = {{0, 0, 0}, {3.8, 0, 0}, {3.8, 3.8, 0}, {3.8, 3.8, 3.8}, {7.6, 3.8, 3.8}};
  std::unique_ptr<Chain> a = CalphaChain(straight), b = CalphaChain(bent);
  PositionArray ra = ExtractPositions(*a, 0), rb = ExtractPositions(*b, 0);
  for (unsigned k = 0; k < rb.count; ++k) rb.records[k].partner = static_cast<int>(k);
  const double four = UnitVectorRmsd(ra.data(), rb.data(), 4);
  // Three vectors (1,0,0) against (1,0,0), (0,1,0), (0,0,1): checked by the
  // independent fit.
  const double expected = ReferenceFit({{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, true);
  EXPECT_NEAR(four, expected, 1e-9);
  EXPECT_GT(four, 0.1);
  EXPECT_EQ(UnitVectorRmsd(ra.data(), rb.data(), 3), 0.0);
  EXPECT_NEAR(UnitVectorRmsd(ra.data(), ra.data(), 5), 0.0, 1e-6);
}

// One residue of a hand-built C-alpha chain.
struct NumberedResidue {
  short number;
  char iCode;
  const char* name;
};

// A residue's C-alpha sits where its number puts it on a helix-like curve;
// the model's is moved off it by a small displacement of its own, so that
// pairing the wrong residues changes the RMSD.
Point CurvePoint(const NumberedResidue& r, bool model) {
  const double n = r.number + (r.iCode == ' ' ? 0.0 : 0.5);
  Point p = {5.0 * std::cos(0.8 * n), 5.0 * std::sin(0.8 * n), 1.5 * n};
  if (model) {
    p[0] += 0.6 * std::sin(3.0 * n);
    p[1] += 0.8 * std::cos(5.0 * n);
    p[2] += 0.5 * std::sin(7.0 * n);
  }
  return p;
}

std::unique_ptr<Chain> NumberedChain(const std::vector<NumberedResidue>& residues, bool model) {
  auto chain = std::make_unique<Chain>();
  for (const NumberedResidue& r : residues) {
    const Point p = CurvePoint(r, model);
    chain->AppendAtom(new Atom(p[0], p[1], p[2], " CA ", r.name, r.number, r.iCode));
  }
  return chain;
}

std::vector<NumberedResidue> Numbered(short first, short last, const std::vector<short>& missing = {}) {
  std::vector<NumberedResidue> residues;
  for (short n = first; n <= last; ++n) {
    if (std::find(missing.begin(), missing.end(), n) == missing.end()) residues.push_back({n, ' ', "ALA"});
  }
  return residues;
}

// Pairs by residue number, insertion code and name, fitted directly.
double DirectFitByNumber(const std::vector<NumberedResidue>& a, const std::vector<NumberedResidue>& b,
                         unsigned* pairs) {
  std::vector<Point> pa, pb;
  for (const NumberedResidue& x : a) {
    for (const NumberedResidue& y : b) {
      if (x.number == y.number && x.iCode == y.iCode && std::strcmp(x.name, y.name) == 0) {
        pa.push_back(CurvePoint(x, false));
        pb.push_back(CurvePoint(y, true));
      }
    }
  }
  *pairs = static_cast<unsigned>(pa.size());
  double r[9];
  return ReferenceFit(pa, pb, true, r);
}

// Pairing by position is only right when every position holds the same
// residue: the pairwise fit and the one-against-list fit both pair by
// residue number, insertion code and name, as a direct fit does.
TEST_F(PairScores, RmsdPairsResiduesByNumberUnlessEveryPositionAgrees) {
  struct Case {
    const char* what;
    std::vector<NumberedResidue> reference, model;
  };
  std::vector<NumberedResidue> insertion = Numbered(1, 20), renamed = Numbered(1, 20);
  insertion[9].iCode = 'A';
  renamed[6].name = "GLY";
  const std::vector<Case> cases = {
      {"same residues", Numbered(1, 20), Numbered(1, 20)},
      {"interior gaps on either side", Numbered(1, 20, {12, 13}), Numbered(1, 20, {5, 6})},
      {"reference gap only", Numbered(1, 20, {8}), Numbered(1, 19)},
      {"insertion code differs", Numbered(1, 20), insertion},
      {"renamed residue", Numbered(1, 20), renamed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<Chain> a = NumberedChain(c.reference, false), b = NumberedChain(c.model, true);
    unsigned expectedPairs = 0;
    const double expected = DirectFitByNumber(c.reference, c.model, &expectedPairs);
    unsigned pairs = 0;
    EXPECT_NEAR(RmsdOfChainsSimple(*a, *b, &pairs, 0), expected, 1e-6);
    EXPECT_EQ(pairs, expectedPairs);
    double urmsd = 0.0;
    SetRmsdReference(*a, 0);
    EXPECT_NEAR(RmsdVsReference(*b, &pairs, &urmsd, 0, 0, nullptr), expected, 1e-6);
    EXPECT_EQ(pairs, expectedPairs);
  }
}

TEST_F(PairScores, PairListKeepsResidueIndexBesideCalphaOrdinal) {
  // Residue 1 has no C-alpha, so C-alpha ordinal k belongs to residue k + 1.
  auto a = std::make_unique<Chain>();
  a->AppendAtom(new Atom(0.0, 0.0, 0.0, " N  ", "GLY", 1, ' '));
  const std::vector<Point> points = {{0, 0, 0}, {3.8, 0, 0}, {3.8, 3.8, 0}, {3.8, 3.8, 3.8}, {7.6, 3.8, 3.8}};
  for (int i = 0; i < 5; ++i) a->AppendAtom(new Atom(points[i][0], points[i][1], points[i][2], " CA ", "ALA", static_cast<short>(i + 2), ' '));
  std::unique_ptr<Chain> b = CalphaChain(points, 2);
  unsigned pairs = 0;
  double urmsd = 0.0;
  SuperpositionTransform t;
  SolutionPairList list;
  ASSERT_GE(RmsdOfChains(*a, *b, &pairs, &t, &list, &urmsd, 1, 0, 0), 0.0);
  ASSERT_EQ(list.count(), 5u);
  for (unsigned k = 0; k < 5; ++k) {
    EXPECT_EQ(list.pairs[k].experimentIndex, static_cast<int>(k));
    EXPECT_EQ(list.pairs[k].experimentResidue, static_cast<int>(k + 1));
    EXPECT_EQ(list.pairs[k].predictionIndex, static_cast<int>(k));
    EXPECT_EQ(list.pairs[k].predictionResidue, static_cast<int>(k));
  }
  // The MaxSub pair lists carry the same residue indices.
  ChangeOptions([&](MaxSubOptions& o) { o.scorePoorAlignments = 1; });
  PairwiseMaxSubResult result;
  MaxSubOfChains(*a, *b, &result);
  ASSERT_EQ(result.solutions.size(), 1u);
  const SolutionPairList& solution = *result.solutions[0].pairs;
  ASSERT_EQ(solution.count(), 5u);
  for (unsigned k = 0; k < 5; ++k) EXPECT_EQ(solution.pairs[k].experimentResidue, static_cast<int>(k + 1));
}

TEST_F(PairScores, GdtCountsOverTheWholeExperiment) {
  std::unique_ptr<Chain> a = ReadExample("1hpv_A.pdb");
  ASSERT_TRUE(a);
  // The first 60 C-alphas only, exact: 60 of 99 at every cut-off.
  std::vector<Point> points = ReadCalphaPoints(ExampleFile("1hpv_A.pdb"));
  points.resize(60);
  std::unique_ptr<Chain> b = CalphaModelOf(*a, points);
  SetEngineLevel(3);
  ::testing::internal::CaptureStdout();
  const double gdt = GdtOfChains(*a, *b);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NEAR(gdt, 6000.0 / 99.0, 1e-9);
  EXPECT_NE(out.find("Percentage aligned at distance 1.000 = 60.61\n"), std::string::npos);
  EXPECT_NE(out.find("Percentage aligned at distance 8.000 = 60.61\n"), std::string::npos);
}

// Residues 1 .. 60 exact and every later C-alpha moved off by its own
// distance, 1.5 to 11.8 A: with a cut-off of 0.5 A the MaxSub set is the
// exact part, its fit leaves every moved residue at its own distance, and
// each GDT cut-off (1, 2, 4 and 8 A) counts the residues closer than it,
// over the experiment's 99.
TEST_F(PairScores, GdtCountsTheResiduesWithinEachCutOff) {
  std::unique_ptr<Chain> a = ReadExample("1hpv_A.pdb");
  ASSERT_TRUE(a);
  std::vector<Point> points = ReadCalphaPoints(ExampleFile("1hpv_A.pdb"));
  ASSERT_EQ(points.size(), 99u);
  std::vector<double> moved;
  for (size_t i = 60; i < points.size(); ++i) {
    const double distance = 1.5 + 0.27 * static_cast<double>(i - 60);
    const Point u = {std::sin(1.0 * i), std::cos(1.0 * i), 0.5};
    const double length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (int k = 0; k < 3; ++k) points[i][k] += distance * u[k] / length;
    moved.push_back(distance);
  }
  std::unique_ptr<Chain> b = CalphaModelOf(*a, points);
  ChangeOptions([&](MaxSubOptions& o) { o.distanceCutOff = 0.5; });
  double expected = 0.0;
  for (double cut : {1.0, 2.0, 4.0, 8.0}) {
    const auto within = std::count_if(moved.begin(), moved.end(), [cut](double d) { return d < cut; });
    expected += 25.0 * static_cast<double>(60 + within) / 99.0;
  }
  EXPECT_NEAR(GdtOfChains(*a, *b), expected, 1e-6);
  // A GDT base of 2 halves every cut-off.
  ChangeOptions([&](MaxSubOptions& o) { o.gdtBase = 2.0; });
  expected = 0.0;
  for (double cut : {0.5, 1.0, 2.0, 4.0}) {
    const auto within = std::count_if(moved.begin(), moved.end(), [cut](double d) { return d < cut; });
    expected += 25.0 * static_cast<double>(60 + within) / 99.0;
  }
  EXPECT_NEAR(GdtOfChains(*a, *b), expected, 1e-6);
}

// A model of 25 residues, so that the search keeps fewer than 30 pairs:
// the GDT counts come from a fit on the pairs the search selected, each
// distance then taken under that fit.
TEST_F(PairScores, GdtOfAShortModelRefitsOnTheSelectedPairs) {
  std::vector<Point> chain = ReadCalphaPoints(ExampleFile("1hpv_A.pdb"));
  ASSERT_EQ(chain.size(), 99u) << "cannot read examples/1hpv_A.pdb";
  chain.resize(25);
  ChangeOptions([&](MaxSubOptions& o) { o.scorePoorAlignments = true; });
  for (const double noise : {0.5, 0.8, 1.0, 1.2}) {
    SCOPED_TRACE(noise);
    std::vector<Point> model = chain;
    for (size_t i = 0; i < model.size(); ++i) {
      model[i][0] += noise * std::sin(1.3 * i);
      model[i][1] += noise * std::cos(2.9 * i);
      model[i][2] += noise * std::sin(4.1 * i + 1.0);
    }
    PositionArray e = RecordsFromPoints(chain), p = RecordsFromPoints(model);
    const double gdt = GdtOfRecords(e, p);
    std::vector<Point> a, b;
    for (unsigned k = 0; k < p.count; ++k) {
      if (p.records[k].selectedFlag != 0 && p.records[k].partner != -1) {
        a.push_back(chain[p.records[k].partner]);
        b.push_back(model[k]);
      }
    }
    ASSERT_GE(a.size(), 3u);
    ASSERT_LT(a.size(), 30u);
    double r[9];
    ReferenceFit(a, b, true, r);
    const std::vector<double> d2 = MovedDistances2(chain, model, r, Centroid(a), Centroid(b));
    double expected = 0.0;
    for (const double cut : {1.0, 2.0, 4.0, 8.0}) {
      const auto within = std::count_if(d2.begin(), d2.end(), [cut](double v) { return v < cut * cut; });
      expected += 25.0 * static_cast<double>(within) / 25.0;
    }
    EXPECT_NEAR(gdt, expected, 1e-6);
  }
}

// The first 20 residues, exact: 20 pairs, too few to be significant. The
// pairwise score follows -noscore; against the experiment slot every model
// is scored whatever -noscore says.
TEST_F(PairScores, OnlyThePairwiseScoreFollowsTheSignificanceRule) {
  std::unique_ptr<Chain> a = ReadExample("1hpv_A.pdb");
  ASSERT_TRUE(a);
  std::vector<Point> points = ReadCalphaPoints(ExampleFile("1hpv_A.pdb"));
  points.resize(20);
  for (const bool scoreAll : {false, true}) {
    SCOPED_TRACE(scoreAll ? "poor alignments scored" : "-noscore");
    ChangeOptions([&](MaxSubOptions& o) { o.scorePoorAlignments = scoreAll; });
    std::unique_ptr<Chain> b = CalphaModelOf(*a, points);
    PairwiseMaxSubResult result;
    EXPECT_NEAR(MaxSubOfChains(*a, *b, &result), scoreAll ? 20.0 / 99.0 : 0.0, 1e-9);
    ASSERT_EQ(SetExperiment(*a, 0.0, 1), 99u);
    double rmsd = 0.0, tm = 0.0, msi = 0.0;
    unsigned pairs = 0, c1 = 0, c2 = 0;
    EXPECT_NEAR(MaxSubVsExperiment(*b, &rmsd, &pairs, &tm, &c1, &c2, &msi, nullptr), 20.0 / 99.0, 1e-9);
    EXPECT_EQ(pairs, 20u);
  }
}

// Residues 60 .. 99 moved 3 A off as one block. With the automatic cut-off
// (3.65 A for 99 residues) the direct fit of all pairs keeps every residue
// within it, so the solution is that fit; with a cut-off of 0.5 A only the
// 59 exact residues remain, at distance 0. The pairwise score takes the
// installed cut-off, the score against the experiment slot the one
// SetExperiment was given.
TEST_F(PairScores, DistanceCutOffOfEachKindOfRun) {
  std::unique_ptr<Chain> a = ReadExample("1hpv_A.pdb");
  ASSERT_TRUE(a);
  const std::vector<Point> exact = ReadCalphaPoints(ExampleFile("1hpv_A.pdb"));
  ASSERT_EQ(exact.size(), 99u);
  std::vector<Point> points = exact;
  for (size_t i = 59; i < points.size(); ++i) points[i][0] += 3.0;
  const double d0 = AutomaticDistanceCutOff(99, 0);
  double r[9];
  ReferenceFit(exact, points, true, r);
  double wholeFit = 0.0;
  for (double d2 : FittedDistances2(exact, points, r)) {
    ASSERT_LT(d2, d0 * d0);
    wholeFit += 1.0 / (1.0 + d2 / (d0 * d0));
  }
  struct Case {
    double cutOff;
    unsigned pairs;
    double score;
  } cases[] = {{0.0, 99, wholeFit / 99.0}, {0.5, 59, 59.0 / 99.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cutOff);
    std::unique_ptr<Chain> b = CalphaModelOf(*a, points);
    ChangeOptions([&](MaxSubOptions& o) { o.distanceCutOff = c.cutOff; });
    PairwiseMaxSubResult result;
    EXPECT_NEAR(MaxSubOfChains(*a, *b, &result), c.score, 1e-6);
    EXPECT_EQ(result.pairs, c.pairs);

    // The slot's own cut-off, whatever is installed.
    ChangeOptions([&](MaxSubOptions& o) { o.distanceCutOff = 0.5 - c.cutOff; });
    ASSERT_EQ(SetExperiment(*a, c.cutOff, 1), 99u);
    double rmsd = 0.0, tm = 0.0, msi = 0.0;
    unsigned pairs = 0, c1 = 0, c2 = 0;
    EXPECT_NEAR(MaxSubVsExperiment(*b, &rmsd, &pairs, &tm, &c1, &c2, &msi, nullptr), c.score, 1e-6);
    EXPECT_EQ(pairs, c.pairs);
  }
}

// A model of residues 11 .. 60 with every C-alpha moved off a little: the
// RMSD's pair list indexes the experiment 10 C-alphas after the model, and
// the energy forms square the MaxSub score or, asked for, the TM-score,
// which differ here (the model's d0 is not the experiment's).
TEST_F(PairScores, ExcerptPairListAndEnergies) {
  std::unique_ptr<Chain> a = ReadExample("1hpv_A.pdb");
  ASSERT_TRUE(a);
  const std::vector<Point> all = ReadCalphaPoints(ExampleFile("1hpv_A.pdb"));
  ASSERT_EQ(all.size(), 99u);
  std::vector<Point> points(all.begin() + 10, all.begin() + 60);
  for (size_t i = 0; i < points.size(); ++i) points[i][1] += 0.4 * std::sin(2.1 * i);
  std::unique_ptr<Chain> b = CalphaModelOf(*a, points, 10);
  ASSERT_EQ(b->firstAtom->resSeq, 11);
  unsigned pairs = 0;
  double urmsd = 0.0;
  SuperpositionTransform t;
  SolutionPairList list;
  ASSERT_GE(RmsdOfChains(*a, *b, &pairs, &t, &list, &urmsd, true, false, 0), 0.0);
  ASSERT_EQ(list.count(), 50u);
  for (unsigned k = 0; k < 50; ++k) {
    EXPECT_EQ(list.pairs[k].predictionIndex, static_cast<int>(k));
    EXPECT_EQ(list.pairs[k].experimentIndex, static_cast<int>(k + 10));
  }

  ChangeOptions([&](MaxSubOptions& o) { o.scorePoorAlignments = true; });
  PairwiseMaxSubResult result;
  const double score = MaxSubOfChains(*a, *b, &result);
  ASSERT_GT(std::fabs(score - result.tmScore), 1e-3);
  EXPECT_NEAR(MaxSubEnergyOfChains(*a, *b, false), -score * score, 1e-12);
  EXPECT_NEAR(MaxSubEnergyOfChains(*a, *b, true), -result.tmScore * result.tmScore, 1e-12);
}

// Two domains, two solutions: the pairwise result's mapped count is the
// first solution's (every residue), not that of the search on the residues
// it left.
TEST_F(PairScores, TwoSolutionsReportTheFirstMapping) {
  std::unique_ptr<Chain> a = ReadExample("1hpv_A.pdb");
  ASSERT_TRUE(a);
  std::vector<Point> points = ReadCalphaPoints(ExampleFile("1hpv_A.pdb"));
  ASSERT_EQ(points.size(), 99u);
  double r[9];
  AxisRotation({0.0, 0.0, 1.0}, M_PI / 2.0, r);
  const Point h = points[50];
  for (size_t i = 50; i < points.size(); ++i) {
    const Point d = {points[i][0] - h[0], points[i][1] - h[1], points[i][2] - h[2]};
    for (int k = 0; k < 3; ++k) points[i][k] = r[3 * k] * d[0] + r[3 * k + 1] * d[1] + r[3 * k + 2] * d[2] + h[k];
  }
  std::unique_ptr<Chain> b = CalphaModelOf(*a, points);
  ChangeOptions([&](MaxSubOptions& o) { o.maxSolutions = 2; });
  PairwiseMaxSubResult result;
  MaxSubOfChains(*a, *b, &result);
  ASSERT_EQ(result.solutions.size(), 2u);
  EXPECT_EQ(result.mappedCount, 99u);
  EXPECT_EQ(result.solutions[0].mappedCount, 99u);
  EXPECT_LT(result.solutions[1].mappedCount, 99u);
}

// Residues 2 .. 7 against 1 .. 6: at level 6 the RMSD run names the model's
// residue that the reference lacks, and only that one.
TEST_F(PairScores, UnmatchedModelResiduesAreNamed) {
  const std::vector<Point> points = {{0, 0, 0}, {3.8, 0, 0}, {3.8, 3.8, 0}, {3.8, 3.8, 3.8}, {7.6, 3.8, 3.8}, {7.6, 7.6, 3.8}};
  std::unique_ptr<Chain> a = CalphaChain(points, 1), b = CalphaChain(points, 2);
  SetEngineLevel(6);
  unsigned pairs = 0;
  ::testing::internal::CaptureStdout();
  RmsdOfChainsSimple(*a, *b, &pairs, false);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(pairs, 5u);
  EXPECT_NE(out.find("Residue 7  not found in reference\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("Residue 1 "), std::string::npos) << out;
}

TEST_F(PairScores, InPlaceRmsdOfTranslatedCopy) {
  const std::vector<Point> points = {{0, 0, 0}, {3.8, 0, 0}, {3.8, 3.8, 0}, {3.8, 3.8, 3.8}};
  std::unique_ptr<Chain> a = CalphaChain(points), b = CalphaChain(points);
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  MoveChain(*b, identity, {3.0, 4.0, 0.0});
  unsigned pairs = 0;
  EXPECT_NEAR(InPlaceRmsdOfChains(*a, *b, &pairs), 5.0, 1e-12);
  EXPECT_EQ(pairs, 4u);
}

TEST_F(PairScores, TotalLineOnlyForSeveralSolutions) {
  std::unique_ptr<Chain> a = ReadExample("1hpv_A.pdb"), b = ReadExample("1hpv_B.pdb");
  ASSERT_TRUE(a && b);
  SetEngineLevel(3);
  for (unsigned solutions : {1u, 2u}) {
    ChangeOptions([&](MaxSubOptions& o) { o.maxSolutions = solutions; });
    PairwiseMaxSubResult result;
    ::testing::internal::CaptureStdout();
    MaxSubOfChains(*a, *b, &result);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("Total: Pairs="), solutions > 1 ? out.find("Total: Pairs=  99.") : std::string::npos) << out;
    EXPECT_NE(out.find("Iter 1: Pairs=  99, RMSD= 0.232"), std::string::npos) << out;
  }
  // The call's own settings leave the installed options as they were.
  EXPECT_EQ(EngineOptions().solutionCapacity, 1u);
  EXPECT_FALSE(EngineOptions().keepPairLists);
}

TEST_F(PairScores, OneAgainstListMaxSubAndEnergies) {
  std::unique_ptr<Chain> a = ReadExample("1hpv_A.pdb"), b = ReadExample("1hpv_B.pdb");
  ASSERT_TRUE(a && b);
  double rmsd = 0.0, tm = 0.0, msi = 0.0;
  unsigned pairs = 0, c1 = 7, c2 = 7;
  EXPECT_EQ(MaxSubVsExperiment(*b, &rmsd, &pairs, &tm, &c1, &c2, &msi, nullptr), 0.0);  // no experiment yet
  EXPECT_EQ(SetExperiment(*a, 0.0, 1), 99u);
  SuperpositionTransform t;
  const double score = MaxSubVsExperiment(*b, &rmsd, &pairs, &tm, &c1, &c2, &msi, &t);
  EXPECT_FALSE(EngineOptions().scorePoorAlignments);
  EXPECT_EQ(pairs, 99u);
  EXPECT_EQ(c1 + c2, 0u);
  EXPECT_NEAR(msi, score, 1e-12);  // one solution
  EXPECT_GT(score, 0.99);
  std::unique_ptr<Chain> pairwise_a = ReadExample("1hpv_A.pdb");
  ASSERT_TRUE(pairwise_a);
  PairwiseMaxSubResult result;
  EXPECT_NEAR(MaxSubOfChains(*pairwise_a, *b, &result), score, 1e-12);

  EXPECT_NEAR(MaxSubEnergyOfChains(*a, *b, 0), -score * score, 1e-12);
  EXPECT_EQ(b->stats->MS, -score * score);
  EXPECT_NEAR(MaxSubEnergyOfChains(*a, *b, 1), -tm * tm, 1e-12);
  std::unique_ptr<Chain> copy = ReadExample("1hpv_A.pdb");
  ASSERT_TRUE(copy);
  // Identical chains: every pair contributes t^2, so the energy is -t.
  EXPECT_NEAR(ProximityEnergyOfChains(*a, *copy, 2.0), -2.0, 1e-6);
  EXPECT_EQ(copy->stats->RMS, ProximityEnergyOfChains(*a, *copy, 2.0));
  // An exact excerpt of 60 residues: 60 terms of t^2 over the reference's 99.
  std::vector<Point> points = ReadCalphaPoints(ExampleFile("1hpv_A.pdb"));
  points.resize(60);
  std::unique_ptr<Chain> excerpt = CalphaModelOf(*a, points);
  EXPECT_NEAR(ProximityEnergyOfChains(*a, *excerpt, 2.0), -std::sqrt(60.0 * 4.0 / 99.0), 1e-6);
  // Residues 80 .. 98 moved 6 A off: the fit of every pair leaves them
  // beyond the threshold, and only the pairs within it add t^2 - d^2.
  std::vector<Point> shifted = ReadCalphaPoints(ExampleFile("1hpv_A.pdb"));
  for (size_t i = 80; i < shifted.size(); ++i) shifted[i][0] += 6.0;
  std::unique_ptr<Chain> partly = CalphaModelOf(*a, shifted);
  const std::vector<Point> full = ReadCalphaPoints(ExampleFile("1hpv_A.pdb"));
  double fit[9];
  ReferenceFit(full, shifted, true, fit);
  double sum = 0.0;
  unsigned beyond = 0;
  for (double d2 : FittedDistances2(full, shifted, fit)) {
    if (d2 <= 4.0) sum += 4.0 - d2;
    else ++beyond;
  }
  EXPECT_GE(beyond, 19u);
  EXPECT_NEAR(ProximityEnergyOfChains(*a, *partly, 2.0), -std::sqrt(sum / 99.0), 1e-6);
  // The same against the term slots.
  EXPECT_EQ(ProximityEnergyVsTerm(*excerpt, 2.0), 0.0);  // no reference yet
  EXPECT_EQ(SetRmsdTermReference(*a), 99u);
  EXPECT_NEAR(ProximityEnergyVsTerm(*excerpt, 2.0), -std::sqrt(60.0 * 4.0 / 99.0), 1e-6);
  EXPECT_EQ(excerpt->stats->RMS, ProximityEnergyVsTerm(*excerpt, 2.0));
  EXPECT_EQ(SetMaxSubTermReference(*a), 99u);
  EXPECT_NEAR(MaxSubEnergyVsTerm(*b, false), -score * score, 1e-12);
  EXPECT_EQ(b->stats->MS, -score * score);
}
