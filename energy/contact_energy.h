// Atomic contact energy: a tabulated energy for each pair of atom contact
// types within 6.0 A, between residues at least three positions apart, with
// the atom pairs that count at short separation chosen by atom class.
#ifndef PELORVAINE_ENERGY_CONTACT_ENERGY_H
#define PELORVAINE_ENERGY_CONTACT_ENERGY_H

namespace pelorvaine {

class Chain;
class ResidueGrid;
struct Residue;

// Table value of two contact types (0..18); 0.0 when either is 0 or out of
// range.
double ContactEnergyValue(int a, int b);

// The pair energies of every residue of cell A's list with every residue of
// cell B's list, added to both residues' contactEnergy.
void AddCellPairContactEnergy(Residue* cellA, Residue* cellB);

// Sets every residue's contactEnergy from the residue pairs in the same or
// touching cells of the grid and stores their sum (each atom pair counted
// for both residues) as the chain's ACE; returns it. Atom pairs skipped for
// their separation are reported ("Skipping ..."), and those counted at a
// separation of three ("Processing ..."), as level-0 warnings.
double ChainContactEnergy(ResidueGrid& grid);
// The same over a residue grid of 17.16 A cells.
double ChainContactEnergy(Chain* chain);

}  // namespace pelorvaine

#endif
