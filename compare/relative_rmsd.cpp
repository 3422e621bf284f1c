// Relative RMSD and its z-score.
#include "compare/relative_rmsd.h"

#include <cmath>

namespace pelorvaine {

double ExpectedRandomRmsd(double rgA, double rgB, int n) {
  // v is zero or negative for n >= 1, so both exponentials fade with length and c tends to 0.42.
  // With both radii 10 that limit gives sqrt(200 - 84), about 10.8.
  const double v = static_cast<double>(1 - n);
  const double c = 0.42 + 0.05 * v * std::exp(v / 4.7) + 0.63 * std::exp(v / 37.0);
  return std::sqrt(rgA * rgA + rgB * rgB - 2.0 * rgA * rgB * c);
}

double RandomRmsdSpread(int n) {
  const double v = static_cast<double>(1 - n);
  return 0.09 + 1.16 * std::exp(v / 1.6) + 0.25 * std::exp(v / 36.0);
}

double RelativeRmsd(double rmsd, double rgA, double rgB, unsigned n, double* zScore) {
  if (n <= 2 || rmsd == 0.0) return 0.0;
  const int count = static_cast<int>(n);
  // A ratio of 1 gives a z-score of 0; structures closer than expected of unrelated ones score
  // negative.
  const double r = rmsd / ExpectedRandomRmsd(rgA, rgB, count);
  *zScore = (r - 1.0) / RandomRmsdSpread(count);
  return r;
}

double ScaleByLengthRatio(double value, unsigned numerator, unsigned denominator) {
  return value * static_cast<double>(numerator) / static_cast<double>(denominator);
}

}  // namespace pelorvaine
