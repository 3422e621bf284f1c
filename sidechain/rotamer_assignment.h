// Rotamer assignment: side-chain torsions chi1..chi4 measured from a
// residue's atoms, their rotamer bins, the matching library record, and the
// chain's summed rotamer probability energy.
#ifndef PELORVAINE_SIDECHAIN_ROTAMER_ASSIGNMENT_H
#define PELORVAINE_SIDECHAIN_ROTAMER_ASSIGNMENT_H

#include <cstdint>

#include "pdb/names.h"

namespace pelorvaine {

class Chain;
struct Residue;

// Measures the residue's chis into chi1..chi4 and, with identify, searches
// the library (bbdep: the cell of the residue's phi and psi) for the record
// with the same bins. 0 when an atom is missing or the type has no rules; 1
// for GLY and ALA, without identify, or when nothing matches (the rotamer
// number is then -1); 2 when a record matched (its number is stored).
int AssignResidueRotamer(Residue* residue, bool bbdep, bool identify);

// Every residue against the backbone-dependent library, undefined phi taken
// as -60 and psi as +60 degrees (stored); the number of matches.
unsigned AssignChainRotamers(Chain* chain, bool identify);

// Sum of the probability energies of the residues' rotamers, each number
// read in the library that assigned it; stored as the chain's RE term.
double ChainRotamerEnergy(Chain* chain);

// Bin of one chi (radians) by the rules of the type; earlierBin is r1 for
// ASN chi2 and r2 for GLN chi3. 0 for types and chis without rules; ARG and
// LYS bin every chi number three-fold, PRO chi2 gives 1.
int RotamerBinOfChi(ResidueType type, double angle, int chiNumber, int16_t earlierBin);

}  // namespace pelorvaine

#endif
