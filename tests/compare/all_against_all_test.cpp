// Tests of the all-against-all score matrices and their containers.
#include "compare/all_against_all.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "compare/engine_context.h"
#include "compare/pair_scores.h"
#include "pdb/chain.h"
#include "pdb/containers.h"
#include "pdb/pdb_reader.h"
#include "tests/compare/engine_fixture.h"
#include "tests/compare/reference_fit.h"

namespace pelorvaine {
namespace {

namespace fs = std::filesystem;
using pelorvaine::testing::Point;

// Runs on the bundled chains of examples/, in a directory of its own.
class AllVsAll : public pelorvaine::testing::EngineTest {
 protected:
  void SetUp() override {
    // The settings the driver installs when no option is given.
    MaxSubOptions options;
    options.scorePoorAlignments = 1;
    options.minSolutionPairs = 4;
    options.seedHalvings = 2;
    SetMaxSubOptions(options);
    dir_ = fs::temp_directory_path() / ("pelorvaine-aaa-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }

  static std::string Data(const std::string& relative) {
    return pelorvaine::testing::DataPath(relative);
  }
  static std::string Example(const std::string& name) { return pelorvaine::testing::ExampleFile(name); }

  // A copy of a PDB file's ATOM lines of residues first .. last, renumbered
  // by `shift`.
  std::string Excerpt(const std::string& source, int first, int last, int shift,
                      const std::string& name) {
    const std::string path = (dir_ / name).string();
    std::ifstream in(source);
    std::ofstream out(path);
    for (std::string line; std::getline(in, line);) {
      if (line.compare(0, 6, "ATOM  ") != 0 || line.size() < 54) continue;
      const int resSeq = std::stoi(line.substr(22, 4));
      if (resSeq < first || resSeq > last) continue;
      char number[16];
      std::snprintf(number, sizeof number, "%4d", (resSeq + shift) % 10000);
      out << line.substr(0, 22) << number << line.substr(26) << "\n";
    }
    return path;
  }

  // The two 1HPV chains (C-alphas) and the points of their C-alphas.
  void AddBundledPair(ChainList* list, std::vector<Point>* a, std::vector<Point>* b) {
    Add(list, Example("1hpv_A.pdb"));
    Add(list, Example("1hpv_B.pdb"));
    *a = pelorvaine::testing::ReadCalphaPoints(Example("1hpv_A.pdb"));
    *b = pelorvaine::testing::ReadCalphaPoints(Example("1hpv_B.pdb"));
    ASSERT_EQ(a->size(), 99u);
    ASSERT_EQ(b->size(), 99u);
  }

  void Add(ChainList* list, const std::string& path) {
    Chain* chain = nullptr;
    ASSERT_EQ(ReadChainFile(path.c_str(), chain, kReadModelCalpha, nullptr, 0, 1), 1u) << path;
    chain->chainNumber = list->count + 1;
    list->Append(chain);
  }

  fs::path dir_;
};

// Models of the NMR ensemble 1NI7 in the shared data folder.
class AllVsAllNmr : public AllVsAll {
 protected:
  void SetUp() override {
    if (!fs::exists(Data("nmr-1ni7/model_01.pdb")))
      GTEST_SKIP() << "NMR models of 1NI7 not found under " << PELORVAINE_DATA_DIR;
    AllVsAll::SetUp();
  }
};

TEST_F(AllVsAll, IdenticalModels) {
  ChainList list;
  Add(&list, Example("1hpv_A.pdb"));
  Add(&list, Example("1hpv_A.pdb"));
  ScoreMatrix rmsd, urmsd, gdt, scores, maxSubRmsd;
  PairMatrix pairs, maxSubPairs;
  IdList ids;
  AllVsAllRmsd(list, &rmsd, &ids, &pairs, &urmsd, 0, 1);
  ASSERT_EQ(rmsd.rows, 2u);
  EXPECT_NEAR(rmsd.at(1, 0), 0.0, 1e-3);
  EXPECT_EQ(rmsd.at(0, 1), rmsd.at(1, 0));
  EXPECT_NEAR(urmsd.at(1, 0), 0.0, 1e-3);
  EXPECT_EQ(pairs.at(1, 0), 99);
  EXPECT_EQ(pairs.at(0, 0), 99);
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[1], 2);

  AllVsAllGdt(list, &gdt, &ids);
  for (unsigned i = 0; i < 2; ++i)
    for (unsigned j = 0; j < 2; ++j) EXPECT_FLOAT_EQ(gdt.at(i, j), 100.0f) << i << ", " << j;

  const ComparisonTables t = AllVsAllMaxSub(list, false);
  EXPECT_EQ(t.size(), 2u);
  EXPECT_NEAR(t.scores.at(1, 0), 1.0, 1e-4);
  EXPECT_NEAR(t.scores.at(0, 1), 1.0, 1e-4);
  EXPECT_EQ(t.pairs.at(1, 0), 99);
  EXPECT_EQ(t.pairs.at(0, 1), 99);
  EXPECT_EQ(t.transforms.size(), 0u);
  EXPECT_EQ(t.positions.size(), 0u);
}

// Coordinates of the atoms of a file whose names are in `names`, keyed by
// residue number and name.
std::map<std::pair<int, std::string>, Point> NamedAtoms(const std::string& path, const std::set<std::string>& names) {
  std::map<std::pair<int, std::string>, Point> atoms;
  const std::unique_ptr<Chain> chain = pelorvaine::testing::ReadAtomRecords(path);
  for (const Atom* a = chain ? chain->firstAtom : nullptr; a != nullptr; a = a->next) {
    if (names.count(a->name) != 0) atoms[{a->resSeq, a->name}] = {a->coord[0], a->coord[1], a->coord[2]};
  }
  return atoms;
}

// The two 1HPV chains against direct fits: the RMSD and URMSD of their
// C-alphas, and with backbone records the RMSD of their N, CA, C, O and CB
// atoms with the pairs counted as residues.
TEST_F(AllVsAll, BundledPairAgainstDirectFits) {
  ChainList list;
  std::vector<Point> a, b;
  ASSERT_NO_FATAL_FAILURE(AddBundledPair(&list, &a, &b));
  ScoreMatrix rmsd, urmsd;
  PairMatrix pairs;
  IdList ids;
  AllVsAllRmsd(list, &rmsd, &ids, &pairs, &urmsd, false, kUrmsdCompute);
  // Single-precision storage: agreement to 1e-4.
  EXPECT_NEAR(rmsd.at(1, 0), pelorvaine::testing::ReferenceFit(a, b, true), 1e-4);
  EXPECT_NEAR(urmsd.at(1, 0), pelorvaine::testing::ReferenceFit(pelorvaine::testing::UnitVectors(a), pelorvaine::testing::UnitVectors(b), true), 1e-4);
  EXPECT_EQ(urmsd.at(0, 1), urmsd.at(1, 0));
  EXPECT_GT(urmsd.at(1, 0), 0.01f);
  EXPECT_EQ(pairs.at(1, 0), 99);

  // Backbone records, read with all atoms.
  ChainList full;
  for (const char* name : {"1hpv_A.pdb", "1hpv_B.pdb"}) {
    Chain* chain = nullptr;
    ASSERT_EQ(ReadChainFile(Example(name).c_str(), chain, kReadModelAllAtoms, nullptr, 0, 1), 1u) << name;
    chain->chainNumber = full.count + 1;
    full.Append(chain);
  }
  const std::set<std::string> backbone = {" N  ", " CA ", " C  ", " O  ", " CB "};
  const auto atomsA = NamedAtoms(Example("1hpv_A.pdb"), backbone);
  const auto atomsB = NamedAtoms(Example("1hpv_B.pdb"), backbone);
  std::vector<Point> pa, pb;
  for (const auto& [key, point] : atomsA) {
    const auto other = atomsB.find(key);
    if (other == atomsB.end()) continue;
    pa.push_back(point);
    pb.push_back(other->second);
  }
  ASSERT_GT(pa.size(), 4u * 99u);
  AllVsAllRmsd(full, &rmsd, &ids, &pairs, &urmsd, true, 0);
  EXPECT_NEAR(rmsd.at(1, 0), pelorvaine::testing::ReferenceFit(pa, pb, true), 1e-4);
  EXPECT_EQ(pairs.at(1, 0), 99);
  EXPECT_EQ(urmsd.at(1, 0), 0.0f);  // not asked for
}

TEST_F(AllVsAllNmr, RmsdMatchesIndependentFit) {
  ChainList list;
  const char* models[] = {"nmr-1ni7/model_01.pdb", "nmr-1ni7/model_02.pdb",
                          "nmr-1ni7/model_07.pdb"};
  for (const char* m : models) Add(&list, Data(m));
  ScoreMatrix rmsd, urmsd;
  PairMatrix pairs;
  IdList ids;
  AllVsAllRmsd(list, &rmsd, &ids, &pairs, &urmsd, 0, 0);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < i; ++j) {
      const auto a = pelorvaine::testing::ReadCalphaPoints(Data(models[i]));
      const auto b = pelorvaine::testing::ReadCalphaPoints(Data(models[j]));
      ASSERT_EQ(a.size(), 149u);
      // Single-precision storage: agreement to 1e-4 angstrom.
      EXPECT_NEAR(rmsd.at(i, j), pelorvaine::testing::ReferenceFit(a, b, true), 1e-4);
      EXPECT_EQ(rmsd.at(j, i), rmsd.at(i, j));
      EXPECT_EQ(pairs.at(i, j), 149);
      EXPECT_EQ(urmsd.at(i, j), 0.0f);  // not asked for
    }
  }
}

TEST_F(AllVsAll, ScoresInEachRowAreNormalisedByThatRowsModel) {
  // A perfect excerpt of 49 of the 99 residues.
  ChainList list;
  Add(&list, Example("1hpv_A.pdb"));
  Add(&list, Excerpt(Example("1hpv_A.pdb"), 1, 49, 0, "half.pdb"));
  ASSERT_EQ(list.lastChain->ResidueCount(false), 49u);
  // TM-scores: 49 pairs at distance 0 over the excerpt's 49 residues, then
  // carried to the full model's 99.
  ComparisonTables t = AllVsAllMaxSub(list, false);
  EXPECT_NEAR(t.scores.at(1, 0), 1.0, 1e-4);
  EXPECT_NEAR(t.scores.at(0, 1), 49.0 / 99.0, 1e-4);

  // The MaxSub kind: row 1 (the excerpt as experiment) gives 1.0, row 0 49 / 99.
  MaxSubOptions options = EngineOptions();
  options.rankByTm = false;
  SetMaxSubOptions(options);
  t = AllVsAllMaxSub(list, false);
  EXPECT_NEAR(t.scores.at(1, 0), 1.0, 1e-4);
  EXPECT_NEAR(t.scores.at(0, 1), 49.0 / 99.0, 1e-4);

  // A TM-score normalised by a fixed length is the same in both directions;
  // the MaxSub score is still normalised by the row's model.
  options.rankByTm = true;
  options.tmLength = 60;
  SetMaxSubOptions(options);
  t = AllVsAllMaxSub(list, false);
  EXPECT_NEAR(t.scores.at(1, 0), 49.0 / 60.0, 1e-4);
  EXPECT_EQ(t.scores.at(0, 1), t.scores.at(1, 0));
  options.rankByTm = false;
  SetMaxSubOptions(options);
  t = AllVsAllMaxSub(list, false);
  EXPECT_NEAR(t.scores.at(1, 0), 1.0, 1e-4);
  EXPECT_NEAR(t.scores.at(0, 1), 49.0 / 99.0, 1e-4);
}

TEST_F(AllVsAll, PairWithoutSharedResiduesFails) {
  ChainList list;
  Add(&list, Example("1hpv_A.pdb"));
  Add(&list, Excerpt(Example("1hpv_B.pdb"), -9999, 9999, 1000, "shifted.pdb"));
  ScoreMatrix rmsd, urmsd;
  PairMatrix pairs;
  IdList ids;
  AllVsAllRmsd(list, &rmsd, &ids, &pairs, &urmsd, 0, 1);
  EXPECT_EQ(rmsd.at(1, 0), -1.0f);
  EXPECT_EQ(rmsd.at(0, 1), -1.0f);
  EXPECT_EQ(urmsd.at(1, 0), 0.0f);
  EXPECT_EQ(pairs.at(1, 0), 0);
  const ComparisonTables t = AllVsAllMaxSub(list, false);
  EXPECT_EQ(t.scores.at(1, 0), 0.0f);
  EXPECT_EQ(t.pairs.at(1, 0), 0);
}

TEST_F(AllVsAllNmr, TablesHoldSuperpositionsAndPositions) {
  ChainList list;
  for (const char* m : {"nmr-1ni7/model_01.pdb", "nmr-1ni7/model_05.pdb", "nmr-1ni7/model_09.pdb"})
    Add(&list, Data(m));
  const ComparisonTables t = AllVsAllMaxSub(list, true);
  const PairMatrix& pairs = t.pairs;
  const TransformTable& transforms = t.transforms;
  const PositionTable& positions = t.positions;
  ASSERT_EQ(transforms.size(), 3u);
  ASSERT_EQ(positions.size(), 3u);
  const auto model0 = pelorvaine::testing::ReadCalphaPoints(Data("nmr-1ni7/model_01.pdb"));
  const auto model2 = pelorvaine::testing::ReadCalphaPoints(Data("nmr-1ni7/model_09.pdb"));
  for (unsigned i = 1; i < 3; ++i) {
    for (unsigned j = 0; j < i; ++j) {
      const PositionTable::Span entry = positions.Get(i, j);
      EXPECT_EQ(static_cast<int>(entry.count), pairs.at(i, j));
      EXPECT_GT(entry.count, 0u);
    }
  }
  // Moving model 2 onto model 0 and back again restores it.
  double r20[9], f20[3], s20[3], r02[9], f02[3], s02[3];
  ASSERT_EQ(PairTransform(transforms, 0, 2, r20, f20, s20), 1);
  ASSERT_EQ(PairTransform(transforms, 2, 0, r02, f02, s02), 1);
  auto apply = [](const double r[9], const double first[3], const double second[3], Point p) {
    const double d[3] = {p[0] - second[0], p[1] - second[1], p[2] - second[2]};
    Point out;
    for (int k = 0; k < 3; ++k)
      out[k] = r[3 * k] * d[0] + r[3 * k + 1] * d[1] + r[3 * k + 2] * d[2] + first[k];
    return out;
  };
  const Point there = apply(r20, f20, s20, model2[10]);
  const Point back = apply(r02, f02, s02, there);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[k], model2[10][k], 1e-9);
  // The matched pairs lie close after the move onto model 0.
  const PositionTable::Span entry = positions.Get(2, 0);
  int close = 0;
  for (const PositionPair& p : entry) {
    const Point moved = apply(r20, f20, s20, model2[p.predictionIndex]);
    const Point& target = model0[p.experimentIndex];
    double d2 = 0.0;
    for (int k = 0; k < 3; ++k) d2 += (moved[k] - target[k]) * (moved[k] - target[k]);
    if (d2 < 25.0) ++close;
  }
  EXPECT_EQ(close, static_cast<int>(entry.count));
  EXPECT_EQ(PairTransform(transforms, 3, 0, r20, f20, s20), 0);
}

// Every pair of the two chains lies within the cut-off, so the table's
// superposition of model 0 on model 1 is the direct fit of all their
// C-alphas, and its positions pair every residue with its own.
TEST_F(AllVsAll, TableHoldsTheDirectFitOfTheBundledPair) {
  ChainList list;
  std::vector<Point> a, b;
  ASSERT_NO_FATAL_FAILURE(AddBundledPair(&list, &a, &b));
  const ComparisonTables t = AllVsAllMaxSub(list, true);
  double fit[9];
  pelorvaine::testing::ReferenceFit(b, a, true, fit);
  const Point ca = pelorvaine::testing::Centroid(a), cb = pelorvaine::testing::Centroid(b);
  double r[9], first[3], second[3];
  ASSERT_EQ(PairTransform(t.transforms, 1, 0, r, first, second), 1);
  for (size_t i = 0; i < a.size(); ++i) {
    for (int k = 0; k < 3; ++k) {
      double engine = first[k], direct = cb[k];
      for (int c = 0; c < 3; ++c) {
        engine += r[3 * k + c] * (a[i][c] - second[c]);
        direct += fit[3 * k + c] * (a[i][c] - ca[c]);
      }
      EXPECT_NEAR(engine, direct, 1e-6) << i << ", " << k;
    }
  }
  const PositionTable::Span pairs = t.positions.Get(1, 0);
  ASSERT_EQ(pairs.count, 99u);
  for (unsigned k = 0; k < pairs.count; ++k) {
    EXPECT_EQ(pairs.pairs[k].predictionIndex, k);
    EXPECT_EQ(pairs.pairs[k].experimentIndex, k);
  }
}

// An exact excerpt of residues 11 .. 60 against the whole chain: each pair
// of the table's positions holds the excerpt's C-alpha k (experiment) and
// the whole chain's k + 10 (prediction).
TEST_F(AllVsAll, PositionsHoldEachModelsOwnIndex) {
  ChainList list;
  Add(&list, Example("1hpv_A.pdb"));
  Add(&list, Excerpt(Example("1hpv_A.pdb"), 11, 60, 0, "middle.pdb"));
  const ComparisonTables t = AllVsAllMaxSub(list, true);
  const PositionTable::Span pairs = t.positions.Get(1, 0);
  ASSERT_EQ(pairs.count, 50u);
  for (unsigned k = 0; k < pairs.count; ++k) {
    EXPECT_EQ(pairs.pairs[k].experimentIndex, k);
    EXPECT_EQ(pairs.pairs[k].predictionIndex, k + 10);
  }
}

TEST_F(AllVsAll, SeveralSolutionsLeaveNoRmsd) {
  MaxSubOptions options = EngineOptions();
  options.maxSolutions = 2;
  SetMaxSubOptions(options);
  ChainList list;
  Add(&list, Example("1hpv_A.pdb"));
  Add(&list, Example("1hpv_B.pdb"));
  const ComparisonTables t = AllVsAllMaxSub(list, false);
  EXPECT_EQ(t.rmsd.at(1, 0), 0.0f);
  EXPECT_EQ(t.rmsd.at(0, 1), 0.0f);
  EXPECT_GT(t.pairs.at(1, 0), 0);
}

// Entry (2, 0) turns a quarter about z: model 0's point p goes to
// R (p - (4, 5, 6)) + (1, 2, 3) in model 2's frame, and the pair read the
// other way brings it back. A model against itself is the identity.
TEST(TransformTable, PairTransformReadsEitherWay) {
  TransformTable table;
  ASSERT_TRUE(table.Resize(3));
  SuperpositionTransform* entry = table.Entry(2, 0);
  ASSERT_NE(entry, nullptr);
  const double quarter[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  for (int k = 0; k < 9; ++k) entry->rotation[k] = quarter[k];
  for (int k = 0; k < 3; ++k) {
    entry->experimentCentre[k] = k + 1.0;
    entry->predictionCentre[k] = k + 4.0;
  }
  auto apply = [](const double r[9], const double first[3], const double second[3], const Point& p) {
    const double d[3] = {p[0] - second[0], p[1] - second[1], p[2] - second[2]};
    Point out;
    for (int k = 0; k < 3; ++k) out[k] = r[3 * k] * d[0] + r[3 * k + 1] * d[1] + r[3 * k + 2] * d[2] + first[k];
    return out;
  };
  double r[9], first[3], second[3];
  ASSERT_EQ(PairTransform(table, 2, 0, r, first, second), 1);
  const Point there = apply(r, first, second, {5.0, 5.0, 9.0});  // d = (1, 0, 3)
  EXPECT_EQ(there, (Point{1.0, 3.0, 6.0}));
  ASSERT_EQ(PairTransform(table, 0, 2, r, first, second), 1);
  EXPECT_EQ(apply(r, first, second, there), (Point{5.0, 5.0, 9.0}));
  ASSERT_EQ(PairTransform(table, 1, 1, r, first, second), 1);
  EXPECT_EQ(apply(r, first, second, {7.0, -8.0, 9.5}), (Point{7.0, -8.0, 9.5}));
  EXPECT_EQ(PairTransform(table, 3, 3, r, first, second), 0);
  EXPECT_EQ(PairTransform(table, 3, 1, r, first, second), 0);
}

TEST(PositionTable, EntriesGrowWhereverTheyAre) {
  PositionTable table;
  ASSERT_TRUE(table.Resize(3));
  const PositionPair a[2] = {{1, 2}, {3, 4}}, b[1] = {{5, 6}}, c[1] = {{7, 8}};
  EXPECT_TRUE(table.Append(1, 0, a, 2));
  EXPECT_TRUE(table.Append(2, 1, b, 1));
  EXPECT_TRUE(table.Append(1, 0, c, 1));
  EXPECT_FALSE(table.Append(1, 1, c, 1));
  EXPECT_FALSE(table.Append(0, 1, c, 1));
  const PositionTable::Span first = table.Get(1, 0);
  ASSERT_EQ(first.count, 3u);
  EXPECT_EQ(first.pairs[2].predictionIndex, 7);
  EXPECT_EQ(first.pairs[0].experimentIndex, 2);
  EXPECT_EQ(table.Get(2, 1).pairs[0].predictionIndex, 5);
  EXPECT_EQ(table.Get(2, 0).count, 0u);
  EXPECT_EQ(table.Get(5, 0).count, 0u);
}

}  // namespace
}  // namespace pelorvaine
