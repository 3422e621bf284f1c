// Neighbour counts and energies of the solvation (burial) term: side-chain
// reference atoms within an inner and an outer radius of each residue's own,
// the buried flag, the tabulated energies of the loaded potential, and the
// hydrophobic pair term.
#ifndef PELORVAINE_ENERGY_SOLVATION_H
#define PELORVAINE_ENERGY_SOLVATION_H

#include "energy/solvation_potential.h"
#include "pdb/grid.h"

namespace pelorvaine {

class Chain;

// Outer (or centroid) count from which a residue is buried.
constexpr unsigned kBuriedThreshold = 10;

// Over the chain of cd, with cd's grid and distance cache, after choosing
// the potential set by chain length: sets every residue's innerCount and
// outerCount (pairs of side-chain reference atoms of other residues closer
// than the set's radii, compared squared and strictly), buried (outerCount
// >= kBuriedThreshold) and solvationEnergy, with withProfile profileEnergy,
// and stores SP (and SPP, HYD) in the chain's ChainStats. Pairs farther
// apart than one cell of cd's grid are not seen. Returns the SP total; the
// counts and flags need no potential, the energies are 0.0 without one.
double ChainSolvationEnergy(ChainDist& cd, bool withProfile, bool withHydrophobic);
// The same over a grid of the chain's side-chain reference atoms with the
// chosen set's outer radius as cell size.
double ChainSolvationEnergy(Chain* chain, bool withProfile, bool withHydrophobic);
// The same over a grid of the centroid-marked atoms, hydrophobic term off.
double ChainSolvationEnergyOnCentroids(Chain* chain, bool withProfile);
// Centroid counts (centroid-marked atoms within the outer radius), buried
// from them, centroidSolvationEnergy from the inner table; stores SPF (and
// HYD) and returns the SPF total.
double ChainCentroidSolvationEnergy(ChainDist& cd, bool withHydrophobic);
// Sum over residue pairs with non-negative hydrophobicity of h(a) h(b) times
// the distance of their side-chain reference atoms; stores 0.001 x sum as
// HYD and returns the sum.
double ChainHydrophobicEnergy(Chain* chain);

// The counting tests for the atom pairs between two cells of cd's grid,
// given by their first atoms.
void CountCellPairNeighbours(ChainDist& cd, Atom* cellA, Atom* cellB);
void CountCellPairCentroidNeighbours(ChainDist& cd, Atom* cellA, Atom* cellB);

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
