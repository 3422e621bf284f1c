// Atomic contact energy: the bundled table, the separation rules by atom
// class with their reports, the 6.0 A limit, and untyped atoms.
#include "energy/contact_energy.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pdb/chain.h"
#include "tests/energy/perturbed_chains.h"
#include "tests/energy/potential_fixture.h"
#include "tests/pdb/real_chain_fixture.h"
#include "tests/support/captured_output.h"

namespace pelorvaine {
namespace {

TEST(ContactEnergyTable, FixedEntriesRangeAndSymmetry) {
  const double diagonal[18] = {-0.00362,  -0.00421, -0.00352, -0.00008,  0.00091,  -0.002345,
                               0.01509,   0.014055, -0.00989, 0.007945,  0.0065,   0.006545,
                               0.002795,  -0.001505, -0.00157, -0.003435, -0.009365, -0.01871};
  const double row1[18] = {-0.00362, -0.004515, -0.00361, -0.00161, -0.001655, -0.003015,
                           0.005735, 0.004685,  0.00376,  0.00251,  0.002025,  0.002475,
                           -0.00058, -0.00046,  -0.00206, -0.002495, -0.005025, -0.0103};
  for (int a = 0; a <= 18; ++a) {
    EXPECT_EQ(ContactEnergyValue(0, a), 0.0);
    EXPECT_EQ(ContactEnergyValue(a, 0), 0.0);
    for (int b = 0; b <= 18; ++b) {
      EXPECT_EQ(ContactEnergyValue(a, b), ContactEnergyValue(b, a));
      EXPECT_GE(ContactEnergyValue(a, b), -0.01871);
      EXPECT_LE(ContactEnergyValue(a, b), 0.01509);
    }
  }
  for (int t = 1; t <= 18; ++t) {
    EXPECT_EQ(ContactEnergyValue(t, t), diagonal[t - 1]);
    EXPECT_EQ(ContactEnergyValue(1, t), row1[t - 1]);
  }
  EXPECT_EQ(ContactEnergyValue(19, 1), 0.0);
}

const char* const kAtoms[] = {" N  ", " CA ", " C  ", " O  ", " CB "};

// ALA residue 1 with N, CA, C, O, CB at the origin (and an OXT, which has
// no contact type), glycines far apart, and an ALA n positions after the
// first with the same atoms at (x, 0, 0).
std::unique_ptr<Chain> SeparatedAlanines(int n, double x) {
  auto chain = std::make_unique<Chain>();
  for (const char* name : kAtoms) chain->AppendAtom(new Atom(0, 0, 0, name, "ALA", 1, ' '));
  chain->AppendAtom(new Atom(0, 0, 0, " OXT", "ALA", 1, ' '));
  for (int k = 1; k < n; ++k) {
    chain->AppendAtom(new Atom(0, 40.0 * k, 0, " CA ", "GLY", static_cast<short>(1 + k), ' '));
  }
  for (const char* name : kAtoms) {
    chain->AppendAtom(new Atom(x, 0, 0, name, "ALA", static_cast<short>(1 + n), ' '));
  }
  return chain;
}

TEST(ChainContactEnergy, SeparationRulesByAtomClass) {
  const testing::StartUpEnergyTables state;  // the logger shows level-0 warnings
  // Classes of kAtoms and OXT: N 1, CA 2, C 3, O 3, CB 4, OXT 4. Pairs
  // (lower, higher) that count at each separation, from the
  // minimum-separation table.
  auto counts = [](int n, int a, int b) {
    const int classes[] = {1, 2, 3, 3, 4, 4};
    const int table[4][4] = {{3, 3, 2, 2}, {3, 3, 3, 3}, {4, 3, 3, 3}, {3, 3, 2, 2}};
    return n > table[classes[a] - 1][classes[b] - 1];
  };
  // Contact types in ALA: N 1, CA 2, C 3, O 4, CB 6, OXT none.
  const int types[] = {1, 2, 3, 4, 6, 0};
  const struct {
    int n;
    int counted;
  } cases[] = {{1, 0}, {2, 0}, {3, 9}, {4, 28}, {5, 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    for (double x : {0.0, 6.0, 6.001}) {
      SCOPED_TRACE(x);
      auto chain = SeparatedAlanines(c.n, x);
      double expected = 0.0;
      int counted = 0;
      for (int a = 0; a < 6; ++a) {
        for (int b = 0; b < 5; ++b) {
          if (!counts(c.n, a, b)) continue;
          ++counted;
          if (x <= 6.0) expected += 2.0 * ContactEnergyValue(types[a], types[b]);
        }
      }
      EXPECT_EQ(counted, c.counted);
      testing::CapturedOutput errors(stderr);
      const double ace = ChainContactEnergy(chain.get());
      const std::string text = errors.Release();
      EXPECT_NEAR(ace, expected, 1e-12);
      EXPECT_NEAR(chain->stats->ACE, expected, 1e-12);
      EXPECT_NEAR(chain->firstResidue->contactEnergy, expected / 2, 1e-12);
      auto occurrences = [&text](const char* what) {
        size_t n = 0;
        for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; ++at) ++n;
        return n;
      };
      const size_t processing = occurrences("Processing ["), skipping = occurrences("Skipping [");
      EXPECT_EQ(processing, c.n == 3 ? 9u : 0u);
      EXPECT_EQ(skipping, c.n >= 3 ? 30u - c.counted : 0u);
      if (c.n == 4) {
        EXPECT_NE(text.find("WARN  : Skipping [ALA    1 C  ][ALA    5 N  ]"), std::string::npos);
      }
    }
  }
}

// The table favours the contacts of folded proteins: the native chain has
// more of them, and a lower energy, than its copies expanded by a fifth and
// by a half.
TEST(ChainContactEnergy, NativeChainBelowExpandedCopies) {
  const testing::StartUpEnergyTables state;  // the logger shows level-0 warnings
  std::unique_ptr<Chain> native = testing::ReadExampleChain("1hpv_A.pdb");
  ASSERT_TRUE(native) << "cannot read examples/1hpv_A.pdb";
  testing::CapturedOutput skipped(stderr);  // a line for every pair too close in sequence
  const double energy = ChainContactEnergy(native.get());
  const double expanded = ChainContactEnergy(testing::ScaledCopy(*native, 1.2).get());
  const double farther = ChainContactEnergy(testing::ScaledCopy(*native, 1.5).get());
  skipped.Release();
  EXPECT_LT(energy, -5.0);
  EXPECT_LT(energy, 1.5 * expanded);
  EXPECT_LT(expanded, 2.0 * farther);
}

}  // namespace
}  // namespace pelorvaine
