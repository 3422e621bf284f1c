// Backbone hydrogen bonds N-H ... O=C of a chain, scored by the electrostatic
// energy of Kabsch and Sander (Biopolymers 22, 1983), an 8-6 distance
// potential with angular factors, and a statistical table energy.
#ifndef PELORVAINE_ENERGY_HBONDS_H
#define PELORVAINE_ENERGY_HBONDS_H

namespace pelorvaine {

class Atom;
class Chain;
struct HBondRecord;

// Energy returned for atoms closer than 0.5 A or an energy at or below it.
constexpr double kHBondContactEnergy = -9.9;
// Squared N...O distance up to which candidates are examined (9.0 A).
constexpr double kHBondSearchCutOff2 = 81.0;

// Builds the chain's records once (cache bit kCacheHBonds): every N (not of
// a proline) and O of residues whose numbers differ by 2 or more, within
// 9.0 A, that MakeBackboneHBond accepts. keepWeak non-zero keeps candidates
// whose electrostatic energy is not below -0.5; it is ignored once the
// records exist. Returns the chain's record count.
unsigned BuildBackboneHBonds(Chain* chain, int keepWeak);

// One candidate bond with its electrostatic energy and geometry; null when
// the acceptor residue lacks CA or C, the donor has no amide hydrogen, or
// the energy rejects it (weak while only strong bonds are kept, above -0.05,
// or the contact value -9.9).
HBondRecord* MakeBackboneHBond(Atom* donorN, Atom* acceptorO, double distanceNO);

// 27.888 (1/rON + 1/rCH - 1/rOH - 1/rCN); -9.9 when atoms are closer than
// 0.5 A or the energy is at or below -9.9.
double HBondElectrostaticEnergy(const HBondRecord* record);

// Radial 8-6 term of the N...O distance times the acceptor factor F and the
// donor factor G; fills those fields and returns energyPotential.
double HBondPotentialEnergy(HBondRecord* record);

// Statistical table energy for the residue classes ('H' helix, 'E' strand,
// anything else coil): sets energyTable and energy. An angle outside the
// tables (undefined, or exactly pi) contributes 0.0.
void HBondTableEnergy(HBondRecord* record, char donorClass, char acceptorClass);

// Builds the records and sums their energy: all, and those with separation
// at least minSeparation.
void SumHBondEnergies(Chain* chain, double* total, double* longRange, int minSeparation,
                      int keepWeak);

// Sums over the existing records kept by their donor into the ChainStats
// terms: total, sheet pairs, short and long range.
void StoreHBondPotentialTerms(Chain* chain, int minSeparation);      // HG, HGE, HGS, HGL
void StoreHBondElectrostaticTerms(Chain* chain, int minSeparation);  // HD, HDE, HDS, HDL
void StoreHBondTableTerms(Chain* chain, int minSeparation);          // HO, HOE, HOS, HOL

// keep non-zero: later candidates with an electrostatic energy of -0.5 or
// more are kept (until the next build sets the choice again).
void KeepWeakHBonds(int keep);

// 1 while candidates that are not electrostatic bonds are rejected.
int StrongHBondsOnly();

}  // namespace pelorvaine

#endif
