// Steric minimum distances: the penalty, the built-in table, the file
// reader, chain energies with residue shares, and the bundled table over
// the corpus.
#include "energy/steric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "pdb/chain.h"
#include "tests/energy/corpus_fixture.h"
#include "tests/support/captured_output.h"
#include "tests/test_support.h"

namespace pelorvaine {
namespace {

using testing::CapturedOutput;
using testing::TempDir;
using testing::WritePlain;

constexpr ResidueType kGly = 0, kCys = 1, kAsp = 2, kPhe = 4, kAla = 5, kIle = 7, kPro = 12;
constexpr ResidueType kArg = 14, kVal = 17, kTrp = 18, kTyr = 19;

double Squared(ResidueType a, ResidueType b, int kind, int separation) {
  // The penalty at distance2 0 is 1 for every positive minimum; at t it is 0,
  // and just below t it is positive: find t from the penalty at 1.0.
  return 1.0 / (1.0 - StericPenalty(a, b, kind, separation, 1.0));
}

TEST(StericPenalty, ShortfallOfTheSquaredDistance) {
  EXPECT_NEAR(StericPenalty(kAla, kAla, 1, 2, 9.0), 0.233697, 5e-7);
  EXPECT_DOUBLE_EQ(StericPenalty(kAla, kAla, 1, 5, 11.7447), 0.0);
  EXPECT_DOUBLE_EQ(StericPenalty(kAla, kAla, 1, 5, 0.0), 1.0);
  EXPECT_DOUBLE_EQ(StericPenalty(kAla, kAla, 1, 1, 21.9804), 0.0);  // near class
  EXPECT_GT(StericPenalty(kAla, kAla, 1, 1, 20.0), 0.0);
  EXPECT_DOUBLE_EQ(StericPenalty(kAla, kAla, 1, 2, 20.0), 0.0);  // far class
  EXPECT_DOUBLE_EQ(StericPenalty(23, kAla, 1, 2, 0.0), 0.0);     // UNK: no row
}

TEST(StericTable, BuiltInDefaults) {
  const struct {
    ResidueType a, b;
    double values[4];
  } rows[] = {
      {kGly, kGly, {13.7873, 12.5743, 13.7873, 12.5743}},
      {kAla, kAla, {14.0012, 15.264, 21.9804, 11.7447}},
      {kCys, kCys, {14.3519, 15.508, 26.9981, 12.4015}},
      {kVal, kIle, {13.9592, 18.4473, 24.2487, 15.514}},
      {kPhe, kTyr, {14.0728, 17.8728, 22.7746, 13.7757}},
      {kArg, kAsp, {13.9679, 17.3883, 21.4481, 14.0901}},
      {kTrp, kTrp, {14.374, 21.157, 27.7451, 16.934}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.a * 100 + row.b);
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(Squared(row.a, row.b, k / 2, k % 2 + 1), row.values[k], 1e-9);
      EXPECT_NEAR(Squared(row.b, row.a, k / 2, k % 2 + 1), row.values[k], 1e-9);
    }
  }
  EXPECT_NEAR(Squared(kGly, kPro, 0, 1), 8.17657, 1e-9);
  EXPECT_NEAR(Squared(kTrp, kCys, 1, 1), 28.2143, 1e-9);
  EXPECT_DOUBLE_EQ(MaxStericDistance(), 5.31171);
  for (ResidueType a = 0; a < 20; ++a) {
    for (ResidueType b = 0; b < 20; ++b) {
      for (int k = 0; k < 4; ++k) {
        const double t = Squared(a, b, k / 2, k % 2 + 1);
        EXPECT_GE(t, 8.17657 - 1e-9);
        EXPECT_LE(t, 28.2143 + 1e-9);
        EXPECT_NEAR(t, Squared(b, a, k / 2, k % 2 + 1), 1e-9);
      }
    }
  }
}

TEST(StericTable, SetterAndPartialFile) {
  SetStericMinDistance(kTyr, kAla, 1, 7, 6.0);
  EXPECT_NEAR(Squared(kAla, kTyr, 1, 2), 36.0, 1e-9);
  EXPECT_DOUBLE_EQ(MaxStericDistance(), 6.0);

  TempDir dir;
  WritePlain(dir.File("se"),
             "first line is skipped: GLY GLY 9 9 9 9\n"
             "ALA LEU 3.0 3.5 4.0 4.25\n"
             "XYZ ALA 1 1 1 1\n"
             "ALA CYS 1 2\n");
  CapturedOutput errors(stderr);
  ASSERT_EQ(ReadStericEnergyFile(dir.File("se").c_str()), 1);
  const std::string text = errors.Release();
  EXPECT_NE(text.find("WARN  : Skipping line 3 of steric-energy file"), std::string::npos);
  EXPECT_NE(text.find("Skipping line 4"), std::string::npos);
  EXPECT_NEAR(Squared(9, kAla, 1, 2), 4.25 * 4.25, 1e-9);
  EXPECT_NEAR(Squared(kAla, 9, 0, 0), 9.0, 1e-9);
  EXPECT_DOUBLE_EQ(StericPenalty(kGly, kGly, 1, 2, 0.0), 0.0);  // not named: 0.0
  EXPECT_DOUBLE_EQ(MaxStericDistance(), 4.25);
}

// CB atoms on a line: residues 1, 2 (3.0 A on) and 2 again with an
// insertion code, and 4 (4.0 A from residue 2).
std::unique_ptr<Chain> LineOfAlanines() {
  auto chain = std::make_unique<Chain>();
  chain->AppendAtom(new Atom(0.0, 0.0, 0.0, " CB ", "ALA", 1, ' '));
  chain->AppendAtom(new Atom(3.0, 0.0, 0.0, " CB ", "ALA", 2, ' '));
  chain->AppendAtom(new Atom(3.5, 0.0, 0.0, " CB ", "ALA", 2, 'A'));
  chain->AppendAtom(new Atom(7.0, 0.0, 0.0, " CB ", "ALA", 4, ' '));
  return chain;
}

TEST(ChainStericEnergy, PairsByResidueNumberWithShares) {
  auto chain = LineOfAlanines();
  // Near pairs (1-2, 1-2A) use 21.9804 A^2; the far pairs (1-4, 2-4, 2A-4)
  // lie beyond 11.7447 A^2; 2 and 2A share a number and are never compared.
  const double near = 21.9804;
  const double p12 = (near - 9.0) / near, p12a = (near - 12.25) / near;
  const double expected = p12 + p12a;
  EXPECT_NEAR(ChainStericEnergy(chain.get()), expected, 1e-12);
  EXPECT_NEAR(chain->stats->SE, expected, 1e-12);
  EXPECT_NEAR(ChainResidueStericEnergy(chain.get()), expected, 1e-12);
  const double shares[] = {0.5 * (p12 + p12a), 0.5 * p12, 0.5 * p12a, 0.0};
  double sum = 0.0;
  for (const Residue* r = chain->firstResidue; r; r = r->next) {
    EXPECT_NEAR(r->stericEnergy, shares[r->index], 1e-12);
    sum += r->stericEnergy;
  }
  EXPECT_NEAR(sum, expected, 1e-12);
}

TEST(ChainStericEnergy, DefaultFileFromTheEnvironment) {
  EXPECT_EXIT(
      {
        TempDir dir;
        WritePlain(dir.File("se"), "header\nALA ALA 1 1 5 1\n");
        setenv("STERIC_ENERGY_FILE", dir.File("se").c_str(), 1);
        const bool read = ReadStericEnergyFile(nullptr) == 1;
        setenv("STERIC_ENERGY_FILE", "/nowhere", 1);
        std::exit(read && std::string(DefaultStericEnergyFile()) == dir.File("se") &&
                          MaxStericDistance() == 5.0
                      ? 0
                      : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        unsetenv("STERIC_ENERGY_FILE");
        setenv("HOME", "/no/such/home", 1);
        std::exit(ReadStericEnergyFile(nullptr) == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0),
      "Failed to open steric-energy file '/no/such/home/potentials/default.se' - Unknown error.");
}

// The bundled table is the closest approach over the corpus less a margin,
// except for the type pairs whose values are fixed (tighter than some corpus
// pairs): no two reference atoms of a corpus chain come closer than the
// minimum of their other type pairs.
TEST(ChainStericEnergy, BundledTableAndTheCorpus) {
  ASSERT_EQ(ReadStericEnergyFile(testing::SourceFile("data/potentials/default.se").c_str()), 1);
  EXPECT_NEAR(MaxStericDistance(), 5.31171, 1e-6);  // read in single precision
  auto fixed = [](ResidueType a, ResidueType b) {
    const ResidueType pairs[][2] = {{kGly, kGly}, {kAla, kAla}, {kCys, kCys}, {kVal, kIle},
                                    {kPhe, kTyr}, {kArg, kAsp}, {kTrp, kTrp}, {kTrp, kCys}};
    for (const auto& p : pairs) {
      if ((a == p[0] && b == p[1]) || (a == p[1] && b == p[0])) return true;
    }
    return false;
  };
  unsigned pairs = 0;
  const unsigned chains = testing::ForEachCorpusChain([&](const std::string& name, Chain& chain) {
    chain.AssignResidues(true, true);
    for (const Residue* r = chain.firstResidue; r; r = r->next) {
      for (const Residue* s = r->next; s && r->sideChainRef; s = s->next) {
        if (!s->sideChainRef || fixed(r->residueType, s->residueType)) continue;
        const int separation = std::abs(s->sideChainRef->resSeq - r->sideChainRef->resSeq);
        if (separation == 0) continue;
        ++pairs;
        const double d2 = Chain::Distance(r->sideChainRef, s->sideChainRef);
        EXPECT_EQ(StericPenalty(r->residueType, s->residueType, 1, separation, d2 * d2), 0.0)
            << name << " residues " << r->index << " and " << s->index;
      }
    }
  });
  if (chains == 0) GTEST_SKIP() << "no corpus under " << PELORVAINE_DATA_DIR;
  EXPECT_GT(pairs, 1000000u);
}

}  // namespace
}  // namespace pelorvaine
