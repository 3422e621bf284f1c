// Multivariate normal deviates and the two linear-algebra routines they need.
#include "random/multivariate_normal.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "random/continuous.h"

namespace pelorvaine {

namespace {

// Index in params of U(row, column), both 0-based with row <= column, for
// order p: row r starts after the rows before it, each from its diagonal on.
std::int32_t PackedIndex(std::int32_t p, std::int32_t row, std::int32_t column) {
  // The leading p + 1 entries are the order and the mean. For p = 3, row 0 fills 4 .. 6, row 1
  // fills 7 .. 8 and row 2 is at 9, so U(1, 2) is entry 8.
  return p + 1 + row * p - row * (row - 1) / 2 + (column - row);
}

}  // namespace

float dotProduct(std::int32_t n, const float* xs, std::int32_t strideX, const float* ys,
                 std::int32_t strideY) {
  if (n <= 0) return 0.0f;
  float sum = 0.0f;
  if (strideX == 1 && strideY == 1) {
    // The n % 5 leftover products come first, then groups of five: n = 12 takes 2 and then two
    // groups.
    const std::int32_t m = n % 5;
    for (std::int32_t i = 0; i < m; ++i) sum += xs[i] * ys[i];
    if (n < 5) return sum;
    for (std::int32_t i = m; i < n; i += 5)
      sum += xs[i] * ys[i] + xs[i + 1] * ys[i + 1] + xs[i + 2] * ys[i + 2] +
             xs[i + 3] * ys[i + 3] + xs[i + 4] * ys[i + 4];
    return sum;
  }
  // With n = 4 and stride -2 the walk starts at 6 and visits 6, 4, 2, 0.
  std::int32_t ix = strideX < 0 ? (1 - n) * strideX : 0;
  std::int32_t iy = strideY < 0 ? (1 - n) * strideY : 0;
  for (std::int32_t k = 0; k < n; ++k, ix += strideX, iy += strideY) sum += xs[ix] * ys[iy];
  return sum;
}

void choleskyFactor(float* a, std::int32_t ld, std::int32_t n, std::int32_t* info) {
  auto at = [a, ld](std::int32_t i, std::int32_t j) -> float& { return a[i + j * ld]; };
  // Builds U column by column from the columns already finished; entries below the diagonal are
  // not touched. The matrix 4, 2; 2, 5 gives U = 2, 1; 0, 2, since 2 / 2 = 1 and 5 - 1 = 4.
  for (std::int32_t j = 0; j < n; ++j) {
    *info = j + 1;
    float s = 0.0f;
    for (std::int32_t k = 0; k < j; ++k) {
      float t = at(k, j) - dotProduct(k, &at(0, k), 1, &at(0, j), 1);
      t /= at(k, k);
      at(k, j) = t;
      s += t * t;
    }
    s = at(j, j) - s;
    // info already holds j + 1, so returning here reports the failing minor.
    if (s <= 0.0f) return;
    at(j, j) = std::sqrt(s);
  }
  *info = 0;
}

void SETGMN(const float* mean, float* covm, std::int32_t p, float* params) {
  if (p <= 0) {
    std::fputs("P nonpositive in SETGMN", stderr);
    std::fprintf(stderr, "Value of P: %12ld\n", static_cast<long>(p));
    std::exit(1);
  }
  params[0] = static_cast<float>(p);
  for (std::int32_t i = 0; i < p; ++i) params[i + 1] = mean[i];
  std::int32_t info = 0;
  // Overwrites the caller's covm, so a second set-up needs a fresh copy of the covariance.
  choleskyFactor(covm, p, p, &info);
  if (info != 0) {
    std::fputs(" COVM not positive definite in SETGMN", stderr);
    std::exit(1);
  }
  for (std::int32_t i = 0; i < p; ++i)
    for (std::int32_t j = i; j < p; ++j) params[PackedIndex(p, i, j)] = covm[i + j * p];
}

void multivariateNormal(const float* params, float* x, float* work) {
  const std::int32_t p = static_cast<std::int32_t>(params[0]);
  // All normals are drawn before any sum, because x[i] combines work[0] .. work[i].
  for (std::int32_t i = 0; i < p; ++i) work[i] = standardNormal();
  for (std::int32_t i = 0; i < p; ++i) {
    float ae = 0.0f;
    // Runs down column i of U, which is row i of U^T; this gives the deviates the covariance U^T
    // U.
    for (std::int32_t j = 0; j <= i; ++j) ae += params[PackedIndex(p, j, i)] * work[j];
    x[i] = params[i + 1] + ae;
  }
}

}  // namespace pelorvaine
