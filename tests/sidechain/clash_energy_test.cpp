// Packer clash energy: the element tables, the atom-pair term at its
// landmarks, the backbone screen and the environment clash energy of
// candidates on a real chain against a direct sum worked out here, and the
// candidate order with empty slots and NaN energies.
#include "sidechain/clash_energy.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "energy/residue_prescreens.h"
#include "pdb/chain.h"
#include "sidechain/rotamer_library.h"
#include "sidechain/side_chain_builders.h"
#include "sidechain/side_chain_placement.h"
#include "tests/pdb/real_chain_fixture.h"
#include "tests/sidechain/geometry_fixtures.h"
#include "tests/sidechain/side_chain_state.h"

namespace pelorvaine {
namespace {

using testing::CandidateResidue;
using testing::NamedAtom;

// The placement slots and the energy counter are process-wide.
class ClashEnergy : public testing::SideChainState {};

TEST_F(ClashEnergy, ElementTables) {
  struct Pair {
    char a, b;
    // d0 is the sum of the two contact radii and core is 0.8254 times that: for C and N, 1.7 +
    // 1.55 = 3.25 and 3.25 * 0.8254 = 2.68255.
    double d0, core;
  };
  const Pair pairs[] = {{'C', 'C', 3.4, 2.80636},  {'C', 'N', 3.25, 2.68255},
                        {'C', 'O', 3.1, 2.55874},  {'C', 'S', 3.55, 2.93017},
                        {'N', 'N', 3.1, 2.55874},  {'N', 'O', 2.95, 2.43493},
                        {'N', 'S', 3.4, 2.80636},  {'O', 'O', 2.8, 2.31112},
                        {'O', 'S', 3.25, 2.68255}, {'S', 'S', 3.7, 3.05398}};
  const ClashTables& t = PackerClashTables();
  // The position in this string is the row and column of the tables, so its order must match
  // theirs: C 0, N 1, O 2, S 3.
  auto cls = [](char e) { return std::string("CNOS").find(e); };
  for (const Pair& p : pairs) {
    // Looks up both orders of the pair, since the tables must be symmetric for the energy not to
    // depend on which atom comes first.
    for (int order = 0; order < 2; ++order) {
      const size_t a = cls(order == 0 ? p.a : p.b), b = cls(order == 0 ? p.b : p.a);
      EXPECT_NEAR(t.contactDistance[a][b], p.d0, 1e-12) << p.a << p.b;
      EXPECT_NEAR(t.clashCutoff2[a][b], p.d0 * p.d0, 1e-12);
      // The table holds the squared distance, so the root is taken here. The tolerance is half a
      // unit in the fifth decimal, the precision of the values listed above.
      EXPECT_NEAR(std::sqrt(t.hardCore2[a][b]), p.core, 5e-6) << p.a << p.b;
    }
  }
  // The ratios agree with standard atomic masses divided by that of carbon, for example 32.06 /
  // 12.011 = 2.66922 for sulphur.
  EXPECT_NEAR(kHydrogenMassRatio, 0.0839231, 1e-7);
  EXPECT_NEAR(kNitrogenMassRatio, 1.16616, 1e-5);
  EXPECT_NEAR(kOxygenMassRatio, 1.33206, 1e-5);
  EXPECT_NEAR(kSulphurMassRatio, 2.66922, 1e-5);
}

TEST_F(ClashEnergy, AtomPairTerm) {
  struct Case {
    const char* first;
    const char* second;
    double distance;
    double energy;
  };
  const Case cases[] = {
      {" CB ", " CG ", 3.4, 0.0},
      {" CB ", " CG ", 3.0, (1 - 3.0 / 3.4) * 57.272},
      {" CB ", " CG ", 2.5, 10.0},
      {" CB ", " CG ", 2.81, (1 - 2.81 / 3.4) * 57.272},
      {" CB ", " CG ", 3.41, 0.0},
      {" N  ", " OG ", 2.9, (1 - 2.9 / 2.95) * 57.272},
      {" SG ", " SG ", 3.3, (1 - 3.3 / 3.7) * 57.272},
      {" SG ", " SG ", 3.0, 10.0},
      {" CB ", " HB ", 1.0, 0.0},
      {" XX ", " CB ", 1.0, 0.0},
      {" CB ", "1HG ", 1.0, 0.0},
      {" FE ", " CB ", 1.0, 0.0},
  };
  for (const Case& c : cases) {
    // Both atoms lie on the x axis, so the x coordinate of the second is their distance. The
    // element is read from the second character of the name, so hydrogens and names such as FE
    // score 0 even at distance 1.
    Atom p(0.0, 0.0, 0.0, c.first, "SER", 1, ' ');
    Atom q(c.distance, 0.0, 0.0, c.second, "SER", 2, ' ');
    EXPECT_NEAR(AtomPairClash(&p, &q), c.energy, 1e-9) << c.first << c.second << c.distance;
    EXPECT_NEAR(AtomPairClash(&q, &p), c.energy, 1e-9);
  }
  EXPECT_NEAR((1 - 3.0 / 3.4) * 57.272, 6.7379, 1e-4);
  // The ramp starts at 9.9997 at the hard-core distance.
  EXPECT_NEAR((1 - 0.8254) * 57.272, 9.9997, 1e-4);
}

// Candidates of residue `index` of a real chain, built at three chi1 values
// on its own backbone; the chain's residues stay as they are.
struct Candidates {
  Candidates(Chain* chain, unsigned index) : target(chain->GetResidue(index)) {
    for (double chi1 : {-65.0, 180.0, 60.0}) {
      auto c = std::make_unique<CandidateResidue>(target->residueType);
      RotamerRecord record{};
      // Degrees to radians: -65 becomes about -1.1345.
      record.chi1 = chi1 * 0.017453292519943295;
      record.chi2 = 0.0;
      // The builder takes no arguments and finds its input in this process-wide slot: the rotamer
      // angles, the residue to fill, and the N, CA and CB atoms of the target. It must be set
      // before the builder is called.
      sideChainPlacement = SideChainPlacement{
          &record, &c->record, target->n, target->ca, NamedAtom(*target, " CB "), nullptr};
      BuilderOfType(target->residueType)();
      owned.push_back(std::move(c));
    }
    for (auto& c : owned) slots.push_back(&c->record);
  }
  // Belongs to the chain, which must outlive this object.
  Residue* target;
  std::vector<std::unique_ptr<CandidateResidue>> owned;
  // Points into the objects held by owned. Moving a unique_ptr leaves its object in place, so
  // these pointers stay valid for as long as owned keeps the candidates.
  std::vector<Residue*> slots;
};

// The direct sum over the environment of one candidate, worked out here:
// every classed pair, only backbone-or-CB partners when backboneOnly.
double DirectSum(const Residue* candidate, Residue* target, bool backboneOnly) {
  auto classOf = [](const Atom* a) { return std::string("CNOS").find(a->name[1]); };
  const double radius[] = {1.7, 1.55, 1.4, 1.85};
  double e = 0.0;
  auto score = [&](Residue* env) {
    // The residue screens are given the target as it stands in the chain, not the candidate, so
    // one environment residue is skipped or kept alike for the three candidates.
    const bool skip =
        backboneOnly ? ResidueOutOfReach(target, env) : ResiduePairOutOfContact(target, env);
    if (skip) return;
    for (const Atom* p = candidate->firstAtom; p != nullptr; p = p->next) {
      if (classOf(p) == std::string::npos) continue;
      // Ends at lastAtom instead of at a null link, and tests for it after scoring so that the
      // last atom counts too. The environment residue must have at least one atom.
      for (const Atom* q = env->firstAtom;; q = q->next) {
        const char third = q->name[2];
        // The third character is blank for N, C and O, A for CA and B for CB; side-chain atoms
        // further out carry another letter there.
        const bool backbone = third == ' ' || third == 'A' || third == 'B';
        if (classOf(q) != std::string::npos && (!backboneOnly || backbone)) {
          const double d0 = radius[classOf(p)] + radius[classOf(q)];
          const double d = testing::Distance(p, q);
          if (d < 0.8254 * d0) {
            e += 10.0;
          } else if (d <= d0) {
            e += (1 - d / d0) * 57.272;
          }
        }
        if (q == env->lastAtom) break;
      }
    }
  };
  // Starts two residues away on either side, leaving out the target and its direct neighbours. The
  // target must therefore have a neighbour on both sides.
  for (Residue* env = target->prev->prev; env != nullptr; env = env->prev) score(env);
  for (Residue* env = target->next->next; env != nullptr; env = env->next) score(env);
  return e;
}

TEST_F(ClashEnergy, BackboneScreenAndEnvironmentEnergyOnARealChain) {
  std::unique_ptr<Chain> chain = testing::ReadExampleChain("1hpv_A.pdb");
  ASSERT_TRUE(chain) << "cannot read examples/1hpv_A.pdb";
  chain->AssignResidues(true, true);
  // LEU 23 in the core of the chain.
  unsigned index = 0;
  while (chain->GetResidue(index)->n->resSeq != 23) ++index;
  ASSERT_EQ(chain->GetResidue(index)->residueType, 9);
  Candidates c(chain.get(), index);
  Residue* before = c.target->prev->prev;
  Residue* after = c.target->next->next;
  // Cleared just before the screen so that the count checked below comes from this one call.
  energyEvaluations = 0;
  std::vector<Residue*> slots = c.slots;
  slots.insert(slots.begin() + 1, nullptr);  // an empty slot is marked
  EXPECT_EQ(ScreenRotamersByBackboneClash(FLT_MAX, before, after, c.target, slots.data(),
                                          static_cast<unsigned>(slots.size())),
            3u);
  unsigned inReach = 0;
  for (Residue* r = chain->firstResidue; r != nullptr; r = r->next) {
    // Adding 1 on the left instead of subtracting it on the right keeps the unsigned comparison
    // from wrapping when the target index is 0.
    if ((r->index + 1 < c.target->index || r->index > c.target->index + 1) &&
        !ResidueOutOfReach(c.target, r)) {
      ++inReach;
    }
  }
  // One evaluation for each environment residue in reach, not one per candidate, although three
  // candidates are scored against it.
  EXPECT_EQ(energyEvaluations, inReach);
  double largest = 0.0;
  for (Residue* r : c.slots) {
    EXPECT_NEAR(r->clashEnergy, DirectSum(r, c.target, true), 1e-9);
    largest = std::max(largest, r->clashEnergy);
  }
  // Makes sure there is a real clash: with a largest energy near 0, the threshold at half of it
  // would test nothing.
  ASSERT_GT(largest, 1.0);
  // A threshold below the largest marks that candidate with a partial sum.
  const double threshold = largest / 2;
  unsigned kept = 0;
  for (Residue* r : c.slots) kept += DirectSum(r, c.target, true) <= threshold ? 1 : 0;
  EXPECT_EQ(ScreenRotamersByBackboneClash(threshold, before, after, c.target, c.slots.data(), 3),
            kept);
  for (Residue* r : c.slots) {
    const double full = DirectSum(r, c.target, true);
    if (full > threshold) {
      // Terms are never negative, so a running sum that has passed the threshold cannot come back
      // and scoring may stop early. What is left lies above the threshold and at most at the full
      // sum.
      EXPECT_GT(r->clashEnergy, threshold);
      EXPECT_LE(r->clashEnergy, full + 1e-9);
    } else {
      EXPECT_NEAR(r->clashEnergy, full, 1e-9);
    }
  }
  // The environment energy counts side chains as well.
  for (Residue* r : c.slots) {
    const double full = DirectSum(r, c.target, false);
    EXPECT_NEAR(RotamerClashEnergy(FLT_MAX, before, after, c.target, r), full, 1e-9);
    if (full > 1.0) {
      EXPECT_GT(RotamerClashEnergy(full / 2, before, after, c.target, r), full / 2);
    }
  }
  // Without environment: nothing to score.
  EXPECT_EQ(ScreenRotamersByBackboneClash(0.0, nullptr, nullptr, c.target, c.slots.data(), 3), 3u);
  for (Residue* r : c.slots) EXPECT_EQ(r->clashEnergy, 0.0);
  EXPECT_EQ(RotamerClashEnergy(0.0, nullptr, nullptr, c.target, c.slots[0]), 0.0);
  Residue* empty[2] = {nullptr, nullptr};
  EXPECT_EQ(ScreenRotamersByBackboneClash(1.0, before, after, c.target, empty, 2), 0u);
}

TEST_F(ClashEnergy, CandidatesOrderedByPackingEnergyWithEmptySlotsLast) {
  Residue records[5];
  const double energies[] = {3.0, NAN, -1.0, 2.0, NAN};
  std::vector<Residue*> slots;
  for (int k = 0; k < 5; ++k) {
    records[k].packerEnergy = energies[k];
    slots.push_back(&records[k]);
    // Empty slots follow records 0, 2 and 4, giving eight slots in all, with gaps between valid
    // entries and not just at the end.
    if (k % 2 == 0) slots.push_back(nullptr);
  }
  // qsort needs a consistent order, which a plain less-than does not give once NaN is involved.
  // The expected result is -1, 2, 3, then the two NaN records, then three empty slots.
  std::qsort(slots.data(), slots.size(), sizeof(Residue*), rotamersByPackingEnergyAscending);
  EXPECT_EQ(slots[0], &records[2]);
  EXPECT_EQ(slots[1], &records[3]);
  EXPECT_EQ(slots[2], &records[0]);
  // The two NaN records compare alike and qsort promises no order among equals, so the test asks
  // for NaN and not for a particular record.
  EXPECT_TRUE(std::isnan(slots[3]->packerEnergy));
  EXPECT_TRUE(std::isnan(slots[4]->packerEnergy));
  for (size_t k = 5; k < slots.size(); ++k) EXPECT_EQ(slots[k], nullptr);
}

}  // namespace
}  // namespace pelorvaine
