// Residue pre-screens: from one representative atom per residue and
// per-type radii, whether two residues are too far apart to interact.
#ifndef PELORVAINE_ENERGY_RESIDUE_PRESCREENS_H
#define PELORVAINE_ENERGY_RESIDUE_PRESCREENS_H

namespace pelorvaine {

struct Residue;

// Each answers false (not out of range) when a needed atom is missing or a
// residue type is not one of the 20 amino acids, and compares squared
// distances strictly: a pair exactly at the limit is in range.

// a's reference atom (CA for GLY and ALA, CB otherwise) farther from b's CA
// than a's reach radius.
bool ResidueOutOfReach(const Residue* a, const Residue* b);
// True for any pair with GLY or ALA; else the CB atoms farther apart than
// the sum of the CB radii.
bool ResiduePairOutOfRangeCB(const Residue* a, const Residue* b);
// Reference atoms (CA for GLY and ALA, CB otherwise) farther apart than the
// sum of the contact radii plus 4.0 A, or (second form) than the plain sum.
bool ResiduePairOutOfContactRange(const Residue* a, const Residue* b);
bool ResiduePairOutOfContact(const Residue* a, const Residue* b);

// Squared distance test that stops once the x, then the x and y parts
// exceed limit2: true when the distance squared exceeds it.
bool FartherThan(const double* p, const double* q, double limit2);

}  // namespace pelorvaine

#endif
