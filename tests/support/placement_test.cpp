// Tests of atom placement from internal geometry and of frame rotations.
#include "support/placement.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/geometry.h"

namespace pelorvaine {
namespace {

// Checks the placement and frame routines by rebuilding geometry with small local helpers and
// comparing it with what the library hands back. Most tests run forwards and then backwards: a
// point or frame is made from known lengths, angles or turns, and the same quantities are read
// back from the coordinates. Matrices are nine doubles row by row, points are three doubles, and a
// frame is three points in a row whose second one is the centre. Angles are in radians except
// where a call is given values scaled by kRadiansToDegrees. Tolerances of 0.0 mark results that
// must come out exact.
constexpr double kPi = 3.14159265358979323846;

// Serves as the length check for placed atoms, so it must stay separate from the code that places
// them.
double Distance(const double a[3], const double b[3]) {
  const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return std::sqrt(Dot3(d, d));
}

// Angle a-b-c, computed directly.
double BondAngle(const double a[3], const double b[3], const double c[3]) {
  // Both vectors start at the vertex b. A zero-length arm would give 0/0, and a cosine rounded
  // past 1 would make acos return NaN, so the cases here use angles well inside 0 to pi.
  const double u[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  const double v[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
  return std::acos(Dot3(u, v) / std::sqrt(Dot3(u, u) * Dot3(v, v)));
}

// Multiplies the row-major matrix m by the column vector v. Each out[r] is written while v is
// still needed for the next row, so out must not overlap v.
void Apply(const double m[9], const double v[3], double out[3]) {
  for (int r = 0; r < 3; ++r) out[r] = m[3 * r] * v[0] + m[3 * r + 1] * v[1] + m[3 * r + 2] * v[2];
}

// EXPECT_NEAR does not stop the test, so the three coordinates are each reported with their index.
// A tolerance of 0.0 demands equal values.
void ExpectPointNear(const double expected[3], const double actual[3], double tolerance) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(expected[k], actual[k], tolerance) << "coordinate " << k;
}

TEST(AxisRotationMatrix, QuarterTurnAndZeroAxis) {
  // The axis z has length 2, so the caller need not normalise it. A quarter turn about it takes x
  // to y, which fixes the sense of rotation as counter-clockwise seen from the tip of the axis.
  const double z[3] = {0, 0, 2}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
  double m[9], turned[3];
  AxisRotationMatrix(z, kPi / 2, m);
  Apply(m, x, turned);
  ExpectPointNear(y, turned, 1e-15);

  // An axis without direction gives a matrix of zeros, not the identity: applied to a point it
  // would collapse it onto the origin, so callers have to rule this case out.
  const double zero[3] = {0, 0, 0};
  AxisRotationMatrix(zero, 0.7, m);
  for (double element : m) EXPECT_EQ(0.0, element);
}

TEST(PlaceAtomByTorsion, ReadsBackLengthAngleAndTorsion) {
  // A backbone-like N-CA-C triple.
  const double a[3] = {1.458, 0.0, 0.0}, b[3] = {0.0, 0.0, 0.0}, c[3] = {-0.551, 1.420, 0.0};
  // The torsions cover both planar limits, pi and 0, and both signs, since a swapped sign would
  // pass unnoticed at the limits. The angle 1.9373 is 111 degrees.
  const struct {
    double angle, torsion;
  } cases[] = {{1.9373, kPi}, {1.9373, 0.0}, {2.03, -1.047}, {1.2, 2.5}, {0.6, -3.0}};
  for (const auto& t : cases) {
    double d[3];
    PlaceAtomByTorsion(a, b, c, 1.33, t.angle, t.torsion, d);
    // The new atom hangs on c: the length is c-d, the angle is b-c-d at c, and the torsion turns
    // about the bond b-c.
    EXPECT_NEAR(1.33, Distance(c, d), 1e-12);
    EXPECT_NEAR(t.angle, BondAngle(b, c, d), 1e-9);
    // If a placed pi is read back as -pi, the plain difference is 2 pi; std::remainder folds it to
    // 0, where a direct comparison would fail the first case.
    const double torsion = DihedralAngle(a, b, c, d);
    // pi and -pi are the same torsion.
    EXPECT_NEAR(0.0, std::remainder(t.torsion - torsion, 2 * kPi), 1e-9) << t.torsion;

    // The two variants in degrees get the same angle and torsion scaled, so 1.9373 goes in as
    // about 111, and must land on the point d that the radian form gave.
    double byDegrees[3], byInternal[3];
    PlaceAtomByTorsionDegrees(a, b, c, 1.33, t.angle * kRadiansToDegrees,
                              t.torsion * kRadiansToDegrees, byDegrees);
    PlaceAtomByInternalCoordinates(a, b, c, 1.33, t.angle * kRadiansToDegrees,
                                   t.torsion * kRadiansToDegrees, byInternal);
    ExpectPointNear(d, byDegrees, 1e-12);
    ExpectPointNear(d, byInternal, 1e-9);
  }
}

// Frame b is frame a turned by `angle` about `axis` and shifted; the
// superposition must carry every point of a, and a fourth point, onto b.
TEST(SuperposeThreePoints, MapsCongruentFrames) {
  // Point p starts at index 3 * p, so the middle point, used as centre, is at frameA + 3.
  const double frameA[9] = {1.2, -0.4, 0.3, 0.1, 0.2, -0.5, -0.7, 1.3, 0.4};
  // Worked out from frameA: 0.1 - 1.2 = -1.1, 0.2 + 0.4 = 0.6, -0.5 - 0.3 = -0.8. Change both
  // together, or the twists below no longer turn about the first bond.
  const double bond[3] = {-1.1, 0.6, -0.8};  // middle point minus point 0
  // Turns about the bond leave it in place, so the third point alone settles the rotation. The
  // reversing axis is perpendicular to the bond, 0.6 * -1.1 + 1.1 * 0.6 = 0, so its half turn
  // points the bond exactly backwards, where a cross product of old and new bond vanishes.
  const struct {
    const char* what;
    double axis[3];
    double angle;
  } cases[] = {
      {"general", {0.3, -1.0, 0.6}, 2.2},
      {"half twist about the first bond", {bond[0], bond[1], bond[2]}, kPi},
      {"twist about the first bond", {bond[0], bond[1], bond[2]}, -1.0},
      {"first bond reversed", {0.6, 1.1, 0.0}, kPi},
      {"identity", {1, 0, 0}, 0.0},
  };
  const double shift[3] = {5.0, -2.0, 0.5};
  const double extra[3] = {0.9, 0.8, -1.4};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    double turn[9], frameB[9], extraB[3];
    AxisRotationMatrix(t.axis, t.angle, turn);
    for (int p = 0; p < 3; ++p) {
      Apply(turn, frameA + 3 * p, frameB + 3 * p);
      for (int k = 0; k < 3; ++k) frameB[3 * p + k] += shift[k];
    }
    Apply(turn, extra, extraB);
    for (int k = 0; k < 3; ++k) extraB[k] += shift[k];

    // SuperposeThreePoints shifts its two input frames in place, so it works on copies while
    // frameA and frameB stay as the reference for the checks.
    double a[9], b[9], r[9], ca[3], cb[3];
    for (int k = 0; k < 9; ++k) a[k] = frameA[k], b[k] = frameB[k];
    SuperposeThreePoints(a, b, r, ca, cb);
    // The centres returned are the middle points as they were before the shift, copied without
    // rounding.
    ExpectPointNear(frameA + 3, ca, 0.0);
    ExpectPointNear(frameB + 3, cb, 0.0);
    // Index 3 selects the extra point. It lies off the plane of the three frame points, so a
    // matrix that mirrors through that plane would map the frame correctly and still fail here.
    for (int p = 0; p < 4; ++p) {
      const double* from = p < 3 ? frameA + 3 * p : extra;
      const double* to = p < 3 ? frameB + 3 * p : extraB;
      // This is the order a caller has to follow to move a point: subtract ca, apply r, then add
      // cb.
      double local[3] = {from[0] - ca[0], from[1] - ca[1], from[2] - ca[2]}, mapped[3];
      Apply(r, local, mapped);
      for (int k = 0; k < 3; ++k) mapped[k] += cb[k];
      ExpectPointNear(to, mapped, 1e-9);
    }
  }
}

TEST(SuperposeThreePoints, SelfGivesIdentityAndTranslatesBoth) {
  // Subtracting the middle point (2, 2, 3) turns the points into (-1, 0, 0), (0, 0, 0) and (0, 2,
  // 2), the values in `translated`. Whole numbers let the comparisons be exact.
  const double frame[9] = {1, 2, 3, 2, 2, 3, 2, 4, 5};
  double a[9], b[9], r[9], ca[3], cb[3];
  for (int k = 0; k < 9; ++k) a[k] = b[k] = frame[k];
  SuperposeThreePoints(a, b, r, ca, cb);
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double translated[9] = {-1, 0, 0, 0, 0, 0, 0, 2, 2};
  for (int k = 0; k < 9; ++k) {
    EXPECT_EQ(identity[k], r[k]);
    EXPECT_EQ(translated[k], a[k]);
    EXPECT_EQ(translated[k], b[k]);
  }
  ExpectPointNear(frame + 3, ca, 0.0);
  ExpectPointNear(frame + 3, cb, 0.0);
}

TEST(SuperposeThreePoints, AxisAngleFormGivesTheSameRotation) {
  const double frameA[9] = {1.2, -0.4, 0.3, 0.1, 0.2, -0.5, -0.7, 1.3, 0.4};
  const double axis[3] = {0.3, -1.0, 0.6};
  double turn[9], frameB[9];
  AxisRotationMatrix(axis, 2.2, turn);
  for (int p = 0; p < 3; ++p) Apply(turn, frameA + 3 * p, frameB + 3 * p);

  double a[9], b[9], r[9], ca[3], cb[3], axisOut[3], angle = 0, byAxis[9];
  for (int k = 0; k < 9; ++k) a[k] = frameA[k], b[k] = frameB[k];
  SuperposeThreePoints(a, b, r, ca, cb);
  // The first call has shifted both frames, so they are filled again and the two forms start from
  // the same input.
  for (int k = 0; k < 9; ++k) a[k] = frameA[k], b[k] = frameB[k];
  SuperposeThreePointsAxisAngle(a, b, axisOut, &angle, ca, cb);
  // Quaternion axis-angle pairs stand for the rotation by minus the angle.
  AxisRotationMatrix(axisOut, -angle, byAxis);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(r[k], byAxis[k], 1e-12);
}

TEST(RotationBetweenVectors, GeneralParallelAndOpposite) {
  const double a[3] = {1, 2, 3}, b[3] = {-2, 0.5, 1};
  double axis[3], m[9], turned[3];
  // The angle is that between the two directions, but the matrix carries the second vector onto
  // the first, b onto a, and not the other way round.
  const double angle = RotationBetweenVectors(a, b, axis, m);
  const double origin[3] = {0, 0, 0};
  EXPECT_NEAR(BondAngle(a, origin, b), angle, 1e-14);
  Apply(m, b, turned);
  // A rotation keeps the length of b, so the turned vector is a scaled by |b| / |a|, here
  // sqrt(5.25 / 14), about 0.612.
  const double scale = std::sqrt(Dot3(b, b) / Dot3(a, a));
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(scale * a[k], turned[k], 1e-12);

  // Parallel vectors define no rotation axis. The call then returns exactly 0, the exact identity,
  // and the unit vector along a as the axis.
  const double twice[3] = {2, 4, 6};
  EXPECT_EQ(0.0, RotationBetweenVectors(a, twice, axis, m));
  const double len = std::sqrt(14.0);
  const double unitA[3] = {1 / len, 2 / len, 3 / len};
  ExpectPointNear(unitA, axis, 1e-15);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(k % 4 == 0 ? 1.0 : 0.0, m[k]);

  // Opposite vectors: a half turn about an axis picked by the zero tests.
  const struct {
    // Each vector has one zero coordinate and the expected axis is that coordinate's axis, which
    // is perpendicular to the vector. For (0, 2, 1) a half turn about x takes (0, -2, -1) back to
    // (0, 2, 1).
    double a[3];
    double axis[3];
  } opposite[] = {{{0, 2, 1}, {1, 0, 0}}, {{3, 0, 1}, {0, 1, 0}}, {{1, 2, 0}, {0, 0, 1}}};
  for (const auto& t : opposite) {
    const double minus[3] = {-t.a[0], -t.a[1], -t.a[2]};
    EXPECT_NEAR(kPi, RotationBetweenVectors(t.a, minus, axis, m), 1e-15);
    ExpectPointNear(t.axis, axis, 0.0);
    Apply(m, minus, turned);
    ExpectPointNear(t.a, turned, 1e-12);
  }
}

TEST(PlaceAtomOffPlane, SmallTwistIgnoredAndMirror) {
  const double a[3] = {1.458, 0, 0}, b[3] = {0, 0, 0}, c[3] = {-0.551, 1.420, 0};
  double plain[3], twisted[3], mirror[3];
  PlaceAtomOffPlane(a, b, c, 1.53, 0.95, 0.0, plain, mirror);
  // A twist of 0.005 must give exactly the point of twist 0. The mirror output may be null when
  // the caller does not want it.
  PlaceAtomOffPlane(a, b, c, 1.53, 0.95, 0.005, twisted, nullptr);
  ExpectPointNear(plain, twisted, 0.0);
  EXPECT_NEAR(1.53, Distance(b, plain), 1e-12);
  // The three atoms lie in z = 0: the mirror flips z only.
  const double flipped[3] = {plain[0], plain[1], -plain[2]};
  ExpectPointNear(flipped, mirror, 1e-12);
  // Without a clear height above the plane, flipping z would change nothing and the mirror check
  // above would prove little.
  EXPECT_GT(std::fabs(plain[2]), 0.5);

  // With 0.0 in place of 0.95 the point falls in the plane of the three atoms, so it is its own
  // mirror image.
  PlaceAtomOffPlane(a, b, c, 1.53, 0.0, 0.0, plain, mirror);
  ExpectPointNear(plain, mirror, 0.0);

  // A real twist keeps the distance and moves the point.
  PlaceAtomOffPlane(a, b, c, 1.53, 0.95, 0.6, twisted, nullptr);
  EXPECT_NEAR(1.53, Distance(b, twisted), 1e-12);
}

TEST(PlaceOnBisector, EqualEndsGiveTheLineBeyondTheMiddle) {
  // Both ends are the same point, so the line runs from a through b. Going sqrt(2) further from
  // (1, 1, 0) along (1, 1, 0) / sqrt(2) gives (2, 2, 0).
  const double a[3] = {0, 0, 0}, b[3] = {1, 1, 0};
  double out[3];
  PlaceOnBisector(a, b, a, std::sqrt(2.0), out);
  const double expected[3] = {2, 2, 0};
  ExpectPointNear(expected, out, 1e-15);
}

TEST(LinePlaneIntersection, CrossingAndParallel) {
  // The plane is z = 1 and the line starts at z = 5 falling 2 per unit of t, so t = (1 - 5) / -2 =
  // 2. The parameter counts lengths of dir, which is not normalised.
  const double p[3] = {1, 1, 5}, dir[3] = {0, 0, -2}, q[3] = {0, 0, 1}, n[3] = {0, 0, 1};
  double x[3], t = 0;
  ASSERT_EQ(1, LinePlaneIntersection(p, dir, q, n, x, &t));
  EXPECT_DOUBLE_EQ(2.0, t);
  const double expected[3] = {1, 1, 1};
  ExpectPointNear(expected, x, 0.0);

  const double along[3] = {1, -1, 0};
  // The direction is perpendicular to the normal, so there is no crossing. The preset values show
  // that the outputs are left alone, and callers must test the return value before reading them.
  double untouched[3] = {7, 7, 7}, tUntouched = 9;
  EXPECT_EQ(0, LinePlaneIntersection(p, along, q, n, untouched, &tUntouched));
  EXPECT_EQ(7.0, untouched[0]);
  EXPECT_EQ(9.0, tUntouched);
}

TEST(PlacementUtilities, PlaneProjectionAndAxisAngles) {
  // The normal has length 3 and n.p = 3, so d = -3, the intercepts are 3/1, 3/2 and 3/2, and the
  // signed distance is d / |n| = -1.
  const double n[3] = {1, 2, 2}, p[3] = {3, 0, 0};
  double d = 0, intercepts[3], distance = 0;
  PlaneThroughPoint(n, p, &d, intercepts, &distance);
  EXPECT_EQ(-3.0, d);
  EXPECT_EQ(3.0, intercepts[0]);
  EXPECT_EQ(1.5, intercepts[1]);
  EXPECT_EQ(1.5, intercepts[2]);
  EXPECT_DOUBLE_EQ(-1.0, distance);

  const double dir[3] = {1, 0, 0}, onLine[3] = {0, 1, 0}, x[3] = {2.5, 4, -1};
  double foot[3];
  ProjectPointOnLine(dir, onLine, x, foot);
  const double expectedFoot[3] = {2.5, 1, 0};
  ExpectPointNear(expectedFoot, foot, 1e-14);
  // A point already on the line is its own foot, without rounding.
  ProjectPointOnLine(dir, onLine, onLine, foot);
  ExpectPointNear(onLine, foot, 0.0);

  // Dropping y leaves a = (1, 0) and b = (0, 1); dropping z leaves a = (1, 0) and b = (0, -1).
  // That gives two quarter turns of opposite sign.
  const double a[3] = {1, 0, 0}, b[3] = {0, -1, 1};
  double angles[3];
  ProjectedAxisAngles(a, b, angles);
  EXPECT_EQ(kUndefinedAngle, angles[0]);  // a has no part off the x axis
  EXPECT_NEAR(kPi / 2, angles[1], 1e-15);
  EXPECT_NEAR(-kPi / 2, angles[2], 1e-15);
}

TEST(OptimalAxisRotation, RecoversTheTurnAndFailsWithoutPairs) {
  const double axis[3] = {0.2, 1.0, -0.4}, p[3] = {1.0, -1.0, 2.0};
  const double moving[6][3] = {{2, 0, 1}, {0.5, 3, 2}, {-1, 1, -1},
                               {3, 2, 0}, {1, -2, 4}, {0, 0, 0}};
  const double phi = 1.1;
  double m[9], targets[6][3];
  AxisRotationMatrix(axis, phi, m);
  // The axis passes through p and not the origin, so p is subtracted before the turn and added
  // back after it.
  for (int i = 0; i < 6; ++i) {
    const double local[3] = {moving[i][0] - p[0], moving[i][1] - p[1], moving[i][2] - p[2]};
    Apply(m, local, targets[i]);
    for (int k = 0; k < 3; ++k) targets[i][k] += p[k];
  }
  const double* const mv[6] = {moving[0], moving[1], moving[2], moving[3], moving[4], moving[5]};
  const double* const tg[6] = {targets[0], targets[1], targets[2],
                               targets[3], targets[4], targets[5]};
  // The targets are an exact turn of the moving points, so the array form and the overloads for
  // three, four and six pairs must agree on phi whichever subset they see.
  EXPECT_NEAR(phi, OptimalAxisRotation(axis, p, 6, mv, tg), 1e-12);
  EXPECT_NEAR(phi, OptimalAxisRotation(axis, p, mv[0], mv[1], mv[2], tg[0], tg[1], tg[2]), 1e-12);
  EXPECT_NEAR(phi, OptimalAxisRotation(axis, p, mv[0], mv[1], mv[2], mv[3], tg[0], tg[1], tg[2],
                                       tg[3]),
              1e-12);
  EXPECT_NEAR(phi, OptimalAxisRotation(axis, p, mv[0], mv[1], mv[2], mv[3], mv[4], mv[5], tg[0],
                                       tg[1], tg[2], tg[3], tg[4], tg[5]),
              1e-12);
  // With no pairs every angle fits equally well, and NaN says so. It compares unequal to itself,
  // so callers need std::isnan.
  EXPECT_TRUE(std::isnan(OptimalAxisRotation(axis, p, 0, mv, tg)));
}

TEST(SegmentCrossesTriangle, PiercingShortAndOutside) {
  // The triangle lies in z = 0 with its long side on x + y = 3. The segment at (3, 3) meets the
  // plane where x + y = 6, beyond that side.
  const double a[3] = {0, 0, 0}, b[3] = {3, 0, 0}, c[3] = {0, 3, 0};
  const struct {
    double p[3], q[3];
    int expected;
  } cases[] = {
      {{1, 1, -1}, {1, 1, 1}, 1},      // through the centroid
      {{1, 1, 2}, {1, 1, 0.5}, 0},     // ends before the plane
      {{3, 3, -1}, {3, 3, 1}, 0},      // meets the plane outside
      {{0, 0, 1}, {1, 0, 1}, 0},       // parallel to the plane
  };
  for (const auto& t : cases) EXPECT_EQ(t.expected, SegmentCrossesTriangle(a, b, c, t.p, t.q));
}

}  // namespace
}  // namespace pelorvaine
