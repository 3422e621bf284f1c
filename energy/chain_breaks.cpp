// Chain breaks: gaps between consecutive residues whose C and N are not
// bonded, marked in the residue records.
#include "energy/chain_breaks.h"

#include <algorithm>

#include "pdb/chain.h"

namespace pelorvaine {

namespace {

// Squared C-N distance of a peptide bond at most 2.0 A.
constexpr double kMaxPeptideBond2 = 4.0;

bool BondedToNext(const Residue& residue) {
  const Residue* following = residue.next;
  if (!residue.c || !following || !following->n) return false;
  double d2 = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double d = residue.c->coord[k] - following->n->coord[k];
    d2 += d * d;
  }
  return d2 <= kMaxPeptideBond2;  // a NaN distance is a break
}

}  // namespace

unsigned DetectChainBreaks(Chain* chain) {
  unsigned breaks = 0;
  if (chain->cacheFlags & kCacheBreaks) {
    for (const Residue* r = chain->firstResidue; r; r = r->next)
      if (r->flags & kResidueBreakAfter) ++breaks;
    return breaks;
  }
  chain->cacheFlags |= kCacheBreaks;
  for (Residue* r = chain->firstResidue; r; r = r->next) {
    if (!r->next) {
      r->flags &= ~kResidueBreakAfter;
    } else if (BondedToNext(*r)) {
      r->flags &= ~kResidueBreakAfter;
    } else {
      r->flags |= kResidueBreakAfter;
      ++breaks;
    }
  }
  return breaks;
}

int NoChainBreakBetween(const Chain* chain, unsigned i, unsigned j) {
  if (!(chain->cacheFlags & kCacheBreaks)) return 1;
  const unsigned lo = std::min(i, j), hi = std::max(i, j);
  for (unsigned k = lo; k < hi; ++k)
    if (chain->residues[k].flags & kResidueBreakAfter) return 0;
  return 1;
}

}  // namespace pelorvaine
