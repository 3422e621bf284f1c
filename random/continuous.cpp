// Continuous deviates; every routine keeps its set-up for repeated
// parameters in one state record.
#include "random/continuous.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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

struct ContinuousState {
  // standardGamma, step 1 and step 4 set-ups.
  float lastA1 = 0.0f, s2 = 0.0f, s = 0.0f, d = 0.0f;
  float lastA2 = 0.0f, q0 = 0.0f, b = 0.0f, si = 0.0f, c = 0.0f;
  // GENBET.
  bool betaSet = false;
  float lastAA = 0.0f, lastBB = 0.0f;
  float betaA = 0.0f, betaB = 0.0f, alpha = 0.0f, beta = 0.0f, gamma = 0.0f, delta = 0.0f;
  float k1 = 0.0f, k2 = 0.0f;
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

// BB and BC share this transform of the first uniform.
float BetaW(float v, float a) { return v > 89.0f ? kHuge : a * std::exp(v); }

void BetaSetUp(float aa, float bb) {
  ContinuousState& g = state;
  if (std::min(aa, bb) > 1.0f) {
    g.betaA = std::min(aa, bb);
    g.betaB = std::max(aa, bb);
    g.alpha = g.betaA + g.betaB;
    g.beta = std::sqrt((g.alpha - 2.0f) / (2.0f * g.betaA * g.betaB - g.alpha));
    g.gamma = g.betaA + 1.0f / g.beta;
  } else {
    g.betaA = std::max(aa, bb);
    g.betaB = std::min(aa, bb);
    g.alpha = g.betaA + g.betaB;
    g.beta = 1.0f / g.betaB;
    g.delta = 1.0f + g.betaA - g.betaB;
    g.k1 = g.delta * (0.0138889f + 0.0416667f * g.betaB) / (g.betaA * g.beta - 0.777778f);
    g.k2 = 0.25f + (0.5f + 0.25f / g.delta) * g.betaB;
  }
}

// Cheng's BB (both shapes above 1): w for the smaller shape.
float BetaBB() {
  const ContinuousState& g = state;
  for (;;) {
    const float u1 = uniformDeviate(), u2 = uniformDeviate();
    const float v = g.beta * std::log(u1 / (1.0f - u1));
    const float w = BetaW(v, g.betaA);
    const float z = u1 * u1 * u2;
    const float r = g.gamma * v - 1.3862944f;
    const float s = g.betaA + r - w;
    if (s + 2.609438f >= 5.0f * z) return w;
    const float t = std::log(z);
    if (s > t) return w;
    if (!(r + g.alpha * std::log(g.alpha / (g.betaB + w)) < t)) return w;
  }
}

// Cheng's BC (a shape of 1 or less): w for the larger shape.
float BetaBC() {
  const ContinuousState& g = state;
  for (;;) {
    const float u1 = uniformDeviate(), u2 = uniformDeviate();
    float z;
    if (u1 < 0.5f) {
      const float y = u1 * u2;
      z = u1 * y;
      if (0.25f * u2 + z - y >= g.k1) continue;
    } else {
      z = u1 * u1 * u2;
      if (z <= 0.25f) return BetaW(g.beta * std::log(u1 / (1.0f - u1)), g.betaA);
      if (z >= g.k2) continue;
    }
    const float v = g.beta * std::log(u1 / (1.0f - u1));
    const float w = BetaW(v, g.betaA);
    if (!(g.alpha * (std::log(g.alpha / (g.betaB + w)) + v) - 1.3862944f < std::log(z))) return w;
  }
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
    if (aa <= 0.0f || bb <= 0.0f) {
      std::fputs(" AA or BB <= 0 in GENBET - Abort!", stderr);
      std::fprintf(stderr, " AA: %16.6E BB %16.6E\n", aa, bb);
      Stop();
    }
    g.betaSet = true;
    g.lastAA = aa;
    g.lastBB = bb;
    BetaSetUp(aa, bb);
  }
  const bool bb1 = std::min(aa, bb) > 1.0f;
  for (;;) {
    const float w = bb1 ? BetaBB() : BetaBC();
    const float x = aa == g.betaA ? w / (g.betaB + w) : g.betaB / (g.betaB + w);
    // A uniform of exactly 1.0 makes w huge and the quotient round to an end
    // point, which a beta deviate never takes.
    if (x > 0.0f && x < 1.0f) return x;
  }
}

}  // namespace pelorvaine
