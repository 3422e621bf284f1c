// Hybrid models built from an all-against-all MaxSub run over the twenty NMR
// models of 1NI7: residues come, superposed, from the base model or one of
// its neighbours; the files are written; a position table that reaches past
// its chains is refused pair by pair.
#include "cluster/hybrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "compare/all_against_all.h"
#include "compare/engine_context.h"
#include "pdb/atom.h"
#include "pdb/chain.h"
#include "pdb/containers.h"
#include "pdb/model_files.h"
#include "pdb/pdb_reader.h"
#include "support/logger.h"
#include "tests/support/captured_output.h"
#include "tests/test_support.h"

namespace pelorvaine {
namespace {

using testing::CapturedOutput;
using testing::TempDir;

// One model set of the shared data folder (the first `limit` files of its
// list), its all-against-all MaxSub tables and 3D-Jury scores at the
// thresholds s and P, computed on an engine context of the test's own.
class RealModels : public ::testing::Test {
 protected:
  void Load(const std::string& listName, const std::string& folder, unsigned limit, double s,
            unsigned P) {
    if (testing::DataFile(listName).empty())
      GTEST_SKIP() << "shared data folder not found at " << PELORVAINE_DATA_DIR;
    s_ = s;
    P_ = P;
    useContext_ = std::make_unique<UseEngineContext>(context_);
    SetMaxSubOptions(DefaultRunOptions());
    // A list of absolute paths in the run's own directory.
    const std::string list = dir_.File("models.list");
    unsigned lines = 0;
    {
      std::ifstream in(testing::DataPath(listName));
      std::ofstream out(list);
      for (std::string line; lines < limit && std::getline(in, line);)
        if (!line.empty()) out << testing::DataPath(folder + "/" + line) << "\n", ++lines;
    }
    unsigned counter = 0;
    ASSERT_EQ(
        ReadChainListFile(list.c_str(), models_, counter,
                          kReadAllAtoms | kReadDuplicateCheck | kReadReportAll, nullptr, 0, 1),
        lines);
    tables_ = AllVsAllMaxSub(models_, true);
    ASSERT_EQ(tables_.size(), lines);
    jury_ = JuryScores(tables_.scores, tables_.pairs, s_, P_);
  }

  bool Neighbours(unsigned i, unsigned j) const {
    return tables_.scores.at(i, j) > s_ && tables_.pairs.at(i, j) > static_cast<int>(P_);
  }
  unsigned RowOf(std::uint32_t chainNumber) const {
    for (unsigned i = 0; i < tables_.ids.count; ++i)
      if (static_cast<std::uint32_t>(tables_.ids[i]) == chainNumber) return i;
    return tables_.ids.count;
  }
  std::unique_ptr<ChainList> Build() { return BuildHybridModels(models_, tables_, jury_, s_, P_); }
  // Every residue's atoms match, as a whole, the same residue of the base or
  // of one of its neighbours moved onto the base by the table's transform
  // (applied here, by hand). Returns the residues taken from neighbours.
  unsigned ExpectResiduesFromTheirSources(const ChainList& hybrids);

  TempDir dir_;
  EngineContext context_;
  std::unique_ptr<UseEngineContext> useContext_;
  ChainList models_;
  ComparisonTables tables_;
  std::vector<JuryRecord> jury_;
  double s_ = 0.0;
  unsigned P_ = 0;
};

// The twenty NMR models of 1NI7: one numbering for all.
class Hybrids : public RealModels {
 protected:
  void SetUp() override { Load("nmr-1ni7.list", "nmr-1ni7", 20, 0.5, 40); }
};

// CASP server models of one target: most are full length, several start
// later or stop earlier (partial models), at the tool's 3D-Jury thresholds.
class PartialModelHybrids : public RealModels {
 protected:
  void SetUp() override { Load("casp10-T0644.list", "casp10-T0644", 60, 0.2, 20); }
};

// Residue number, insertion code and atom name.
using AtomKey = std::tuple<int, char, std::string>;

// The atoms of a model keyed by residue and name, moved by the table's
// transform of model k onto model i.
std::map<AtomKey, std::vector<double>> MovedAtoms(const Chain& model, const TransformTable& table,
                                                  unsigned i, unsigned k) {
  double r[9], first[3], second[3];
  std::map<AtomKey, std::vector<double>> out;
  if (PairTransform(table, i, k, r, first, second) == 0) return out;
  for (const Atom* a = model.firstAtom; a != nullptr; a = a->next) {
    std::vector<double> x(3);
    for (int row = 0; row < 3; ++row) {
      x[row] = first[row];
      for (int c = 0; c < 3; ++c) x[row] += r[3 * row + c] * (a->coord[c] - second[c]);
    }
    out[{a->resSeq, a->iCode, a->name}] = x;
  }
  return out;
}

unsigned RealModels::ExpectResiduesFromTheirSources(const ChainList& hybrids) {
  const unsigned n = tables_.size();
  unsigned residuesFromOthers = 0;
  for (const Chain* h = hybrids.firstChain; h != nullptr; h = h->next) {
    const unsigned base = RowOf(h->chainNumber);
    EXPECT_LT(base, n);
    if (base >= n) continue;
    std::vector<std::map<AtomKey, std::vector<double>>> moved(n);
    for (unsigned k = 0; k < n; ++k)
      if (k == base || Neighbours(base, k))
        moved[k] = MovedAtoms(*models_.FindByNumber(tables_.ids[k]), tables_.transforms, base, k);
    std::map<std::pair<int, char>, std::vector<const Atom*>> residues;
    for (const Atom* a = h->firstAtom; a != nullptr; a = a->next)
      residues[{a->resSeq, a->iCode}].push_back(a);
    for (const auto& [residue, atoms] : residues) {
      int source = -1;
      for (unsigned k = 0; k < n && source < 0; ++k) {
        bool all = !moved[k].empty();
        for (const Atom* a : atoms) {
          auto found = moved[k].find({residue.first, residue.second, a->name});
          all = all && found != moved[k].end() &&
                std::fabs(found->second[0] - a->coord[0]) < 1e-9 &&
                std::fabs(found->second[1] - a->coord[1]) < 1e-9 &&
                std::fabs(found->second[2] - a->coord[2]) < 1e-9;
        }
        if (all) source = static_cast<int>(k);
      }
      EXPECT_GE(source, 0) << "hybrid " << h->chainNumber << " residue " << residue.first;
      if (source >= 0 && static_cast<unsigned>(source) != base) ++residuesFromOthers;
    }
  }
  return residuesFromOthers;
}

TEST_F(Hybrids, EveryResidueComesSuperposedFromANeighbour) {
  std::unique_ptr<ChainList> hybrids = Build();
  ASSERT_TRUE(hybrids);
  EXPECT_EQ(hybrids->count, 20u);
  double previous = 1e9;
  for (Chain* h = hybrids->firstChain; h != nullptr; h = h->next) {
    const unsigned base = RowOf(h->chainNumber);
    ASSERT_LT(base, 20u);
    // Score: the base row's similarities to every other model.
    double sum = 0.0;
    for (unsigned k = 0; k < 20; ++k)
      if (k != base) sum += tables_.scores.at(base, k);
    ASSERT_TRUE(h->stats);
    EXPECT_NEAR(h->stats->Energy, sum, 1e-9);
    EXPECT_LE(h->stats->Energy, previous + 1e-5);
    previous = h->stats->Energy;
    EXPECT_EQ(h->chainID, ' ');
  }
  // The NMR models differ, so the consensus takes residues from neighbours.
  EXPECT_GT(ExpectResiduesFromTheirSources(*hybrids), 0u);
}

TEST_F(PartialModelHybrids, EachResidueOnceInOrderFromItsSource) {
  std::unique_ptr<ChainList> hybrids = Build();
  ASSERT_TRUE(hybrids);
  EXPECT_EQ(hybrids->count, 60u);
  for (Chain* h = hybrids->firstChain; h != nullptr; h = h->next) {
    SCOPED_TRACE("hybrid " + std::to_string(h->chainNumber));
    // Residue runs strictly ascending: no residue twice, none out of order.
    std::vector<std::pair<int, char>> runs;
    for (const Atom* a = h->firstAtom; a != nullptr; a = a->next)
      if (runs.empty() || runs.back() != std::make_pair(static_cast<int>(a->resSeq), a->iCode))
        runs.emplace_back(a->resSeq, a->iCode);
    for (std::size_t r = 1; r < runs.size(); ++r)
      EXPECT_LT(runs[r - 1], runs[r]) << "residue " << runs[r].first;
    // Every residue of the base that has a C-alpha is in its hybrid.
    const Chain* base = models_.FindByNumber(h->chainNumber);
    for (const Atom* a = base->firstAtom; a != nullptr; a = a->next) {
      if (HasAllFlags(a->flags, kMaskCA)) {
        EXPECT_TRUE(std::binary_search(runs.begin(), runs.end(),
                                       std::make_pair(static_cast<int>(a->resSeq), a->iCode)))
            << "residue " << a->resSeq;
      }
    }
    // Written out, the hybrid reads back as one valid chain.
    ASSERT_EQ(WriteModelFile(h, dir_.path().c_str(), true), 1);
    Chain* back = nullptr;
    const std::string path = dir_.File("model." + std::to_string(h->chainNumber) + ".pdb");
    CapturedOutput err(stderr);
    ReadChainFile(path.c_str(), back, kReadModelAllAtoms, nullptr, 0, 1);
    std::unique_ptr<Chain> owned(back);
    ASSERT_TRUE(back) << err.Release();
    EXPECT_EQ(back->atomCount, h->atomCount);
    EXPECT_EQ(err.Release(), "");
  }
  // Partial and full models mix in the consensus.
  EXPECT_GT(ExpectResiduesFromTheirSources(*hybrids), 0u);
}

TEST_F(Hybrids, WrittenAsModelFilesWithTheirListing) {
  std::unique_ptr<ChainList> hybrids;
  CapturedOutput out(stdout);
  const int written =
      WriteHybridModels(models_, tables_, jury_, s_, P_, dir_.path().c_str(), &hybrids);
  const std::string text = out.Release();
  EXPECT_EQ(written, 1);
  ASSERT_TRUE(hybrids);
  EXPECT_NE(text.find("INFO  : ======================================\nINFO  : 3Dshotgun\n"),
            std::string::npos);
  EXPECT_NE(text.find("INFO  : Rank     Hybrid   Score        File\n"), std::string::npos);
  int rank = 1;
  for (Chain* h = hybrids->firstChain; h != nullptr; h = h->next, ++rank) {
    const std::string path = dir_.File("model." + std::to_string(h->chainNumber) + ".pdb");
    char line[256];
    std::snprintf(line, sizeof line, "INFO  : %5d :  %7u  %7.3f       %s\n", rank, h->chainNumber,
                  h->stats->Energy, path.c_str());
    EXPECT_NE(text.find(line), std::string::npos) << line;
    // One ATOM line per hybrid atom.
    std::ifstream in(path);
    unsigned atoms = 0;
    for (std::string l; std::getline(in, l);) atoms += l.compare(0, 6, "ATOM  ") == 0;
    EXPECT_EQ(atoms, h->atomCount) << path;
  }
  // A directory that cannot hold the files is reported, not passed over.
  std::unique_ptr<ChainList> again;
  CapturedOutput err(stderr);
  CapturedOutput quiet(stdout);
  EXPECT_EQ(WriteHybridModels(models_, tables_, jury_, s_, P_, dir_.File("missing/dir").c_str(),
                              &again),
            0);
  EXPECT_NE(err.Release().find("ERROR : Cannot write hybrid model file"), std::string::npos);
}

TEST_F(Hybrids, PositionsBeyondAChainAreRefused) {
  // Model 1 against model 0 gains a matched position far past both chains.
  const PositionPair beyond{60000, 60000};
  ASSERT_TRUE(tables_.positions.Append(1, 0, &beyond, 1));
  CapturedOutput err(stderr);
  std::unique_ptr<ChainList> hybrids = Build();
  const std::string text = err.Release();
  ASSERT_TRUE(hybrids);
  EXPECT_EQ(hybrids->count, 20u);
  char expected[128];
  std::snprintf(expected, sizeof expected,
                "WARN  : Matched positions of models %d and %d do not fit their chains; pair "
                "skipped\n",
                tables_.ids[1], tables_.ids[0]);
  EXPECT_NE(text.find(expected), std::string::npos) << text;
}

// Small hand-made model sets: each model's atoms sit at x = 10 * (model
// index) and y = residue number (plus 0.5 with an insertion code), so that
// each copied residue shows where it came from.
class HybridRules : public ::testing::Test {
 protected:
  using Residues = std::vector<std::pair<short, char>>;
  // One model per residue list, every pair of models at the given score.
  void MakeModels(const std::vector<Residues>& residues, float score,
                  bool middleWithoutCalpha = false) {
    const unsigned n = static_cast<unsigned>(residues.size());
    ASSERT_TRUE(tables_.ids.Resize(n, 0));
    ASSERT_TRUE(tables_.scores.Resize(n, score));
    ASSERT_TRUE(tables_.pairs.Resize(n, 10));
    ASSERT_TRUE(tables_.transforms.Resize(n));
    ASSERT_TRUE(tables_.positions.Resize(n));
    for (unsigned k = 0; k < n; ++k) {
      auto* chain = new Chain();
      for (const auto& [r, code] : residues[k]) {
        const double x = 10.0 * k, y = r + (code == ' ' ? 0.0 : 0.5);
        chain->AppendAtom(new Atom(x, y, 0.0, " N  ", "ALA", r, code));
        if (!(middleWithoutCalpha && r == 2))
          chain->AppendAtom(new Atom(x, y, 1.0, " CA ", "ALA", r, code));
      }
      chain->chainNumber = 100 + k;
      models_.Append(chain);
      tables_.ids[k] = static_cast<std::int32_t>(100 + k);
      tables_.scores.at(k, k) = 1.0f;
    }
  }
  void Make(unsigned n, bool middleWithoutCalpha, float score) {
    MakeModels(std::vector<Residues>(n, {{1, ' '}, {2, ' '}, {3, ' '}}), score,
               middleWithoutCalpha);
  }
  // The x coordinates of the hybrid of model 100 + base, by residue.
  std::map<int, double> SourceOf(const ChainList& hybrids, unsigned base) {
    std::map<int, double> x;
    for (const Chain* h = hybrids.firstChain; h != nullptr; h = h->next)
      if (h->chainNumber == 100 + base)
        for (const Atom* a = h->firstAtom; a != nullptr; a = a->next) x[a->resSeq] = a->coord[0];
    return x;
  }
  std::unique_ptr<ChainList> Build(const std::vector<JuryRecord>& jury) {
    return BuildHybridModels(models_, tables_, jury, 0.5, 0);
  }

  ChainList models_;
  ComparisonTables tables_;
};

TEST_F(HybridRules, WithoutNeighboursAModelKeepsItsResiduesWithCalpha) {
  Make(2, true, 0.1f);
  std::unique_ptr<ChainList> hybrids = Build({});
  ASSERT_TRUE(hybrids);
  EXPECT_EQ(hybrids->count, 2u);
  const std::map<int, double> x = SourceOf(*hybrids, 1);
  EXPECT_EQ(x.size(), 2u);  // residues 1 and 3; 2 has no C-alpha
  EXPECT_EQ(x.count(2), 0u);
  EXPECT_EQ(x.at(1), 10.0);
  // A diagonal below the threshold lists no position: no hybrid at all.
  tables_.scores.at(0, 0) = tables_.scores.at(1, 1) = 0.1f;
  EXPECT_FALSE(Build({}));
}

TEST_F(HybridRules, TiesGoToTheHighestJuryScoreThenTheFirstThenTheBase) {
  Make(3, false, 0.9f);
  struct Case {
    std::vector<JuryRecord> jury;
    double expectedX;
  };
  for (const Case& c : {Case{{{5, 1}, {5, 2}}, 10.0}, Case{{{5, 1}, {7, 2}}, 20.0},
                        Case{{{0, 1}, {0, 2}}, 0.0}, Case{{}, 0.0}}) {
    std::unique_ptr<ChainList> hybrids = Build(c.jury);
    ASSERT_TRUE(hybrids);
    for (const auto& [resSeq, x] : SourceOf(*hybrids, 0)) EXPECT_EQ(x, c.expectedX) << resSeq;
  }
}

TEST_F(HybridRules, NeighboursNeedAScoreAboveSAndPairsAboveP) {
  // Model 1 wins every tie on its 3D-Jury score, so a hybrid of model 0
  // takes its residues (x = 10) only when model 1 is a neighbour: a score of
  // exactly s, or a pair count of exactly P, is not enough.
  Make(3, false, 0.5f);
  for (unsigned k = 0; k < 3; ++k) tables_.pairs.at(k, k) = 30;  // each model its own neighbour
  const std::vector<JuryRecord> jury = {{7, 1}, {5, 2}};
  struct Case {
    float score;
    double s;
    unsigned P;
    double expectedX;
  };
  for (const Case& c : {Case{0.5f, 0.5, 0, 0.0}, Case{0.9f, 0.5, 10, 0.0},
                        Case{0.9f, 0.5, 9, 10.0}, Case{0.5f, 0.49, 0, 10.0}}) {
    SCOPED_TRACE(::testing::Message() << "score " << c.score << ", s " << c.s << ", P " << c.P);
    for (unsigned i = 0; i < 3; ++i)
      for (unsigned j = 0; j < 3; ++j)
        if (i != j) tables_.scores.at(i, j) = c.score;
    std::unique_ptr<ChainList> hybrids = BuildHybridModels(models_, tables_, jury, c.s, c.P);
    ASSERT_TRUE(hybrids);
    const std::map<int, double> x = SourceOf(*hybrids, 0);
    EXPECT_EQ(x.size(), 3u);
    for (const auto& [resSeq, from] : x) EXPECT_EQ(from, c.expectedX) << resSeq;
  }
}

TEST_F(HybridRules, AResidueWithoutCalphaAnywhereStillComesFromANeighbour) {
  // Residue 2 has no C-alpha in any model: every neighbour ties at support
  // 0, and the 3D-Jury score picks model 2, whose N atom at residue 2 is
  // copied (residues 1 and 3 tie at support 1 and come from model 2 too).
  Make(3, true, 0.9f);
  std::unique_ptr<ChainList> hybrids = Build({{5, 1}, {7, 2}});
  ASSERT_TRUE(hybrids);
  const std::map<int, double> x = SourceOf(*hybrids, 0);
  ASSERT_EQ(x.count(2), 1u);
  for (const auto& [resSeq, from] : x) EXPECT_EQ(from, 20.0) << resSeq;
}

TEST_F(HybridRules, SupportAndScoresReadEachModelsOwnRow) {
  // Scores are not symmetric. Models 1 and 2 neighbour the base 0; model 1
  // matched all its residues with model 0, but model 0 is no neighbour of
  // model 1 (score(1, 0) = 0.1), so that match adds no support: both
  // candidates have support 1 and model 2 wins on its 3D-Jury score. A
  // hybrid's score sums its base's row.
  Make(3, false, 0.9f);
  tables_.scores.at(1, 0) = 0.1f;
  tables_.scores.at(2, 0) = 0.3f;
  const PositionPair all[] = {{0, 0}, {1, 1}, {2, 2}};
  ASSERT_TRUE(tables_.positions.Append(1, 0, all, 3));
  std::unique_ptr<ChainList> hybrids = Build({{5, 1}, {7, 2}});
  ASSERT_TRUE(hybrids);
  const std::map<int, double> x = SourceOf(*hybrids, 0);
  EXPECT_EQ(x.size(), 3u);
  for (const auto& [resSeq, from] : x) EXPECT_EQ(from, 20.0) << resSeq;
  const double rowSums[3] = {0.9 + 0.9, 0.1 + 0.9, 0.3 + 0.9};
  for (const Chain* h = hybrids->firstChain; h != nullptr; h = h->next) {
    ASSERT_TRUE(h->stats);
    EXPECT_NEAR(h->stats->Energy, rowSums[h->chainNumber - 100], 1e-6) << h->chainNumber;
  }
}

TEST_F(HybridRules, PositionsAreResiduesWhereModelsStartAtDifferentResidues) {
  // As partial models do: A holds residues 1-6, B 4-9 with an inserted 5A, C
  // 3-7. Each pair matched the residues it shares (C-alpha ordinals, higher
  // model as experiment); B wins the ties on its 3D-Jury score.
  MakeModels({{{1, ' '}, {2, ' '}, {3, ' '}, {4, ' '}, {5, ' '}, {6, ' '}},
              {{4, ' '}, {5, ' '}, {5, 'A'}, {6, ' '}, {7, ' '}, {8, ' '}, {9, ' '}},
              {{3, ' '}, {4, ' '}, {5, ' '}, {6, ' '}, {7, ' '}}},
             0.9f);
  const PositionPair bOnA[] = {{3, 0}, {4, 1}, {5, 3}};
  const PositionPair cOnA[] = {{2, 0}, {3, 1}, {4, 2}, {5, 3}};
  const PositionPair cOnB[] = {{0, 1}, {1, 2}, {3, 3}, {4, 4}};
  ASSERT_TRUE(tables_.positions.Append(1, 0, bOnA, 3));
  ASSERT_TRUE(tables_.positions.Append(2, 0, cOnA, 4));
  ASSERT_TRUE(tables_.positions.Append(2, 1, cOnB, 4));
  std::unique_ptr<ChainList> hybrids = Build({{5, 1}, {3, 2}});
  ASSERT_TRUE(hybrids);
  const Chain* h = hybrids->firstChain;
  while (h != nullptr && h->chainNumber != 100) h = h->next;
  ASSERT_NE(h, nullptr);
  // Residue, insertion code and source model of every atom, in order:
  // supports (C-alpha plus matching neighbours) B 0 and C 0 at 1 and 2, where
  // the base keeps its own; C 2 against B 0 at 3; B ahead or tied after.
  using Placed = std::tuple<int, char, double>;
  std::vector<Placed> placed;
  for (const Atom* a = h->firstAtom; a != nullptr; a = a->next) {
    EXPECT_EQ(a->coord[1], a->resSeq + (a->iCode == ' ' ? 0.0 : 0.5)) << "residue " << a->resSeq;
    const Placed p{a->resSeq, a->iCode, a->coord[0]};
    if (placed.empty() || placed.back() != p) placed.push_back(p);
  }
  const std::vector<Placed> expected = {{1, ' ', 0.0},  {2, ' ', 0.0},  {3, ' ', 20.0},
                                        {4, ' ', 10.0}, {5, ' ', 10.0}, {5, 'A', 10.0},
                                        {6, ' ', 10.0}, {7, ' ', 10.0}, {8, ' ', 10.0},
                                        {9, ' ', 10.0}};
  EXPECT_EQ(placed, expected);
}

TEST(HybridHelpers, CalphaTestAndScoreOrder) {
  EXPECT_EQ(HasCalphaAtPosition(nullptr, 0), 0);
  Chain empty;
  EXPECT_EQ(HasCalphaAtPosition(&empty, 0), 0);
  Chain a, b, none;
  a.stats = std::make_unique<ChainStats>();
  b.stats = std::make_unique<ChainStats>();
  a.stats->Energy = 2.0;
  b.stats->Energy = 2.000005;
  EXPECT_EQ(hybridsByScoreDescending(&a, &b, nullptr), 0);  // within 1e-5
  b.stats->Energy = 2.00002;
  EXPECT_EQ(hybridsByScoreDescending(&a, &b, nullptr), 1);
  b.stats->Energy = 3.0;
  EXPECT_EQ(hybridsByScoreDescending(&a, &b, nullptr), 1);
  EXPECT_EQ(hybridsByScoreDescending(&b, &a, nullptr), -1);
  EXPECT_EQ(hybridsByScoreDescending(&none, &a, nullptr), 1);  // no stats counts 0.0
  HybridPosition p{nullptr, 3}, q{nullptr, 7};
  EXPECT_LT(positionsByValueAscending(&p, &q, nullptr), 0);
  EXPECT_GT(positionsByValueAscending(&q, &p, nullptr), 0);
}

}  // namespace
}  // namespace pelorvaine
