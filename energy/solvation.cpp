// Neighbour counts and buried flags of the solvation term.
#include "energy/solvation.h"

#include "pdb/cell_sweep.h"
#include "pdb/chain.h"

namespace pelorvaine {

double SolvationInnerRadius() { return kSolvationInnerRadius; }

double SolvationOuterRadius() { return kSolvationOuterRadius; }

double ChainSolvationEnergy(ChainDist& cd, int, int) {
  Chain* chain = cd.chain;
  if (!chain) return 0.0;
  chain->AssignResidues(true, false);
  for (Residue* r = chain->firstResidue; r; r = r->next) {
    r->innerCount = 0;
    r->outerCount = 0;
  }
  const double inner2 = SolvationInnerRadius() * SolvationInnerRadius();
  const double outer2 = SolvationOuterRadius() * SolvationOuterRadius();
  SweepCellPairs(cd.grid, [&](Atom* a, Atom* b) {
    if (!(a->flags & kFlagSideChainRef) || !(b->flags & kFlagSideChainRef)) return;
    if (!a->residue || !b->residue || a->residue == b->residue) return;
    const double d2 = cd.CachedDistance2(a, b, false);
    if (!(d2 < outer2)) return;
    ++a->residue->outerCount;
    ++b->residue->outerCount;
    if (d2 < inner2) {
      ++a->residue->innerCount;
      ++b->residue->innerCount;
    }
  });
  for (Residue* r = chain->firstResidue; r; r = r->next) {
    r->buried = r->outerCount >= kBuriedThreshold ? 1 : 0;
  }
  return 0.0;
}

double ChainSolvationEnergy(Chain* chain, int withProfileTerm, int withPairTerm) {
  ChainDist cd(chain, SolvationOuterRadius(), kFlagSideChainRef, nullptr);
  return ChainSolvationEnergy(cd, withProfileTerm, withPairTerm);
}

}  // namespace pelorvaine
