// Van der Waals clash and Lennard-Jones energies of a chain: heavy-atom
// pairs of two residues closer than the sum of their element radii, and a
// Lennard-Jones energy that turns into a soft quadratic core at short range;
// peptide-bond neighbours and selected disulphides are left out.
#ifndef PELORVAINE_ENERGY_VDW_ENERGY_H
#define PELORVAINE_ENERGY_VDW_ENERGY_H

namespace pelorvaine {

class Chain;
class ResidueGrid;
struct Residue;

// Cell edge of the residue grids of the pair energies (A).
constexpr double kResidueGridCell = 17.16;

// Radius (A) by the second character of an atom name: C 1.53, H 1.08,
// N 1.395, O 1.26, S 1.665, other 1.8.
double ElementRadius(const char* atomName);

// Fills the Lennard-Jones tables of the nine atom types once per process,
// reporting each entry at level 2.
void InitLJ();

// Lennard-Jones energy of a pair of atom types i and j (1..9) at squared
// distance d2, as its repulsive and attractive parts: below the switch
// distance (0.7 of the contact distance) a soft quadratic core, all
// repulsive; beyond it eps (c/d)^12 and -2 eps (c/d)^6. Both 0.0 when
// either type is outside 1..9 (an untyped atom has no such energy, also
// when it coincides with another). Needs InitLJ.
struct LJTerms {
  double repulsion = 0.0;
  double attraction = 0.0;
};
LJTerms LJPairTerms(int i, int j, double d2);

// The pair energies of every residue of cell A's list with every residue of
// cell B's list, adding clash values to *vdwSum and shares to the residues.
void AddCellPairVdwEnergy(Residue* cellA, Residue* cellB, int minSeparation, double* vdwSum,
                          bool withLJ);

// Selects the disulphides of the grid's chain, then sums the pair energies
// of residues in the same or touching cells whose residue numbers differ by
// at least minSeparation: the clash total is stored as VDW and returned,
// per-residue shares go to clashEnergy and, with withLJ, to ljAttraction
// and ljRepulsion (scaled by 0.001, their sum stored as LJ).
double ChainVdwEnergy(ResidueGrid& grid, int minSeparation, bool withLJ);
// The same over a residue grid of kResidueGridCell cells.
double ChainVdwEnergy(Chain* chain, int minSeparation, bool withLJ);

}  // namespace pelorvaine

#endif
