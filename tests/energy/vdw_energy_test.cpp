// Van der Waals clash and Lennard-Jones energies: the Lennard-Jones form and
// its soft core, covalent exclusions across the peptide bond, disulphide
// pairs, and a real chain against a direct sum.
#include "energy/vdw_energy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "energy/disulphide.h"
#include "energy/residue_prescreens.h"
#include "pdb/chain.h"
#include "support/placement.h"
#include "tests/energy/perturbed_chains.h"
#include "tests/energy/potential_fixture.h"
#include "tests/pdb/real_chain_fixture.h"

namespace pelorvaine {
namespace {

double PairEnergy(int i, int j, double d2) {
  const LJTerms t = LJPairTerms(i, j, d2);
  return t.repulsion + t.attraction;
}

// Radius and depth of the Lennard-Jones atom types 1..9 (index 0: none).
const double kLJRadius[10] = {0, 1.65, 1.6, 2.385, 2.235, 2.165, 1.85, 1.75, 1.85, 2.0};
const double kLJDepth[10] = {0, 0.15, 0.2, 0.049, 0.114, 0.181, 0.12, 0.16, 0.08, 0.2};

// The pair energy of types i and j at squared distance d2, worked out from
// the two tables: the 12-6 form with its minimum -depth at the contact
// distance c, and within 0.7 c a quadratic core that meets it there.
LJTerms ExpectedLJ(int i, int j, double d2) {
  const double c = kLJRadius[i] + kLJRadius[j];
  const double depth = 0.5 * (kLJDepth[i] + kLJDepth[j]);
  const double s = 0.7 * c;
  LJTerms t;
  if (d2 >= s * s) {
    const double q3 = std::pow(c * c / d2, 3);
    t.repulsion = depth * q3 * q3;
    t.attraction = -2.0 * depth * q3;
    return t;
  }
  const double atSwitch = depth * (std::pow(c / s, 12) - 2.0 * std::pow(c / s, 6));
  const double slope = -12.0 * depth * std::pow(c, 6) * (std::pow(c, 6) * std::pow(s, -13) -
                                                         std::pow(s, -7));
  const double scale = slope / (-2.0 * s / c);
  t.repulsion = atSwitch + scale * (1.0 - d2 / (s * s));
  return t;
}

TEST(LennardJones, WellDepthAndSoftCore) {
  InitLJ();
  // Types (1, 1): contact 1.65 + 1.65 = 3.3 A, depth 0.15.
  EXPECT_NEAR(PairEnergy(1, 1, 3.3 * 3.3), -0.15, 1e-12);
  const double r = 3.3 / 4.0;
  EXPECT_NEAR(PairEnergy(1, 1, 4.0 * 4.0), 0.15 * (std::pow(r, 12) - 2 * std::pow(r, 6)), 1e-12);
  for (int i = 1; i <= 9; ++i) {
    for (int j = 1; j <= 9; ++j) {
      SCOPED_TRACE(i * 10 + j);
      const double s2 = std::pow(0.7 * (kLJRadius[i] + kLJRadius[j]), 2);
      const double joint = PairEnergy(i, j, s2);
      EXPECT_NEAR(PairEnergy(i, j, s2 * (1 - 1e-12)), joint, 1e-6 * std::fabs(joint));
      EXPECT_EQ(LJPairTerms(i, j, s2 * 0.5).attraction, 0.0);  // the core is repulsive only
      EXPECT_GT(PairEnergy(i, j, 0.0), joint);
    }
  }
  // Untyped atoms have no Lennard-Jones energy, also when coincident.
  EXPECT_EQ(PairEnergy(0, 1, 0.0), 0.0);
  EXPECT_EQ(PairEnergy(3, 0, 0.0), 0.0);
  EXPECT_EQ(PairEnergy(10, 1, 1.0), 0.0);
}

// Every pair of types against the two parameter tables: the well depth at
// the contact distance, the 12-6 form from the switch at 0.7 c out, the
// core inside it.
TEST(LennardJones, EveryTypePairFromItsRadiusAndDepth) {
  InitLJ();
  for (int i = 1; i <= 9; ++i) {
    for (int j = 1; j <= 9; ++j) {
      SCOPED_TRACE(i * 10 + j);
      const double c = kLJRadius[i] + kLJRadius[j];
      const double s2 = 0.49 * c * c;
      EXPECT_NEAR(PairEnergy(i, j, c * c), -0.5 * (kLJDepth[i] + kLJDepth[j]), 1e-12);
      for (double d2 : {s2 * (1.0 + 1e-9), 1.3 * s2, 4.0 * c * c, s2 * (1.0 - 1e-9), 0.3 * s2,
                        0.0}) {
        SCOPED_TRACE(d2);
        const LJTerms expected = ExpectedLJ(i, j, d2);
        const LJTerms terms = LJPairTerms(i, j, d2);
        EXPECT_NEAR(terms.repulsion, expected.repulsion, 1e-9 * std::fabs(expected.repulsion));
        EXPECT_NEAR(terms.attraction, expected.attraction, 1e-9 * std::fabs(expected.attraction));
      }
    }
  }
}

// By the second character of the atom name.
TEST(ElementRadius, BySecondCharacterOfTheName) {
  const struct {
    const char* name;
    double radius;
  } cases[] = {{" CA ", 1.53}, {"1HB ", 1.08}, {" N  ", 1.395}, {" OG1", 1.26},
               {" SG ", 1.665}, {"FE  ", 1.8}, {" X  ", 1.8}, {"", 1.8}};
  for (const auto& c : cases) EXPECT_EQ(ElementRadius(c.name), c.radius) << c.name;
}

// Residue i and i + 1 (numbers 1 and 2) with all their atoms at one point:
// every pair that counts adds a clash value of exactly 1.
double CoincidentPairCount(const char* first, const std::vector<const char*>& firstAtoms,
                           const char* second, const std::vector<const char*>& secondAtoms,
                           short secondNumber, bool withLJ) {
  Chain chain;
  for (const char* name : firstAtoms) chain.AppendAtom(new Atom(0, 0, 0, name, first, 1, ' '));
  for (const char* name : secondAtoms) {
    chain.AppendAtom(new Atom(0, 0, 0, name, second, secondNumber, ' '));
  }
  const double vdw = ChainVdwEnergy(&chain, 0, withLJ);
  if (withLJ) {
    EXPECT_TRUE(std::isfinite(chain.stats->LJ));
  }
  return vdw;
}

TEST(ChainVdwEnergy, CovalentExclusionsAcrossThePeptideBond) {
  const testing::StartUpEnergyTables state;  // the disulphide selection as at start-up
  const std::vector<const char*> leu = {" N  ", " CA ", " C  ", " O  ", " CB ", " CG ", " HA "};
  const std::vector<const char*> pro = {" N  ", " CA ", " C  ", " O  ", " CB ", " CG ", " CD "};
  // Of the 6 x 7 heavy-atom pairs, these are left out: C with N, CA, C, CB
  // and the proline CD; CA and O with N and CA; N and CB with N.
  const double kept = 6 * 7 - (5 + 2 + 2 + 1 + 1);
  EXPECT_DOUBLE_EQ(CoincidentPairCount("LEU", leu, "PRO", pro, 2, false), kept);
  EXPECT_DOUBLE_EQ(CoincidentPairCount("LEU", leu, "PRO", pro, 2, true), kept);
  // Not adjacent in the chain order: nothing is left out.
  EXPECT_DOUBLE_EQ(CoincidentPairCount("LEU", leu, "PRO", pro, 3, false), kept);
}

// Residues whose numbers differ by exactly the minimum separation count.
TEST(ChainVdwEnergy, MinimumSeparationCountsFromIt) {
  const testing::StartUpEnergyTables state;  // the disulphide selection as at start-up
  for (int separation : {1, 2, 3}) {
    SCOPED_TRACE(separation);
    Chain chain;
    chain.AppendAtom(new Atom(0, 0, 0, " CB ", "ALA", 1, ' '));
    chain.AppendAtom(new Atom(0, 0, 0, " CB ", "ALA", 3, ' '));
    EXPECT_DOUBLE_EQ(ChainVdwEnergy(&chain, separation, false), separation <= 2 ? 1.0 : 0.0);
  }
}

// Element radii of the clash term by the second name character.
double Radius(const Atom* a) {
  switch (a->name[1]) {
    case 'C': return 1.53;
    case 'N': return 1.395;
    case 'O': return 1.26;
    case 'S': return 1.665;
    default: return 0.0;
  }
}

// Clash values of the heavy-atom pairs of two residues.
double DirectClash(const Residue* p, const Residue* q) {
  double sum = 0.0;
  for (const Atom* a = p->firstAtom; a != p->lastAtom->next; a = a->next) {
    for (const Atom* b = q->firstAtom; b != q->lastAtom->next; b = b->next) {
      if (Radius(a) == 0.0 || Radius(b) == 0.0) continue;
      const double t = std::pow(Radius(a) + Radius(b), 2);
      const double d = Chain::Distance(a, b);
      if (d * d <= t) sum += (t - d * d) / t;
    }
  }
  return sum;
}

// Lennard-Jones terms of the heavy-atom pairs of two residues.
LJTerms DirectLJ(const Residue* p, const Residue* q) {
  LJTerms sum;
  for (const Atom* a = p->firstAtom; a != p->lastAtom->next; a = a->next) {
    for (const Atom* b = q->firstAtom; b != q->lastAtom->next; b = b->next) {
      if (Radius(a) == 0.0 || Radius(b) == 0.0 || a->ljType < 1 || b->ljType < 1) continue;
      const double d = Chain::Distance(a, b);
      const LJTerms t = ExpectedLJ(a->ljType, b->ljType, d * d);
      sum.repulsion += t.repulsion;
      sum.attraction += t.attraction;
    }
  }
  return sum;
}

// Over residue pairs with numbers at least minSeparation apart and within
// contact range (no covalent exclusion applies to the chains used here).
template <typename Skip, typename PairSum>
void ForDirectPairs(Chain& chain, int minSeparation, Skip skip, PairSum add) {
  chain.AssignResidues(true, true);
  for (const Residue* p = chain.firstResidue; p; p = p->next) {
    for (const Residue* q = p->next; q; q = q->next) {
      if (std::abs(q->firstAtom->resSeq - p->firstAtom->resSeq) < minSeparation) continue;
      if (!p->sideChainRef || !q->sideChainRef || ResiduePairOutOfContactRange(p, q)) continue;
      if (!skip(p, q)) add(p, q);
    }
  }
}

template <typename Skip>
double DirectClashSum(Chain& chain, int minSeparation, Skip skip) {
  double sum = 0.0;
  ForDirectPairs(chain, minSeparation, skip,
                 [&](const Residue* p, const Residue* q) { sum += DirectClash(p, q); });
  return sum;
}

TEST(ChainVdwEnergy, SelectedDisulphidesDoNotClash) {
  const testing::StartUpEnergyTables state;  // the disulphide selection as at start-up
  // Two cysteines bonded ideally and an alanine whose CB sits 1 A from the
  // second cysteine's SG.
  double ca[3] = {0, 0, 0}, cb[3] = {1.53, 0, 0}, sg[3] = {2.2, 1.6, 0};
  double sg2[3], cb2[3], ca2[3], ala[3];
  PlaceAtomByTorsionDegrees(ca, cb, sg, 2.0, 104.0, 180.0, sg2);
  PlaceAtomByTorsionDegrees(cb, sg, sg2, 1.81, 104.0, 90.0, cb2);
  PlaceAtomByTorsionDegrees(sg, sg2, cb2, 1.53, 114.0, 80.0, ca2);
  PlaceAtomByTorsionDegrees(ca2, cb2, sg2, 1.0, 100.0, 60.0, ala);
  Chain chain;
  for (auto [xyz, name] : {std::pair{ca, " CA "}, {cb, " CB "}, {sg, " SG "}}) {
    chain.AppendAtom(new Atom(xyz, name, "CYS", 1, ' '));
  }
  for (auto [xyz, name] : {std::pair{ca2, " CA "}, {cb2, " CB "}, {sg2, " SG "}}) {
    chain.AppendAtom(new Atom(xyz, name, "CYS", 5, ' '));
  }
  chain.AppendAtom(new Atom(ala, " CB ", "ALA", 9, ' '));
  const double vdw = ChainVdwEnergy(&chain, 1, true);
  ASSERT_EQ(SelectedDisulphides().size(), 1u);
  const Residue* first = chain.GetResidue(0);
  const Residue* second = chain.GetResidue(1);
  EXPECT_GT(DirectClash(first, second), 0.5);  // what the bond would have added
  const double expected = DirectClashSum(chain, 1, [&](const Residue* p, const Residue* q) {
    return p == first && q == second;
  });
  EXPECT_GT(expected, 0.5);
  EXPECT_NEAR(vdw, expected, 1e-9);
  EXPECT_NEAR(first->clashEnergy, 0.5 * DirectClash(first, chain.GetResidue(2)), 1e-9);
}

TEST(ChainVdwEnergy, RealChainMatchesADirectSum) {
  const testing::StartUpEnergyTables state;  // the disulphide selection as at start-up
  std::unique_ptr<Chain> chain = testing::ReadExampleChain("1hpv_A.pdb");
  ASSERT_TRUE(chain) << "cannot read examples/1hpv_A.pdb";
  const double vdw = ChainVdwEnergy(chain.get(), 2, false);
  ASSERT_TRUE(SelectedDisulphides().empty());
  const double expected = DirectClashSum(*chain, 2, [](const Residue*, const Residue*) {
    return false;
  });
  EXPECT_GT(expected, 0.01);
  EXPECT_NEAR(vdw, expected, 1e-9);
  EXPECT_NEAR(chain->stats->VDW, expected, 1e-9);
  double shares = 0.0;
  for (const Residue* r = chain->firstResidue; r; r = r->next) shares += r->clashEnergy;
  EXPECT_NEAR(shares, expected, 1e-9);
}

// The Lennard-Jones total of a real chain, 0.001 times the sum of its pair
// energies, split into the residues' attraction and repulsion.
TEST(ChainVdwEnergy, RealChainLennardJonesMatchesADirectSum) {
  const testing::StartUpEnergyTables state;  // the disulphide selection as at start-up
  std::unique_ptr<Chain> chain = testing::ReadExampleChain("1hpv_A.pdb");
  ASSERT_TRUE(chain) << "cannot read examples/1hpv_A.pdb";
  ChainVdwEnergy(chain.get(), 2, true);
  LJTerms expected;
  ForDirectPairs(*chain, 2, [](const Residue*, const Residue*) { return false; },
                 [&](const Residue* p, const Residue* q) {
                   const LJTerms t = DirectLJ(p, q);
                   expected.repulsion += 0.001 * t.repulsion;
                   expected.attraction += 0.001 * t.attraction;
                 });
  EXPECT_LT(expected.attraction, -0.1);
  EXPECT_NEAR(chain->stats->LJ, expected.repulsion + expected.attraction, 1e-9);
  double attraction = 0.0, repulsion = 0.0;
  for (const Residue* r = chain->firstResidue; r; r = r->next) {
    attraction += r->ljAttraction;
    repulsion += r->ljRepulsion;
  }
  EXPECT_NEAR(attraction, expected.attraction, 1e-9);
  EXPECT_NEAR(repulsion, expected.repulsion, 1e-9);
}

// The native chain packs its atoms without clashes and at the depth of the
// Lennard-Jones wells; the same chain squeezed into a smaller volume clashes
// and is repelled.
TEST(ChainVdwEnergy, NativeChainBelowASqueezedCopy) {
  const testing::StartUpEnergyTables state;  // the disulphide selection as at start-up
  std::unique_ptr<Chain> native = testing::ReadExampleChain("1hpv_A.pdb");
  ASSERT_TRUE(native) << "cannot read examples/1hpv_A.pdb";
  const double vdw = ChainVdwEnergy(native.get(), 2, true);
  const double lj = native->stats->LJ;
  EXPECT_LT(lj, 0.0);
  for (double factor : {0.9, 0.85}) {
    SCOPED_TRACE(factor);
    std::unique_ptr<Chain> squeezed = testing::ScaledCopy(*native, factor);
    EXPECT_LT(vdw, 0.1 * ChainVdwEnergy(squeezed.get(), 2, true));
    EXPECT_LT(lj, squeezed->stats->LJ);
  }
}

}  // namespace
}  // namespace pelorvaine
