// Fragment variation statistics: the window test on the log-linear score of
// the differences between two fragments' six end-to-end measures.
#include "pdb/frag_var.h"

#include <cmath>

namespace pelorvaine {

namespace {

constexpr double kPi = 3.14159265358979323846;

constexpr double kScoreWindowLow = 0.03;
constexpr double kScoreWindowHigh = 11.4701;

// Weights of the five log terms: both dot products, the middle dihedral,
// the two end dihedrals, the distance, the separation.
constexpr double kWeightDots = 4.76954;
constexpr double kWeightMiddleDihedral = 1.32936;
constexpr double kWeightEndDihedrals = 3.81457;
constexpr double kWeightDistance = 2.25646;
constexpr double kWeightSeparation = 1.44748;

// |a - b| of two angles after one wrap of the difference into [-pi, pi].
double DihedralDifference(double a, double b) {
  double d = a - b;
  if (d > kPi) {
    d -= 2.0 * kPi;
  } else if (d < -kPi) {
    d += 2.0 * kPi;
  }
  return std::fabs(d);
}

// The score's logarithms are single precision, taken on the argument
// rounded to single precision.
double SingleLog(double x) { return static_cast<double>(std::log(static_cast<float>(x))); }

double FragmentScore(const double* a, const double* b, unsigned long separation) {
  const double d0 = std::fabs(a[0] - b[0]);
  const double d1 = std::fabs(a[1] - b[1]);
  const double d2 = DihedralDifference(a[2], b[2]);
  const double d3 = DihedralDifference(a[3], b[3]);
  const double d4 = DihedralDifference(a[4], b[4]);
  const double d5 = std::fabs(a[5] - b[5]);
  return kWeightDots * SingleLog(d0 + 1.0 + d1) + kWeightMiddleDihedral * SingleLog(d2 + 1.0) +
         kWeightEndDihedrals * SingleLog(d3 + 1.0 + d4) + kWeightDistance * SingleLog(d5 + 1.0) +
         kWeightSeparation * SingleLog(static_cast<double>(separation) + 1.0);
}

}  // namespace

int FragmentScoreInRange(const double* a, const double* b, unsigned long separation) {
  const double score = FragmentScore(a, b, separation);
  // A NaN fails both comparisons.
  return score >= kScoreWindowLow && score <= kScoreWindowHigh ? 1 : 0;
}

}  // namespace pelorvaine
