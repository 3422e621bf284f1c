// The half-shell sweep of a grid's cells: every pair of atoms in the same or
// in touching cells, once.
#ifndef PELORVAINE_PDB_CELL_SWEEP_H
#define PELORVAINE_PDB_CELL_SWEEP_H

#include "pdb/grid.h"

namespace pelorvaine {

// The half-shell cell sweep: every unordered pair of atoms lying in the same
// or in touching cells of the grid, once. Cells are visited with i, j, k
// counting down; within a cell each atom meets those after it in the cell's
// list, then every atom of the 13 forward neighbours (i, j+1, k), (i', j', k+1)
// for i' in {i, i+1}, j' in {j-1, j, j+1}, and (i+1, j', k') for j' in
// {j-1, j, j+1}, k' in {k-1, k}. visit(a, b) has a in the current cell.
template <typename Visit>
void SweepCellPairs(const AtomGrid& grid, Visit&& visit) {
  const long nx = grid.nx, ny = grid.ny, nz = grid.nz;
  auto withNeighbour = [&](Atom* first, long i, long j, long k) {
    if (i < 0 || j < 0 || k < 0 || i >= nx || j >= ny || k >= nz) return;
    Atom* neighbour = grid.AtomAt(static_cast<unsigned>(i), static_cast<unsigned>(j),
                                  static_cast<unsigned>(k));
    for (Atom* a = first; a; a = NextAtomInCell(a)) {
      for (Atom* b = neighbour; b; b = NextAtomInCell(b)) visit(a, b);
    }
  };
  for (long i = nx - 1; i >= 0; --i) {
    for (long j = ny - 1; j >= 0; --j) {
      for (long k = nz - 1; k >= 0; --k) {
        Atom* first = grid.AtomAt(static_cast<unsigned>(i), static_cast<unsigned>(j),
                                  static_cast<unsigned>(k));
        if (!first) continue;
        for (Atom* a = first; a; a = NextAtomInCell(a)) {
          for (Atom* b = NextAtomInCell(a); b; b = NextAtomInCell(b)) visit(a, b);
        }
        withNeighbour(first, i, j + 1, k);
        for (long x = i; x <= i + 1; ++x) {
          for (long y = j - 1; y <= j + 1; ++y) withNeighbour(first, x, y, k + 1);
        }
        for (long y = j - 1; y <= j + 1; ++y) {
          for (long z = k - 1; z <= k; ++z) withNeighbour(first, i + 1, y, z);
        }
      }
    }
  }
}

}  // namespace pelorvaine

#endif
