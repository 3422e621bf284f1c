// Goodness of fit of fixed-seed samples against distributions computed here
// in double precision, independently of the library: chi-square statistics
// over cells of counts (discrete deviates) or of values (continuous deviates,
// cells bounded by single-precision values, since that is what a deviate
// can take), with their upper-tail probabilities.
#ifndef PELORVAINE_TESTS_RANDOM_GOODNESS_OF_FIT_H
#define PELORVAINE_TESTS_RANDOM_GOODNESS_OF_FIT_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace pelorvaine::testing {

// Regularized upper incomplete gamma Q(a, x): series below a + 1, Lentz's
// continued fraction above (Numerical Recipes, 2nd ed., 6.2).
inline double UpperGamma(double a, double x) {
  if (x <= 0.0) return 1.0;
  const double logPrefix = -x + a * std::log(x) - std::lgamma(a);
  if (x < a + 1.0) {
    double term = 1.0 / a, sum = term;
    for (int n = 1; n < 100000 && std::fabs(term) > 1e-17 * std::fabs(sum); ++n)
      sum += term *= x / (a + n);
    return 1.0 - sum * std::exp(logPrefix);
  }
  const double tiny = 1e-300;
  double b = x + 1.0 - a, c = 1.0 / tiny, d = 1.0 / b, h = d;
  for (int i = 1; i < 100000; ++i) {
    const double an = -i * (i - a);
    b += 2.0;
    d = an * d + b;
    d = std::fabs(d) < tiny ? 1.0 / tiny : 1.0 / d;
    c = b + an / c;
    if (std::fabs(c) < tiny) c = tiny;
    h *= d * c;
    if (std::fabs(d * c - 1.0) < 1e-16) break;
  }
  return std::exp(logPrefix) * h;
}

// Regularized incomplete beta I_x(a, b) by Lentz's continued fraction
// (Numerical Recipes, 2nd ed., 6.4); it converges in O(sqrt(max(a, b)))
// steps.
inline double BetaFraction(double a, double b, double x) {
  const double tiny = 1e-300;
  auto guard = [tiny](double v) { return std::fabs(v) < tiny ? tiny : v; };
  double c = 1.0, d = 1.0 / guard(1.0 - (a + b) * x / (a + 1.0)), h = d;
  for (int m = 1; m < 10000000; ++m) {
    const double m2 = 2.0 * m;
    double aa = m * (b - m) * x / ((a - 1.0 + m2) * (a + m2));
    d = 1.0 / guard(1.0 + aa * d);
    c = guard(1.0 + aa / c);
    h *= d * c;
    aa = -(a + m) * (a + b + m) * x / ((a + m2) * (a + 1.0 + m2));
    d = 1.0 / guard(1.0 + aa * d);
    c = guard(1.0 + aa / c);
    h *= d * c;
    if (std::fabs(d * c - 1.0) < 1e-15) break;
  }
  return h;
}
inline double BetaCdf(double a, double b, double x) {
  if (x <= 0.0) return 0.0;
  if (x >= 1.0) return 1.0;
  const double logPrefix = std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) +
                           a * std::log(x) + b * std::log1p(-x);
  if (x < (a + 1.0) / (a + b + 2.0)) return std::exp(logPrefix) * BetaFraction(a, b, x) / a;
  return 1.0 - std::exp(logPrefix) * BetaFraction(b, a, 1.0 - x) / b;
}

struct ChiSquare {
  double statistic;
  int df;
  double p;  // upper-tail probability of the statistic
};

// Closes cells of observed and expected counts; an unfinished last cell
// joins the one before.
class Cells {
 public:
  void Add(double observed, double expected) {
    observed_ += observed;
    expected_ += expected;
  }
  void CloseWhenAtLeast(double least) {
    if (expected_ < least) return;
    cells_.push_back({observed_, expected_});
    observed_ = expected_ = 0.0;
  }
  ChiSquare Result() {
    if (!cells_.empty()) {
      cells_.back().first += observed_;
      cells_.back().second += expected_;
    }
    double statistic = 0.0;
    for (const auto& [o, e] : cells_) statistic += (o - e) * (o - e) / e;
    const int df = static_cast<int>(cells_.size()) - 1;
    return {statistic, df, UpperGamma(df / 2.0, statistic / 2.0)};
  }

 private:
  std::vector<std::pair<double, double>> cells_;
  double observed_ = 0.0, expected_ = 0.0;
};

// Integer draws against a probability function, over consecutive counts
// from lo to hi merged until each cell expects at least 20; draws outside
// lo .. hi count in the end cells.
inline ChiSquare CountTest(std::vector<std::int64_t> draws, std::int64_t lo, std::int64_t hi,
                           const std::function<double(std::int64_t)>& pmf) {
  for (std::int64_t& v : draws) v = std::clamp(v, lo, hi);
  std::sort(draws.begin(), draws.end());
  const double n = static_cast<double>(draws.size());
  Cells cells;
  auto next = draws.begin();
  for (std::int64_t k = lo; k <= hi; ++k) {
    const auto end = std::upper_bound(next, draws.end(), k);
    cells.Add(static_cast<double>(end - next), n * pmf(k));
    cells.CloseWhenAtLeast(20.0);
    next = end;
  }
  return cells.Result();
}

// The value where a distribution function reaches q, by bisection on
// [lo, hi].
inline double Quantile(const std::function<double(double)>& cdf, double q, double lo, double hi) {
  for (int step = 0; step < 200; ++step) {
    const double mid = lo + (hi - lo) / 2.0;
    (cdf(mid) < q ? lo : hi) = mid;
  }
  return lo;
}

// Continuous draws against a distribution function, over cells bounded by
// the single-precision values nearest its 5% quantiles that lie in
// [lowest, highest]. A draw rounds to the nearest single-precision value,
// so the chance of falling below a bound e is the function at the midpoint
// of e and the value below it.
inline ChiSquare ValueTest(const std::vector<float>& draws,
                           const std::function<double(double)>& cdf, double lowest,
                           double highest) {
  std::vector<float> edges = {static_cast<float>(lowest), static_cast<float>(highest)};
  for (int k = 1; k < 20; ++k)
    if (cdf(lowest) < k / 20.0 && cdf(highest) > k / 20.0)
      edges.push_back(static_cast<float>(Quantile(cdf, k / 20.0, lowest, highest)));
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  std::vector<double> observed(edges.size() + 1, 0.0);
  for (float x : draws) observed[std::upper_bound(edges.begin(), edges.end(), x) - edges.begin()]++;
  const double n = static_cast<double>(draws.size());
  Cells cells;
  double below = 0.0;
  for (std::size_t i = 0; i <= edges.size(); ++i) {
    const double f =
        i < edges.size()
            ? cdf((static_cast<double>(edges[i]) + std::nextafter(edges[i], -1.0f)) / 2.0)
            : 1.0;
    cells.Add(observed[i], n * (f - below));
    cells.CloseWhenAtLeast(20.0);
    below = f;
  }
  return cells.Result();
}

}  // namespace pelorvaine::testing

#endif
