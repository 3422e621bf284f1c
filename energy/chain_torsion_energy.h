// Torsion energy of whole chains and structure files: the torsion potential
// summed over the residues, stored as the TE term.
#ifndef PELORVAINE_ENERGY_CHAIN_TORSION_ENERGY_H
#define PELORVAINE_ENERGY_CHAIN_TORSION_ENERGY_H

namespace pelorvaine {

class Chain;
class PDB;

// Sum over the residues of TorsionEnergy (ProfileTorsionEnergy with
// useProfile) with the chain's cached torsions and three-state secondary
// structure; a residue that a proline follows counts in the pre-proline
// class. Stored as the chain's TE and returned.
double ChainTorsionEnergy(Chain* chain, bool useProfile);
// The same over torsions recomputed from the atoms, only for residues whose
// neighbours on both sides carry the next residue numbers; each residue's
// share goes to its torsionEnergy (0.0 for the others), with a level-3 log
// line per residue.
double ChainTorsionEnergyByResidue(Chain* chain, bool useProfile);
// ChainTorsionEnergyByResidue summed over the file's chains; stored as the
// file's TE and returned.
double PdbTorsionEnergy(PDB* pdb, bool useProfile);

}  // namespace pelorvaine

#endif
