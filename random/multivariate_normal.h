// Multivariate normal deviates: a Cholesky set-up (after LINPACK's SPOFA, with
// BLAS's SDOT) packs mean and factor into one parameter array, from which
// each call forms mean + U^T z.
#ifndef PELORVAINE_RANDOM_MULTIVARIATE_NORMAL_H
#define PELORVAINE_RANDOM_MULTIVARIATE_NORMAL_H

#include <cstdint>

namespace pelorvaine {

// params needs p (p + 3) / 2 + 1 floats: p, the mean, then the upper
// triangle of U row by row. covm (p x p, column-major) has its upper triangle
// replaced by U. Stops when p <= 0 or covm is not positive definite.
void SETGMN(const float* mean, float* covm, std::int32_t p, float* params);
// One deviate into x[0 .. p - 1]; work holds p floats of scratch.
void multivariateNormal(const float* params, float* x, float* work);
// Upper Cholesky factor in place (a(i, j) at a[i + j * ld], 0-based); info 0
// on success, else the order of the first minor that is not positive definite.
void choleskyFactor(float* a, std::int32_t ld, std::int32_t n, std::int32_t* info);
// Sum of n products with strides; a negative stride walks from the far end.
float dotProduct(std::int32_t n, const float* xs, std::int32_t strideX, const float* ys,
                 std::int32_t strideY);

}  // namespace pelorvaine

#endif
