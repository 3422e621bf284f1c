// Pair visits over grid cells for the energy terms: every pair between the
// lists of two cells (the sweeps of a whole grid are in pdb/cell_sweep.h).
#ifndef PELORVAINE_ENERGY_CELL_PAIRS_H
#define PELORVAINE_ENERGY_CELL_PAIRS_H

#include "pdb/chain.h"
#include "pdb/grid.h"

namespace pelorvaine {

// visit(a, b) for every atom a of cell A's list and b of cell B's.
template <typename Visit>
void ForEachAtomPairBetween(Atom* cellA, Atom* cellB, Visit&& visit) {
  for (Atom* a = cellA; a; a = NextAtomInCell(a)) {
    for (Atom* b = cellB; b; b = NextAtomInCell(b)) visit(a, b);
  }
}

template <typename Visit>
void ForEachResiduePairBetween(Residue* cellA, Residue* cellB, Visit&& visit) {
  for (Residue* a = cellA; a; a = a->gridNext) {
    for (Residue* b = cellB; b; b = b->gridNext) visit(a, b);
  }
}

}  // namespace pelorvaine

#endif
