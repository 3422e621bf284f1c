// Tests of the relative RMSD and the length-ratio rescaling.
#include "compare/relative_rmsd.h"

#include <gtest/gtest.h>

using namespace pelorvaine;

TEST(RelativeRmsd, ExpectedSpreadAndGuards) {
  double z = 123.0;
  EXPECT_NEAR(RelativeRmsd(5.0, 10.0, 10.0, 100, &z), 0.48264, 5e-6);
  EXPECT_NEAR(z, -4.8816, 5e-5);
  z = 123.0;
  EXPECT_EQ(RelativeRmsd(5.0, 10.0, 10.0, 2, &z), 0.0);
  EXPECT_EQ(RelativeRmsd(0.0, 10.0, 10.0, 100, &z), 0.0);
  EXPECT_EQ(z, 123.0);
  RelativeRmsd(1.0, 10.0, 10.0, 3, &z);
  EXPECT_NE(z, 123.0);
}

// Short chains weigh every term of the two fits: C = 0.42 + 0.05 v e^(v /
// 4.7) + 0.63 e^(v / 37) and the spread 0.09 + 1.16 e^(v / 1.6) + 0.25
// e^(v / 36), v = 1 - n. Values worked out from these formulas outside the
// program, to six decimals.
TEST(RelativeRmsd, ShortAndLongChains) {
  struct Case {
    double rmsd, rgA, rgB;
    unsigned n;
    double expected, spread, relative, z;
  } cases[] = {
      {1.0, 10.0, 10.0, 3, 3.114233, 0.658835, 0.321106, -1.030445},
      {2.0, 8.0, 12.0, 5, 5.932115, 0.408928, 0.337148, -1.620949},
      {3.0, 11.0, 9.5, 10, 5.838584, 0.288884, 0.513823, -1.682949},
      {4.0, 15.0, 14.0, 30, 11.182001, 0.201710, 0.357718, -3.184188},
      {5.0, 10.0, 10.0, 100, 10.359711, 0.105982, 0.482639, -4.881595},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_NEAR(ExpectedRandomRmsd(c.rgA, c.rgB, static_cast<int>(c.n)), c.expected, 5e-6);
    EXPECT_NEAR(RandomRmsdSpread(static_cast<int>(c.n)), c.spread, 5e-6);
    double z = 0.0;
    EXPECT_NEAR(RelativeRmsd(c.rmsd, c.rgA, c.rgB, c.n, &z), c.relative, 5e-6);
    EXPECT_NEAR(z, c.z, 5e-6);
  }
}

TEST(RelativeRmsd, LengthRatio) { EXPECT_DOUBLE_EQ(ScaleByLengthRatio(0.5, 100, 50), 1.0); }
