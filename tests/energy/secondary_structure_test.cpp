// Tests of secondary-structure assignment: method choice, the C-alpha and
// torsion-window methods, three states, loop classes, and agreement with
// mkdssp on real proteins.
#include "energy/secondary_structure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "energy/chain_breaks.h"
#include "energy/hbond_secondary.h"
#include "pdb/chain.h"
#include "tests/energy/backbone_builder.h"
#include "tests/energy/bond_matrix_chain.h"
#include "tests/energy/potential_fixture.h"
#include "tests/energy/ss_reference.h"
#include "tests/pdb/real_chain_fixture.h"
#include "tests/test_support.h"

namespace pelorvaine {
namespace {

constexpr double kDeg = 0.017453292519943295;

// The chain of examples/1hpv_A.pdb, bundled in every clone.
std::unique_ptr<Chain> ExampleChain() { return testing::ReadExampleChain("1hpv_A.pdb"); }

// Keeps only the CA atoms of a chain.
void StripToCalpha(Chain* chain) {
  for (Atom* a = chain->firstAtom; a != nullptr;) {
    Atom* next = a->next;
    if (!HasAllFlags(a->flags, kMaskCA)) chain->DeleteAtom(a);
    a = next;
  }
}

TEST(CaDistanceClass, WindowsAreStrict) {
  // Helix centre: 5.45, 5.18, 6.37 A; strand centre 6.1, 10.4, 13.0 A.
  const double h13 = 5.45 * 5.45, h14 = 5.18 * 5.18, h15 = 6.37 * 6.37;
  const double e13 = 6.1 * 6.1, e14 = 10.4 * 10.4, e15 = 13.0 * 13.0;
  const struct {
    double d13, d14, d15, d24, d25, d35;
    char letter;
  } cases[] = {
      {h13, h14, h15, h13, h14, h13, 'H'},
      {h13, h14, 71.7409, h13, h14, h13, 'C'},  // bounds excluded
      {h13, h14, 18.2329, h13, h14, h13, 'S'},
      {e13, e14, e15, e13, e14, e13, 'E'},
      {e13, e14, e15, e13, 139.7124, e13, 'C'},
      {e13, e14, 64.0, e13, e14, e13, 'C'},
      {e13, e14, 63.99, e13, e14, e13, 'S'},
      {99.0, 99.0, 99.0, 99.0, 99.0, 99.0, 'C'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CaDistanceClass(c.d13, c.d14, c.d15, c.d24, c.d25, c.d35), c.letter)
        << c.d15 << " " << c.d25;
  }
}

TEST(SmoothCalphaLetters, IsolatedLettersPairsAndGaps) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      // The six letters C C H H C C, H C E E C C and C C E E C C in a chain.
      {"CCCCHHCCCC", "CCCCCCCCCC"},
      {"CCHHHHCEECCC", "CCHHHHCCCCCC"},
      {"CCCCEECCCC", "CCCCEECCCC"},
      {"CCCCHCCCC", "CCCCCCCCC"},
      {"CCHHHCHHHCC", "CCHHHHHHHCC"},
      {"CCEEECEEECC", "CCEEEEEEECC"},
  };
  for (const auto& c : cases) {
    std::string letters = c.in;
    SmoothCalphaLetters(letters);
    EXPECT_EQ(letters, c.out) << c.in;
  }
}

TEST(AssignSecondaryStructure, ShortChainsAreCoil) {
  const testing::StartUpEnergyTables state;  // ladders on, as at start-up
  for (unsigned n : {1u, 2u, 3u}) {
    auto chain = testing::BuildHelix(n);
    EXPECT_EQ(std::string(AssignSecondaryStructure(chain.get(), 0x22, 0)), std::string(n, 'C'));
    for (unsigned i = 0; i < n; ++i) EXPECT_EQ(chain->residues[i].ssCode, 'C');
  }
  auto four = testing::BuildHelix(4);
  EXPECT_STREQ(AssignSecondaryStructure(four.get(), 0x100, 0), "CCCC");
}

TEST(AssignSecondaryStructure, CachedThreeStatesAndForcedRuns) {
  const testing::StartUpEnergyTables state;  // ladders on, as at start-up
  auto chain = testing::BuildHelix(14);
  const std::string full = AssignSecondaryStructure(chain.get(), 0x126, 0);
  EXPECT_STREQ(AssignSecondaryStructure(chain.get(), 0x22, 0), full.c_str());
  for (char c : full) EXPECT_TRUE(c == 'H' || c == 'E' || c == 'C') << full;
  // A forced run with three states after a reduction gives three states.
  auto mixed = ExampleChain();
  ASSERT_TRUE(mixed) << "cannot read examples/1hpv_A.pdb";
  AssignSecondaryStructure(mixed.get(), 0x22, 0);
  AssignSecondaryStructure(mixed.get(), 0x22, 1);
  for (const char* c = mixed->ssString; *c != '\0'; ++c) EXPECT_TRUE(std::strchr("HEC", *c)) << *c;
  for (unsigned i = 0; i < mixed->residueCapacity; ++i) {
    EXPECT_EQ(mixed->residues[i].ssCode, mixed->ssString[i]) << i;
  }
  // Eight states when asked for, though the chain was reduced before.
  const std::string eight = AssignSecondaryStructure(mixed.get(), 0x2, 1);
  EXPECT_FALSE(mixed->cacheFlags & kCacheThreeState);
  EXPECT_NE(eight.find('T'), std::string::npos);
  EXPECT_EQ(ThreeStateLetter('I'), 'C');
  EXPECT_EQ(ThreeStateLetter('e'), 'E');
  EXPECT_EQ(ThreeStateLetter('G'), 'H');
  EXPECT_EQ(ThreeStateLetter('S'), 'C');
}

TEST(AssignSecondaryStructure, CalphaChainsFallBackAndKeepTheirBreaks) {
  const testing::StartUpEnergyTables state;  // ladders on, as at start-up
  auto chain = ExampleChain();
  ASSERT_TRUE(chain) << "cannot read examples/1hpv_A.pdb";
  StripToCalpha(chain.get());
  chain->AssignResidues(true, true);
  ASSERT_EQ(DetectChainBreaks(chain.get()), 98u);  // no C or N anywhere
  const std::string ss = AssignSecondaryStructure(chain.get(), 0x126, 0);
  EXPECT_EQ(chain->hbondCount, 0u);
  EXPECT_NE(ss.find('E'), std::string::npos);
  EXPECT_EQ(ss.find('S'), std::string::npos);
  EXPECT_EQ(NoChainBreakBetween(chain.get(), 3, 5), 0);
  EXPECT_TRUE(chain->residues[3].flags & kResidueBreakAfter);
  // The torsion-window method keeps them too.
  AssignSecondaryStructure(chain.get(), 0, 1);
  EXPECT_EQ(NoChainBreakBetween(chain.get(), 3, 5), 0);
}

TEST(AssignSecondaryStructure, TorsionWindowsPairTwoByTwo) {
  const testing::StartUpEnergyTables state;  // ladders on, as at start-up
  const struct {
    const char* what;
    std::vector<testing::BackboneTorsions> t;  // phi, psi per residue (omega 180)
    const char* letters;
  } cases[] = {
      {"three helical after a non-window residue",
       {{60, 60, 180}, {-60, -45, 180}, {-60, -45, 180}, {-60, -45, 180}, {60, 60, 180}},
       "CHHCC"},
      {"extended pairs", {{-120, 130, 180}, {-120, 130, 180}, {-120, -175, 180}, {-120, 130, 180}},
       "EEEE"},
      {"non-window residues stay coil", {{60, 60, 180}, {60, 60, 180}, {60, 60, 180}, {60, 60, 180}},
       "CCCC"},
      {"helical then extended", {{-60, -45, 180}, {-60, -45, 180}, {-120, 130, 180}, {-120, 130, 180}},
       "HHEE"},
      {"psi -10 and 0 degrees: no window", {{-60, -10, 180}, {-60, -10, 180}, {-60, 0, 180},
       {-60, 0, 180}}, "CCCC"},
      {"psi -11 and -89 degrees: helical",
       {{-60, -11, 180}, {-60, -11, 180}, {-60, -89, 180}, {-60, -89, 180}, {60, 60, 180}},
       "HHHHC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto chain = testing::BuildBackbone(c.t);
    chain->ComputeTorsions();
    // Set the torsions exactly; the first phi and last psi are undefined.
    for (unsigned i = 0; i < c.t.size(); ++i) {
      chain->residues[i].phi = c.t[i].phi * kDeg;
      chain->residues[i].psi = i + 1 < c.t.size() ? c.t[i].psi * kDeg : kUndefinedTorsion;
    }
    EXPECT_STREQ(AssignSecondaryStructure(chain.get(), 0, 0), c.letters);
  }
}

TEST(ClassifyStrandConnections, HairpinLoopsOfARealChain) {
  const testing::StartUpEnergyTables state;  // ladders on, as at start-up
  auto chain = ExampleChain();
  ASSERT_TRUE(chain) << "cannot read examples/1hpv_A.pdb";
  std::unique_ptr<char[]> loops(ClassifyStrandConnections(chain.get()));
  const std::string l = loops.get();
  ASSERT_EQ(l.size(), 99u);
  // Hairpins 10-15 / 18-24, 43-48 / 53-66 and 53-66 / 69-77 (mkdssp's
  // strands), loops between consecutive strands 'D'.
  EXPECT_EQ(l.substr(15, 2), "PP");
  EXPECT_EQ(l.substr(48, 4), "PPPP");
  EXPECT_EQ(l.substr(66, 2), "PP");
  EXPECT_EQ(l.substr(24, 6), "DDDDDD");
  EXPECT_EQ(l.find_first_not_of("CHEPD"), std::string::npos);
}

// Two strands, 10-11 and d residues on, each paired antiparallel with a
// later one (60-61 and 50-51): the residues between the first two are 'D'
// when the second starts at most 15 residues after the first ends, else
// 'd'.
TEST(ClassifyStrandConnections, ShortConnectionsUpToFifteenResidues) {
  const testing::StartUpEnergyTables state;  // ladders on, as at start-up
  for (unsigned d : {15u, 16u}) {
    SCOPED_TRACE(d);
    const unsigned s = 11 + d;
    auto chain = testing::MatrixChain(70, {{10, 61}, {61, 10}, {11, 60}, {60, 11},
                                           {s, 51}, {51, s}, {s + 1, 50}, {50, s + 1}});
    std::unique_ptr<char[]> loops(ClassifyStrandConnections(chain.get()));
    const std::string l = loops.get();
    EXPECT_EQ(l.substr(10, 2), "EE");
    EXPECT_EQ(l.substr(s, 2), "EE");
    EXPECT_EQ(l.substr(12, d - 1), std::string(d - 1, d <= 15 ? 'D' : 'd')) << l;
  }
}

TEST(ClassifyStrandConnections, WithoutBondMatrix) {
  const testing::StartUpEnergyTables state;  // ladders on, as at start-up
  auto chain = ExampleChain();
  ASSERT_TRUE(chain) << "cannot read examples/1hpv_A.pdb";
  // Assigned by the C-alpha method first: no bond records or matrix yet.
  AssignSecondaryStructure(chain.get(), 0x100, 0);
  EXPECT_FALSE(chain->cacheFlags & kCacheHBondMatrix);
  std::unique_ptr<char[]> loops(ClassifyStrandConnections(chain.get()));
  EXPECT_EQ(std::strlen(loops.get()), 99u);
  EXPECT_EQ(chain->hbondMatrixRows, 99u);
  EXPECT_NE(std::string(loops.get()).find('P'), std::string::npos);

  // A CA-only chain has no hydrogen bonds: letters without bridges.
  auto calpha = ExampleChain();
  ASSERT_TRUE(calpha) << "cannot read examples/1hpv_A.pdb";
  StripToCalpha(calpha.get());
  std::unique_ptr<char[]> none(ClassifyStrandConnections(calpha.get()));
  EXPECT_EQ(std::string(none.get()), std::string(99, 'C'));
  EXPECT_EQ(calpha->hbondMatrix, nullptr);

  auto tiny = testing::BuildHelix(3);
  std::unique_ptr<char[]> three(ClassifyStrandConnections(tiny.get()));
  EXPECT_STREQ(three.get(), "CCC");
}

// The agreement with mkdssp's letters (references made by
// scripts/make-ss-reference.py), per residue in three states.
testing::Agreement AgreementOver(const std::vector<testing::ReferenceChain>& references,
                                 const char* prefix, unsigned* chains) {
  testing::Agreement total;
  *chains = 0;
  for (const testing::ReferenceChain& reference : references) {
    if (reference.name.rfind(prefix, 0) != 0) continue;
    auto chain = testing::ReadRealChain(reference.name.c_str());
    if (!chain) continue;
    AssignSecondaryStructure(chain.get(), kSsHBondFull | kSsDetectBreaks, 0);
    const testing::Agreement a = testing::CompareWithReference(*chain, reference);
    EXPECT_GT(a.compared + 5, reference.letters.size()) << reference.name;
    EXPECT_GE(a.Fraction(), 0.9) << reference.name;
    total.compared += a.compared;
    total.agreed += a.agreed;
    ++*chains;
  }
  return total;
}

TEST(AssignSecondaryStructure, AgreesWithMkdssp) {
  const testing::StartUpEnergyTables state;  // ladders on, as at start-up
  if (testing::DataDir().empty()) GTEST_SKIP() << "no shared data folder";
  const auto references =
      testing::ReadReferenceLetters(testing::SourceFile("tests/energy/fixtures/ss_reference.txt"));
  ASSERT_EQ(references.size(), 405u);
  unsigned chains = 0;
  const testing::Agreement named = AgreementOver(references, "pdb-entries/", &chains);
  EXPECT_EQ(chains, 2u);
  EXPECT_GE(named.Fraction(), 0.98);
  const testing::Agreement nmr = AgreementOver(references, "nmr-1ni7/", &chains);
  EXPECT_EQ(chains, 3u);
  EXPECT_GE(nmr.Fraction(), 0.97);
  // Measured 0.9965 over 65,916 residues.
  const testing::Agreement corpus = AgreementOver(references, "pdb-corpus/", &chains);
  EXPECT_EQ(chains, 400u);
  EXPECT_GT(corpus.compared, 65000u);
  EXPECT_GE(corpus.Fraction(), 0.995);
}

// mkdssp run now on one chain, when it is installed.
TEST(AssignSecondaryStructure, AgreesWithMkdsspRunNow) {
  const testing::StartUpEnergyTables state;  // ladders on, as at start-up
  const char* mkdssp = "/usr/bin/mkdssp";
  if (!std::filesystem::exists(mkdssp)) GTEST_SKIP() << "mkdssp is not installed";
  const std::string source = testing::DataFile("pdb-entries/1tii_D.pdb");
  if (source.empty()) GTEST_SKIP() << "no shared data folder";
  testing::TempDir dir;
  const std::string in = dir.File("in.pdb"), out = dir.File("out.dssp");
  testing::WritePlain(in, "HEADER    PROTEIN                                 01-JAN-00   XXXX\n"
                          "CRYST1    1.000    1.000    1.000  90.00  90.00  90.00 P 1           1\n" +
                              testing::ReadWholeFile(source));
  const std::string command =
      std::string(mkdssp) + " --output-format dssp '" + in + "' '" + out + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  testing::ReferenceChain reference{"1tii_D", {}};
  std::istringstream text(testing::ReadWholeFile(out));
  std::string line;
  bool table = false;
  while (std::getline(text, line)) {
    if (line.rfind("  #  RESIDUE", 0) == 0) {
      table = true;
    } else if (table && line.size() > 16 && line[13] != '!') {
      reference.letters.push_back({{std::atoi(line.substr(5, 5).c_str()), line[10]}, line[16]});
    }
  }
  ASSERT_GT(reference.letters.size(), 90u);
  auto chain = testing::ReadChainAt(source);
  ASSERT_TRUE(chain) << "cannot read " << source;
  AssignSecondaryStructure(chain.get(), kSsHBondFull | kSsDetectBreaks, 0);
  EXPECT_GE(testing::CompareWithReference(*chain, reference).Fraction(), 0.98);
}

}  // namespace
}  // namespace pelorvaine
