// The half-shell sweep of a grid's cells: every pair of atoms (or of
// residues) in the same or in touching cells, once.
#ifndef PELORVAINE_PDB_CELL_SWEEP_H
#define PELORVAINE_PDB_CELL_SWEEP_H

#include "pdb/chain.h"
#include "pdb/grid.h"

namespace pelorvaine {

// The half-shell cell sweep over an nx x ny x nz grid whose cell (i, j, k)
// lists its items from cellAt(i, j, k) along next(item). Cells are visited
// with i, j, k counting down; within a cell each item meets those after it
// in the cell's list, then every item of the 13 forward neighbours
// (i, j+1, k), (i', j', k+1) for i' in {i, i+1}, j' in {j-1, j, j+1}, and
// (i+1, j', k') for j' in {j-1, j, j+1}, k' in {k-1, k}. visit(a, b) has a
// in the current cell.
template <typename CellAt, typename Next, typename Visit>
void SweepGridCells(long nx, long ny, long nz, CellAt&& cellAt, Next&& next, Visit&& visit) {
  auto withNeighbour = [&](auto* first, long i, long j, long k) {
    if (i < 0 || j < 0 || k < 0 || i >= nx || j >= ny || k >= nz) return;
    auto* neighbour = cellAt(i, j, k);
    for (auto* a = first; a; a = next(a)) {
      for (auto* b = neighbour; b; b = next(b)) visit(a, b);
    }
  };
  for (long i = nx - 1; i >= 0; --i) {
    for (long j = ny - 1; j >= 0; --j) {
      for (long k = nz - 1; k >= 0; --k) {
        auto* first = cellAt(i, j, k);
        if (!first) continue;
        for (auto* a = first; a; a = next(a)) {
          for (auto* b = next(a); b; b = next(b)) visit(a, b);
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

// Every unordered pair of atoms lying in the same or in touching cells of
// the grid, once.
template <typename Visit>
void SweepCellPairs(const AtomGrid& grid, Visit&& visit) {
  SweepGridCells(
      grid.nx, grid.ny, grid.nz,
      [&](long i, long j, long k) {
        return grid.AtomAt(static_cast<unsigned>(i), static_cast<unsigned>(j),
                           static_cast<unsigned>(k));
      },
      [](const Atom* a) { return NextAtomInCell(a); }, visit);
}

// The same for the residues of a residue grid.
template <typename Visit>
void SweepResidueCellPairs(const ResidueGrid& grid, Visit&& visit) {
  SweepGridCells(
      grid.nx, grid.ny, grid.nz,
      [&](long i, long j, long k) {
        return grid.ResidueAt(static_cast<unsigned>(i), static_cast<unsigned>(j),
                              static_cast<unsigned>(k));
      },
      [](const Residue* r) { return r->gridNext; }, visit);
}

}  // namespace pelorvaine

#endif
