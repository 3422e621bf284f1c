// Backbone torsion statistics: built-in (phi, psi) tables by residue class
// and secondary-structure class, 36 bins of 10 degrees from -180, phi first.
#ifndef PELORVAINE_ENERGY_TORSION_TABLES_H
#define PELORVAINE_ENERGY_TORSION_TABLES_H

namespace pelorvaine {

constexpr int kTorsionBins = 36;
// Residue classes: the twenty residue types, then one for a residue that a
// proline follows.
constexpr int kTorsionResidueClasses = 20;
constexpr int kTorsionClasses = 21;
constexpr int kPreProlineClass = 20;
// Secondary-structure classes: 0 coil, 1 strand, 2 helix.
constexpr int kTorsionSsClasses = 3;

// P(phi, psi) per residue type, all secondary structures together.
extern const float kResidueTorsionTable[kTorsionResidueClasses][kTorsionBins][kTorsionBins];
// P(phi, psi) per secondary-structure class and residue class.
extern const float kJointTorsionTable[kTorsionSsClasses][kTorsionClasses][kTorsionBins]
                                     [kTorsionBins];
// Minus a smoothed joint probability; 0.0 where nothing was observed.
extern const float kTorsionEnergyTable[kTorsionSsClasses][kTorsionClasses][kTorsionBins]
                                      [kTorsionBins];
// Marginals P(phi) and P(psi) of the joint table.
extern const double kPhiTable[kTorsionSsClasses][kTorsionClasses][kTorsionBins];
extern const double kPsiTable[kTorsionSsClasses][kTorsionClasses][kTorsionBins];

}  // namespace pelorvaine

#endif
