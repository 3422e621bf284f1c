// Score statistics: moments, extreme-value fits and values, compositional
// normalisation, divergences, and the score distribution of the aligners.
#include "dynamic/statistics.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <ostream>

#include "dynamic/alignment_algorithm.h"
#include "dynamic/full_alignment_algorithm.h"
#include "support/diagnostics.h"

namespace pelorvaine {

namespace {

// Turns lists of scores into z-scores, extreme-value parameters and E-values, and solves for the
// lambda that normalises a score matrix. The solvers share one pattern: a function gives f and its
// derivative at a trial lambda, and Newton-Raphson runs on it, with bracketing and bisection as
// the fallback. EVDFit() chains a plain fit, a censored fit and a deviation measure. For the
// aligners, addDistributionScore() gathers scores, fitScoreDistribution() fits them, and
// calculateZScores() and calculateEValues() apply the fit to the results. These steps communicate
// through the score list and the zScore fields, so their order matters.
constexpr const char* kSourceFile = "dynamic/statistics.cpp";

// Indexed by residue code; CheckResidueCodes() has to pass before an entry is read.
constexpr float kBackground[kBackgroundCodes] = {
    0.0756f, 0.0515f, 0.0450f, 0.0529f, 0.0168f, 0.0401f, 0.0634f, 0.0683f,
    0.0223f, 0.0577f, 0.0939f, 0.0595f, 0.0235f, 0.0408f, 0.0491f, 0.0716f,
    0.0570f, 0.0123f, 0.0318f, 0.0654f, 0.0979f, 0.1035f, 0.0649f, 0.0649f};

// A list whose values are all equal has no spread: every value stands at
// z = 0 rather than at a division by zero.
float Standardise(float value, float mean, float spread) {
  return spread == 0.0f ? 0.0f : (value - mean) / spread;
}

Seq<float> SeqOf(const std::vector<float>& values) {
  Seq<float> seq;
  for (float v : values) seq.pushBack(v);
  return seq;
}

struct FitMessages {
  // Printed when the solver switches to bisection, so this message alone does not mean that the
  // fit failed. The other two go with a return of 0.
  const char* newtonFailed;
  const char* bracketFailed;
  const char* bisectionFailed;
};

// Root in lambda of a likelihood equation: Newton-Raphson from 0.2 with at
// most 100 updates, else bracketing from 0.2 and bisection. 1 when found.
template <typename Evaluate>
int SolveLikelihood(const Evaluate& evaluate, double downStep, const FitMessages& messages,
                    float& root) {
  std::ostream& err = DiagnosticStream();
  float lambda = 0.2f;
  float f = 0.0f;
  float df = 0.0f;
  evaluate(lambda, f, df);
  for (int update = 1; update <= 100; ++update) {
    // f / df is the length of the next Newton step, so the search stops once lambda would hardly
    // move. The value reached by the 100th update is not tested.
    if (std::fabs(f / df) < 1e-5) {
      root = lambda;
      return 1;
    }
    lambda = lambda - f / df;
    // The likelihood equations contain 1 / lambda, so lambda has to stay above zero.
    if (lambda <= 0.0f) lambda = 0.001f;
    if (update < 100) evaluate(lambda, f, df);
  }
  err << messages.newtonFailed << std::endl;
  float lower = 0.2f;
  float upper = 0.2f;
  evaluate(0.2f, f, df);
  // f falls as lambda grows, so a negative value at 0.2 puts the root to the left and a positive
  // one to the right; only the end on that side moves. With downStep 0.03 the left end goes 0.17,
  // 0.14 and so on to 0.02, and the next step, to -0.01, gives up.
  if (f < 0.0f) {
    while (f < 0.0f) {
      lower = static_cast<float>(static_cast<double>(lower) - downStep);
      if (lower < 0.0f) {
        err << messages.bracketFailed << std::endl;
        return 0;
      }
      evaluate(lower, f, df);
    }
  } else {
    while (f > 0.0f) {
      upper = static_cast<float>(static_cast<double>(upper) + 0.1);
      evaluate(upper, f, df);
      if (upper > 100.0f) {
        err << messages.bracketFailed << std::endl;
        return 0;
      }
    }
  }
  for (int i = 0; i < 100; ++i) {
    const float mid = (lower + upper) * 0.5f;
    evaluate(mid, f, df);
    if (std::fabs(f / df) < 1e-5) {
      root = mid;
      return 1;
    }
    // A positive f means mid is still left of the root. This keeps f positive or zero at lower and
    // negative or zero at upper.
    if (f > 0.0f) {
      lower = mid;
    } else {
      upper = mid;
    }
  }
  // root is left unset here, which lets the fits keep their output arguments untouched on failure.
  err << messages.bisectionFailed << std::endl;
  return 0;
}

// The sums of the likelihood equations at lambda.
struct EvdSums {
  // s0, s1 and s2 sum 1, x and x squared, each weighted by exp(-lambda * x); sx is the plain sum
  // of x.
  double s0 = 0.0;
  double s1 = 0.0;
  double s2 = 0.0;
  double sx = 0.0;
};

EvdSums SumsAt(const Seq<float>& x, float lambda) {
  EvdSums sums;
  for (unsigned long i = 0; i < x.size(); ++i) {
    const double xi = x(i);
    const double e = std::exp(-static_cast<double>(lambda) * xi);
    sums.s0 += e;
    sums.s1 += xi * e;
    sums.s2 += xi * xi * e;
    sums.sx += xi;
  }
  return sums;
}

// Bisection for compositional normalisation between p (f >= 0) and q.
template <typename Evaluate>
int BisectNormalization(const Evaluate& evaluate, float p, float q, float& lambda) {
  float f = 0.0f;
  float df = 0.0f;
  for (int i = 0; i < 100; ++i) {
    const float mid = (p + q) * 0.5f;
    evaluate(mid, f, df);
    if (std::fabs(f / df) < 1e-5) {
      lambda = mid;
      return 1;
    }
    // p can be the larger lambda, for example p = 1.2 and q = 1.0. Replacing the end that shares
    // the sign of f keeps the root between them either way.
    if (f > 0.0f) {
      p = mid;
    } else {
      q = mid;
    }
  }
  DiagnosticStream() << "compositional_normalization(): even the bisection search failed."
                     << std::endl;
  return 0;
}

// Steps an end from 1.0 by 0.1 (down or up) until f changes sign against
// fAtOne; on success p holds the end where f >= 0 and q the other one.
template <typename Evaluate>
int BracketNormalization(const Evaluate& evaluate, float fAtOne, bool downward, float& p,
                         float& q) {
  float end = 1.0f;
  float f = 0.0f;
  float df = 0.0f;
  for (;;) {
    end = static_cast<float>(static_cast<double>(end) + (downward ? -0.1 : 0.1));
    // lambda is searched between 0 and 100 only; leaving that range ends the attempt in this
    // direction.
    if (downward && end < 0.0f) {
      DiagnosticStream() << "compositional_normalization(): failed to left bracket root."
                         << std::endl;
      return 0;
    }
    if (!downward && end > 100.0f) {
      DiagnosticStream() << "compositional_normalization(): failed to right bracket root."
                         << std::endl;
      return 0;
    }
    evaluate(end, f, df);
    // The far end stays at 1.0, however many steps were taken. With f(1.0) negative and f first
    // reaching zero or more at 1.3, the bracket is p = 1.3 and q = 1.0.
    if (fAtOne < 0.0f && f >= 0.0f) {
      p = end;
      q = 1.0f;
      return 1;
    }
    if (fAtOne >= 0.0f && f <= 0.0f) {
      p = 1.0f;
      q = end;
      return 1;
    }
  }
}

// Newton-Raphson from 2.0, then bracketing from 1.0 in both directions and
// bisection.
template <typename Evaluate>
int SolveNormalization(const Evaluate& evaluate, float& lambda) {
  // The starting f and df of 1 are placeholders: the first pass moves lambda from 2.0 to 1.0, and
  // that is the first point evaluated. lambda is the caller's variable, so on success it already
  // holds the root.
  lambda = 2.0f;
  float f = 1.0f;
  float df = 1.0f;
  for (int i = 0; i < 100; ++i) {
    if (std::fabs(f / df) < 1e-5) return 1;
    lambda = lambda - f / df;
    if (lambda <= 0.0f) lambda = 2.0f;
    evaluate(lambda, f, df);
  }
  DiagnosticStream() << "compositional_normalization(): Newton/Raphson failed; switchover to "
                        "bisection."
                     << std::endl;
  // The bisection sets lambda only on success, so a failed search leaves 1.0 in it.
  lambda = 1.0f;
  evaluate(1.0f, f, df);
  const float fAtOne = f;
  float p = 1.0f;
  float q = 1.0f;
  // Searches downward first if f(1.0) is negative and upward otherwise; the second attempt below
  // takes the opposite direction. Once a bracket is found, the result of its bisection is final.
  if (BracketNormalization(evaluate, fAtOne, fAtOne < 0.0f, p, q)) {
    return BisectNormalization(evaluate, p, q, lambda);
  }
  lambda = 1.0f;
  evaluate(1.0f, f, df);
  if (!BracketNormalization(evaluate, f, f >= 0.0f, p, q)) return 0;
  return BisectNormalization(evaluate, p, q, lambda);
}

// Every code must index the background table and the first score matrix.
int CheckResidueCodes(const Seq<Matrix<float>>& matrices, const Seq<unsigned long>& a,
                      const Seq<unsigned long>& b) {
  std::ostream& err = DiagnosticStream();
  if (!matrices.exists()) {
    err << "Error: compositional_normalization(): no score matrix" << std::endl;
    return 0;
  }
  const Matrix<float>& scores = matrices(0);
  // A code has to fit both tables, so the smaller size is the limit. With a score matrix 20 wide,
  // code 21 is refused although the background table has an entry for it. The axes are limited
  // separately, as the matrix need not be square.
  const unsigned long aLimit = std::min(kBackgroundCodes, scores.xSize());
  const unsigned long bLimit = std::min(kBackgroundCodes, scores.ySize());
  for (unsigned long i = 0; i < a.size(); ++i) {
    if (a(i) >= aLimit) {
      err << "Error: residue code " << a(i) << " of a is outside the background table (size "
          << kBackgroundCodes << ") or the score matrix (x size " << scores.xSize() << ")"
          << std::endl;
      return 0;
    }
  }
  for (unsigned long j = 0; j < b.size(); ++j) {
    if (b(j) >= bLimit) {
      err << "Error: residue code " << b(j) << " of b is outside the background table (size "
          << kBackgroundCodes << ") or the score matrix (y size " << scores.ySize() << ")"
          << std::endl;
      return 0;
    }
  }
  return 1;
}

// The probability lists may be longer than the matrix; the sums then ignore the surplus entries.
int CheckProbabilitySizes(const Matrix<float>& data, const Seq<float>& xProbabilities,
                          const Seq<float>& yProbabilities) {
  std::ostream& err = DiagnosticStream();
  if (data.xSize() == 0) {
    err << "Error: data.xSize() == " << data.xSize() << std::endl;
    return 0;
  }
  if (data.ySize() == 0) {
    err << "Error: data.ySize() == " << data.ySize() << std::endl;
    return 0;
  }
  if (data.xSize() > xProbabilities.size()) {
    err << "Error: data.xSize() == " << data.xSize()
        << ", is greater than xProbabilties.size() == " << xProbabilities.size() << std::endl;
    return 0;
  }
  if (data.ySize() > yProbabilities.size()) {
    err << "Error: data.ySize() == " << data.ySize()
        << ", is greater than yProbabilties.size() == " << yProbabilities.size() << std::endl;
    return 0;
  }
  return 1;
}

// One term w * exp(s * lambda) of the normalisation sums, rounded to float
// after every addition.
inline void AddNormalizationTerm(float w, float s, float lambda, float& f, float& df) {
  const float t = w * expf(s * lambda);
  // The derivative of t with respect to lambda is t * s. With w = 0.25, s = 2 and lambda = 0.5, f
  // grows by about 0.68 and df by about 1.36.
  f = f + t;
  df = df + t * s;
}

float SizeMismatch(int line, const Seq<float>& p, const Seq<float>& q) {
  std::ostream& err = DiagnosticStream();
  err << "Error: line " << line << " of file " << kSourceFile << std::endl;
  err << "Error: size of p == " << p.size() << ", does not match size of q == " << q.size()
      << std::endl;
  // The relative entropy of two distributions that each sum to 1 is never negative, so -1.0 can be
  // told from a result.
  return -1.0f;
}

}  // namespace

float Mean(const Seq<float>& data) {
  if (!data.exists()) return 0.0f;
  float sum = 0.0f;
  for (unsigned long i = 0; i < data.size(); ++i) sum += data(i);
  return sum / static_cast<float>(data.size());
}

// Divides by the number of values, not by one less: 1 and 3 have mean 2 and variance 1.
float Variance(const Seq<float>& data) {
  if (!data.exists()) return 0.0f;
  const float mean = Mean(data);
  float sum = 0.0f;
  for (unsigned long i = 0; i < data.size(); ++i) {
    const float d = data(i) - mean;
    sum += d * d;
  }
  return sum / static_cast<float>(data.size());
}

float StandardDeviation(const Seq<float>& data) { return sqrtf(Variance(data)); }

double EVDPValue(float x, float mu, float lambda) {
  const float y = (x - mu) * lambda;
  // Both limits mark where an exponential falls below 1 / DBL_MAX. log(DBL_MAX) is about 709.8 and
  // the logarithm of that about 6.57, so y under -6.57 gives 1.0 and y over 709.8 gives 0.0.
  if (y < -std::log(std::log(DBL_MAX))) return 1.0;
  if (y > std::log(DBL_MAX)) return 0.0;
  const double t = std::exp(-static_cast<double>(lambda) * (static_cast<double>(x) - mu));
  // For a tiny t, 1 - exp(-t) is nearly t, and the subtraction would lose most of its digits. At y
  // = 20, t is about 2.1e-9 and is returned as it is; at y = 0 the result is about 0.632.
  return t < 1e-7 ? t : 1.0 - std::exp(-t);
}

// The number of scores of x or more expected by chance among n: a P-value of 0.002 with n = 1000
// gives 2.
double EVDEValue(float x, float mu, float lambda, int n) { return n * EVDPValue(x, mu, lambda); }

// f is zero at the most likely lambda. df is minus the weighted variance of x, minus 1 / lambda
// squared, so it is negative; the bracketing in SolveLikelihood() depends on f falling throughout.
// x must not be empty, as its size is a divisor.
void EVDMaxLikelyFunction(const Seq<float>& x, const float& lambda, float& f, float& df) {
  const EvdSums s = SumsAt(x, lambda);
  const double n = static_cast<double>(x.size());
  const double l = lambda;
  f = static_cast<float>(1.0 / l - s.sx / n + s.s1 / s.s0);
  df = static_cast<float>((s.s1 / s.s0) * (s.s1 / s.s0) - s.s2 / s.s0 - 1.0 / (l * l));
}

int EVDMaxLikelyFit(const Seq<float>& x, float& mu, float& lambda) {
  static const FitMessages messages = {
      "EVDMaxLikelyFit(): Newton/Raphson failed; switchover to bisection.",
      "EVDMaxLikelyFit(): failed to bracket root.",
      "EVDMaxLikelyFit(): even the bisection search failed."};
  const auto evaluate = [&x](float l, float& f, float& df) { EVDMaxLikelyFunction(x, l, f, df); };
  float root = 0.0f;
  if (!SolveLikelihood(evaluate, 0.1, messages, root)) return 0;
  const double s0 = SumsAt(x, root).s0;
  // Once lambda is known, mu follows directly. For the values 0 and 2 with lambda 1, s0 is about
  // 1.135, its half about 0.568, and mu about 0.57.
  mu = static_cast<float>(-std::log(s0 / static_cast<double>(x.size())) / root);
  lambda = root;
  return 1;
}

// Extends the plain equation by z values known only to lie below c; each enters the weighted sums
// as if it stood at c. With z = 0 the equation is that of EVDMaxLikelyFunction().
void EVDCensoredFunction(const Seq<float>& x, unsigned int z, float c, const float& lambda,
                         float& f, float& df) {
  const EvdSums s = SumsAt(x, lambda);
  const double n = static_cast<double>(x.size());
  const double l = lambda;
  const double ce = std::exp(-l * c);
  const float zc = static_cast<float>(z) * c;
  const float zc2 = zc * c;
  const double denominator = s.s0 + z * ce;
  const double ratio = (s.s1 + zc * ce) / denominator;
  f = static_cast<float>(1.0 / l - s.sx / n + ratio);
  df = static_cast<float>(ratio * ratio - (s.s2 + zc2 * ce) / denominator - 1.0 / (l * l));
}

int EVDCensoredFit(const Seq<float>& x, unsigned int z, float c, float& mu, float& lambda) {
  static const FitMessages messages = {
      "EVDCensoredFit(): Newton/Raphson failed; switched to bisection.",
      "EVDCensoredFit(): failed to bracket root.",
      "EVDCensoredFit(): even the bisection search failed."};
  const auto evaluate = [&](float l, float& f, float& df) {
    EVDCensoredFunction(x, z, c, l, f, df);
  };
  float root = 0.0f;
  if (!SolveLikelihood(evaluate, 0.03, messages, root)) return 0;
  const double s0 = SumsAt(x, root).s0;
  const double censored = z * std::exp(-static_cast<double>(root) * c);
  // The censored values add to the sum, but the divisor is the number of observed values alone.
  mu = static_cast<float>(-std::log((s0 + censored) / static_cast<double>(x.size())) / root);
  lambda = root;
  return 1;
}

// Measures the largest gap between the fitted distribution and that of the data. It sorts the
// caller's list in place, because the steps below need rising values.
void EVDMaxDeviation(Seq<float>& data, float lambda, float mu, float& deviation) {
  data.qsort(ASCENDING);
  const double n = static_cast<double>(data.size());
  double d = 0.0;
  double previous = 0.0;
  for (unsigned long i = 0; i < data.size(); ++i) {
    const double fraction = static_cast<double>(i + 1) / n;
    const float exponent = lambda * (data(i) - mu);
    const double c = static_cast<float>(std::exp(-std::exp(-static_cast<double>(exponent))));
    // The data's distribution jumps at each value, so both sides of the jump are compared. For the
    // second of four values with c = 0.6, the gaps are 0.1 (to 0.5) and 0.35 (to 0.25), and 0.35
    // counts.
    d = std::max({d, std::fabs(fraction - c), std::fabs(previous - c)});
    previous = fraction;
  }
  deviation = static_cast<float>(d);
}

// The censored fit sees the values from mu up and counts those below mu as
// censored: the left part of a score distribution is seldom extreme-valued.
void EVDFit(Seq<float>& data, float& mu, float& lambda, float& deviation) {
  // A fit that fails leaves mu and lambda as they were, so the values passed in, or those of the
  // first fit, carry on from there.
  EVDMaxLikelyFit(data, mu, lambda);
  Seq<float> observed;
  unsigned int below = 0;
  for (unsigned long i = 0; i < data.size(); ++i) {
    if (data(i) < mu) {
      ++below;
    } else {
      observed.pushBack(data(i));
    }
  }
  // mu is both the censoring point and an output. That works because c is taken by value, so the
  // old mu is copied before the new one is written.
  EVDCensoredFit(observed, below, mu, mu, lambda);
  EVDMaxDeviation(data, lambda, mu, deviation);
}

void compositional_normalization_function(const Seq<Matrix<float>>& matrices, float lambda,
                                          const Seq<unsigned long>& a,
                                          const Seq<unsigned long>& b, float& f, float& df) {
  f = 0.0f;
  df = 0.0f;
  if (!CheckResidueCodes(matrices, a, b)) return;
  const Matrix<float>& scores = matrices(0);
  const float scale = 0.96f;
  for (unsigned long i = 0; i < a.size(); ++i) {
    for (unsigned long j = 0; j < b.size(); ++j) {
      // The sum runs over pairs of positions, not of residue kinds, so a residue that occurs twice
      // in a contributes twice.
      const float w = kBackground[a(i)] * scale * kBackground[b(j)];
      AddNormalizationTerm(w, scores(a(i), b(j)), lambda, f, df);
    }
  }
  f = f - 1.0f;
}

int compositional_normalization(const Seq<Matrix<float>>& matrices, const Seq<unsigned long>& a,
                                const Seq<unsigned long>& b, float& lambda) {
  // Checked before solving, so a bad code returns 0 with lambda untouched instead of reaching the
  // solver.
  if (!CheckResidueCodes(matrices, a, b)) return 0;
  const auto evaluate = [&](float l, float& f, float& df) {
    compositional_normalization_function(matrices, l, a, b, f, df);
  };
  return SolveNormalization(evaluate, lambda);
}

int compositional_normalization_function(const Matrix<float>& data, float lambda,
                                         const Seq<float>& xProbabilities,
                                         const Seq<float>& yProbabilities, float& f, float& df) {
  f = 0.0f;
  df = 0.0f;
  if (!CheckProbabilitySizes(data, xProbabilities, yProbabilities)) return 0;
  for (unsigned long i = 0; i < data.xSize(); ++i) {
    for (unsigned long j = 0; j < data.ySize(); ++j) {
      AddNormalizationTerm(xProbabilities(i) * yProbabilities(j), data(i, j), lambda, f, df);
    }
  }
  // The root is the lambda at which the weighted exponentials sum to exactly 1.
  f = f - 1.0f;
  return 1;
}

int compositional_normalization(const Matrix<float>& data, const Seq<float>& xProbabilities,
                                const Seq<float>& yProbabilities, float& lambda) {
  if (!CheckProbabilitySizes(data, xProbabilities, yProbabilities)) return 0;
  const auto evaluate = [&](float l, float& f, float& df) {
    compositional_normalization_function(data, l, xProbabilities, yProbabilities, f, df);
  };
  return SolveNormalization(evaluate, lambda);
}

// Dividing by log2 gives the result in bits: p = (1, 0) against q = (0.5, 0.5) yields 1.
float RelativeEntropy(const Seq<float>& p, const Seq<float>& q) {
  if (p.size() != q.size()) return SizeMismatch(__LINE__, p, q);
  const float log2 = logf(2.0f);
  float sum = 0.0f;
  for (unsigned long i = 0; i < p.size(); ++i) {
    // p log p tends to 0; a positive p against q = 0 is a true infinity.
    if (p(i) == 0.0f) continue;
    sum += p(i) * (logf(p(i) / q(i)) / log2);
  }
  return sum;
}

float JensenShannonDivergence(const Seq<float>& p, const Seq<float>& q, float w) {
  if (p.size() != q.size()) return SizeMismatch(__LINE__, p, q);
  Seq<float> m(p.size());
  // m is the mixture of both lists. With w strictly between 0 and 1 it is zero only where p and q
  // both are, so no term divides by zero. For p = (1, 0), q = (0, 1) and w = 0.5, m is (0.5, 0.5)
  // and the divergence is 1.
  for (unsigned long i = 0; i < p.size(); ++i) m(i) = (1.0f - w) * q(i) + w * p(i);
  return (1.0f - w) * RelativeEntropy(q, m) + w * RelativeEntropy(p, m);
}

// Standardises the list again and again, dropping values three or more spreads from the mean,
// until the mean settles. score goes through the same steps as the list, so it ends on the scale
// of the fit, and the caller's variable is changed.
float ScoreEValue(float& score, const Seq<float>& data, float& mu, float& lambda,
                  float& deviation) {
  Seq<float> w = data;
  float m = Mean(w);
  float s = StandardDeviation(w);
  for (;;) {
    Seq<float> kept;
    for (unsigned long i = 0; i < w.size(); ++i) {
      // With mean 50 and spread 10, a value of 62 becomes 1.2 and is kept, while 95 becomes 4.5
      // and is gone for the later rounds as well.
      const float z = Standardise(w(i), m, s);
      if (-3.0f < z && z < 3.0f) kept.pushBack(z);
    }
    score = Standardise(score, m, s);
    w = kept;
    const float next = Mean(w);
    s = StandardDeviation(w);
    if (!(std::fabs(m - next) > 0.001f)) break;
    m = next;
  }
  EVDFit(w, mu, lambda, deviation);
  // Counts all scores passed in, including those the filter dropped.
  return static_cast<float>(EVDEValue(score, mu, lambda, static_cast<int>(data.size())));
}

int AlignmentAlgorithm::addDistributionScore(const float& score) {
  // Counted before the early return, so the totals include scores that are not stored.
  // calculateEValues() uses this count.
  totalScores_ += 1;
  sumOfScores_ += score;
  const unsigned long m = maxDistributionScores_;
  if (m == 0) return 0;
  std::vector<float>& list = distributionScoreList_;
  list.push_back(score);
  // Thinning keeps every fifth value of the sorted list, so the shape of the
  // distribution survives in a fifth of the room.
  while (list.size() > 5 * m) {
    // With m = 100 the 501st score starts this: entries 0, 5, 10 up to 495 move to places 0 to 99.
    // Copying in place is possible because the source index is never below the target index.
    std::sort(list.begin(), list.end());
    for (unsigned long i = 0; i < m; ++i) list[i] = list[5 * i];
    list.resize(m);
  }
  return 1;
}

// Each filtering round standardises the work list again with the mean and
// spread of the previous round's kept values; the rounds compose into one
// map v -> (v - shift) / scale, and that map (not the last round's
// statistics alone) puts the list, the results and the fitted EVD on one
// scale.
int AlignmentAlgorithm::fitScoreDistribution() {
  const Seq<float> all = SeqOf(distributionScoreList_);
  Seq<float> filtered = all;
  Seq<float> work = all;
  zScoreMean_ = Mean(filtered);
  zScoreVariance_ = Variance(filtered);
  float s = sqrtf(zScoreVariance_);
  double shift = 0.0;
  double scale = 1.0;
  for (;;) {
    Seq<float> kept;
    for (unsigned long i = 0; i < work.size(); ++i) {
      // work keeps all values, so one dropped in this round is tested again in the next.
      work(i) = Standardise(work(i), zScoreMean_, s);
      if (-3.0f < work(i) && work(i) < 3.0f) kept.pushBack(work(i));
    }
    // shift has to be updated first, as it needs the scale from before this round. Rounds with
    // mean 50, spread 10 and then mean 0.2, spread 0.9 give shift 52 and scale 9. The value 61
    // becomes 1.1 and then 1.0 step by step, and (61 - 52) / 9 is also 1.0.
    shift += zScoreMean_ * scale;
    scale *= s;
    filtered = kept;
    const float old = zScoreMean_;
    zScoreMean_ = Mean(filtered);
    zScoreVariance_ = Variance(filtered);
    s = sqrtf(zScoreVariance_);
    if (!(std::fabs(old - zScoreMean_) > 0.001f && s != 0.0f && filtered.exists())) break;
  }
  // Without any kept value or any spread there is nothing to fit, so the composed map is replaced
  // by a single standardisation of the whole list.
  if (!filtered.exists() || s == 0.0f) {
    DiagnosticStream() << "Warning: Failure to fit filtered data to an EVD, removing filter"
                       << std::endl;
    filtered = all;
    const float mean = Mean(filtered);
    const float spread = sqrtf(Variance(filtered));
    for (unsigned long i = 0; i < filtered.size(); ++i) {
      filtered(i) = Standardise(filtered(i), mean, spread);
    }
    shift = mean;
    scale = spread;
  }
  // Until here both fields held the figures of one round; from now on they hold the composed map
  // that calculateZScores() applies to the results.
  zScoreMean_ = static_cast<float>(shift);
  zScoreVariance_ = static_cast<float>(scale * scale);
  // Taken from the stored float rather than from scale, so the list is divided by the same number
  // as the results in calculateZScores().
  const float spread = sqrtf(zScoreVariance_);
  // Overwrites the raw scores. A later call starts from these standardised values, so scores
  // should be added before the fit and not after it.
  for (float& v : distributionScoreList_) v = Standardise(v, zScoreMean_, spread);
  float deviation = 0.0f;
  EVDFit(filtered, zScoreMu_, zScoreLambda_, deviation);
  return 1;
}

// Expects raw scores in the z-score fields on the first call. The map never reverses two values,
// so the falling order of the result list survives.
int FullAlignmentAlgorithm::calculateZScores() {
  fitScoreDistribution();
  const float s = sqrtf(zScoreVariance_);
  for (FullAlignmentResult* result : fullAlignmentResultList_) {
    result->setZScore(Standardise(result->zScore(), zScoreMean_, s));
  }
  return 1;
}

int FullAlignmentAlgorithm::calculateEValues() {
  // Runs the fit as well, so a caller needs no separate call to calculateZScores(). A further call
  // would standardise list and results once more, both by the same map.
  calculateZScores();
  for (FullAlignmentResult* result : fullAlignmentResultList_) {
    result->setEValue(static_cast<float>(
        EVDEValue(result->zScore(), zScoreMu_, zScoreLambda_, static_cast<int>(totalScores_))));
  }
  return 1;
}

}  // namespace pelorvaine
