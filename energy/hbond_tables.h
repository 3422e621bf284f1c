// Statistical hydrogen-bond potential tables: energy by H...O distance,
// N-H...O angle, C=O...H angle and CA-C-O...H dihedral, for three classes of
// residue pair (0 both strand, 1 both helix, 2 any other pair).
#ifndef PELORVAINE_ENERGY_HBOND_TABLES_H
#define PELORVAINE_ENERGY_HBOND_TABLES_H

namespace pelorvaine {

constexpr unsigned kHBondClasses = 3;
constexpr unsigned kHBondDistanceBins = 90;  // 0.05 A each from 0.0
constexpr unsigned kHBondAngleBins = 72;     // 5 degrees each from -pi
constexpr double kHBondDistanceBinsPerA = 20.0;
constexpr double kHBondAngleBinsPerRadian = 11.459155902616464;

struct HBondTables {
  double distance[kHBondDistanceBins][kHBondClasses];
  double angleNHO[kHBondAngleBins][kHBondClasses];
  double angleCOH[kHBondAngleBins][kHBondClasses];
  double dihedralCACOH[kHBondAngleBins][kHBondClasses];
};

// The tables, built on first use.
const HBondTables& HBondPotentialTables();

}  // namespace pelorvaine

#endif
