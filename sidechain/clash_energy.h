// Packer clash energy: element tables of carbon, nitrogen, oxygen and
// sulphur, the soft atom-pair clash term, the two scores of candidate
// rotamers against their surroundings, and the candidate order by energy.
#ifndef PELORVAINE_SIDECHAIN_CLASH_ENERGY_H
#define PELORVAINE_SIDECHAIN_CLASH_ENERGY_H

#include <cstdint>

namespace pelorvaine {

class Atom;
struct Residue;

// Element masses relative to carbon; the builders weight centroids by them.
constexpr double kCarbonMass = 12.011;
constexpr double kHydrogenMassRatio = 1.008 / kCarbonMass;
constexpr double kNitrogenMassRatio = 14.0067 / kCarbonMass;
constexpr double kOxygenMassRatio = 15.9994 / kCarbonMass;
constexpr double kSulphurMassRatio = 32.06 / kCarbonMass;

constexpr int kElementClasses = 4;  // C, N, O, S

// Class 0..3 of the element letter (second name character); -1 for any
// other letter (hydrogens, the centroid " XX "), which takes no part.
int ElementClass(const Atom* atom);

// Symmetric tables by class pair: the zero-energy distance d0 = r(a) + r(b)
// (van der Waals radii), its square (the cut-off), and the squared
// hard-core distance (0.8254 d0)^2.
struct ClashTables {
  double contactDistance[kElementClasses][kElementClasses];
  double clashCutoff2[kElementClasses][kElementClasses];
  double hardCore2[kElementClasses][kElementClasses];
};
const ClashTables& PackerClashTables();

// Scoring work done: 1 per environment residue screened and per clash
// energy call; the packing driver resets it.
extern uint32_t energyEvaluations;

// 10.0 inside the hard core, (1 - d / d0) * 57.272 up to d0, 0 beyond
// (a pair exactly at d0 scores 0). 0 when either atom has no class.
double AtomPairClash(const Atom* p, const Atom* q);

// Scores every candidate (slots may be null) against the backbone and CB
// atoms of the environment: the residues from before back to the chain
// start, then from after on to the chain end, each within reach of target.
// A candidate whose sum passes threshold is marked and not scored further.
// Writes each candidate's clashEnergy; returns the number left unmarked.
uint32_t ScreenRotamersByBackboneClash(double threshold, Residue* before, Residue* after,
                                       Residue* target, Residue* const* candidates,
                                       unsigned slotCount);

// Clash energy of one candidate against every atom of the environment
// residues in contact with target; returned as soon as it passes threshold.
double RotamerClashEnergy(double threshold, Residue* before, Residue* after, Residue* target,
                          const Residue* candidate);

// qsort comparator of a candidate list (Residue* slots): by packerEnergy
// ascending, NaN energies after numbers, empty slots last.
int rotamersByPackingEnergyAscending(const void* a, const void* b);

}  // namespace pelorvaine

#endif
