// Pair visits over grid cells for the energy terms: every pair between the
// lists of two cells, and the half-shell sweep over a residue grid, in the
// cell order of SweepCellPairs (pdb/cell_sweep.h) for atom grids.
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

// Every unordered pair of residues in the same or touching cells, once:
// cells with i, j, k counting down; within a cell each residue meets those
// after it, then every residue of the 13 forward neighbours.
template <typename Visit>
void SweepResidueCellPairs(const ResidueGrid& grid, Visit&& visit) {
  const long nx = grid.nx, ny = grid.ny, nz = grid.nz;
  auto cell = [&](long i, long j, long k) -> Residue* {
    if (i < 0 || j < 0 || k < 0 || i >= nx || j >= ny || k >= nz) return nullptr;
    return grid.ResidueAt(static_cast<unsigned>(i), static_cast<unsigned>(j),
                          static_cast<unsigned>(k));
  };
  for (long i = nx - 1; i >= 0; --i) {
    for (long j = ny - 1; j >= 0; --j) {
      for (long k = nz - 1; k >= 0; --k) {
        Residue* first = cell(i, j, k);
        if (!first) continue;
        for (Residue* a = first; a; a = a->gridNext) {
          for (Residue* b = a->gridNext; b; b = b->gridNext) visit(a, b);
        }
        ForEachResiduePairBetween(first, cell(i, j + 1, k), visit);
        for (long x = i; x <= i + 1; ++x) {
          for (long y = j - 1; y <= j + 1; ++y) {
            ForEachResiduePairBetween(first, cell(x, y, k + 1), visit);
          }
        }
        for (long y = j - 1; y <= j + 1; ++y) {
          for (long z = k - 1; z <= k; ++z) {
            ForEachResiduePairBetween(first, cell(i + 1, y, z), visit);
          }
        }
      }
    }
  }
}

}  // namespace pelorvaine

#endif
