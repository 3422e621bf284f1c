// Tests of applying and copying superposition transforms.
#include "compare/superposition_transform.h"

#include <gtest/gtest.h>

using namespace pelorvaine;

// A default-built transform is the identity and must return each coordinate exactly, so the
// comparison allows no tolerance.
TEST(SuperpositionTransform, NewTransformMapsPointsOntoThemselves) {
  const SuperpositionTransform t;
  const double p[3] = {1.5, -2.0, 7.25};
  double q[3];
  ApplyTransform(t, p, q);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(q[k], p[k]);
}
