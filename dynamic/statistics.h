// Score statistics: mean and variance, the extreme-value (Gumbel)
// distribution with its maximum-likelihood fits (plain and left-censored, as
// in Lawless, Statistical Models and Methods for Lifetime Data, 1982), a
// Kolmogorov-Smirnov distance, compositional normalisation of score
// matrices, relative entropy and Jensen-Shannon divergence.
#ifndef PELORVAINE_DYNAMIC_STATISTICS_H
#define PELORVAINE_DYNAMIC_STATISTICS_H

#include "support/matrix.h"
#include "support/seq.h"

namespace pelorvaine {

// Residue codes of the background frequency table of the code-sequence
// normalisation: A R N D C Q E G H I L K M F P S T W Y V B Z X and one more.
constexpr unsigned long kBackgroundCodes = 24;

float Mean(const Seq<float>& data);
// Divides by n, not n - 1.
float Variance(const Seq<float>& data);
float StandardDeviation(const Seq<float>& data);

// P(S >= x) under the extreme-value distribution (mu, lambda).
double EVDPValue(float x, float mu, float lambda);
// Expected number of scores >= x among n.
double EVDEValue(float x, float mu, float lambda, int n);

// Maximum-likelihood equation for lambda and its derivative.
void EVDMaxLikelyFunction(const Seq<float>& x, const float& lambda, float& f, float& df);
// Newton-Raphson from lambda 0.2, bisection when that fails; mu and lambda
// are stored only on success (1).
int EVDMaxLikelyFit(const Seq<float>& x, float& mu, float& lambda);
// The same with z further values censored at c.
void EVDCensoredFunction(const Seq<float>& x, unsigned int z, float c, const float& lambda,
                         float& f, float& df);
int EVDCensoredFit(const Seq<float>& x, unsigned int z, float c, float& mu, float& lambda);
// Kolmogorov-Smirnov distance between data and the distribution; sorts data.
void EVDMaxDeviation(Seq<float>& data, float lambda, float mu, float& deviation);
// Plain fit, then a fit censored below the first mu, then the distance; sorts
// data.
void EVDFit(Seq<float>& data, float& mu, float& lambda, float& deviation);

// f(lambda) = sum w_ij exp(lambda s_ij) - 1 and its derivative over residue
// code pairs of a and b, with background weights and the first matrix's
// scores. Codes outside the table or the matrix give f = df = 0 and an error.
void compositional_normalization_function(const Seq<Matrix<float>>& matrices, float lambda,
                                          const Seq<unsigned long>& a,
                                          const Seq<unsigned long>& b, float& f, float& df);
// The lambda at which the expected exponentiated score is 1; 1 when found.
int compositional_normalization(const Seq<Matrix<float>>& matrices, const Seq<unsigned long>& a,
                                const Seq<unsigned long>& b, float& lambda);
// The same equation with weights from two probability vectors.
int compositional_normalization_function(const Matrix<float>& data, float lambda,
                                         const Seq<float>& xProbabilities,
                                         const Seq<float>& yProbabilities, float& f, float& df);
int compositional_normalization(const Matrix<float>& data, const Seq<float>& xProbabilities,
                                const Seq<float>& yProbabilities, float& lambda);

// In bits; -1.0 when the lengths differ. A zero p_i adds nothing, a positive
// p_i against a zero q_i makes it infinite.
float RelativeEntropy(const Seq<float>& p, const Seq<float>& q);
float JensenShannonDivergence(const Seq<float>& p, const Seq<float>& q, float w);

// E-value of one score against a list, after the same trimmed
// standardisation of both; the score is returned standardised.
float ScoreEValue(float& score, const Seq<float>& data, float& mu, float& lambda,
                  float& deviation);

}  // namespace pelorvaine

#endif
