// Neighbour counts, buried flags and energies of the solvation term.
#include "energy/solvation.h"

#include <cmath>
#include <vector>

#include "energy/cell_pairs.h"
#include "energy/data_files.h"
#include "pdb/cell_sweep.h"
#include "pdb/chain.h"

namespace pelorvaine {

namespace {

// Counts close atom pairs between residues and turns the counts into burial flags and energies.
// The chain functions choose the potential set, zero the counters, sweep the grid's cell pairs and
// only then look up energies, since a pair raises the counters of both its residues and these are
// complete only after the sweep. Results go into the residue records and the chain's totals. The
// hydrophobic term is separate: it sums over residue pairs directly, without grid or cut-off.
constexpr double kHydrophobicScale = 0.001;

struct SquaredRadii {
  double inner2, outer2;
};

SquaredRadii CurrentSquaredRadii() {
  return {SolvationInnerRadius() * SolvationInnerRadius(),
          SolvationOuterRadius() * SolvationOuterRadius()};
}

bool OtherResidues(const Atom* a, const Atom* b) {
  return a->residue && b->residue && a->residue != b->residue;
}

// Each visit raises both residues, so a pair must be visited only once. The inner count is a
// subset of the outer one, and both limits are strict: with radii of 6 and 10, a squared distance
// of 36 raises only the outer counts.
void CountPair(ChainDist& cd, Atom* a, Atom* b, const SquaredRadii& r) {
  if (!(a->flags & kFlagSideChainRef) || !(b->flags & kFlagSideChainRef)) return;
  if (!OtherResidues(a, b)) return;
  const double d2 = cd.CachedDistance2(a, b, false);
  if (!(d2 < r.outer2)) return;
  ++a->residue->outerCount;
  ++b->residue->outerCount;
  if (d2 < r.inner2) {
    ++a->residue->innerCount;
    ++b->residue->innerCount;
  }
}

void CountCentroidPair(ChainDist& cd, Atom* a, Atom* b, double outer2) {
  if (!(a->flags & kFlagCentroid) || !(b->flags & kFlagCentroid)) return;
  if (!OtherResidues(a, b)) return;
  if (cd.CachedDistance2(a, b, false) < outer2) {
    ++a->residue->centroidCount;
    ++b->residue->centroidCount;
  }
}

// h(a) h(b) |a - b| over residue pairs (a before b) with non-negative
// hydrophobicity, measured between the atoms that atomOf picks.
template <typename AtomOf>
double HydrophobicPairSum(const Chain& chain, AtomOf atomOf) {
  struct Site {
    double h;
    const Atom* atom;
  };
  std::vector<Site> sites;
  for (const Residue* r = chain.firstResidue; r; r = r->next) {
    const double h = Hydrophobicity(r->residueType);
    const Atom* atom = atomOf(r);
    // Residues with negative hydrophobicity or no picked atom drop out of all pairs. Values 1.8
    // and 4.5 at distance 10 add 81 to the sum, which is 0.081 after scaling.
    if (h >= 0.0 && atom) sites.push_back({h, atom});
  }
  double sum = 0.0;
  for (size_t i = 0; i < sites.size(); ++i) {
    for (size_t j = i + 1; j < sites.size(); ++j) {
      sum += sites[i].h * sites[j].h * Chain::Distance(sites[i].atom, sites[j].atom);
    }
  }
  return sum;
}

// Set choice and fresh residue records for a chain computation.
void PrepareChain(Chain* chain) {
  // Can change the radii in force, so callers read them only after this step.
  SelectSolvationPotentialSet(chain->ResidueCount(false));
  chain->AssignResidues(true, false);
}

}  // namespace

// Adds to the existing counts and takes the radii of the set in force; zeroing the counters and
// choosing the set are left to the caller.
void CountCellPairNeighbours(ChainDist& cd, Atom* cellA, Atom* cellB) {
  const SquaredRadii r = CurrentSquaredRadii();
  ForEachAtomPairBetween(cellA, cellB, [&](Atom* a, Atom* b) { CountPair(cd, a, b, r); });
}

void CountCellPairCentroidNeighbours(ChainDist& cd, Atom* cellA, Atom* cellB) {
  const double outer2 = CurrentSquaredRadii().outer2;
  ForEachAtomPairBetween(cellA, cellB,
                         [&](Atom* a, Atom* b) { CountCentroidPair(cd, a, b, outer2); });
}

double ChainSolvationEnergy(ChainDist& cd, bool withProfile, bool withHydrophobic) {
  Chain* chain = cd.chain;
  if (!chain) return 0.0;
  PrepareChain(chain);
  for (Residue* r = chain->firstResidue; r; r = r->next) {
    r->innerCount = 0;
    r->outerCount = 0;
  }
  const SquaredRadii radii = CurrentSquaredRadii();
  SweepCellPairs(cd.grid, [&](Atom* a, Atom* b) { CountPair(cd, a, b, radii); });

  double sp = 0.0, spp = 0.0;
  for (Residue* r = chain->firstResidue; r; r = r->next) {
    r->solvationEnergy = ResidueSolvationEnergy(r->residueType, r->innerCount, r->outerCount);
    sp += r->solvationEnergy;
    if (withProfile) {
      r->profileEnergy = ResidueProfileSolvationEnergy(r);
      spp += r->profileEnergy;
    }
    // Uses the outer count alone: 9 neighbours leave the flag at 0, 10 set it.
    r->buried = r->outerCount >= kBuriedThreshold ? 1 : 0;
  }
  ChainStats& totals = ChainTotals(*chain);
  totals.SP = sp;
  // Without the profile, SPP and the residues' profileEnergy keep their earlier values.
  if (withProfile) totals.SPP = spp;
  if (withHydrophobic) {
    totals.HYD = kHydrophobicScale * HydrophobicPairSum(*chain, [](const Residue* r) {
                   return FirstWithMask(r->firstAtom, r->lastAtom, kFlagSideChainRef);
                 });
  }
  chain->cacheFlags |= kCacheSolvation;
  return sp;
}

double ChainSolvationEnergy(Chain* chain, bool withProfile, bool withHydrophobic) {
  // The set first, so that the grid's cells are as large as its radius.
  SelectSolvationPotentialSet(chain->ResidueCount(false));
  // The cell size must match the radius used for counting, because pairs more than one cell apart
  // are not visited. The call below chooses the set again by the same length rule.
  ChainDist cd(chain, SolvationOuterRadius(), kFlagSideChainRef, nullptr);
  return ChainSolvationEnergy(cd, withProfile, withHydrophobic);
}

double ChainSolvationEnergyOnCentroids(Chain* chain, bool withProfile) {
  SelectSolvationPotentialSet(chain->ResidueCount(false));
  ChainDist cd(chain, SolvationOuterRadius(), kFlagCentroid, nullptr);
  return ChainSolvationEnergy(cd, withProfile, false);
}

// Combines the outer radius with the inner energy table. It writes the same buried flags as
// ChainSolvationEnergy, so the flags reflect whichever of the two ran last.
double ChainCentroidSolvationEnergy(ChainDist& cd, bool withHydrophobic) {
  Chain* chain = cd.chain;
  if (!chain) return 0.0;
  PrepareChain(chain);
  for (Residue* r = chain->firstResidue; r; r = r->next) r->centroidCount = 0;
  const double outer2 = CurrentSquaredRadii().outer2;
  SweepCellPairs(cd.grid, [&](Atom* a, Atom* b) { CountCentroidPair(cd, a, b, outer2); });

  double total = 0.0;
  for (Residue* r = chain->firstResidue; r; r = r->next) {
    // Gives 0.0 for a non-standard residue type or when no table is loaded, so such residues are
    // still counted and flagged but add nothing to the total.
    r->centroidSolvationEnergy = InnerSolvationTerm(r->residueType, r->centroidCount);
    total += r->centroidSolvationEnergy;
    r->buried = r->centroidCount >= kBuriedThreshold ? 1 : 0;
  }
  ChainStats& totals = ChainTotals(*chain);
  totals.SPF = total;
  if (withHydrophobic) {
    totals.HYD = kHydrophobicScale * HydrophobicPairSum(*chain, [](const Residue* r) {
                   return FirstWithMask(r->firstAtom, r->lastAtom, kFlagCentroid);
                 });
  }
  chain->cacheFlags |= kCacheSolvation;
  return total;
}

// Needs no potential set or grid. The return value is the unscaled sum, 1000 times the stored HYD,
// so the two must not be mixed.
double ChainHydrophobicEnergy(Chain* chain) {
  chain->AssignResidues(true, true);
  const double sum =
      HydrophobicPairSum(*chain, [](const Residue* r) { return r->sideChainRef; });
  ChainTotals(*chain).HYD = kHydrophobicScale * sum;
  return sum;
}

}  // namespace pelorvaine
