// Neighbour counts of the solvation (burial) term: side-chain reference atoms
// within an inner and an outer radius of each residue's own, and the buried
// flag. The tabulated energies need a solvation potential, which is not
// loaded here: the energy results are 0.0 until a potential reader exists.
#ifndef PELORVAINE_ENERGY_SOLVATION_H
#define PELORVAINE_ENERGY_SOLVATION_H

#include "pdb/grid.h"

namespace pelorvaine {

class Chain;

// Built-in cut-offs (angstrom) and the outer count at which a residue is
// buried.
constexpr double kSolvationInnerRadius = 8.0;
constexpr double kSolvationOuterRadius = 11.5;
constexpr unsigned kBuriedThreshold = 10;

// The radii in force (the built-in ones while no potential file is read).
double SolvationInnerRadius();
double SolvationOuterRadius();

// Over the chain of cd, with cd's grid and distance cache: sets every
// residue's innerCount and outerCount (pairs of side-chain reference atoms
// of other residues closer than the radii, compared squared and strictly)
// and buried (outerCount >= kBuriedThreshold). Pairs farther apart than one
// cell of cd's grid are not seen. Returns the solvation energy total, 0.0
// without a loaded potential; the profile and pair terms need one too.
double ChainSolvationEnergy(ChainDist& cd, int withProfileTerm, int withPairTerm);

// The same over a grid of the chain's side-chain reference atoms with the
// outer radius as cell size.
double ChainSolvationEnergy(Chain* chain, int withProfileTerm, int withPairTerm);

}  // namespace pelorvaine

#endif
