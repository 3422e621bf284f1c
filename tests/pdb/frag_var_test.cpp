// Tests of the fragment-score window test: the window's ends, the periodic
// dihedral differences, the separation term and a score that is not a number.
#include "pdb/frag_var.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pelorvaine {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The d5 (Ca-Ca distance difference) whose term alone makes the score s.
double DistanceDifferenceFor(double s) { return std::exp(s / 2.25646) - 1.0; }

TEST(FragmentScoreInRange, Window) {
  const double zero[6] = {0, 0, 0, 0, 0, 0};
  struct Case {
    const char* what;
    double b[6];
    unsigned long separation;
    int expected;
  };
  const Case cases[] = {
      {"identical, no separation: score 0", {0, 0, 0, 0, 0, 0}, 0, 0},
      {"identical, separation 3: 1.44748 ln 4", {0, 0, 0, 0, 0, 0}, 3, 1},
      {"just below the low end", {0, 0, 0, 0, 0, DistanceDifferenceFor(0.0299)}, 0, 0},
      {"just above the low end", {0, 0, 0, 0, 0, DistanceDifferenceFor(0.0301)}, 0, 1},
      {"just below the high end", {0, 0, 0, 0, 0, DistanceDifferenceFor(11.4700)}, 0, 1},
      {"just above the high end", {0, 0, 0, 0, 0, DistanceDifferenceFor(11.4702)}, 0, 0},
      // 4.76954 ln(1 + 0.5 + 0.5) + 1.44748 ln 2 = 6.243 inside; the dot
      // products count both, and negative differences count as positive.
      {"dot products", {0.5, -0.5, 0, 0, 0, 0}, 1, 1},
      {"dot products too far", {5.0, -5.0, 0, 0, 0, 0}, 1, 0},
      {"huge separation", {0, 0, 0, 0, 0, 0}, std::numeric_limits<unsigned long>::max(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FragmentScoreInRange(zero, c.b, c.separation), c.expected);
  }
}

// A dihedral difference of 350 degrees counts as 10: with the distance term
// at 10.5 the score stays inside the window only through the wrap (at most
// 11.11 against 13.1 unwrapped), in both directions and for each of the
// three dihedrals; 170 degrees apart do not wrap and push it out.
TEST(FragmentScoreInRange, DihedralDifferencesWrap) {
  const double d5 = DistanceDifferenceFor(10.5);
  const double degree = kPi / 180.0;
  for (int k = 2; k <= 4; ++k) {
    for (double sign : {1.0, -1.0}) {
      SCOPED_TRACE(testing::Message() << "dihedral " << k << " sign " << sign);
      double a[6] = {0, 0, 0, 0, 0, 0};
      double b[6] = {0, 0, 0, 0, 0, d5};
      a[k] = sign * 175.0 * degree;
      b[k] = -sign * 175.0 * degree;
      EXPECT_EQ(FragmentScoreInRange(a, b, 0), 1);
      a[k] = sign * 85.0 * degree;
      b[k] = -sign * 85.0 * degree;
      EXPECT_EQ(FragmentScoreInRange(a, b, 0), 0);
    }
  }
}

TEST(FragmentScoreInRange, NotANumberIsOutside) {
  const double a[6] = {0, 0, 0, 0, 0, 0};
  const double b[6] = {0, 0, 0, 0, 0, std::nan("")};
  EXPECT_EQ(FragmentScoreInRange(a, b, 3), 0);
}

}  // namespace
}  // namespace pelorvaine
