// Continuous deviates; every routine keeps its set-up for repeated
// parameters in one state record.
#include "random/continuous.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "random/generators.h"
#include "random/normal_tables.h"

namespace pelorvaine {

namespace {

// Quantiles of 1/2 + i/64, i = 0..31, as published with the FL method.
constexpr float kQuantile[32] = {
    0.0f,       0.03917609f, 0.07841241f, 0.11777f,   0.1573107f, 0.1970991f, 0.2372021f,
    0.2776904f, 0.3186394f,  0.36013f,    0.4022501f, 0.4450965f, 0.4887764f, 0.5334097f,
    0.5791322f, 0.626099f,   0.6744898f,  0.7245144f, 0.7764218f, 0.8305109f, 0.8871466f,
    0.9467818f, 1.00999f,    1.077516f,   1.150349f,  1.229859f,  1.318011f,  1.417797f,
    1.534121f,  1.67594f,    1.862732f,   2.153875f};

// q[1..8]: sums over i = 1..k of (ln 2)^i / i!; q[8] is exactly 1.
constexpr float kExponentialSum[8] = {0.6931472f, 0.9333737f, 0.9888778f, 0.9984959f,
                                      0.9998293f, 0.9999833f, 0.9999986f, 1.0f};

constexpr float kGammaQ[7] = {0.04166669f, 0.02083148f, 0.00801191f, 0.00144121f,
                              -0.00007388f, 0.00024511f, 0.0002424f};
constexpr float kGammaA[7] = {0.3333333f,  -0.250003f, 0.2000062f, -0.1662921f,
                              0.1423657f, -0.1367177f, 0.1233795f};
constexpr float kGammaE[5] = {1.0f, 0.4999897f, 0.166829f, 0.0407753f, 0.010293f};

constexpr float kHuge = 1.0e38f;

// The beta deviates nearest to 0 and 1 strictly inside the unit interval.
constexpr float kAboveZero = std::numeric_limits<float>::denorm_min();
constexpr float kBelowOne = 1.0f - 0x1p-24f;

// Shapes within which Cheng's methods keep their published single
// precision: their acceptance tests subtract terms of the size of the shapes
// (rounded to shape x 2^-24), and the reciprocal of the smaller shape must
// stay far from overflow. Other shapes are drawn in double precision.
constexpr float kSmallestSingleShape = 0x1p-100f;
constexpr float kLargestSingleShape = 0x1p16f;

struct ContinuousState {
  // standardGamma, step 1 and step 4 set-ups.
  float lastA1 = 0.0f, s2 = 0.0f, s = 0.0f, d = 0.0f;
  float lastA2 = 0.0f, q0 = 0.0f, b = 0.0f, si = 0.0f, c = 0.0f;
  // GENBET; the set-up holds single-precision values exactly when
  // betaInDouble is false.
  bool betaSet = false, betaInDouble = false;
  float lastAA = 0.0f, lastBB = 0.0f;
  double betaA = 0.0, betaB = 0.0, alpha = 0.0, beta = 0.0, gamma = 0.0, delta = 0.0;
  double k1 = 0.0, k2 = 0.0;
};

ContinuousState state;

[[noreturn]] void Stop() { std::exit(1); }

// Horner sum ((...(c[n-1] x + c[n-2]) x + ...) + c[0]) x.
float SeriesTimesX(const float* c, int n, float x) {
  float sum = 0.0f;
  for (int k = n - 1; k >= 0; --k) sum = (sum + c[k]) * x;
  return sum;
}

float GammaQ(float t, float v) {
  const ContinuousState& g = state;
  if (std::fabs(v) <= 0.25f) return g.q0 + 0.5f * t * t * SeriesTimesX(kGammaA, 7, v);
  return g.q0 - g.s * t + 0.25f * t * t + 2.0f * g.s2 * std::log(1.0f + v);
}

// Step 4 of GD: the constants of the second stage for shape a.
void GammaSecondStage(float a) {
  ContinuousState& g = state;
  g.lastA2 = a;
  const float r = 1.0f / a;
  g.q0 = SeriesTimesX(kGammaQ, 7, r);
  if (a <= 3.686f) {
    g.b = 0.463f + g.s + 0.178f * g.s2;
    g.si = 1.235f;
    g.c = 0.195f / g.s - 0.079f + 0.16f * g.s;
  } else if (a <= 13.022f) {
    g.b = 1.654f + 0.0076f * g.s2;
    g.si = 1.68f / g.s + 0.275f;
    g.c = 0.062f / g.s + 0.024f;
  } else {
    g.b = 1.77f;
    g.si = 0.75f;
    g.c = 0.1515f / g.s;
  }
}

float GammaSmallShape(float a) {
  state.lastA1 = 0.0f;
  const float b0 = 1.0f + 0.3678794f * a;
  for (;;) {
    const float p = b0 * uniformDeviate();
    if (p >= 1.0f) {
      const float x = -std::log((b0 - p) / a);
      if (standardExponential() >= (1.0f - a) * std::log(x)) return x;
    } else {
      const float x = std::exp(std::log(p) / a);
      if (standardExponential() >= x) return x;
    }
  }
}

// Forsythe's comparison chain of FL: accepts when ustar exceeds the
// exponent tt, or when a run of falling uniforms starting below it has odd
// length. On rejection the caller draws afresh.
bool ForsytheAccepts(float ustar, float tt) {
  for (;;) {
    if (ustar > tt) return true;
    const float u = uniformDeviate();
    if (ustar < u) return false;
    tt = u;
    ustar = uniformDeviate();
  }
}

// The cap of w in BB and BC: beyond it the deviate is 0 or 1 at the
// precision of the result.
template <typename Real>
struct BetaCap;
template <>
struct BetaCap<float> {
  static constexpr float exponent = 89.0f, huge = kHuge;
};
template <>
struct BetaCap<double> {
  static constexpr double exponent = 700.0, huge = 1.0e300;
};

// BB and BC share this transform of the first uniform; a w that overflows
// short of the exponent cap is capped too.
template <typename Real>
Real BetaW(Real v, Real a) {
  const Real w = v > BetaCap<Real>::exponent ? BetaCap<Real>::huge : a * std::exp(v);
  return std::isinf(w) ? BetaCap<Real>::huge : w;
}

template <typename Real>
void BetaSetUp(Real aa, Real bb) {
  ContinuousState& g = state;
  const Real a = std::min(aa, bb) > 1 ? std::min(aa, bb) : std::max(aa, bb);
  const Real b = std::min(aa, bb) > 1 ? std::max(aa, bb) : std::min(aa, bb);
  const Real alpha = a + b;
  g.betaA = a;
  g.betaB = b;
  g.alpha = alpha;
  if (std::min(aa, bb) > 1) {
    const Real beta = std::sqrt((alpha - 2) / (2 * a * b - alpha));
    g.beta = beta;
    g.gamma = a + 1 / beta;
  } else {
    const Real beta = 1 / b;
    const Real delta = 1 + a - b;
    g.beta = beta;
    g.delta = delta;
    g.k1 = delta * (Real(0.0138889) + Real(0.0416667) * b) / (a * beta - Real(0.777778));
    g.k2 = Real(0.25) + (Real(0.5) + Real(0.25) / delta) * b;
  }
}

// Cheng's BB (both shapes above 1): w for the smaller shape.
template <typename Real>
Real BetaBB() {
  const ContinuousState& g = state;
  const Real a = static_cast<Real>(g.betaA), b = static_cast<Real>(g.betaB);
  const Real alpha = static_cast<Real>(g.alpha), beta = static_cast<Real>(g.beta);
  const Real gamma = static_cast<Real>(g.gamma);
  for (;;) {
    const Real u1 = uniformDeviate(), u2 = uniformDeviate();
    const Real v = beta * std::log(u1 / (1 - u1));
    const Real w = BetaW(v, a);
    const Real z = u1 * u1 * u2;
    const Real r = gamma * v - Real(1.3862944);
    const Real s = a + r - w;
    if (s + Real(2.609438) >= 5 * z) return w;
    const Real t = std::log(z);
    if (s > t) return w;
    if (!(r + alpha * std::log(alpha / (b + w)) < t)) return w;
  }
}

// Cheng's BC (a shape of 1 or less): w for the larger shape.
template <typename Real>
Real BetaBC() {
  const ContinuousState& g = state;
  const Real a = static_cast<Real>(g.betaA), b = static_cast<Real>(g.betaB);
  const Real alpha = static_cast<Real>(g.alpha), beta = static_cast<Real>(g.beta);
  const Real k1 = static_cast<Real>(g.k1), k2 = static_cast<Real>(g.k2);
  for (;;) {
    const Real u1 = uniformDeviate(), u2 = uniformDeviate();
    Real z;
    if (u1 < Real(0.5)) {
      const Real y = u1 * u2;
      z = u1 * y;
      if (Real(0.25) * u2 + z - y >= k1) continue;
    } else {
      z = u1 * u1 * u2;
      if (z <= Real(0.25)) return BetaW(beta * std::log(u1 / (1 - u1)), a);
      if (z >= k2) continue;
    }
    const Real v = beta * std::log(u1 / (1 - u1));
    const Real w = BetaW(v, a);
    if (!(alpha * (std::log(alpha / (b + w)) + v) - Real(1.3862944) < std::log(z))) return w;
  }
}

// One beta deviate in the precision Real. A result that rounds to an end
// point becomes the nearest value inside, so that the mass stays on its side.
template <typename Real>
float BetaDeviate(float aa, float bb) {
  const ContinuousState& g = state;
  const Real w = std::min(aa, bb) > 1.0f ? BetaBB<Real>() : BetaBC<Real>();
  const Real b = static_cast<Real>(g.betaB);
  const float x = static_cast<float>(aa == g.betaA ? w / (b + w) : b / (b + w));
  return std::min(std::max(x, kAboveZero), kBelowOne);
}

[[noreturn]] void StopForBetaShapes(const char* text, float aa, float bb) {
  std::fputs(text, stderr);
  std::fprintf(stderr, " AA: %16.6E BB %16.6E\n", aa, bb);
  Stop();
}

// A quotient beyond single precision is reported and replaced by 1.0e38.
bool Overflows(float xnum, float xden) {
  return static_cast<double>(xden) <= 9.999999999998E-39 * static_cast<double>(xnum);
}

void ReportOverflow(const char* name, float xnum, float xden) {
  std::fprintf(stderr, " %s - generated numbers would cause overflow", name);
  std::fprintf(stderr, " Numerator %16.6E Denominator %16.6E\n", xnum, xden);
  std::fprintf(stderr, " %s returning 1.0E38", name);
}

}  // namespace

float transferSign(float value, float sign) {
  if ((sign > 0.0f && value < 0.0f) || (sign < 0.0f && value > 0.0f)) return -value;
  return value;
}

float GENUNF(float low, float high) {
  if (low > high) {
    std::fprintf(stderr, "LOW > HIGH in GENUNF: LOW %16.6E HIGH: %16.6E\n", low, high);
    std::fputs("Abort", stderr);
    Stop();
  }
  return low + (high - low) * uniformDeviate();
}

float standardNormal() {
  using namespace normal_tables;
  const float* a = kQuantile;
  // The d, t and h tables are numbered from 1.
  auto d = [](int i) { return kTailStep[i - 1]; };
  auto t = [](int i) { return kDirectBound[i - 1]; };
  auto h = [](int i) { return kDirectStretch[i - 1]; };
  float u = uniformDeviate();
  const float sign = u > 0.5f ? 1.0f : 0.0f;
  u += u - sign;
  u = 32.0f * u;
  int i = static_cast<int>(u);
  if (i == 32) i = 31;  // the uniform was exactly 1.0
  float aa, w, ustar;
  if (i != 0) {
    ustar = u - static_cast<float>(i);
    aa = a[i - 1];
    for (;;) {
      if (ustar > t(i)) {
        w = (ustar - t(i)) * h(i);
        break;
      }
      u = uniformDeviate();
      w = u * (a[i] - aa);
      if (ForsytheAccepts(ustar, (0.5f * w + aa) * w)) break;
      ustar = uniformDeviate();
    }
  } else {
    // Tail: each halving of u steps one tail quantile further out. The
    // smallest uniform allows at most 25 halvings, so i stays within d.
    i = 6;
    aa = a[31];
    u += u;
    while (u < 1.0f) {
      aa += d(i);
      ++i;
      u += u;
    }
    u -= 1.0f;
    for (;;) {
      w = u * d(i);
      ustar = uniformDeviate();
      if (ForsytheAccepts(ustar, (0.5f * w + aa) * w)) break;
      u = uniformDeviate();
    }
  }
  const float y = aa + w;
  return sign == 1.0f ? -y : y;
}

float normalDeviate(float mean, float sd) { return sd * standardNormal() + mean; }

float standardExponential() {
  auto q = [](int i) { return kExponentialSum[i - 1]; };
  float a = 0.0f;
  float u = uniformDeviate();
  u += u;
  while (u <= 1.0f) {
    a += q(1);
    u += u;
  }
  u -= 1.0f;
  if (u <= q(1)) return a + u;
  int i = 1;
  float ustar = uniformDeviate();
  float umin = ustar;
  do {
    ustar = uniformDeviate();
    umin = std::min(umin, ustar);
    ++i;
  } while (u > q(i));
  return a + umin * q(1);
}

float exponentialDeviate(float mean) { return standardExponential() * mean; }

float standardGamma(float a) {
  if (a == 0.0f) return 0.0f;
  if (a < 0.0f) stopWithMessage("Shape parameter < 0 in standardGamma");
  ContinuousState& g = state;
  if (a != g.lastA1) {
    if (a < 1.0f) return GammaSmallShape(a);
    g.lastA1 = a;
    g.s2 = a - 0.5f;
    g.s = std::sqrt(g.s2);
    g.d = 5.656854f - 12.0f * g.s;
  }
  float t = standardNormal();
  float x = g.s + 0.5f * t;
  const float gx = x * x;
  if (t >= 0.0f) return gx;
  float u = uniformDeviate();
  if (g.d * u <= t * t * t) return gx;
  if (a != g.lastA2) GammaSecondStage(a);
  if (x > 0.0f) {
    const float q = GammaQ(t, t / (g.s + g.s));
    if (std::log(1.0f - u) <= q) return gx;
  }
  for (;;) {
    const float e = standardExponential();
    u = 2.0f * uniformDeviate() - 1.0f;
    t = g.b + transferSign(g.si * e, u);
    if (t < -0.7187449f) continue;
    const float q = GammaQ(t, t / (g.s + g.s));
    if (q <= 0.0f) continue;
    const float w = q <= 0.5f ? SeriesTimesX(kGammaE, 5, q) : std::exp(q) - 1.0f;
    if (g.c * std::fabs(u) > w * std::exp(e - 0.5f * t * t)) continue;
    x = g.s + 0.5f * t;
    return x * x;
  }
}

float gammaDeviate(float rate, float shape) { return standardGamma(shape) / rate; }

float GENCHI(float df) {
  if (df <= 0.0f) {
    std::fputs("DF <= 0 in GENCHI - ABORT", stderr);
    std::fprintf(stderr, "Value of DF: %16.6E\n", df);
    Stop();
  }
  return 2.0f * gammaDeviate(1.0f, df / 2.0f);
}

float GENNCH(float df, float xnonc) {
  if (df <= 1.0f || xnonc < 0.0f) {
    std::fputs("DF <= 1 or XNONC < 0 in GENNCH - ABORT", stderr);
    std::fprintf(stderr, "Value of DF: %16.6E Value of XNONC%16.6E\n", df, xnonc);
    Stop();
  }
  const float chi = GENCHI(df - 1.0f);
  const float normal = normalDeviate(std::sqrt(xnonc), 1.0f);
  return chi + normal * normal;
}

float GENF(float dfn, float dfd) {
  if (dfn <= 0.0f || dfd <= 0.0f) {
    std::fputs("Degrees of freedom nonpositive in GENF - abort!", stderr);
    std::fprintf(stderr, "DFN value: %16.6EDFD value: %16.6E\n", dfn, dfd);
    Stop();
  }
  const float xnum = GENCHI(dfn) / dfn;
  const float xden = GENCHI(dfd) / dfd;
  if (Overflows(xnum, xden)) {
    ReportOverflow("GENF", xnum, xden);
    return kHuge;
  }
  return xnum / xden;
}

float GENNF(float dfn, float dfd, float xnonc) {
  if (dfn <= 1.0f || dfd <= 0.0f || xnonc < 0.0f) {
    std::fputs("In GENNF - Either (1) Numerator DF <= 1.0 or", stderr);
    std::fputs("(2) Denominator DF < 0.0 or ", stderr);
    std::fputs("(3) Noncentrality parameter < 0.0", stderr);
    std::fprintf(stderr, "DFN value: %16.6EDFD value: %16.6EXNONC value: \n%16.6E\n", dfn, dfd,
                 xnonc);
    Stop();
  }
  const float xnum = GENNCH(dfn, xnonc) / dfn;
  const float xden = GENCHI(dfd) / dfd;
  if (Overflows(xnum, xden)) {
    ReportOverflow("GENNF", xnum, xden);
    return kHuge;
  }
  return xnum / xden;
}

float GENBET(float aa, float bb) {
  ContinuousState& g = state;
  if (!g.betaSet || aa != g.lastAA || bb != g.lastBB) {
    if (aa <= 0.0f || bb <= 0.0f) StopForBetaShapes(" AA or BB <= 0 in GENBET - Abort!", aa, bb);
    if (!std::isfinite(aa) || !std::isfinite(bb))
      StopForBetaShapes(" AA or BB not finite in GENBET - Abort!", aa, bb);
    g.betaSet = true;
    g.lastAA = aa;
    g.lastBB = bb;
    g.betaInDouble = std::min(aa, bb) < kSmallestSingleShape ||
                     std::max(aa, bb) > kLargestSingleShape;
    if (g.betaInDouble)
      BetaSetUp<double>(aa, bb);
    else
      BetaSetUp<float>(aa, bb);
  }
  return g.betaInDouble ? BetaDeviate<double>(aa, bb) : BetaDeviate<float>(aa, bb);
}

}  // namespace pelorvaine
