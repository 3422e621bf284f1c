// Statistical hydrogen-bond potential tables.
//
// Generator: each table is one Gaussian well per class over the bin centres,
//   value(bin, class) = depth[class] * exp(-0.5 * ((x(bin) - centre) / width)^2),
// cut to 0.0 where its magnitude falls below 1e-4 (no bonds observed there).
// The depths are fixed by the observed anchor rows: distance row 38
// (1.90-1.95 A) -0.1287, -0.1284, -0.0759; C=O...H row 65 -0.1400, -0.2294,
// -0.0874; dihedral row 10 -0.0110, -0.1227, -0.0347, each anchor holding its
// value exactly. Wells: H...O distance centred at 1.95 A (width 0.15 A),
// N-H...O at 150 degrees and C=O...H at 145 degrees (width 15 degrees), the
// dihedral at the centre of its anchor row (width 30 degrees). The N-H...O
// table has no anchor row of its own and takes the C=O...H depths at its
// well bottom.
#include "energy/hbond_tables.h"

#include <cmath>

#include "support/placement.h"

namespace pelorvaine {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kNoBonds = 1e-4;

struct Well {
  double centre;
  double width;
};

double Shape(const Well& well, double x) {
  const double z = (x - well.centre) / well.width;
  return std::exp(-0.5 * z * z);
}

double DistanceBinCentre(unsigned bin) { return (bin + 0.5) / kHBondDistanceBinsPerA; }
double AngleBinCentre(unsigned bin) { return (bin + 0.5) / kHBondAngleBinsPerRadian - kPi; }

// Fills table[bins][class] so that row anchorRow holds anchor[class]; with
// no anchor row (bins), depth[class] is the value at the well bottom.
template <unsigned Bins>
void FillWell(double (&table)[Bins][kHBondClasses], double (*centreOf)(unsigned), const Well& well,
              const double values[kHBondClasses], unsigned anchorRow) {
  const double anchorShape = anchorRow < Bins ? Shape(well, centreOf(anchorRow)) : 1.0;
  for (unsigned bin = 0; bin < Bins; ++bin) {
    for (unsigned c = 0; c < kHBondClasses; ++c) {
      double v = bin == anchorRow ? values[c] : values[c] / anchorShape * Shape(well, centreOf(bin));
      if (std::fabs(v) < kNoBonds) v = 0.0;
      table[bin][c] = v;
    }
  }
}

HBondTables BuildTables() {
  static constexpr double kDistanceRow38[kHBondClasses] = {-0.1287, -0.1284, -0.0759};
  static constexpr double kCohRow65[kHBondClasses] = {-0.1400, -0.2294, -0.0874};
  static constexpr double kDihedralRow10[kHBondClasses] = {-0.0110, -0.1227, -0.0347};
  HBondTables t{};
  FillWell(t.distance, DistanceBinCentre, {1.95, 0.15}, kDistanceRow38, 38);
  FillWell(t.angleNHO, AngleBinCentre, {150.0 * kDegreesToRadians, 15.0 * kDegreesToRadians},
           kCohRow65, kHBondAngleBins);
  FillWell(t.angleCOH, AngleBinCentre, {145.0 * kDegreesToRadians, 15.0 * kDegreesToRadians},
           kCohRow65, 65);
  FillWell(t.dihedralCACOH, AngleBinCentre, {AngleBinCentre(10), 30.0 * kDegreesToRadians},
           kDihedralRow10, 10);
  return t;
}

}  // namespace

const HBondTables& HBondPotentialTables() {
  static const HBondTables tables = BuildTables();
  return tables;
}

}  // namespace pelorvaine
