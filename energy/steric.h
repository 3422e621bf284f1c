// Steric minimum distances and the coarse steric (clash) energy: pairs of
// side-chain reference atoms closer than the tabulated minimum for their
// residue types and sequence separation are penalised by the relative
// shortfall of the squared distance.
#ifndef PELORVAINE_ENERGY_STERIC_H
#define PELORVAINE_ENERGY_STERIC_H

#include "pdb/grid.h"
#include "pdb/names.h"

namespace pelorvaine {

class Chain;

// Largest built-in minimum distance (A).
constexpr double kDefaultMaxStericDistance = 5.31171;

// Replaces the whole table and the maximum from a file (the default file
// when path is null): a skipped first line, then "name name d0near d0far
// d1near d1far" lines in angstrom; pairs not named become 0.0, and a file
// that names fewer than all 210 type pairs is reported with a warning. A
// line that does not hold two standard residue names and four words is
// skipped with a warning. 1, or 0 with the table unchanged when the file
// cannot be opened or read, holds no valid line, or gives a distance that
// is not a non-negative decimal number.
int ReadStericEnergyFile(const char* path);
// $STERIC_ENERGY_FILE, else $HOME/potentials/default.se; fixed on the first
// call.
const char* DefaultStericEnergyFile();

// Stores distance squared for both orders of the types, in the near class
// (separation 0 or 1) or the far class (2 and more), and raises the maximum.
// Types outside 0..19 and kinds other than 0 and 1 are ignored.
void SetStericMinDistance(ResidueType a, ResidueType b, int kind, int separation,
                          double distance);
// (t - distance2) / t below the squared minimum t, else 0.0 (also for types
// outside 0..19).
double StericPenalty(ResidueType a, ResidueType b, int kind, int separation, double distance2);
double MaxStericDistance();
// The built-in table and maximum again (the default path, fixed on first
// use, stays); for tests that replace the table in one process.
void ResetStericTable();

// Sum of the penalties (kind 1) over pairs of side-chain reference atoms of
// residues with different residue numbers in the same or touching cells of
// cd's grid; stored as the chain's SE.
double ChainStericEnergy(ChainDist& cd);
// The same, also giving each residue half of every penalty it takes part in
// (Residue::stericEnergy).
double ChainResidueStericEnergy(ChainDist& cd);
// The same over a grid of the chain's reference atoms with cells of
// MaxStericDistance() + 0.1; 0.0 without a grid when the maximum is 0.
double ChainStericEnergy(Chain* chain);
double ChainResidueStericEnergy(Chain* chain);

// The penalties of the atom pairs between two cells (given by their first
// atoms), added to *sum (and, for the second, shared by the residues).
void AddCellPairStericEnergy(ChainDist& cd, Atom* cellA, Atom* cellB, double* sum);
void AddCellPairResidueStericEnergy(ChainDist& cd, Atom* cellA, Atom* cellB, double* sum);

}  // namespace pelorvaine

#endif
