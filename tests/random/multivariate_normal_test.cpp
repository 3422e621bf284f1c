// Multivariate normal deviates: the Cholesky set-up on worked examples, the
// strided dot product, and the covariance of a fixed-seed sample.
#include "random/multivariate_normal.h"

#include <gtest/gtest.h>

#include <cmath>

#include "random/continuous.h"
#include "random/generators.h"
#include "tests/random/moments.h"

namespace pelorvaine {
namespace {

class MultivariateNormal : public testing::SeededGenerators {};

TEST_F(MultivariateNormal, CholeskyExample) {
  // {{4, 2}, {2, 2}} = U^T U with U = {{2, 1}, {0, 1}}; the lower triangle
  // is never read.
  float mean[2] = {10.0f, -5.0f};
  float covm[4] = {4.0f, 99.0f, 2.0f, 2.0f};  // column-major, (2,1) = 99
  float params[6];
  SETGMN(mean, covm, 2, params);
  const float expected[6] = {2.0f, 10.0f, -5.0f, 2.0f, 1.0f, 1.0f};
  for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(params[k], expected[k]) << k;
  EXPECT_EQ(covm[1], 99.0f);

  // The deviate is (m1 + 2 z1, m2 + z1 + z2) with z from standardNormal.
  setAllSeeds(5, 6);
  const float z1 = standardNormal(), z2 = standardNormal();
  setAllSeeds(5, 6);
  float x[2], work[2];
  multivariateNormal(params, x, work);
  EXPECT_FLOAT_EQ(x[0], 10.0f + 2.0f * z1);
  EXPECT_FLOAT_EQ(x[1], -5.0f + z1 + z2);
}

TEST_F(MultivariateNormal, OrderOne) {
  float mean[1] = {3.0f}, covm[1] = {9.0f}, params[3];
  SETGMN(mean, covm, 1, params);
  EXPECT_FLOAT_EQ(params[0], 1.0f);
  EXPECT_FLOAT_EQ(params[1], 3.0f);
  EXPECT_FLOAT_EQ(params[2], 3.0f);
}

TEST_F(MultivariateNormal, CholeskyReportsTheFailingMinor) {
  float a[4] = {1.0f, 2.0f, 2.0f, 1.0f};
  std::int32_t info = -1;
  choleskyFactor(a, 2, 2, &info);
  EXPECT_EQ(info, 2);
  EXPECT_EQ(a[0], 1.0f);
  EXPECT_EQ(a[2], 2.0f);
}

TEST_F(MultivariateNormal, DotProductStrides) {
  const float x[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  const float y[11] = {7, 6, 5, 4, 3, 2, 1, 2, 3, 4, 5};
  // Unit strides: a remainder of n mod 5 products, then groups of five.
  struct Case {
    std::int32_t n;
    float sum;
  };
  for (const Case& c : {Case{1, 7}, Case{4, 50}, Case{5, 65}, Case{6, 77}, Case{7, 84},
                        Case{10, 167}, Case{11, 222}}) {
    EXPECT_EQ(dotProduct(c.n, x, 1, y, 1), c.sum) << c.n;
  }
  // x(3), x(2), x(1) with y(1), y(2), y(3).
  EXPECT_EQ(dotProduct(3, x, -1, y, 1), 3 * 7 + 2 * 6 + 1 * 5);
  EXPECT_EQ(dotProduct(2, x, 2, y, 3), 1 * 7 + 3 * 4);
  EXPECT_EQ(dotProduct(0, x, 1, y, 1), 0.0f);
}

TEST_F(MultivariateNormal, SampleCovarianceWithinStandardErrors) {
  const float cov[3][3] = {{4.0f, 1.2f, -0.8f}, {1.2f, 2.0f, 0.5f}, {-0.8f, 0.5f, 1.0f}};
  const float mean[3] = {1.0f, -2.0f, 0.5f};
  float covm[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) covm[i + 3 * j] = cov[i][j];
  float params[10];
  SETGMN(mean, covm, 3, params);
  setAllSeeds(1234567890, 123456789);
  const int n = 100000;
  double sum[3] = {}, cross[3][3] = {};
  for (int k = 0; k < n; ++k) {
    float x[3], work[3];
    multivariateNormal(params, x, work);
    for (int i = 0; i < 3; ++i) {
      sum[i] += x[i];
      for (int j = 0; j < 3; ++j) cross[i][j] += static_cast<double>(x[i]) * x[j];
    }
  }
  for (int i = 0; i < 3; ++i) {
    const double mi = sum[i] / n;
    EXPECT_NEAR(mi, mean[i], 4.0 * std::sqrt(cov[i][i] / n));
    for (int j = 0; j < 3; ++j) {
      const double c = cross[i][j] / n - mi * sum[j] / n;
      // Standard error of a normal sample covariance: sqrt((s_ii s_jj + s_ij^2) / n).
      const double se = std::sqrt((cov[i][i] * cov[j][j] + cov[i][j] * cov[i][j]) / n);
      EXPECT_NEAR(c, cov[i][j], 4.0 * se) << i << "," << j;
    }
  }
}

}  // namespace
}  // namespace pelorvaine
