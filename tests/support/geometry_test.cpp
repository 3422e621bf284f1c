// Tests of dihedral angles and the quaternion conventions.
#include "support/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pelorvaine {
namespace {

// Checks the dihedral angle, perpendicular component and quaternion routines against hand-placed
// points and against matrices built here by a separate formula. In most quaternion tests UnitAxis
// normalises an axis, RodriguesMatrix turns it into a reference matrix, the tested routines
// convert to or from quaternions, and ExpectMatrixNear compares the results. Matrices are nine
// doubles row by row, and quaternions keep the scalar part last, so {0, 0, 0, 1} is no rotation.
// The helpers must stay independent of the tested code, or a shared sign error would go unnoticed.
constexpr double kPi = 3.14159265358979323846;

// Rotation by angle about a unit axis, written out independently
// (cos I + (1 - cos) a a^T + sin [a]x), row by row.
void RodriguesMatrix(const double a[3], double angle, double m[9]) {
  const double c = std::cos(angle), s = std::sin(angle);
  // The matrix that maps v to a x v. For the axis (0, 0, 1) it puts sin at m[3], so a positive
  // angle turns x towards y.
  const double cross[9] = {0, -a[2], a[1], a[2], 0, -a[0], -a[1], a[0], 0};
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col)
      m[3 * r + col] = (r == col ? c : 0.0) + (1 - c) * a[r] * a[col] + s * cross[3 * r + col];
}

// The array out must be neither a nor b, since its elements are overwritten while both inputs are
// still being read.
void MatrixProduct(const double a[9], const double b[9], double out[9]) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      out[3 * r + c] = 0;
      for (int k = 0; k < 3; ++k) out[3 * r + c] += a[3 * r + k] * b[3 * k + c];
    }
}

void ExpectMatrixNear(const double expected[9], const double actual[9], double tolerance) {
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(expected[k], actual[k], tolerance) << "element " << k;
}

// The vector must not be zero, as its length is the divisor; (1, -2, 2) has length 3.
void UnitAxis(double x, double y, double z, double out[3]) {
  const double len = std::sqrt(x * x + y * y + z * z);
  out[0] = x / len;
  out[1] = y / len;
  out[2] = z / len;
}

TEST(DihedralAngle, HandPlacedQuarterTurns) {
  // The axis from b to c is z and a lies along x, so d on the +y side is a right-handed quarter
  // turn and counts as +90.
  const double a[3] = {1, 0, 0}, b[3] = {0, 0, 0}, c[3] = {0, 0, 1};
  const double up[3] = {0, 1, 1}, down[3] = {0, -1, 1};
  EXPECT_NEAR(90.0, DihedralAngleDegrees(a, b, c, up), 1e-12);
  EXPECT_NEAR(-90.0, DihedralAngleDegrees(a, b, c, down), 1e-12);
  EXPECT_NEAR(kPi / 2, DihedralAngle(a, b, c, up), 1e-14);
}

TEST(DihedralAngle, PlanarCisTransAndMirror) {
  const double a[3] = {1, 0, 0}, b[3] = {0, 0, 0}, c[3] = {0, 0, 1.5};
  const double cis[3] = {2, 0, 1.5}, trans[3] = {-2, 0, 1.5};
  EXPECT_EQ(0.0, DihedralAngle(a, b, c, cis));
  // Half a turn may come out as +pi or -pi, so the sign is dropped.
  EXPECT_NEAR(kPi, std::fabs(DihedralAngle(a, b, c, trans)), 1e-15);

  // A general quadruple and its mirror image through the xy plane.
  const double p[4][3] = {{1.2, -0.3, 0.7}, {0.1, 0.4, -0.2}, {-0.5, 1.6, 0.3}, {0.9, 2.2, 1.4}};
  double q[4][3];
  for (int i = 0; i < 4; ++i) {
    q[i][0] = p[i][0];
    q[i][1] = p[i][1];
    q[i][2] = -p[i][2];
  }
  const double angle = DihedralAngle(p[0], p[1], p[2], p[3]);
  // An angle near 0 would pass the sign check below even if mirroring changed nothing.
  EXPECT_GT(std::fabs(angle), 0.1);
  EXPECT_NEAR(-angle, DihedralAngle(q[0], q[1], q[2], q[3]), 1e-14);
}

TEST(DihedralAngle, CollinearPointsGiveNaN) {
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {2, 0, 0}, d[3] = {2, 1, 0};
  EXPECT_TRUE(std::isnan(DihedralAngle(a, b, c, d)));
}

TEST(PerpendicularComponent, InPlace) {
  double p[3] = {1.0, 2.0, 3.0};
  const double n[3] = {0.0, 0.6, 0.8};
  // Input and output are one array, so the dot product has to be complete before an element is
  // overwritten. The y component becomes 2 - 2.16 = -0.16.
  PerpendicularComponent(p, n, p);  // n.p = 3.6
  EXPECT_NEAR(1.0, p[0], 1e-15);
  EXPECT_NEAR(2.0 - 3.6 * 0.6, p[1], 1e-15);
  EXPECT_NEAR(3.0 - 3.6 * 0.8, p[2], 1e-15);
}

// Pins the sign convention, which a round trip cannot show: the matrix belongs to the opposite
// angle. At pi both signs give the same matrix, so the other two angles decide.
TEST(Quaternion, AxisAngleGivesRotationByMinusAngle) {
  double axis[3];
  UnitAxis(0.3, -1.1, 0.7, axis);
  for (double angle : {0.4, -2.0, kPi}) {
    double q[4], m[9], expected[9];
    AxisAngleToQuaternion(axis, angle, q);
    QuaternionToMatrix(q, m);
    RodriguesMatrix(axis, -angle, expected);
    ExpectMatrixNear(expected, m, 1e-14);
  }
}

TEST(Quaternion, ZeroAndScaledQuaternionsGiveIdentity) {
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double quaternions[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 2}};
  for (const double* q : quaternions) {
    double m[9];
    QuaternionToMatrix(q, m);
    ExpectMatrixNear(identity, m, 0.0);
  }
}

TEST(Quaternion, MatrixRoundTripIncludingHalfTurns) {
  // General rotations take the first branch; half turns about x, y and z
  // (trace -1) take each of the other three.
  struct Case {
    double axis[3];
    double angle;
  } cases[] = {{{0.3, -1.1, 0.7}, 0.4}, {{1, 2, 3}, 2.9}, {{1, 0, 0}, kPi},
               {{0, 1, 0}, kPi},        {{0, 0, 1}, kPi}, {{1, 1, 1}, kPi},
               {{1, -2, 0.5}, kPi},     {{0, 0, 1}, 0.0}};
  for (const Case& c : cases) {
    double axis[3], m[9], q[4], back[9];
    UnitAxis(c.axis[0], c.axis[1], c.axis[2], axis);
    RodriguesMatrix(axis, c.angle, m);
    MatrixToQuaternion(m, q);
    // Matrices are compared below instead of quaternions, because q and -q stand for the same
    // rotation.
    EXPECT_NEAR(1.0, q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1e-12);
    QuaternionToMatrix(q, back);
    ExpectMatrixNear(m, back, 1e-12);
  }
}

TEST(Quaternion, ProductComposesInMatrixOrder) {
  double a1[3], a2[3], r1[9], r2[9], expected[9];
  UnitAxis(0.3, -1.1, 0.7, a1);
  UnitAxis(-2, 0.5, 1, a2);
  RodriguesMatrix(a1, 1.3, r1);
  RodriguesMatrix(a2, kPi, r2);
  MatrixProduct(r1, r2, expected);

  double p[4], q[4], product[9];
  MatrixToQuaternion(r1, p);
  MatrixToQuaternion(r2, q);
  QuaternionProduct(p, q, p);  // in place, as callers compose
  QuaternionToMatrix(p, product);
  ExpectMatrixNear(expected, product, 1e-12);
}

TEST(Quaternion, IdentityIsNeutralOnEitherSide) {
  // The squares of q add up to 0.99, so the exact comparisons also fail if the product normalises
  // its result.
  const double q[4] = {0.1, -0.5, 0.3, 0.8}, one[4] = {0, 0, 0, 1};
  double left[4], right[4];
  QuaternionProduct(one, q, left);
  QuaternionProduct(q, one, right);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(q[k], left[k]);
    EXPECT_EQ(q[k], right[k]);
  }
}

TEST(Quaternion, AxisAngleRoundTrip) {
  double axis[3];
  UnitAxis(1, -2, 2, axis);
  // 1.9 pi must come back as it is, not as the equivalent 0.1 pi about the reversed axis.
  for (double angle : {0.7, kPi, 1.9 * kPi}) {
    double q[4], back[3], backAngle = 0;
    AxisAngleToQuaternion(axis, angle, q);
    QuaternionToAxisAngle(q, back, &backAngle);
    EXPECT_NEAR(angle, backAngle, 1e-12);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(axis[k], back[k], 1e-12);
  }
  // No rotation: the angle is 0 and the axis stays finite, also when w
  // exceeds 1 by rounding.
  for (double w : {1.0, 1.0 + 1e-15}) {
    const double q[4] = {0, 0, 0, w};
    double back[3], backAngle = -1;
    QuaternionToAxisAngle(q, back, &backAngle);
    EXPECT_EQ(0.0, backAngle);
    EXPECT_EQ(1.0, back[0]);
    EXPECT_EQ(0.0, back[1]);
    EXPECT_EQ(0.0, back[2]);
  }
}

}  // namespace
}  // namespace pelorvaine
