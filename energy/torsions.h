// Backbone torsion statistics and the torsion potential: (phi, psi)
// probabilities by residue and secondary-structure class, an energy
// interpolated over the 10-degree grid, rare-bin tests, and the torsions of
// one residue found by residue number.
#ifndef PELORVAINE_ENERGY_TORSIONS_H
#define PELORVAINE_ENERGY_TORSIONS_H

namespace pelorvaine {

class Chain;

// Angles are radians. Classes are residue types 0..19; a non-zero
// preProline selects the class of a residue that a proline follows,
// whatever class is given. ss is a three-state letter: 'E' strand, 'H'
// helix, anything else coil. A class outside the tables (negative, or
// above 19 without preProline) gives 0.0 or 0.

// When 0, TorsionEnergy returns the energy of the bin instead of
// interpolating between the bin corners. Starts at 1.
extern int interpolateTorsionEnergy;

// Residue-table probability interpolated between bin corners; each angle is
// wrapped once into range, and must then lie in [-pi, pi).
double TorsionProbability(int residueClass, double phi, double psi);
// Energy-table value interpolated between bin corners; angles in
// [-pi, pi], pi counting as -pi.
double TorsionEnergy(int residueClass, double phi, double psi, char ss, int preProline);
// TorsionEnergy weighted by the residue probability profile row of the
// position; without a row, or with preProline, TorsionEnergy itself.
double ProfileTorsionEnergy(int residueClass, unsigned position, double phi, double psi, char ss,
                            int preProline);

// Bin values of the joint, phi and psi tables; angles in [-pi, pi), not
// wrapped.
double TorsionProbabilitySS(int residueClass, double phi, double psi, char ss, int preProline);
double PhiProbability(int residueClass, double angle, char ss, int preProline);
double PsiProbability(int residueClass, double angle, char ss, int preProline);
// The same with the class of a three-letter residue name (not looked at
// with preProline).
double TorsionProbabilityByName(const char* residueName, double phi, double psi, char ss,
                                int preProline);
double PhiProbabilityByName(const char* residueName, double phi, char ss, int preProline);
double PsiProbabilityByName(const char* residueName, double psi, char ss, int preProline);

// Marks in every slice of every table the least populated bins that
// together hold at most the fraction p (empty bins always). Nothing is
// redone for the p the masks were last built with.
void BuildRareBinMasks(double p);
// Mask tests (masks built with p = 0.0005 when none exist); each angle is
// wrapped once into range, and must then lie in [-pi, pi).
int IsRareTorsionBin(int residueClass, double phi, double psi);
int IsRareTorsionBinSS(int residueClass, double phi, double psi, char ss, int preProline);
int IsRareTorsionBinByName(const char* residueName, double phi, double psi, char ss,
                           int preProline);
int IsRarePhi(int residueClass, double angle, char ss, int preProline);
int IsRarePsi(int residueClass, double angle, char ss, int preProline);
int IsRarePhiByName(const char* residueName, double angle, char ss, int preProline);
int IsRarePsiByName(const char* residueName, double angle, char ss, int preProline);

// One bin of a slice being sorted by value.
struct TorsionBinEntry {
  double value;
  int bin;
};
// -1, 0 or 1 as a's value lies below, within 1e-8 of, or above b's.
int torsionBinsByValueAscending(const TorsionBinEntry* a, const TorsionBinEntry* b);
// The mask of one slice of count bins: 1 for each bin passed, in ascending
// order of value, before the running sum first exceeds p; 0 for the rest.
void MarkRareTorsionBins(const double* values, int count, double p, unsigned char* mask);

// phi, psi and omega of the residue numbered residueNumber from the N, CA
// and C atoms of residue numbers r - 1, r and r + 1 (insertion codes and
// bond lengths are not looked at); 999.9 where undefined. 1 when phi or psi
// was computed; 0 when residue r lacks N, CA or C, or neither neighbour
// gave an angle.
int ResidueBackboneTorsions(const Chain* chain, int residueNumber, double* phi, double* psi,
                            double* omega);

}  // namespace pelorvaine

#endif
