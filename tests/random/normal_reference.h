// The normal deviate that the FL method makes of a single uniform, worked
// out here from quantiles of the normal distribution (bisection on the
// complementary error function), independently of the library's tables.
#ifndef PELORVAINE_TESTS_RANDOM_NORMAL_REFERENCE_H
#define PELORVAINE_TESTS_RANDOM_NORMAL_REFERENCE_H

#include <cmath>

namespace pelorvaine::testing {

// The value x with P(X > x) = q for a standard normal X, by bisection.
inline double UpperQuantile(double q) {
  double lo = 0.0, hi = 40.0;
  for (int k = 0; k < 200; ++k) {
    const double mid = 0.5 * (lo + hi);
    (0.5 * std::erfc(mid / std::sqrt(2.0)) > q ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

// a_i, the quantile of 1/2 + i/64: FL's intervals 1 .. 31 run from a_(i-1)
// to a_i.
inline double IntervalQuantile(int i) { return UpperQuantile(0.5 - i / 64.0); }

// FL folds a uniform u into a sign (u > 1/2: negative), an interval i and a
// position u* in it; when u* exceeds t_i = (a_i^2 - a_(i-1)^2) / 2 the
// deviate is a_(i-1) + (u* - t_i) (a_i - a_(i-1)) / (1 - t_i) with no
// further draw. `direct` is false where FL would draw again (the tail,
// interval 0, or u* <= t_i).
struct OneUniformNormal {
  bool direct;
  double value;
};

inline OneUniformNormal NormalOfOneUniform(float u) {
  const bool negative = u > 0.5f;
  // Exact in single precision, as the method computes it.
  const float folded = 32.0f * (u + u - (negative ? 1.0f : 0.0f));
  int i = static_cast<int>(folded);
  if (i == 32) i = 31;  // u of exactly 1.0
  const double position = folded - static_cast<float>(i);
  if (i == 0) return {false, 0.0};
  const double lo = IntervalQuantile(i - 1), hi = IntervalQuantile(i);
  const double t = (hi * hi - lo * lo) / 2.0;
  if (!(position > t)) return {false, 0.0};
  const double y = lo + (position - t) * (hi - lo) / (1.0 - t);
  return {true, negative ? -y : y};
}

// The raw integer whose uniform is nearest to u (0 < u <= 1).
inline long RawIntegerFor(double u) { return std::lround(u * 2147483563.0); }

}  // namespace pelorvaine::testing

#endif
