// Discrete deviates; the Poisson and binomial set-ups for repeated
// parameters live in one state record.
#include "random/discrete.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "random/continuous.h"
#include "random/generators.h"

namespace pelorvaine {

namespace {

// The largest mean a Poisson draw accepts: PD's largest count, below
// mu + 25 sqrt(mu), then still fits 32 bits.
constexpr float kLargestPoissonMean = 2.0e9f;

// 0! to 9!, used where PoissonF forms mu^k / k! directly; the index must stay below 10.
constexpr float kFactorial[10] = {1.0f,   1.0f,   2.0f,    6.0f,     24.0f,
                                  120.0f, 720.0f, 5040.0f, 40320.0f, 362880.0f};
// a0 .. a7 of PD.
constexpr float kPoissonA[8] = {-0.5f,       0.3333333f, -0.2500068f, 0.2000118f,
                                -0.1661269f, 0.1421878f, -0.1384794f, 0.1250060f};

// Working values of both Poisson methods, kept between calls. lastMeanA guards s, d and l.
// meanPSet with lastMeanP guards either the PoissonStepP coefficients or the small-mean table; one
// key serves both because large means are at least 10 and small ones below it, so a stored mean
// cannot match across the two.
struct PoissonState {
  float lastMeanA = 0.0f, s = 0.0f, d = 0.0f;
  std::int32_t l = 0;
  bool meanPSet = false;
  float lastMeanP = 0.0f;
  float omega = 0.0f, b1 = 0.0f, b2 = 0.0f, c0 = 0.0f, c1 = 0.0f, c2 = 0.0f, c3 = 0.0f, c = 0.0f;
  float cum[36] = {};  // cum[1 .. 35]
  // l35 is the highest filled index of cum; m is where a table search may start.
  std::int32_t l35 = 0, m = 0;
  float p = 0.0f, q = 0.0f, p0 = 0.0f;
};

// Constants for the last n and prob. p is the smaller of prob and 1 - prob. When xnp is below 30
// only qn, r and g are refreshed, otherwise only the fields from ffm on, so the unused group may
// belong to earlier parameters.
struct BinomialState {
  bool set = false;
  float lastProb = 0.0f;
  std::int32_t lastN = 0;
  float p = 0.0f, q = 0.0f, xnp = 0.0f;
  float qn = 0.0f, r = 0.0f, g = 0.0f;
  float ffm = 0.0f, fm = 0.0f, xnpq = 0.0f, p1 = 0.0f, xm = 0.0f, xl = 0.0f, xr = 0.0f, c = 0.0f;
  float xll = 0.0f, xlr = 0.0f, p2 = 0.0f, p3 = 0.0f, p4 = 0.0f;
  std::int32_t m = 0;
};

PoissonState poisson;
BinomialState binomial;

// Unlike stopWithMessage, adds no line end to the text.
[[noreturn]] void StopWith(const char* text) {
  std::fputs(text, stderr);
  std::exit(1);
}

// The values px, py, fx, fy of step F of PD for the count k.
struct PoissonTerms {
  float px, py, fx, fy;
};

// Gives two densities at k, each split into factor and exponent: py exp(px) is the Poisson
// probability, fy exp(fx) the corrected normal one. It reads s, omega and c0 .. c3 from the shared
// state, so PoissonStepP must have run for this mu.
PoissonTerms PoissonF(float mu, std::int32_t k, float fk, float dk) {
  const PoissonState& st = poisson;
  PoissonTerms f;
  if (k < 10) {
    f.px = -mu;
    f.py = std::pow(mu, static_cast<float>(k)) / kFactorial[k];
  } else {
    // Stirling correction 1/(12k) - 1/(360k^3): 4.8 / 12^3 is 1/360. The branch has k >= 10, so
    // the divisions by fk are defined.
    float del = 0.08333333f / fk;
    del -= 4.8f * del * del * del;
    const float v = dk / fk;
    // For small v, log(1 + v) and v nearly cancel, so a Horner series in v replaces the logarithm;
    // the loop handles a7 down to a1 and a0 is added afterwards.
    if (std::fabs(v) <= 0.25f) {
      float poly = 0.0f;
      for (int j = 7; j >= 1; --j) poly = (poly + kPoissonA[j]) * v;
      f.px = fk * v * v * (poly + kPoissonA[0]) - del;
    } else {
      f.px = fk * std::log(1.0f + v) - dk - del;
    }
    f.py = 0.3989423f / std::sqrt(fk);
  }
  // k was truncated from a real value, so the normal density is taken at k + 0.5, the middle of
  // the interval that maps to k.
  const float x = (0.5f - dk) / st.s;
  const float xx = x * x;
  f.fx = -0.5f * xx;
  f.fy = st.omega * (((st.c3 * xx + st.c2) * xx + st.c1) * xx + st.c0);
  return f;
}

// Needs st.s for this mean, which PoissonLargeMean sets first. The work is put off until both
// quick acceptances have failed, since many draws do not need it.
void PoissonStepP(float mu) {
  PoissonState& st = poisson;
  st.meanPSet = true;
  st.lastMeanP = mu;
  st.omega = 0.3989423f / st.s;
  st.b1 = 0.04166667f / mu;
  st.b2 = 0.3f * st.b1 * st.b1;
  st.c3 = 0.1428571f * st.b1 * st.b2;
  st.c2 = st.b2 - 15.0f * st.c3;
  st.c1 = st.b1 - 6.0f * st.b2 + 45.0f * st.c3;
  st.c0 = 1.0f - st.b1 + 3.0f * st.b2 - 15.0f * st.c3;
  st.c = 0.1069f / mu;
}

std::int32_t PoissonLargeMean(float mu) {
  PoissonState& st = poisson;
  if (mu != st.lastMeanA) {
    st.lastMeanA = mu;
    st.s = std::sqrt(mu);
    st.d = 6.0f * mu * mu;
    // Counts from l upward are accepted at once. For mu = 10, l is 8 and d is 600.
    st.l = static_cast<std::int32_t>(mu - 1.1484f);
  }
  const float g = mu + st.s * standardNormal();
  std::int32_t k = 0;
  float fk = 0.0f, dk = 0.0f, u = 0.0f;
  if (g >= 0.0f) {
    k = static_cast<std::int32_t>(g);
    if (k >= st.l) return k;
    fk = static_cast<float>(k);
    dk = mu - fk;
    u = uniformDeviate();
    // Cheap acceptance without exponentials. With mu = 10 and k = 5, dk^3 is 125, so any u of at
    // least 125 / 600, about 0.208, returns 5.
    if (st.d * u >= dk * dk * dk) return k;
  }
  if (!st.meanPSet || mu != st.lastMeanP) PoissonStepP(mu);
  // A negative normal deviate has no candidate count and goes straight to the loop. Otherwise the
  // same u that failed the quick test is reused, so no second uniform may be drawn here.
  if (g >= 0.0f) {
    const PoissonTerms f = PoissonF(mu, k, fk, dk);
    if (f.fy - u * f.fy <= f.py * std::exp(f.px - f.fx)) return k;
  }
  // Rejection from a double exponential centred at 1.8: the sign of u picks the side, and its
  // magnitude then serves as the uniform of the acceptance test.
  for (;;) {
    float e, t;
    do {
      e = standardExponential();
      u = 2.0f * uniformDeviate() - 1.0f;
      t = 1.8f + transferSign(e, u);
    } while (!(t > -0.6744f));
    // t above -0.6744 with mu >= 10 keeps the argument above 7.8, so k cannot be negative.
    k = static_cast<std::int32_t>(mu + st.s * t);
    fk = static_cast<float>(k);
    dk = mu - fk;
    const PoissonTerms f = PoissonF(mu, k, fk, dk);
    if (st.c * std::fabs(u) <= f.py * std::exp(f.px + e) - f.fy * std::exp(f.fx + e)) return k;
  }
}

// Inversion against a table of cumulative probabilities that grows only as far as draws have
// needed. For a mean of zero or less, exp(-mu) is at least 1 and each draw returns 0.
std::int32_t PoissonSmallMean(float mu) {
  PoissonState& st = poisson;
  // Makes the next large-mean call recompute s, d and l.
  st.lastMeanA = 0.0f;
  if (!st.meanPSet || mu != st.lastMeanP) {
    st.meanPSet = true;
    st.lastMeanP = mu;
    st.m = std::max(1, static_cast<std::int32_t>(mu));
    st.l35 = 0;
    // p is the latest single probability and q the running sum; both persist so that a later call
    // can extend the table from l35.
    st.p = st.q = st.p0 = std::exp(-mu);
  }
  for (;;) {
    const float u = uniformDeviate();
    if (u <= st.p0) return 0;
    if (st.l35 > 0) {
      // For means below 10 the cumulative probability of m - 1 is under 0.458 (about 0.456 for
      // mean 9), so a larger u can skip the entries before m. The min keeps the start inside the
      // filled part.
      const std::int32_t j = u > 0.458f ? std::min(st.l35, st.m) : 1;
      for (std::int32_t k = j; k <= st.l35; ++k)
        if (u <= st.cum[k]) return k;
      // The table is full and u lies above its last entry, so only a new uniform can help.
      if (st.l35 == 35) continue;
    }
    for (std::int32_t k = st.l35 + 1; k <= 35; ++k) {
      st.p = st.p * mu / static_cast<float>(k);
      st.q += st.p;
      st.cum[k] = st.q;
      if (u <= st.q) {
        st.l35 = k;
        return k;
      }
    }
    // Reached when u exceeds the sum through 35; the table is now complete and the outer loop
    // draws again.
    st.l35 = 35;
  }
}

// Expects b.p and b.q to be set already. The threshold of 30 must match the one in
// binomialDeviate, which picks the method whose constants were prepared here.
void BinomialSetUp(std::int32_t n) {
  BinomialState& b = binomial;
  b.xnp = static_cast<float>(n) * b.p;
  b.lastN = n;
  if (b.xnp < 30.0f) {
    // q^n from p in double: q rounded to single precision carries its
    // rounding to the n-th power (n = 1e8, p = 7.5e-8: a factor of 4.7), and
    // the inversion then cuts the distribution short.
    b.qn = static_cast<float>(std::pow(1.0 - static_cast<double>(b.p), static_cast<double>(n)));
    b.r = b.p / b.q;
    // With r = p / q and g = (n + 1) r, the probability of x is that of x - 1 times g / x - r.
    // Adding 1.0 in double avoids integer overflow at the largest n.
    b.g = b.r * static_cast<float>(n + 1.0);
    return;
  }
  // (n + 1) p, whose integer part m is the most probable count.
  b.ffm = b.xnp + b.p;
  b.m = static_cast<std::int32_t>(b.ffm);
  b.fm = static_cast<float>(b.m);
  b.xnpq = b.xnp * b.q;
  // Half-width of the central triangle, a whole number plus one half. For n = 100 and p = 0.4,
  // xnpq is 24, p1 is 7.5, and the triangle runs from 33 to 48 around 40.5.
  b.p1 =
      static_cast<float>(static_cast<std::int32_t>(2.195f * std::sqrt(b.xnpq) - 4.6f * b.q)) + 0.5f;
  b.xm = b.fm + 0.5f;
  b.xl = b.xm - b.p1;
  b.xr = b.xm + b.p1;
  b.c = 0.134f + 20.5f / (15.3f + b.fm);
  float al = (b.ffm - b.xl) / (b.ffm - b.xl * b.p);
  b.xll = al * (1.0f + 0.5f * al);
  al = (b.xr - b.ffm) / (b.xr * b.q);
  b.xlr = al * (1.0f + 0.5f * al);
  // p1 .. p4 are cumulative areas: triangle, parallelograms, left tail, right tail. One uniform
  // scaled by p4 therefore selects a region.
  b.p2 = b.p1 * (1.0f + b.c + b.c);
  b.p3 = b.p2 + b.c / b.xll;
  b.p4 = b.p3 + b.c / b.xlr;
}

std::int32_t BinomialInversion() {
  const BinomialState& b = binomial;
  for (;;) {
    std::int32_t ix = 0;
    float f = b.qn;
    float u = uniformDeviate();
    for (;;) {
      if (u < f) return ix;
      // The terms may not use up a u at or near 1. With p = 0, for example, u = 1 leaves 0, which
      // is not below a term of 0; past 110 a new uniform is drawn.
      if (ix > 110) break;
      u -= f;
      ++ix;
      f *= b.g / static_cast<float>(ix) - b.r;
    }
  }
}

// Series for the Stirling correction of a log-factorial, starting 1 / (12y) - 1 / (360y^3).
double Stirling(double y) {
  const double y2 = y * y;
  return (13860.0 - (462.0 - (132.0 - (99.0 - 140.0 / y2) / y2) / y2) / y2) / y / 166320.0;
}

// Acceptance of BTPE for the count ix with the value v.
bool BtpeAccepts(std::int32_t n, std::int32_t ix, float v) {
  const BinomialState& b = binomial;
  const std::int32_t k = std::abs(ix - b.m);
  const float fkk = static_cast<float>(k);
  // Near the mode, or far out relative to the variance, the ratio of the probability of ix to that
  // of m is built by recurrence. At most one of the two loops runs: upward counts multiply,
  // downward counts divide.
  if (k <= 20 || fkk >= b.xnpq / 2.0f - 1.0f) {
    float f = 1.0f;
    const float r = b.p / b.q;
    const float g = static_cast<float>(n + 1.0) * r;
    for (std::int32_t i = b.m + 1; i <= ix; ++i) f *= g / static_cast<float>(i) - r;
    for (std::int32_t i = ix + 1; i <= b.m; ++i) f /= g / static_cast<float>(i) - r;
    return v <= f;
  }
  // Bounds around the normal log-density tt that settle many draws cheaply. With k = 30 and xnpq =
  // 200, tt is -2.25 and rho about 0.314: below -2.564 accepts, above -1.936 rejects, and only the
  // gap needs the full formula.
  const float rho =
      (fkk / b.xnpq) * ((fkk * (fkk / 3.0f + 0.625f) + 0.1666666666666f) / b.xnpq + 0.5f);
  const float tt = -fkk * fkk / (2.0f * b.xnpq);
  const float lv = std::log(v);
  if (lv < tt - rho) return true;
  if (lv > tt + rho) return false;
  // The terms below grow with n and cancel down to the log-density: in
  // single precision the rounding of n itself (a spacing of 8 at 1e8) would
  // decide the draw.
  const double x1 = ix + 1.0;
  const double f1 = b.fm + 1.0;
  const double z = n + 1.0 - b.fm;
  const double w = n - ix + 1.0;
  return lv <= b.xm * std::log(f1 / x1) + (n - b.m + 0.5) * std::log(z / w) +
                   (ix - b.m) * std::log(w * b.p / (x1 * b.q)) + Stirling(f1) + Stirling(z) +
                   Stirling(x1) + Stirling(w);
}

std::int32_t BinomialBtpe(std::int32_t n) {
  const BinomialState& b = binomial;
  for (;;) {
    const float u = uniformDeviate() * b.p4;
    float v = uniformDeviate();
    std::int32_t ix;
    // The triangle lies under the scaled distribution, so its points need no acceptance test.
    if (u <= b.p1) return static_cast<std::int32_t>(b.xm - b.p1 * v + u);
    if (u <= b.p2) {
      const float x = b.xl + (u - b.p1) / b.c;
      // Turns v into a height over the triangle's slope; heights outside (0, 1] start over with
      // two new uniforms.
      v = v * b.c + 1.0f - std::fabs(b.xm - x) / b.p1;
      if (v > 1.0f || v <= 0.0f) continue;
      ix = static_cast<std::int32_t>(x);
    } else if (u <= b.p3) {
      ix = static_cast<std::int32_t>(b.xl + std::log(v) / b.xll);
      if (ix < 0) continue;
      // Rescales v by the height of the exponential tail at ix, so that BtpeAccepts can compare it
      // with the probability ratio.
      v = v * (u - b.p2) * b.xll;
    } else {
      ix = static_cast<std::int32_t>(b.xr - std::log(v) / b.xlr);
      if (ix > n) continue;
      v = v * (u - b.p3) * b.xlr;
    }
    if (BtpeAccepts(n, ix, v)) return ix;
  }
}

}  // namespace

std::int32_t ignuin(std::int32_t low, std::int32_t high) {
  if (low > high) StopWith(" low > high in ignuin - ABORT");
  // Taken in 64 bits because the difference of two 32-bit integers may not fit in 32.
  const std::int64_t range = static_cast<std::int64_t>(high) - low;
  if (range > 2147483561) StopWith(" high - low too large in ignuin - ABORT");
  if (range == 0) return low;
  const std::int64_t ranp1 = range + 1;
  const std::int64_t maxnow = ranp1 * (2147483561 / ranp1);
  std::int64_t ign;
  do {
    ign = static_cast<std::int64_t>(nextRawInteger()) - 1;
  } while (ign > maxnow);
  return static_cast<std::int32_t>(low + ign % ranp1);
}

// Fisher-Yates shuffle: position i receives a random element of those from i to n. The last step
// has a single choice, for which ignuin uses no random number.
void randomPermutation(std::int32_t* values, std::int32_t n) {
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::int32_t j = ignuin(i, n);
    std::swap(values[i - 1], values[j - 1]);
  }
}

std::int32_t poissonDeviate(float mu) {
  if (!std::isfinite(mu) || mu > kLargestPoissonMean)
    stopWithMessage("MU is NaN, infinite or above 2.0E9 in poissonDeviate");
  return mu >= 10.0f ? PoissonLargeMean(mu) : PoissonSmallMean(mu);
}

std::int32_t binomialDeviate(std::int32_t n, float prob) {
  if (n < 0) stopWithMessage("N < 0 in binomialDeviate");
  if (!(prob >= 0.0f && prob <= 1.0f))
    stopWithMessage("PROB is NaN or outside [0, 1] in binomialDeviate");
  BinomialState& b = binomial;
  // The set flag is needed because a first prob of 0 would equal the initial lastProb.
  if (!b.set || prob != b.lastProb) {
    b.set = true;
    b.lastProb = prob;
    b.p = std::min(prob, 1.0f - prob);
    b.q = 1.0f - b.p;
    BinomialSetUp(n);
  } else if (n != b.lastN) {
    BinomialSetUp(n);
  }
  std::int32_t ix = b.xnp < 30.0f ? BinomialInversion() : BinomialBtpe(n);
  // The draw was made with the smaller probability. For prob = 0.7 and n = 10, ix counts failures
  // at 0.3, so 2 becomes 8.
  if (b.lastProb > 0.5f) ix = n - ix;
  return ix;
}

std::int32_t IGNNBN(std::int32_t n, float p) {
  if (n < 0) stopWithMessage("N < 0 in IGNNBN");
  if (p <= 0.0f) stopWithMessage("P <= 0 in IGNNBN");
  if (p >= 1.0f) stopWithMessage("P >= 1 in IGNNBN");
  // NaN passes both comparisons above, so it needs its own test.
  if (std::isnan(p)) stopWithMessage("P is NaN in IGNNBN");
  // The mean count; a drawn Poisson mean beyond the limit (a rare gamma
  // deviate far above this mean) stops in poissonDeviate.
  if (n * (1.0 - p) / p > kLargestPoissonMean)
    stopWithMessage("N (1 - P) / P above 2.0E9 in IGNNBN");
  // A Poisson draw whose mean is gamma distributed is negative binomial. For n = 3 and p = 0.25
  // the rate is 1/3 and the gamma mean 9.
  const float y = gammaDeviate(p / (1.0f - p), static_cast<float>(n));
  return poissonDeviate(y);
}

void GENMUL(std::int32_t n, const float* p, std::int32_t ncat, std::int32_t* counts) {
  if (n < 0) stopWithMessage("N < 0 in GENMUL");
  if (ncat <= 1) stopWithMessage("NCAT <= 1 in GENMUL");
  float ptot = 0.0f;
  for (std::int32_t i = 0; i < ncat - 1; ++i) {
    if (p[i] < 0.0f) stopWithMessage("Some P(i) < 0 in GENMUL");
    if (p[i] > 1.0f) stopWithMessage("Some P(i) > 1 in GENMUL");
    if (std::isnan(p[i])) stopWithMessage("Some P(i) is NaN in GENMUL");
    ptot += p[i];
  }
  if (ptot > 0.99999f) stopWithMessage("Sum of P(i) > 1 in GENMUL");
  std::int32_t ntot = n;
  float sum = 1.0f;
  // Cleared first because the loop returns early once all events are placed, leaving the later
  // categories at 0.
  std::fill(counts, counts + ncat, 0);
  // Each category is binomial among the events left, with its share of the remaining probability.
  // For p = 0.2, 0.3 the second draw uses 0.3 / 0.8 = 0.375.
  for (std::int32_t icat = 0; icat < ncat - 1; ++icat) {
    // Rounding of the remaining sum must not push a share above 1.
    counts[icat] = binomialDeviate(ntot, std::min(p[icat] / sum, 1.0f));
    ntot -= counts[icat];
    if (ntot <= 0) return;
    sum -= p[icat];
  }
  counts[ncat - 1] = ntot;
}

}  // namespace pelorvaine
