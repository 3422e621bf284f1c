// Tests of the completion of missing atoms: C-beta, oxygen and amide
// hydrogen placement on a real chain, the batch builders and their counts,
// and the side-chain centroid reduction.
#include "pdb/completion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pdb/atom.h"
#include "pdb/chain.h"
#include "sidechain/side_chain_placement.h"
#include "support/geometry.h"
#include "support/logger.h"
#include "tests/energy/corpus_fixture.h"
#include "tests/pdb/real_chain_fixture.h"
#include "tests/support/captured_output.h"
#include "tests/support/process_state.h"

namespace pelorvaine {
namespace {

using testing::CapturedOutput;
using testing::ReadExampleChain;

constexpr const char* kRealChain = "1hpv_A.pdb";
constexpr double kPi = 3.14159265358979323846;

#define REAL_CHAIN_OR_FAIL(name)                                            \
  std::unique_ptr<Chain> name = ReadExampleChain(kRealChain);              \
  if (!name) FAIL() << "cannot read examples/" << kRealChain

// The logger's verbosity and the side-chain placement slot that the
// builders fill are process-wide: every test here keeps them.
using KeptProcessState = testing::KeptState<testing::KeptLogger, testing::KeptSideChainPlacement>;

// --- Independent vector arithmetic ---------------------------------------------

struct Vec {
  double x, y, z;
};
Vec At(const double c[3]) { return {c[0], c[1], c[2]}; }
Vec At(const Atom* a) { return At(a->coord); }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator*(double s, Vec a) { return {s * a.x, s * a.y, s * a.z}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(Vec a, Vec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Norm(Vec a) { return std::sqrt(Dot(a, a)); }
Vec Unit(Vec a) { return (1.0 / Norm(a)) * a; }
double Dist(Vec a, Vec b) { return Norm(a - b); }
// Angle a-vertex-b in degrees.
double AngleDeg(Vec a, Vec vertex, Vec b) {
  return std::acos(Dot(Unit(a - vertex), Unit(b - vertex))) * 180.0 / kPi;
}

// Dihedral a-b-c-d in degrees, positive clockwise looking from b to c.
double DihedralDeg(Vec a, Vec b, Vec c, Vec d) {
  const Vec axis = Unit(c - b);
  const Vec v = (a - b) - Dot(a - b, axis) * axis;
  const Vec w = (d - c) - Dot(d - c, axis) * axis;
  return std::atan2(Dot(Cross(v, w), axis), Dot(v, w)) * 180.0 / kPi;
}

// --- Chains ------------------------------------------------------------------------

Atom* Find(const Chain& chain, int resSeq, const char* name) {
  for (Atom* atom = chain.firstAtom; atom != nullptr; atom = atom->next) {
    if (atom->resSeq == resSeq && std::strcmp(atom->name, name) == 0) return atom;
  }
  return nullptr;
}

int CountNamed(const Chain& chain, const char* name) {
  int count = 0;
  for (const Atom* atom = chain.firstAtom; atom != nullptr; atom = atom->next) {
    if (std::strcmp(atom->name, name) == 0) ++count;
  }
  return count;
}

// Plain copies of the atoms of the given residues of source.
std::unique_ptr<Chain> Residues(const Chain& source, std::initializer_list<int> numbers) {
  auto chain = std::make_unique<Chain>();
  for (int number : numbers) {
    for (const Atom* atom = source.firstAtom; atom != nullptr; atom = atom->next) {
      if (atom->resSeq == number) chain->AppendAtom(new Atom(*atom));
    }
  }
  return chain;
}

void DeleteNamed(Chain& chain, int resSeq, const char* name) {
  Atom* atom = Find(chain, resSeq, name);
  ASSERT_NE(atom, nullptr) << name << " of residue " << resSeq;
  chain.DeleteAtom(atom);
}

// --- C-beta ------------------------------------------------------------------------

// Every C-beta of the real chain is deleted and built again: the new atom
// stands right after C, at the table's bond length from CA, at angle 1 from
// the outward bisector of N-CA-C and turned by angle 2 (radians, taken
// modulo a full turn) from the plane normal (a twist up to 0.01 rad counts
// as none); and it lands where the crystal structure has it: real C-beta
// atoms scatter by about 0.05 A about a right placement, so 0.3 A at worst
// and 0.1 A on average.
TEST(BuildCBeta, RebuildsEveryCBetaOfARealChain) {
  const KeptProcessState kept;
  REAL_CHAIN_OR_FAIL(chain);
  int rebuilt = 0;
  double worst = 0.0;
  double total = 0.0;
  for (int resSeq = 1; resSeq <= 99; ++resSeq) {
    Atom* cb = Find(*chain, resSeq, " CB ");
    if (cb == nullptr) continue;
    const Vec original = At(cb);
    chain->DeleteAtom(cb);
    Atom* n = Find(*chain, resSeq, " N  ");
    Atom* ca = Find(*chain, resSeq, " CA ");
    Atom* c = Find(*chain, resSeq, " C  ");
    Atom* built = BuildCBeta(chain.get(), n, ca, c, false);
    ++rebuilt;

    SCOPED_TRACE(std::string(ca->resName) + " " + std::to_string(resSeq));
    ASSERT_EQ(c->next, built);
    EXPECT_STREQ(built->name, " CB ");
    EXPECT_STREQ(built->resName, ca->resName);
    EXPECT_EQ(built->resSeq, resSeq);
    EXPECT_TRUE(HasAllFlags(built->flags, kMaskCB | kFlagSideChainRef));

    double length = 0.0, angle1 = 0.0, angle2 = 0.0;
    CBetaBondGeometry(ca->residueType, &length, &angle1, &angle2);
    const Vec bond = At(built) - At(ca);
    EXPECT_NEAR(Norm(bond), length, 1e-9);
    const Vec bisector = Unit(Unit(At(ca) - At(n)) + Unit(At(ca) - At(c)));
    const Vec normal = Unit(Cross(At(ca) - At(n), At(ca) - At(c)));
    const Vec inPlane = Unit(Cross(bisector, normal));
    EXPECT_NEAR(std::acos(Dot(Unit(bond), bisector)), angle1, 1e-9);
    const double turn = std::atan2(Dot(bond, inPlane), Dot(bond, normal));
    const double twist = std::remainder(angle2, 2.0 * M_PI);
    EXPECT_NEAR(turn, std::fabs(twist) > 0.01 ? twist : 0.0, 1e-9);

    const double off = Dist(At(built), original);
    worst = std::max(worst, off);
    total += off;
  }
  EXPECT_EQ(rebuilt, 99 - 13);  // the 13 glycines have none
  std::printf("1hpv_A: %d C-beta atoms rebuilt, mean %.3f A, worst %.3f A from the crystal\n",
              rebuilt, total / rebuilt, worst);
  EXPECT_LT(worst, 0.3);
  EXPECT_LT(total / rebuilt, 0.1);
}

// The value below which the given fraction of the sorted values lies.
double Quantile(const std::vector<double>& sorted, double fraction) {
  return sorted[static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1) + 0.5)];
}

// Over every chain of the corpus, each residue's C-beta built from its N, CA
// and C against the crystal's: for every residue type, half lie within 0.1 A
// and 95 in a hundred within 0.3 A (a right placement scatters by about
// 0.05 A; a twist or a bond angle off by a few degrees moves the atom by
// 0.1 A per 4 degrees and shows at once).
TEST(BuildCBeta, CorpusCBetasOfEveryResidueType) {
  const KeptProcessState kept;
  if (testing::DataDir().empty()) GTEST_SKIP() << "../shared/data is not there";
  std::map<std::string, std::vector<double>> offByType;
  const unsigned chains = testing::ForEachCorpusChain([&](const std::string&, Chain& chain) {
    ASSERT_EQ(chain.AssignResidues(false, true), 1);
    for (const Residue* r = chain.firstResidue; r != nullptr; r = r->next) {
      const Atom* crystal = r->sideChainRef;
      if (r->residueType == kGlycine || crystal == nullptr || r->n == nullptr ||
          r->ca == nullptr || r->c == nullptr || std::strcmp(crystal->name, " CB ") != 0) {
        continue;
      }
      Atom* built = BuildCBeta(&chain, r->n, r->ca, r->c, false);
      offByType[r->ca->resName].push_back(Dist(At(built), At(crystal)));
      chain.DeleteAtom(built);
    }
  });
  ASSERT_GT(chains, 0u) << "no corpus chain read";
  EXPECT_EQ(offByType.size(), 19u);
  for (auto& [type, off] : offByType) {
    SCOPED_TRACE(type);
    ASSERT_GE(off.size(), 100u);
    std::sort(off.begin(), off.end());
    std::printf("%s: %5zu C-beta atoms, median %.3f A, 95th percentile %.3f A\n", type.c_str(),
                off.size(), Quantile(off, 0.5), Quantile(off, 0.95));
    EXPECT_LT(Quantile(off, 0.5), 0.1);
    EXPECT_LT(Quantile(off, 0.95), 0.3);
  }
}

// The table's values for the types the real chain does not show, and the
// shared entry of every other code.
TEST(BuildCBeta, TableEntries) {
  const KeptProcessState kept;
  struct Case {
    ResidueType type;
    double bond, centroid, angle1Degrees, angle2Degrees;
  };
  const Case cases[] = {
      {5, 1.525, 1.5254, 52.435, 0.05},    {1, 1.531, 2.0638, 52.680, 0.389},
      {12, 1.531, 1.4229, 57.422, -5.371}, {19, 1.535, 2.7362, 52.537, 0.362},
      {0, 1.535, 1.535, 54.736, 0.0},      {20, 1.535, 1.535, 54.736, 0.0},
      {-1, 1.535, 1.535, 54.736, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    double length = 0.0, angle1 = 0.0, angle2 = 0.0;
    CBetaBondGeometry(c.type, &length, &angle1, &angle2);
    EXPECT_DOUBLE_EQ(length, c.bond);
    EXPECT_DOUBLE_EQ(angle1, c.angle1Degrees * kPi / 180.0);
    EXPECT_DOUBLE_EQ(angle2, c.angle2Degrees * kPi / 180.0);
    SideChainCentroidGeometry(c.type, &length, &angle1, &angle2);
    EXPECT_DOUBLE_EQ(length, c.centroid);
    EXPECT_DOUBLE_EQ(angle1, c.angle1Degrees * kPi / 180.0);
    EXPECT_DOUBLE_EQ(angle2, c.angle2Degrees * kPi / 180.0);
  }
}

TEST(BuildCBeta, CentroidTableGivesTheCentroidDistance) {
  const KeptProcessState kept;
  REAL_CHAIN_OR_FAIL(real);
  auto chain = Residues(*real, {14});  // LYS
  DeleteNamed(*chain, 14, " CB ");
  Atom* ca = Find(*chain, 14, " CA ");
  Atom* built = BuildCBeta(chain.get(), Find(*chain, 14, " N  "), ca, Find(*chain, 14, " C  "), true);
  EXPECT_NEAR(Dist(At(built), At(ca)), 3.1153, 1e-9);
}

// --- Oxygen and amide hydrogen ----------------------------------------------------

// With the next residue's N, O lies 1.234 A from C on the outward bisector
// of CA-C-N' and close to the crystal position (within 0.185 A by a separate
// computation, 0.05 A on average).
TEST(BuildBackboneO, RebuildsOxygensOfARealChain) {
  const KeptProcessState kept;
  REAL_CHAIN_OR_FAIL(chain);
  double worst = 0.0;
  double total = 0.0;
  for (int resSeq = 1; resSeq < 99; ++resSeq) {
    Atom* o = Find(*chain, resSeq, " O  ");
    const Vec original = At(o);
    chain->DeleteAtom(o);
    Atom* ca = Find(*chain, resSeq, " CA ");
    Atom* c = Find(*chain, resSeq, " C  ");
    const Atom* nextN = Find(*chain, resSeq + 1, " N  ");
    Atom* built = BuildBackboneO(chain.get(), Find(*chain, resSeq, " N  "), ca, c, nextN);
    SCOPED_TRACE(resSeq);
    ASSERT_EQ(c->next, built);
    EXPECT_STREQ(built->name, " O  ");
    EXPECT_TRUE(HasAllFlags(built->flags, kMaskO));
    EXPECT_NEAR(Dist(At(built), At(c)), 1.234, 1e-9);
    EXPECT_NEAR(AngleDeg(At(ca), At(c), At(built)), AngleDeg(At(nextN), At(c), At(built)), 1e-7);
    worst = std::max(worst, Dist(At(built), original));
    total += Dist(At(built), original);
  }
  EXPECT_LT(worst, 0.2);
  EXPECT_LT(total / 98, 0.07);
}

// Without the next residue, the estimated N' stands at the torsion
// N-CA-C-N' of 147 degrees, so O lies in that plane on the other side
// (torsion N-CA-C-O of -33 degrees) at 180 - 116.785 / 2 degrees from CA.
TEST(BuildBackboneO, EstimatesTheNextNitrogen) {
  const KeptProcessState kept;
  REAL_CHAIN_OR_FAIL(real);
  auto chain = Residues(*real, {10});
  DeleteNamed(*chain, 10, " O  ");
  Atom* n = Find(*chain, 10, " N  ");
  Atom* ca = Find(*chain, 10, " CA ");
  Atom* c = Find(*chain, 10, " C  ");
  Atom* built = BuildBackboneO(chain.get(), n, ca, c, nullptr);
  ASSERT_NE(built, nullptr);
  EXPECT_NEAR(Dist(At(built), At(c)), 1.234, 1e-9);
  EXPECT_NEAR(AngleDeg(At(ca), At(c), At(built)), 180.0 - 116.785 / 2.0, 1e-3);
  EXPECT_NEAR(DihedralDeg(At(n), At(ca), At(c), At(built)), 147.0 - 180.0, 1e-6);
}

// The same for the amide hydrogen: the estimated C' at the torsion C-CA-N-C'
// of -78 degrees puts H at -78 + 180 degrees.
TEST(BuildAmideHydrogen, OnTheBisectorOrWithAnEstimatedCarbon) {
  const KeptProcessState kept;
  REAL_CHAIN_OR_FAIL(real);
  auto chain = Residues(*real, {4, 5});
  Atom* previousC = Find(*chain, 4, " C  ");
  Atom* n = Find(*chain, 5, " N  ");
  Atom* ca = Find(*chain, 5, " CA ");
  Atom* c = Find(*chain, 5, " C  ");
  Atom* h = BuildAmideHydrogen(chain.get(), c, ca, n, previousC);
  ASSERT_EQ(n->next, h);
  EXPECT_STREQ(h->name, " H  ");
  EXPECT_EQ(h->resSeq, 5);
  EXPECT_NEAR(Dist(At(h), At(n)), 0.912, 1e-9);
  EXPECT_NEAR(AngleDeg(At(ca), At(n), At(h)), AngleDeg(At(previousC), At(n), At(h)), 1e-7);

  Atom* estimated = BuildAmideHydrogen(chain.get(), c, ca, n, nullptr);
  ASSERT_NE(estimated, nullptr);
  EXPECT_NEAR(Dist(At(estimated), At(n)), 0.912, 1e-9);
  EXPECT_NEAR(AngleDeg(At(ca), At(n), At(estimated)), 180.0 - 121.628 / 2.0, 1e-3);
  EXPECT_NEAR(DihedralDeg(At(c), At(ca), At(n), At(estimated)), -78.0 + 180.0, 1e-6);
}

// A rigid motion: x -> R x + t, with R the turn by angle about axis.
struct Motion {
  Vec axis;
  double degrees;
  Vec shift;
  Vec Apply(Vec x) const {
    const Vec u = Unit(axis);
    const double a = degrees * kPi / 180.0;
    // Rodrigues' formula.
    return std::cos(a) * x + std::sin(a) * Cross(u, x) + (1.0 - std::cos(a)) * Dot(u, x) * u +
           shift;
  }
};

// Oxygens and hydrogens built where the neighbouring residue is absent, and
// those built from it, move with the chain: built after a turn and shift,
// each stands within 0.001 A of the first chain's atom carried by the same
// motion. Residues 10, 12, 13 and 40: 10 and 13 lack a next residue, 12 and
// 40 a previous one.
TEST(BuildBackboneO, BuiltAtomsMoveWithTheChain) {
  const KeptProcessState kept;
  REAL_CHAIN_OR_FAIL(real);
  const Motion motions[] = {{{0.0, 0.0, 1.0}, 90.0, {0.0, 0.0, 0.0}},
                            {{0.3, -0.5, 0.8}, 137.0, {12.5, -7.25, 30.0}},
                            {{1.0, 1.0, 0.0}, -61.0, {-100.0, 3.0, 0.5}}};
  const int numbers[] = {10, 12, 13, 40};
  for (const Motion& motion : motions) {
    SCOPED_TRACE(motion.degrees);
    auto still = Residues(*real, {10, 12, 13, 40});
    auto moved = Residues(*real, {10, 12, 13, 40});
    for (Atom* atom = moved->firstAtom; atom != nullptr; atom = atom->next) {
      const Vec x = motion.Apply(At(atom));
      atom->coord[0] = x.x;
      atom->coord[1] = x.y;
      atom->coord[2] = x.z;
    }
    for (Chain* chain : {still.get(), moved.get()}) {
      for (int number : numbers) DeleteNamed(*chain, number, " O  ");
      EXPECT_EQ(AddMissingOxygens(chain), 4u);
      for (int number : {12, 40}) {
        ASSERT_NE(BuildAmideHydrogen(chain, Find(*chain, number, " C  "),
                                     Find(*chain, number, " CA "), Find(*chain, number, " N  "),
                                     nullptr),
                  nullptr);
      }
      ASSERT_NE(BuildAmideHydrogen(chain, Find(*chain, 13, " C  "), Find(*chain, 13, " CA "),
                                   Find(*chain, 13, " N  "), Find(*chain, 12, " C  ")),
                nullptr);
    }
    for (int number : numbers) {
      for (const char* name : {" O  ", " H  "}) {
        const Atom* first = Find(*still, number, name);
        if (first == nullptr) continue;
        SCOPED_TRACE(std::string(name) + std::to_string(number));
        const Atom* second = Find(*moved, number, name);
        ASSERT_NE(second, nullptr);
        EXPECT_LT(Dist(motion.Apply(At(first)), At(second)), 1e-3);
      }
    }
  }
}

// A residue with neither its own N nor a next N (and, for the hydrogen,
// neither its own C nor a previous C) gives no frame to build in: nothing
// is built, and the batch builder counts the oxygen as missing.
TEST(BuildBackboneO, NothingToBuildOnWithoutANitrogen) {
  const KeptProcessState kept;
  Chain chain;
  chain.AppendAtom(new Atom(1.0, 2.0, 3.0, " CA ", "ALA", 1, ' '));
  chain.AppendAtom(new Atom(1.0, 3.2, 3.9, " C  ", "ALA", 1, ' '));
  Atom* ca = chain.firstAtom;
  Atom* c = chain.lastAtom;
  EXPECT_EQ(BuildBackboneO(&chain, nullptr, ca, c, nullptr), nullptr);
  EXPECT_EQ(BuildAmideHydrogen(&chain, nullptr, ca, c, nullptr), nullptr);
  EXPECT_EQ(chain.atomCount, 2u);
  verbosityLevel = 3;
  CapturedOutput errors(stderr);
  EXPECT_EQ(AddMissingOxygens(&chain), 0u);
  EXPECT_NE(errors.Release().find("WARN  : Missing Oxygens added : 0 / 1"), std::string::npos);
  EXPECT_EQ(chain.atomCount, 2u);
}

// Residues 8 (ARG, the first), 9 (PRO) and 10 (LEU): only residue 10 gets a
// hydrogen, at its N plus the unit vector from O to C of residue 9.
TEST(AddAmideHydrogens, SkipsTheFirstResidueAndProlines) {
  const KeptProcessState kept;
  REAL_CHAIN_OR_FAIL(real);
  auto chain = Residues(*real, {8, 9, 10});
  verbosityLevel = 3;
  CapturedOutput errors(stderr);
  EXPECT_EQ(AddAmideHydrogens(chain.get()), 1u);
  EXPECT_NE(errors.Release().find("WARN  : Missing Hydrogens added : 1 / 1"), std::string::npos);
  ASSERT_EQ(CountNamed(*chain, " H  "), 1);
  const Atom* n = Find(*chain, 10, " N  ");
  const Atom* h = Find(*chain, 10, " H  ");
  ASSERT_EQ(n->next, h);
  const Vec expected =
      At(n) + Unit(At(Find(*chain, 9, " C  ")) - At(Find(*chain, 9, " O  ")));
  EXPECT_NEAR(Dist(At(h), expected), 0.0, 1e-12);

  // A second pass finds the hydrogen there: nothing missing, nothing added.
  EXPECT_EQ(AddAmideHydrogens(chain.get()), 0u);
}

TEST(AddAmideHydrogens, ChainBreakAt2point1) {
  const KeptProcessState kept;
  REAL_CHAIN_OR_FAIL(real);
  auto chain = Residues(*real, {4, 5});
  // Move residue 5 so that its N stands 2.1 A from C of residue 4.
  const Vec c = At(Find(*chain, 4, " C  "));
  const Vec n = At(Find(*chain, 5, " N  "));
  const Vec shift = (2.1 / Dist(n, c) - 1.0) * (n - c);
  for (Atom* atom = chain->firstAtom; atom != nullptr; atom = atom->next) {
    if (atom->resSeq != 5) continue;
    atom->coord[0] += shift.x;
    atom->coord[1] += shift.y;
    atom->coord[2] += shift.z;
  }
  verbosityLevel = 3;
  CapturedOutput errors(stderr);
  EXPECT_EQ(AddAmideHydrogens(chain.get()), 0u);
  const std::string text = errors.Release();
  EXPECT_NE(text.find("WARN  : Cannot add H atom, chain break at    4  -    5 \n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Missing Hydrogens added : 0 / 1"), std::string::npos);
}

// --- Batch builders -----------------------------------------------------------------

TEST(AddMissingCBetas, BuildsWhatTheBackboneAllowsAndCountsEveryGap) {
  const KeptProcessState kept;
  REAL_CHAIN_OR_FAIL(real);
  // THR 4, GLY 16, ALA 22, LEU 23: CB deleted from 4, 22 and 23, and N from 23.
  auto chain = Residues(*real, {4, 16, 22, 23});
  DeleteNamed(*chain, 4, " CB ");
  DeleteNamed(*chain, 22, " CB ");
  DeleteNamed(*chain, 23, " CB ");
  DeleteNamed(*chain, 23, " N  ");
  verbosityLevel = 4;
  CapturedOutput errors(stderr);
  EXPECT_EQ(AddMissingCBetas(chain.get()), 2u);
  const std::string text = errors.Release();
  EXPECT_NE(text.find("WARN  : Missing C-beta @    4 \n"), std::string::npos) << text;
  EXPECT_NE(text.find("WARN  : Missing C-beta @   23 \n"), std::string::npos);
  EXPECT_EQ(text.find("@   16"), std::string::npos);
  EXPECT_NE(text.find("WARN  : Missing C-betas added : 2 / 3\n"), std::string::npos);
  const Atom* cb = Find(*chain, 22, " CB ");
  ASSERT_NE(cb, nullptr);
  EXPECT_NEAR(Dist(At(cb), At(Find(*chain, 22, " CA "))), 1.525, 1e-9);
  EXPECT_EQ(Find(*chain, 16, " CB "), nullptr);
  EXPECT_EQ(Find(*chain, 23, " CB "), nullptr);
}

// Residues 10 and 12 without oxygens: residue 10's is placed with an
// estimated next N (residue 11 is missing), as is the last residue's.
TEST(AddMissingOxygens, NextNitrogenOnlyFromTheNextNumber) {
  const KeptProcessState kept;
  REAL_CHAIN_OR_FAIL(real);
  auto gapped = Residues(*real, {10, 12});
  auto whole = Residues(*real, {10, 11});
  for (Chain* chain : {gapped.get(), whole.get()}) DeleteNamed(*chain, 10, " O  ");
  DeleteNamed(*gapped, 12, " O  ");

  EXPECT_EQ(AddMissingOxygens(gapped.get()), 2u);
  EXPECT_EQ(AddMissingOxygens(whole.get()), 1u);
  const Vec estimated = At(Find(*gapped, 10, " O  "));
  const Vec withNext = At(Find(*whole, 10, " O  "));
  const Vec ca = At(Find(*gapped, 10, " CA "));
  const Vec c = At(Find(*gapped, 10, " C  "));
  EXPECT_NEAR(AngleDeg(ca, c, estimated), 180.0 - 116.785 / 2.0, 1e-3);
  EXPECT_NEAR(Dist(withNext, At(Find(*real, 10, " O  "))), 0.0, 0.2);
  EXPECT_GT(Dist(estimated, withNext), 1e-3);
}

// Both kinds in one pass; the chain is sorted afterwards, so the new atoms
// stand in the order N CA C O CB.
TEST(AddMissingBackboneAtoms, BuildsBothAndSorts) {
  const KeptProcessState kept;
  REAL_CHAIN_OR_FAIL(real);
  auto chain = Residues(*real, {22, 23});
  DeleteNamed(*chain, 22, " O  ");
  DeleteNamed(*chain, 22, " CB ");
  EXPECT_EQ(AddMissingBackboneAtoms(chain.get()), 2u);
  const char* order[] = {" N  ", " CA ", " C  ", " O  ", " CB "};
  const Atom* atom = chain->firstAtom;
  for (const char* name : order) {
    ASSERT_NE(atom, nullptr);
    EXPECT_STREQ(atom->name, name);
    atom = atom->next;
  }
  EXPECT_EQ(atom->resSeq, 23);
  EXPECT_EQ(AddMissingBackboneAtoms(chain.get()), 0u);
}

// --- Side-chain centroids -----------------------------------------------------------

// Mass-weighted centroid of the named atoms of a residue.
Vec Centroid(const Chain& chain, int resSeq, std::initializer_list<const char*> names) {
  Vec sum{0, 0, 0};
  double mass = 0.0;
  for (const char* name : names) {
    const Atom* atom = Find(chain, resSeq, name);
    const double m = name[1] == 'C' ? 12.011 : name[1] == 'N' ? 14.0067 : 15.9994;
    sum = sum + m * At(atom);
    mass += m;
  }
  return (1.0 / mass) * sum;
}

TEST(AddSideChainCentroids, LeucinePseudoAtom) {
  const KeptProcessState kept;
  REAL_CHAIN_OR_FAIL(real);
  auto chain = Residues(*real, {4, 5, 6});  // THR LEU TRP
  const Vec expected = Centroid(*chain, 5, {" CB ", " CG ", " CD1", " CD2"});
  EXPECT_EQ(AddSideChainCentroids(chain.get(), kCentroidApply | kCentroidPseudoAtom), 1u);
  EXPECT_EQ(CountNamed(*chain, " XX "), 3);
  const Atom* xx = Find(*chain, 5, " XX ");
  ASSERT_NE(xx, nullptr);
  EXPECT_NEAR(Dist(At(xx), expected), 0.0, 1e-9);
  EXPECT_TRUE(xx->flags & kFlagCentroid);
  EXPECT_FALSE(Find(*chain, 5, " CB ")->flags & kFlagCentroid);
  EXPECT_NE(Find(*chain, 5, " CD2"), nullptr);
  // Sorted: the atoms of residue 5 form one run, the pseudo-atom among them.
  const Atom* atom = chain->firstAtom;
  while (atom->resSeq != 5) atom = atom->next;
  int run = 0;
  for (; atom != nullptr && atom->resSeq == 5; atom = atom->next) ++run;
  EXPECT_EQ(run, 9);
  for (; atom != nullptr; atom = atom->next) EXPECT_NE(atom->resSeq, 5);
}

TEST(AddSideChainCentroids, IncompleteLysineFallsBack) {
  const KeptProcessState kept;
  REAL_CHAIN_OR_FAIL(real);
  auto chain = Residues(*real, {14});
  DeleteNamed(*chain, 14, " NZ ");
  const Vec ca = At(Find(*chain, 14, " CA "));
  const Vec direction = Unit(At(Find(*chain, 14, " CB ")) - ca);
  verbosityLevel = 2;
  CapturedOutput errors(stderr);
  EXPECT_EQ(AddSideChainCentroids(chain.get(), kCentroidApply | kCentroidPseudoAtom), 2u);
  EXPECT_NE(errors.Release().find("WARN  : Residue LYS   14  is missing side chain atoms  NZ \n"),
            std::string::npos);
  EXPECT_EQ(CountNamed(*chain, " XX "), 0);
  const Atom* cb = Find(*chain, 14, " CB ");
  EXPECT_NEAR(Dist(At(cb), ca + 3.1153 * direction), 0.0, 1e-9);
  EXPECT_TRUE(cb->flags & kFlagCentroid);
}

TEST(AddSideChainCentroids, GlycineAndAlanineAreOnlyMarked) {
  const KeptProcessState kept;
  REAL_CHAIN_OR_FAIL(real);
  for (unsigned options : {kCentroidApply | kCentroidPseudoAtom, kCentroidApply}) {
    SCOPED_TRACE(options);
    auto chain = Residues(*real, {16, 22});  // GLY ALA
    const Vec cb = At(Find(*chain, 22, " CB "));
    EXPECT_EQ(AddSideChainCentroids(chain.get(), options), 1u);
    // Glycine's CA carries the mark from its name already.
    EXPECT_TRUE(Find(*chain, 16, " CA ")->flags & kFlagCentroid);
    EXPECT_EQ((Find(*chain, 22, " CB ")->flags & kFlagCentroid) != 0,
              (options & kCentroidPseudoAtom) != 0);
    EXPECT_NEAR(Dist(At(Find(*chain, 22, " CB ")), cb), 0.0, 0.0);
    EXPECT_EQ(CountNamed(*chain, " XX "), 0);
  }
}

// Option 0x1 alone moves CB onto the centroid of a phenylalanine and drops
// the rest of its side chain; with 0x2, CB goes to the centroid's projection
// on the CA-CB line instead.
TEST(AddSideChainCentroids, MovingTheCBeta) {
  const KeptProcessState kept;
  REAL_CHAIN_OR_FAIL(real);
  struct Case {
    unsigned options;
    bool projected;
  };
  for (const Case& c : {Case{kCentroidApply, false},
                        Case{kCentroidApply | kCentroidProject, true},
                        Case{kCentroidApply | kCentroidProject | kCentroidPseudoAtom, true}}) {
    SCOPED_TRACE(c.options);
    auto chain = Residues(*real, {53});  // PHE
    const Vec ca = At(Find(*chain, 53, " CA "));
    const Vec cbBefore = At(Find(*chain, 53, " CB "));
    const Vec x = Centroid(*chain, 53, {" CB ", " CG ", " CD1", " CD2", " CE1", " CE2", " CZ "});
    EXPECT_EQ(AddSideChainCentroids(chain.get(), c.options), 1u);
    const Vec along = Unit(cbBefore - ca);
    const Vec expected = c.projected ? ca + Dot(x - ca, along) * along : x;
    const Atom* cb = Find(*chain, 53, " CB ");
    EXPECT_NEAR(Dist(At(cb), expected), 0.0, 1e-9);
    EXPECT_EQ(chain->lastAtom, cb);
    EXPECT_EQ(chain->atomCount, 5u);  // N CA C O CB
  }
}

// The report of 0x4, against the values worked out here; nothing is moved
// without 0x1.
TEST(AddSideChainCentroids, ReportsTheCentroidGeometry) {
  const KeptProcessState kept;
  REAL_CHAIN_OR_FAIL(real);
  auto chain = Residues(*real, {5});
  const Vec n = At(Find(*chain, 5, " N  "));
  const Vec ca = At(Find(*chain, 5, " CA "));
  const Vec cb = At(Find(*chain, 5, " CB "));
  const Vec x = Centroid(*chain, 5, {" CB ", " CG ", " CD1", " CD2"});
  double dMax = 0.0;
  for (const char* name : {" CB ", " CG ", " CD1", " CD2"}) {
    dMax = std::max(dMax, Dist(At(Find(*chain, 5, name)), cb) + 1.7);
  }
  const double nv[3] = {n.x, n.y, n.z}, cav[3] = {ca.x, ca.y, ca.z}, cbv[3] = {cb.x, cb.y, cb.z},
               xv[3] = {x.x, x.y, x.z};
  char expected[200];
  std::snprintf(expected, sizeof expected,
                "INFO  : LEU    5 : CA-X=%5.3f  CB-X=%5.3f  CA-CB-X=%5.1f  N-CA-CB-X=%6.1f  "
                "CA-Proj=%5.3f  dMax=%5.2f\n",
                Dist(x, ca), Dist(x, cb), AngleDeg(ca, cb, x),
                DihedralAngleDegrees(nv, cav, cbv, xv), Dot(x - ca, Unit(cb - ca)), dMax);
  verbosityLevel = 3;
  CapturedOutput output(stdout);
  EXPECT_EQ(AddSideChainCentroids(chain.get(), kCentroidReport), 1u);
  EXPECT_EQ(output.Release(), expected);
  EXPECT_EQ(chain->atomCount, 8u);
  EXPECT_NEAR(Dist(At(Find(*chain, 5, " CB ")), cb), 0.0, 0.0);
}

TEST(AddSideChainCentroids, MissingCalphaOrUnusualType) {
  const KeptProcessState kept;
  Chain chain;
  chain.AppendAtom(new Atom(0.0, 0.0, 0.0, " N  ", "SER", 1, ' '));
  chain.AppendAtom(new Atom(1.0, 0.0, 0.0, " CB ", "SER", 1, ' '));
  chain.AppendAtom(new Atom(5.0, 0.0, 0.0, " CA ", "UNK", 2, ' '));
  chain.AppendAtom(new Atom(6.0, 0.0, 0.0, " CB ", "UNK", 2, ' '));
  verbosityLevel = 2;
  CapturedOutput errors(stderr);
  // Residue 1 is skipped with a warning; residue 2 (type 23) falls back.
  EXPECT_EQ(AddSideChainCentroids(&chain, kCentroidApply | kCentroidPseudoAtom), 2u);
  EXPECT_NE(errors.Release().find("WARN  : Missing CA / CB atoms at SER    1 \n"),
            std::string::npos);
  EXPECT_NEAR(chain.lastAtom->coord[0], 5.0 + 1.535, 1e-12);
  EXPECT_TRUE(chain.lastAtom->flags & kFlagCentroid);
}

// The repairs of Chain::Check on the real chain: deleted C-betas come back
// at the table's bond length from CA, within 0.3 A of their crystal
// positions (0x2000), and every residue but glycine and alanine gets its
// centroid pseudo-atom (0x8000).
TEST(ChainCheckRepairs, RealChain) {
  const KeptProcessState kept;
  REAL_CHAIN_OR_FAIL(chain);
  const int deleted[] = {3, 14, 53, 80};
  Vec originals[4];
  for (int k = 0; k < 4; ++k) {
    originals[k] = At(Find(*chain, deleted[k], " CB "));
    DeleteNamed(*chain, deleted[k], " CB ");
  }
  int reduced = 0;
  for (const Atom* atom = chain->firstAtom; atom != nullptr; atom = atom->next) {
    const std::string name = atom->resName;
    if (std::strcmp(atom->name, " CA ") == 0 && name != "GLY" && name != "ALA") ++reduced;
  }
  CapturedOutput errors(stderr);
  EXPECT_EQ(chain->Check(0x2000 | 0x8000, nullptr, 0, 0), 1);
  const std::string text = errors.Release();
  EXPECT_NE(text.find("missing CB @ position 80 - adding"), std::string::npos) << text;
  for (int k = 0; k < 4; ++k) {
    const Atom* cb = Find(*chain, deleted[k], " CB ");
    ASSERT_NE(cb, nullptr) << deleted[k];
    double length = 0.0, angle1 = 0.0, angle2 = 0.0;
    CBetaBondGeometry(cb->residueType, &length, &angle1, &angle2);
    EXPECT_NEAR(Dist(At(cb), At(Find(*chain, deleted[k], " CA "))), length, 1e-9) << deleted[k];
    EXPECT_LT(Dist(At(cb), originals[k]), 0.3) << deleted[k];
  }
  EXPECT_EQ(CountNamed(*chain, " XX "), reduced);
  const Vec leucine = Centroid(*chain, 5, {" CB ", " CG ", " CD1", " CD2"});
  EXPECT_NEAR(Dist(At(Find(*chain, 5, " XX ")), leucine), 0.0, 1e-9);
}

TEST(MoveSideChainReference, ToCentroidAndBack) {
  const KeptProcessState kept;
  Atom ca(0.0, 0.0, 0.0, " CA ", "ARG", 1, ' ');
  Atom cb(0.0, 2.0, 0.0, " CB ", "ARG", 1, ' ');
  MoveSideChainReferenceToCentroid(&ca, &cb);
  EXPECT_NEAR(cb.coord[1], 3.5832, 1e-12);
  EXPECT_TRUE(cb.flags & kFlagCentroid);
  MoveSideChainReferenceToCBeta(&ca, &cb);
  EXPECT_NEAR(cb.coord[1], 1.531, 1e-12);
  EXPECT_FALSE(cb.flags & kFlagCentroid);
}

}  // namespace
}  // namespace pelorvaine
