// Hybrid models built from an all-against-all MaxSub run over the twenty NMR
// models of 1NI7: residues come, superposed, from the base model or one of
// its neighbours; the files are written; a position table that reaches past
// its chains is refused pair by pair.
#include "cluster/hybrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "compare/all_against_all.h"
#include "compare/engine_context.h"
#include "pdb/atom.h"
#include "pdb/chain.h"
#include "pdb/containers.h"
#include "pdb/pdb_reader.h"
#include "support/logger.h"
#include "tests/support/captured_output.h"
#include "tests/test_support.h"

namespace pelorvaine {
namespace {

using testing::CapturedOutput;
using testing::TempDir;

constexpr double kScore = 0.5;
constexpr unsigned kPairs = 40;

class Hybrids : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testing::DataFile("nmr-1ni7.list").empty())
      GTEST_SKIP() << "shared data folder not found at " << PELORVAINE_DATA_DIR;
    SetMaxSubOptions(DefaultRunOptions());
    // A list of absolute paths in the run's own directory.
    const std::string list = dir_.File("nmr.list");
    {
      std::ifstream in(testing::DataPath("nmr-1ni7.list"));
      std::ofstream out(list);
      for (std::string line; std::getline(in, line);)
        if (!line.empty()) out << testing::DataPath("nmr-1ni7/" + line) << "\n";
    }
    unsigned counter = 0;
    ASSERT_EQ(
        ReadChainListFile(list.c_str(), models_, counter,
                          kReadAllAtoms | kReadDuplicateCheck | kReadReportAll, nullptr, 0, 1),
        20u);
    tables_ = AllVsAllMaxSub(models_, true);
    ASSERT_EQ(tables_.size(), 20u);
    jury_ = JuryScores(tables_.scores, tables_.pairs, kScore, kPairs);
  }

  bool Neighbours(unsigned i, unsigned j) const {
    return tables_.scores.at(i, j) > kScore && tables_.pairs.at(i, j) > static_cast<int>(kPairs);
  }
  unsigned RowOf(std::uint32_t chainNumber) const {
    for (unsigned i = 0; i < tables_.ids.count; ++i)
      if (static_cast<std::uint32_t>(tables_.ids[i]) == chainNumber) return i;
    return tables_.ids.count;
  }

  TempDir dir_;
  ChainList models_;
  ComparisonTables tables_;
  std::vector<JuryRecord> jury_;
};

using AtomKey = std::pair<int, std::string>;  // residue number, atom name

// The atoms of a model keyed by residue and name, moved by the table's
// transform of model k onto model i (applied here, by hand).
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
    out[{a->resSeq, a->name}] = x;
  }
  return out;
}

TEST_F(Hybrids, EveryResidueComesSuperposedFromANeighbour) {
  std::unique_ptr<ChainList> hybrids = BuildHybridModels(models_, tables_, jury_, kScore, kPairs);
  ASSERT_TRUE(hybrids);
  EXPECT_EQ(hybrids->count, 20u);
  double previous = 1e9;
  unsigned residuesFromOthers = 0;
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

    // Every residue's atoms match, as a whole, one candidate model moved
    // onto the base.
    std::vector<std::map<AtomKey, std::vector<double>>> moved(20);
    for (unsigned k = 0; k < 20; ++k)
      if (k == base || Neighbours(base, k))
        moved[k] = MovedAtoms(*models_.FindByNumber(tables_.ids[k]), tables_.transforms, base, k);
    std::map<int, std::vector<const Atom*>> residues;
    for (const Atom* a = h->firstAtom; a != nullptr; a = a->next) residues[a->resSeq].push_back(a);
    for (const auto& [resSeq, atoms] : residues) {
      int source = -1;
      for (unsigned k = 0; k < 20 && source < 0; ++k) {
        bool all = !moved[k].empty();
        for (const Atom* a : atoms) {
          auto found = moved[k].find({resSeq, a->name});
          all = all && found != moved[k].end() &&
                std::fabs(found->second[0] - a->coord[0]) < 1e-9 &&
                std::fabs(found->second[1] - a->coord[1]) < 1e-9 &&
                std::fabs(found->second[2] - a->coord[2]) < 1e-9;
        }
        if (all) source = static_cast<int>(k);
      }
      EXPECT_GE(source, 0) << "hybrid " << h->chainNumber << " residue " << resSeq;
      if (source >= 0 && static_cast<unsigned>(source) != base) ++residuesFromOthers;
    }
  }
  // The NMR models differ, so the consensus takes residues from neighbours.
  EXPECT_GT(residuesFromOthers, 0u);
}

TEST_F(Hybrids, WrittenAsModelFilesWithTheirListing) {
  std::unique_ptr<ChainList> hybrids;
  CapturedOutput out(stdout);
  const int written =
      WriteHybridModels(models_, tables_, jury_, kScore, kPairs, dir_.path().c_str(), &hybrids);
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
  EXPECT_EQ(WriteHybridModels(models_, tables_, jury_, kScore, kPairs,
                              dir_.File("missing/dir").c_str(), &again),
            0);
  EXPECT_NE(err.Release().find("ERROR : Cannot write hybrid model file"), std::string::npos);
}

TEST_F(Hybrids, PositionsBeyondAChainAreRefused) {
  // Model 1 against model 0 gains a matched position far past both chains.
  const PositionPair beyond{60000, 60000};
  ASSERT_TRUE(tables_.positions.Append(1, 0, &beyond, 1));
  CapturedOutput err(stderr);
  std::unique_ptr<ChainList> hybrids = BuildHybridModels(models_, tables_, jury_, kScore, kPairs);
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

// Small hand-made model sets: every model a chain of residues 1 .. 3 whose
// atoms sit at x = 10 * (model index) so that each copied residue shows where
// it came from.
class HybridRules : public ::testing::Test {
 protected:
  void Make(unsigned n, bool middleWithoutCalpha, float score) {
    ASSERT_TRUE(tables_.ids.Resize(n, 0));
    ASSERT_TRUE(tables_.scores.Resize(n, score));
    ASSERT_TRUE(tables_.pairs.Resize(n, 10));
    ASSERT_TRUE(tables_.transforms.Resize(n));
    ASSERT_TRUE(tables_.positions.Resize(n));
    for (unsigned k = 0; k < n; ++k) {
      auto* chain = new Chain();
      for (short r = 1; r <= 3; ++r) {
        const double x = 10.0 * k;
        chain->AppendAtom(new Atom(x, r, 0.0, " N  ", "ALA", r, ' '));
        if (!(middleWithoutCalpha && r == 2))
          chain->AppendAtom(new Atom(x, r, 1.0, " CA ", "ALA", r, ' '));
      }
      chain->chainNumber = 100 + k;
      models_.Append(chain);
      tables_.ids[k] = static_cast<std::int32_t>(100 + k);
      tables_.scores.at(k, k) = 1.0f;
    }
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
