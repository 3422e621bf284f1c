// Tests of the least-squares superposition against an independent quaternion fit.
#include "support/superpose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "tests/compare/reference_fit.h"

using namespace pelorvaine;
using pelorvaine::testing::AxisRotation;
using pelorvaine::testing::Moved;
using pelorvaine::testing::Point;
using pelorvaine::testing::ReferenceFit;
using pelorvaine::testing::SvdFit;

namespace {

// Tests the least-squares superposition by moving point sets with known rotations and comparing
// the fit with independent reference fits. Points pass through Columns, which splits them into the
// x, y and z arrays that the library takes, and FitSets then carries the second set onto the
// first. A fit is judged by the RMSD it reports, by the residual recomputed from the rotation and
// centres it hands out, and by the determinant of that rotation. Since the fit undoes the known
// motion, the expected matrix is usually the transpose of the one applied.
struct Columns {
  std::vector<double> x, y, z;
  explicit Columns(const std::vector<Point>& s) {
    for (const Point& p : s) x.push_back(p[0]), y.push_back(p[1]), z.push_back(p[2]);
  }
};

// The matrix is stored row by row. A point p of the second set maps to r (p - c2) + c1, with c1
// the centre of the first set and c2 that of the second.
struct Fit {
  double rmsd;
  double r[9], c1[3], c2[3];
};

// Fits `second` onto `first` with SuperposeRmsd.
Fit FitSets(const std::vector<Point>& first, const std::vector<Point>& second, int centre) {
  // The columns must live through the call, which gets raw pointers into them. The size of the
  // first set is passed for both, so the second must have as many points.
  Columns a(first), b(second);
  Fit f;
  f.rmsd = SuperposeRmsd(static_cast<int>(first.size()), a.x.data(), a.y.data(), a.z.data(), b.x.data(),
                         b.y.data(), b.z.data(), centre, f.r, f.c1, f.c2);
  return f;
}

// A cofactor expansion along the first row: +1 marks a rotation and -1 a reflection, which
// distances alone cannot tell apart.
double Determinant(const double m[9]) {
  return m[0] * (m[4] * m[8] - m[5] * m[7]) + m[1] * (m[5] * m[6] - m[3] * m[8]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
}

// RMSD of R (p2 - c2) + c1 against p1 over all points.
double ResidualRmsd(const Fit& f, const std::vector<Point>& first, const std::vector<Point>& second) {
  // Sums the squared deviations directly, without using the reported rmsd, so a wrong matrix or
  // centre shows up even when the reported number is right. The sets must be of equal size and not
  // empty, or the final division is 0/0.
  double sum = 0.0;
  for (size_t i = 0; i < first.size(); ++i) {
    double d[3] = {second[i][0] - f.c2[0], second[i][1] - f.c2[1], second[i][2] - f.c2[2]};
    for (int k = 0; k < 3; ++k) {
      const double v = f.r[3 * k] * d[0] + f.r[3 * k + 1] * d[1] + f.r[3 * k + 2] * d[2] + f.c1[k] - first[i][k];
      sum += v * v;
    }
  }
  return std::sqrt(sum / static_cast<double>(first.size()));
}

// The generator is passed by reference and moves on by each draw, so adding or removing a draw
// changes the random sets of the cases after it.
std::vector<Point> RandomPoints(std::mt19937& rng, int n, double spread) {
  std::uniform_real_distribution<double> u(-spread, spread);
  std::vector<Point> s;
  for (int i = 0; i < n; ++i) s.push_back({u(rng), u(rng), u(rng)});
  return s;
}

// Three independent normal deviates have no preferred direction, so after division by their length
// the axis is spread evenly over the sphere.
Point RandomAxis(std::mt19937& rng) {
  std::normal_distribution<double> g(0.0, 1.0);
  Point a = {g(rng), g(rng), g(rng)};
  const double l = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  return {a[0] / l, a[1] / l, a[2] / l};
}

}  // namespace

TEST(Superpose, RecoversRigidMotionOfRandomSets) {
  std::mt19937 rng(7);
  // Sizes grow and shrink, so the buffers are reallocated and then reused.
  for (int n : {3, 5, 40, 7, 300, 12}) {
    const std::vector<Point> first = RandomPoints(rng, n, 20.0);
    double r[9];
    AxisRotation(RandomAxis(rng), std::uniform_real_distribution<double>(-3.1, 3.1)(rng), r);
    const std::vector<Point> second = Moved(first, r, {5.0, -12.0, 30.0});
    const Fit f = FitSets(first, second, 1);
    // The closed form takes the residual as a difference of two sums of
    // squares, so an exact fit reports an RMSD near 1e-6, not 0.
    EXPECT_GE(f.rmsd, 0.0);
    EXPECT_LT(f.rmsd, 1e-5) << "n=" << n;
    EXPECT_LT(ResidualRmsd(f, first, second), 1e-9) << "n=" << n;
    // The fit carries the second set back: R is the inverse (transpose) of r.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(f.r[3 * i + j], r[3 * j + i], 1e-9);
  }
}

TEST(Superpose, RealChainMovedRigidly) {
  const std::vector<Point> chain =
      pelorvaine::testing::ReadCalphaPoints(pelorvaine::testing::ExampleFile("1hpv_A.pdb"));
  ASSERT_FALSE(chain.empty()) << "cannot read examples/1hpv_A.pdb";
  ASSERT_EQ(chain.size(), 99u);
  double r[9];
  // The axis is already of unit length: 0.36 + 0.64 = 1.
  AxisRotation({0.0, 0.6, 0.8}, 2.0, r);
  const Point t = {-14.5, 3.25, 102.0};
  const std::vector<Point> moved = Moved(chain, r, t);
  const Fit f = FitSets(chain, moved, 1);
  EXPECT_LT(f.rmsd, 1e-5);
  EXPECT_LT(ResidualRmsd(f, chain, moved), 1e-9);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(f.r[3 * i + j], r[3 * j + i], 1e-9);
  // The centre of the moved set is the moved centre of the original.
  const Point c = pelorvaine::testing::Centroid(chain);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(f.c1[k], c[k], 1e-9);
    EXPECT_NEAR(f.c2[k], r[3 * k] * c[0] + r[3 * k + 1] * c[1] + r[3 * k + 2] * c[2] + t[k], 1e-9);
  }
}

TEST(Superpose, MatchesQuaternionFitOnNoisySets) {
  std::mt19937 rng(11);
  std::normal_distribution<double> noise(0.0, 1.5);
  // With centre 0 the fit turns about the origin, so the shift (1, 2, 3) cannot be removed and
  // remains in the RMSD. The reference has to be told the same mode.
  for (int centre : {1, 0}) {
    for (int n : {4, 25, 150}) {
      const std::vector<Point> first = RandomPoints(rng, n, 15.0);
      double r[9];
      AxisRotation(RandomAxis(rng), 1.1, r);
      std::vector<Point> second = Moved(first, r, {1.0, 2.0, 3.0});
      for (Point& p : second)
        for (double& v : p) v += noise(rng);
      const Fit f = FitSets(first, second, centre);
      double expected_r[9];
      const double expected = ReferenceFit(first, second, centre != 0, expected_r);
      EXPECT_NEAR(f.rmsd, expected, 1e-7) << "n=" << n << " centre=" << centre;
      EXPECT_NEAR(ResidualRmsd(f, first, second), expected, 1e-7);
      EXPECT_NEAR(Determinant(f.r), 1.0, 1e-9);
      // Uncentred fits report centres of exactly 0, which lets callers use the same mapping r (p -
      // c2) + c1 in both modes.
      if (centre == 0) {
        for (int k = 0; k < 3; ++k) {
          EXPECT_EQ(f.c1[k], 0.0);
          EXPECT_EQ(f.c2[k], 0.0);
        }
      }
      Columns a(first), b(second);
      // OptimalRmsd gives no rotation but must report the same number as the full fit, hence the
      // much tighter tolerance than against the reference.
      EXPECT_NEAR(OptimalRmsd(n, a.x.data(), a.y.data(), a.z.data(), b.x.data(), b.y.data(), b.z.data(), centre),
                  f.rmsd, 1e-12);
    }
  }
}

TEST(Superpose, MirrorImageGetsBestProperRotation) {
  std::mt19937 rng(3);
  const std::vector<Point> first = RandomPoints(rng, 30, 10.0);
  std::vector<Point> mirror = first;
  // Flipping one coordinate makes a mirror image, which a reflection would fit with RMSD 0. A
  // proper rotation cannot, so the RMSD must stay clearly above 0 and the determinant at +1.
  for (Point& p : mirror) p[2] = -p[2];
  const Fit f = FitSets(first, mirror, 1);
  const double expected = ReferenceFit(first, mirror, true);
  EXPECT_GT(f.rmsd, 1.0);
  EXPECT_NEAR(f.rmsd, expected, 1e-7);
  EXPECT_NEAR(ResidualRmsd(f, first, mirror), expected, 1e-7);
  EXPECT_NEAR(Determinant(f.r), 1.0, 1e-9);
}

TEST(Superpose, DegenerateSetsGiveProperRotations) {
  // The points are 0, 1, 2 and 5 times (1, 2, 3). Any further turn about that line fits equally
  // well, so the cases check the residual and the determinant but not the matrix elements.
  const std::vector<Point> line = {{0, 0, 0}, {1, 2, 3}, {2, 4, 6}, {5, 10, 15}};
  double r[9];
  AxisRotation({1.0, 0.0, 0.0}, 0.7, r);
  const std::vector<Point> moved_line = Moved(line, r, {3.0, 3.0, 3.0});
  const std::vector<Point> coincident = {{2, 2, 2}, {2, 2, 2}, {2, 2, 2}};
  const std::vector<Point> one = {{4, 5, 6}};
  struct Case {
    const char* name;
    std::vector<Point> first, second;
  } cases[] = {{"collinear", line, moved_line},
               {"collinear onto itself", line, line},
               {"coincident", coincident, coincident},
               {"single point", one, {{-1, 0, 9}}}};
  for (const Case& c : cases) {
    const Fit f = FitSets(c.first, c.second, 1);
    EXPECT_NEAR(f.rmsd, 0.0, 1e-6) << c.name;
    EXPECT_NEAR(Determinant(f.r), 1.0, 1e-9) << c.name;
    EXPECT_LT(ResidualRmsd(f, c.first, c.second), 1e-6) << c.name;
  }
  // A single point leaves the identity.
  const Fit f = FitSets(one, {{-1, 0, 9}}, 1);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(f.r[i], (i % 4 == 0) ? 1.0 : 0.0);
}

// Sets on which a closed-form fit loses digits: few points, points on a
// line, long thin sets. Each entry point gives the RMSD of the direct SVD
// fit, and the rotation it hands out leaves that residual. The centred fits
// take the residual as e0 - 2 tr(U^T r), which keeps about 1e-16 of e0: an
// exact fit of the 4,000 A rod reports some 2e-5 A, hence 1e-4.
TEST(Superpose, SmallCollinearAndLongSetsGiveTheOptimum) {
  std::mt19937 rng(17);
  std::normal_distribution<double> noise(0.0, 1.0);
  // The set is taken by value, so line and rod stay free of noise for the later cases.
  auto noisy = [&](std::vector<Point> s, double sd) {
    for (Point& p : s)
      for (double& v : p) v += sd * noise(rng);
    return s;
  };
  double quarter[9];
  AxisRotation({0.0, 0.0, 1.0}, std::acos(-1.0) / 2.0, quarter);
  const std::vector<Point> three = {{-9, 0, 6}, {-9, 0, 5}, {9, -8, -9}};
  std::vector<Point> line, rod;
  for (int i = 0; i < 20; ++i) line.push_back({1.5 * i, 0.5 * i, -0.25 * i});
  // 4,000 A long and 2 A thick.
  for (int i = 0; i < 1000; ++i) rod.push_back({4.0 * i, std::cos(i), std::sin(1.3 * i)});
  double turn[9];
  AxisRotation(RandomAxis(rng), 0.8, turn);
  struct Case {
    const char* name;
    std::vector<Point> first, second;
  };
  std::vector<Case> cases = {{"three points turned", three, Moved(three, quarter, {1.0, 2.0, 3.0})},
                             {"rod turned", rod, Moved(rod, turn, {-3.0, 8.0, 1.0})},
                             {"noisy rod", rod, noisy(Moved(rod, turn, {0.0, 0.0, 0.0}), 0.5)}};
  // Both sets of a pair get their own noise, so no exact fit exists, and the five pairs differ
  // because the generator moves on. These cases must stay last: the check after the loop reads
  // cases.back().
  for (int seed = 0; seed < 5; ++seed) cases.push_back({"noisy line", noisy(line, 0.01), noisy(line, 0.01)});
  for (const Case& c : cases) {
    const double expected = SvdFit(c.first, c.second, true);
    const Fit f = FitSets(c.first, c.second, 1);
    // For the rod, e0 per point is about 2 * 4000^2 / 12 = 2.7e6. A relative error of 1e-16 makes
    // 2.7e-10 of that, and its square root is 1.6e-5, below the tolerance.
    EXPECT_NEAR(f.rmsd, expected, 1e-4) << c.name;
    EXPECT_NEAR(ResidualRmsd(f, c.first, c.second), expected, 1e-4) << c.name;
    EXPECT_NEAR(Determinant(f.r), 1.0, 1e-9) << c.name;
    Columns a(c.first), b(c.second);
    const int n = static_cast<int>(c.first.size());
    EXPECT_NEAR(OptimalRmsd(n, a.x.data(), a.y.data(), a.z.data(), b.x.data(), b.y.data(), b.z.data(), 1),
                expected, 1e-4)
        << c.name;
  }
  // The collinear sets are not exact: the optimum is well above rounding.
  EXPECT_GT(SvdFit(cases.back().first, cases.back().second, true), 0.005);
}

// Fits about the origin of a real chain far from it, against a copy turned
// 90 degrees about z through the origin, exactly and with noise: every
// entry point and the core give the fit of the direct SVD.
TEST(Superpose, UncentredFitsFarFromTheOrigin) {
  // The identity matrix makes this a pure shift along x, so the chain keeps its shape while its
  // distance from the origin grows.
  const std::vector<Point> chain =
      pelorvaine::testing::ReadCalphaPoints(pelorvaine::testing::ExampleFile("1hpv_A.pdb"));
  ASSERT_EQ(chain.size(), 99u) << "cannot read examples/1hpv_A.pdb";
  double quarter[9];
  AxisRotation({0.0, 0.0, 1.0}, std::acos(-1.0) / 2.0, quarter);
  std::mt19937 rng(23);
  std::normal_distribution<double> noise(0.0, 0.3);
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (double shift : {0.0, 1000.0, 10000.0, 100000.0}) {
    for (bool exact : {true, false}) {
      const std::vector<Point> first = Moved(chain, identity, {shift, 0.0, 0.0});
      // The turn is about the origin and not the chain, so a point near (1000, 0, 0) moves to
      // about (0, 1000, 0). The uncentred fit has to find this rotation without help from a
      // translation.
      std::vector<Point> second = Moved(first, quarter, {0.0, 0.0, 0.0});
      if (!exact)
        for (Point& p : second)
          for (double& v : p) v += noise(rng);
      const double expected = SvdFit(first, second, false);
      if (exact) {
        EXPECT_LT(expected, 1e-9);
      }
      const Fit f = FitSets(first, second, 0);
      // At a shift of 100000 the squares reach 1e10 per point, where a relative error of 1e-16 is
      // 1e-6 and its root 1e-3. An RMSD taken as a plain difference of such sums would miss this
      // tolerance.
      EXPECT_NEAR(f.rmsd, expected, 1e-6) << "shift " << shift;
      EXPECT_NEAR(ResidualRmsd(f, first, second), expected, 1e-6) << "shift " << shift;

      Columns a(first), b(second);
      const int n = static_cast<int>(first.size());
      double r[9];
      ASSERT_EQ(SuperposeRotationUncentred(&n, a.x.data(), a.y.data(), a.z.data(), b.x.data(), b.y.data(),
                                           b.z.data(), r),
                1);
      // Zero centres turn the mapping into the bare rotation. The first field is a filler, since
      // ResidualRmsd does not read the stored rmsd.
      const Fit rotationOnly = {0.0, {r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]}, {0, 0, 0}, {0, 0, 0}};
      EXPECT_NEAR(ResidualRmsd(rotationOnly, first, second), expected, 1e-6) << "shift " << shift;
      EXPECT_NEAR(OptimalRmsd(n, a.x.data(), a.y.data(), a.z.data(), b.x.data(), b.y.data(), b.z.data(), 0),
                  expected, 1e-6);

      // The core, on the sets as given, carries set 2 onto set 1 here.
      std::vector<double> X, Y;
      // The core takes interleaved x, y, z triples and turns its first set onto its second. Set 2
      // therefore goes into X and set 1 into Y, to match the direction of the entry points above.
      for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) X.push_back(second[i][k]), Y.push_back(first[i][k]);
      double e = -1.0, u[9];
      // Here 0 means success, while the rotation entry points return 1 for it.
      ASSERT_EQ(LeastSquaresRotation(n, X.data(), Y.data(), 1, &e, u), 0);
      // The core returns the sum of squared residuals, so it is divided by n before the root is
      // taken.
      EXPECT_NEAR(std::sqrt(e / n), expected, 1e-6) << "shift " << shift;
      // u is stored column by column and r row by row, so u[3 * j + i] and r[3 * i + j] are the
      // same element.
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(u[3 * j + i], r[3 * i + j], 1e-9);
    }
  }
}

TEST(Superpose, CoordinatesThatAreNotNumbersFail) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // One NaN in x is enough. Each call passes x in both sets, in a different coordinate, so the
  // failure must be noticed wherever it sits, centred or not.
  const double x[4] = {0.0, 1.0, 2.0, nan}, y[4] = {0.0, 2.0, 0.5, 1.0}, z[4] = {1.0, 0.0, 3.0, 2.0};
  double r[9], c1[3], c2[3];
  // Functions that return an RMSD signal failure with -1.0, a value no RMSD can take, and those
  // that return a status use 0.
  EXPECT_EQ(SuperposeRmsd(4, x, y, z, y, z, x, 1, r, c1, c2), -1.0);
  EXPECT_EQ(SuperposeRmsd(4, y, z, x, x, y, z, 0, r, c1, c2), -1.0);
  const int n = 4;
  EXPECT_EQ(SuperposeRotation(&n, x, y, z, y, z, x, r, c1, c2), 0);
  EXPECT_EQ(SuperposeRotationUncentred(&n, x, y, z, y, z, x, r), 0);
}

TEST(Superpose, EmptySetsFail) {
  // e and u start with values that differ from the expected ones, so the checks show that the core
  // sets them to 0 and the identity even when it returns -2.
  double r[9], c1[3], c2[3], e = 5.0, u[9] = {0};
  const double none[1] = {0.0};
  EXPECT_EQ(LeastSquaresRotation(0, none, none, 1, &e, u), -2);
  EXPECT_EQ(e, 0.0);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(u[i], (i % 4 == 0) ? 1.0 : 0.0);
  EXPECT_EQ(SuperposeRmsd(0, none, none, none, none, none, none, 1, r, c1, c2), -1.0);
  EXPECT_EQ(OptimalRmsd(0, none, none, none, none, none, none, 1), -1.0);
  const int zero = 0;
  EXPECT_EQ(SuperposeRotation(&zero, none, none, none, none, none, none, r, c1, c2), 0);
  EXPECT_EQ(SuperposeRotationUncentred(&zero, none, none, none, none, none, none, r), 0);
}

TEST(Superpose, CoreConventionsAndRotationOnlyEntryPoints) {
  std::mt19937 rng(5);
  const std::vector<Point> first = RandomPoints(rng, 10, 8.0);
  double r[9];
  AxisRotation(RandomAxis(rng), -0.4, r);
  // There is no translation, so fits about the centres and about the origin must find the same
  // rotation.
  const std::vector<Point> second = Moved(first, r, {0.0, 0.0, 0.0});
  // The core stores U column by column with y ~ U x; mode 0 leaves U alone.
  std::vector<double> X, Y;
  // Here first goes into X and second into Y, so the core returns r itself and not its transpose.
  for (int i = 0; i < 10; ++i)
    for (int k = 0; k < 3; ++k) X.push_back(first[i][k]), Y.push_back(second[i][k]);
  double e = -1.0, u[9];
  ASSERT_EQ(LeastSquaresRotation(10, X.data(), Y.data(), 1, &e, u), 0);
  EXPECT_NEAR(e, 0.0, 1e-8);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(u[3 * j + i], r[3 * i + j], 1e-9);
  // Mode 0 still gives the residual of the best fit, but u0 holds the identity and must not be
  // taken for the rotation that belongs to e0.
  double e0 = -1.0, u0[9];
  ASSERT_EQ(LeastSquaresRotation(10, X.data(), Y.data(), 0, &e0, u0), 0);
  EXPECT_NEAR(e0, e, 1e-8);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(u0[i], (i % 4 == 0) ? 1.0 : 0.0);

  Columns a(first), b(second);
  const int n = 10;
  double rc[9], c1[3], c2[3], ru[9];
  EXPECT_EQ(SuperposeRotation(&n, a.x.data(), a.y.data(), a.z.data(), b.x.data(), b.y.data(), b.z.data(), rc, c1, c2), 1);
  EXPECT_EQ(SuperposeRotationUncentred(&n, a.x.data(), a.y.data(), a.z.data(), b.x.data(), b.y.data(), b.z.data(), ru), 1);
  // The entry points carry the second set onto the first, the reverse of the core call above, so
  // both matrices are compared with the transpose of r.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(rc[3 * i + j], r[3 * j + i], 1e-9);
      EXPECT_NEAR(ru[3 * i + j], r[3 * j + i], 1e-9);
    }
}
