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

TEST(RelativeRmsd, LengthRatio) { EXPECT_DOUBLE_EQ(ScaleByLengthRatio(0.5, 100, 50), 1.0); }
