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

}  // namespace pelorvaine

#endif
