// Backbone geometry report: per residue the backbone torsions, the
// secondary-structure letter and the torsion energy, optionally bond angles
// and lengths, and flags for rare torsion bins and cis peptides.
#ifndef PELORVAINE_ENERGY_BACKBONE_REPORT_H
#define PELORVAINE_ENERGY_BACKBONE_REPORT_H

namespace pelorvaine {

class Chain;
class PDB;

// Prints the chain's table on standard output (with showGeometry the bond
// angles and lengths, with showFlags the rare-bin and cis flags), stores the
// summed torsion energy as the chain's TE and returns the number of inner
// residues whose (phi, psi) pair lies in a rare bin.
int BackboneGeometryReport(Chain* chain, int showFlags, int showGeometry);
// The report of every chain of the file in order; the chains' TE summed into
// the file's TE. Returns the sum of the counts.
int PdbBackboneGeometryReport(PDB* pdb, int showFlags, int showGeometry);

}  // namespace pelorvaine

#endif
