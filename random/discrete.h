// Integer deviates over the current generator: uniform integers, random
// permutations, Poisson (Ahrens and Dieter's PD, 1982, and table inversion),
// binomial (inversion and Kachitvichyanukul and Schmeiser's BTPE, 1988),
// negative binomial and multinomial.
#ifndef PELORVAINE_RANDOM_DISCRETE_H
#define PELORVAINE_RANDOM_DISCRETE_H

#include <cstdint>

namespace pelorvaine {

// Uniform on [low, high]; stops when low > high or high - low > 2147483561.
std::int32_t ignuin(std::int32_t low, std::int32_t high);
// Shuffles the n values in place (n <= 0: nothing).
void randomPermutation(std::int32_t* values, std::int32_t n);
// A negative mean gives 0; a mean that is NaN, infinite or above 2.0E9 (its
// counts would not fit 32 bits) stops. Counts beyond 2^24 are formed in
// single precision and keep its spacing.
std::int32_t poissonDeviate(float mu);
// In 0 .. n; stops when n < 0 or prob is NaN or outside [0, 1]. Counts
// beyond 2^24 keep single-precision spacing, as Poisson counts do.
std::int32_t binomialDeviate(std::int32_t n, float prob);
// Negative binomial: failures before the n-th success of probability p.
// Stops when n < 0, p is not inside (0, 1) or the mean n (1 - p) / p is above
// 2.0E9.
std::int32_t IGNNBN(std::int32_t n, float p);
// counts[0 .. ncat - 1] of n events; p[0 .. ncat - 2] are the probabilities
// of all categories but the last, which takes what they leave.
void GENMUL(std::int32_t n, const float* p, std::int32_t ncat, std::int32_t* counts);

}  // namespace pelorvaine

#endif
