// Steric minimum distances: the penalty, the built-in table, the file
// reader and its damaged inputs, chain energies with residue shares, and
// the bundled table over the corpus.
#include "energy/steric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pdb/chain.h"
#include "tests/energy/corpus_fixture.h"
#include "tests/energy/perturbed_chains.h"
#include "tests/energy/potential_fixture.h"
#include "tests/pdb/real_chain_fixture.h"
#include "tests/support/captured_output.h"
#include "tests/test_support.h"

namespace pelorvaine {
namespace {

using testing::CapturedOutput;
using testing::StartUpEnergyTables;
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
  const StartUpEnergyTables tables;  // the built-in table before and after
  EXPECT_NEAR(StericPenalty(kAla, kAla, 1, 2, 9.0), 0.233697, 5e-7);
  EXPECT_DOUBLE_EQ(StericPenalty(kAla, kAla, 1, 5, 11.7447), 0.0);
  EXPECT_DOUBLE_EQ(StericPenalty(kAla, kAla, 1, 5, 0.0), 1.0);
  EXPECT_DOUBLE_EQ(StericPenalty(kAla, kAla, 1, 1, 21.9804), 0.0);  // near class
  EXPECT_GT(StericPenalty(kAla, kAla, 1, 1, 20.0), 0.0);
  EXPECT_DOUBLE_EQ(StericPenalty(kAla, kAla, 1, 2, 20.0), 0.0);  // far class
  EXPECT_DOUBLE_EQ(StericPenalty(23, kAla, 1, 2, 0.0), 0.0);     // UNK: no row
}

TEST(StericTable, BuiltInDefaults) {
  const StartUpEnergyTables tables;  // the built-in table before and after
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

// The built-in table is the bundled steric-energy file, squared: every
// entry of its 210 residue pairs, both ways round, read here from the text.
TEST(StericTable, BuiltInTableIsTheBundledFile) {
  const StartUpEnergyTables tables;  // the built-in table before and after
  const std::string path = testing::SourceFile("data/potentials/default.se");
  std::istringstream text(testing::ReadWholeFile(path));
  std::string line;
  ASSERT_TRUE(std::getline(text, line)) << "cannot read " << path;
  unsigned pairs = 0;
  while (std::getline(text, line)) {
    std::istringstream words(line);
    std::string a, b;
    double d[4];
    ASSERT_TRUE(words >> a >> b >> d[0] >> d[1] >> d[2] >> d[3]) << line;
    ++pairs;
    const ResidueType ta = ResidueTypeFromName(a.c_str()), tb = ResidueTypeFromName(b.c_str());
    SCOPED_TRACE(line);
    for (int k = 0; k < 4; ++k) {
      // Squares given to six figures.
      const double tolerance = 1e-5 * d[k] * d[k];
      EXPECT_NEAR(Squared(ta, tb, k / 2, k % 2 + 1), d[k] * d[k], tolerance);
      EXPECT_NEAR(Squared(tb, ta, k / 2, k % 2 + 1), d[k] * d[k], tolerance);
    }
  }
  EXPECT_EQ(pairs, 210u);
}

TEST(StericTable, SetterAndPartialFile) {
  const StartUpEnergyTables tables;  // the built-in table before and after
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
  EXPECT_NE(text.find("WARN  : Steric-energy file '" + dir.File("se") +
                      "' sets 1 of the 210 residue pairs; the others are never penalised"),
            std::string::npos);
}

// One input given instead of a steric-energy file (null bytes: the name is
// made a directory), the result, what is said, and which table is in force
// afterwards.
struct StericInput {
  const char* what;
  const char* name;
  std::function<std::string()> bytes;
  int result;
  const char* message;
  std::function<bool()> inForce;
};

bool BuiltInInForce() {
  return std::fabs(StericPenalty(kAla, kAla, 1, 2, 9.0) - 0.233697) < 5e-7 &&
         MaxStericDistance() == kDefaultMaxStericDistance;
}

TEST(StericTable, DamagedFilesAreRefusedAndShortOnesReported) {
  const StartUpEnergyTables tables;  // the built-in table before and after
  const std::string bundled =
      testing::ReadWholeFile(testing::SourceFile("data/potentials/default.se"));
  ASSERT_FALSE(bundled.empty()) << "cannot read data/potentials/default.se";
  // The first third of the bundled file ends inside its line 71 ("GLU S";
  // the first line is a header): 69 pairs set, the cut line skipped.
  const std::string third = bundled.substr(0, bundled.size() / 3);
  auto line = [](const std::string& distances) { return "header\nALA ALA " + distances + "\n"; };
  // The bundled ALA-ALA far kind-1 distance, 3.42705 A.
  auto bundledInForce = [] {
    return std::fabs(StericPenalty(kAla, kAla, 1, 2, 9.0) - (1.0 - 9.0 / (3.42705 * 3.42705))) <
           1e-6;
  };
  const std::vector<StericInput> inputs = {
      {"the bundled file", "bundled.se", [&] { return bundled; }, 1,
       "Read 210 residue pairs from steric-energy file", bundledInForce},
      {"the bundled file cut at a third", "third.se", [&] { return third; }, 1,
       "sets 69 of the 210 residue pairs; the others are never penalised",
       [] {
         // Named: GLY-GLY (3.54603 A far); lost: TYR-TYR, which then never
         // clashes.
         return std::fabs(StericPenalty(kGly, kGly, 1, 2, 0.0) - 1.0) < 1e-12 &&
                StericPenalty(kTyr, kTyr, 1, 2, 0.0) == 0.0;
       }},
      {"a hexadecimal distance", "hex.se", [&] { return line("0x10 1 1 1"); }, 0,
       "Distance '0x10' is not a non-negative decimal number in steric-energy file",
       BuiltInInForce},
      {"not a number", "nan.se", [&] { return line("1 nan 1 1"); }, 0, "Distance 'nan'",
       BuiltInInForce},
      {"an infinity", "inf.se", [&] { return line("1 1 inf 1"); }, 0, "Distance 'inf'",
       BuiltInInForce},
      {"past single precision", "huge.se", [&] { return line("1 1 1 1e39"); }, 0, "Distance '1e39'",
       BuiltInInForce},
      {"a negative distance", "negative.se", [&] { return line("1 1 -3 1"); }, 0, "Distance '-3'",
       BuiltInInForce},
      {"a word after a number", "word.se", [&] { return line("1 1 3.5x 1"); }, 0,
       "Distance '3.5x' is not a non-negative decimal number in steric-energy file",
       BuiltInInForce},
      {"a directory", "folder", nullptr, 0, "Failed to read steric-energy file", BuiltInInForce},
  };
  TempDir dir;
  for (const StericInput& input : inputs) {
    SCOPED_TRACE(input.what);
    ResetStericTable();
    const std::string path = dir.File(input.name);
    testing::MakeInput(path, input.bytes);
    CapturedOutput errors(stderr);
    CapturedOutput out(stdout);
    EXPECT_EQ(ReadStericEnergyFile(path.c_str()), input.result);
    const std::string said = out.Release() + errors.Release();
    EXPECT_NE(said.find(input.message), std::string::npos) << said;
    EXPECT_TRUE(input.inForce());
  }
  // The damaged line is named by its number.
  WritePlain(dir.File("third"), "header\nGLY GLY 1 1 1 1\nALA ALA 1 1 0x10 1\n");
  CapturedOutput errors(stderr);
  EXPECT_EQ(ReadStericEnergyFile(dir.File("third").c_str()), 0);
  EXPECT_NE(errors.Release().find("steric-energy file '" + dir.File("third") + "' at line 3"),
            std::string::npos);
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
  const StartUpEnergyTables tables;  // the built-in table before and after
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

// Penalties of every pair of reference atoms of a chain, worked out pair by
// pair: the table's near class for numbers one apart, the far class beyond.
double DirectStericSum(Chain& chain) {
  chain.AssignResidues(true, true);
  double sum = 0.0;
  for (const Residue* r = chain.firstResidue; r; r = r->next) {
    for (const Residue* s = r->next; s && r->sideChainRef; s = s->next) {
      if (!s->sideChainRef) continue;
      const int separation = std::abs(s->sideChainRef->resSeq - r->sideChainRef->resSeq);
      if (separation == 0) continue;
      const double d = Chain::Distance(r->sideChainRef, s->sideChainRef);
      const double t = Squared(r->residueType, s->residueType, 1, separation);
      if (d * d < t) sum += (t - d * d) / t;
    }
  }
  return sum;
}

// The native chain keeps its reference atoms apart by at least the minimum
// distances, all but a trace; squeezed into a smaller volume, it does not.
// The chain energies of the squeezed copies agree with the pair-by-pair
// sums.
TEST(ChainStericEnergy, NativeChainBelowSqueezedCopies) {
  const StartUpEnergyTables tables;  // the built-in table before and after
  std::unique_ptr<Chain> native = testing::ReadExampleChain("1hpv_A.pdb");
  ASSERT_TRUE(native) << "cannot read examples/1hpv_A.pdb";
  const double se = ChainStericEnergy(native.get());
  EXPECT_NEAR(se, DirectStericSum(*native), 1e-9);
  EXPECT_LT(se, 0.05);
  for (double factor : {0.9, 0.8}) {
    SCOPED_TRACE(factor);
    std::unique_ptr<Chain> squeezed = testing::ScaledCopy(*native, factor);
    const double expected = DirectStericSum(*squeezed);
    EXPECT_GT(expected, 20.0 * se + 1.0);
    EXPECT_NEAR(ChainStericEnergy(squeezed.get()), expected, 1e-9);
    EXPECT_NEAR(ChainResidueStericEnergy(squeezed.get()), expected, 1e-9);
  }
}

TEST(ChainStericEnergy, DefaultFileFromTheEnvironment) {
  const StartUpEnergyTables tables;  // the built-in table before and after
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
  if (testing::DataDir().empty()) {
    GTEST_SKIP() << "no corpus: no data folder " << PELORVAINE_DATA_DIR;
  }
  const StartUpEnergyTables tables;  // the built-in table before and after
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
  ASSERT_GT(chains, 0u);
  EXPECT_GT(pairs, 1000000u);
}

}  // namespace
}  // namespace pelorvaine
