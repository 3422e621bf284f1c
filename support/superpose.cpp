// Least-squares superposition: Kabsch's closed-form rotation, the eigenvalues
// of r^T r taken from the characteristic cubic by the trigonometric method.
// Where two roots lie too close for the cubic to keep their digits, the
// eigenvectors come from the root lying apart and a 2 x 2 eigenproblem in
// the plane perpendicular to it; the residual is that of the rotation found.
#include "support/superpose.h"

#include <cmath>

#include "support/geometry.h"

namespace pelorvaine {

namespace {

constexpr double kSqrt3 = 1.73205080756888;
constexpr double kDegenerateLimit = 0.01;
// Least separation of the cubic's roots, sin^2(3 phi), at which every root
// is trusted: the close pair's vectors then err by about 1e-16 / 1e-4 rad.
constexpr double kSeparatedRoots = 1e-4;

void SetIdentity(double m[9]) {
  for (int i = 0; i < 9; ++i) m[i] = (i % 4 == 0) ? 1.0 : 0.0;
}

void ScaleToUnitIfPositive(double v[3]) {
  const double p = Dot3(v, v);
  if (p > 0.0) {
    const double s = std::sqrt(p);
    for (int i = 0; i < 3; ++i) v[i] /= s;
  }
}

// Eigenvector of S (S11, S12, S22, S13, S23, S33) for eigenvalue d, from the
// largest of three rows of the adjugate of (d I - S).
void EigenVector(const double s[6], double d, double out[3]) {
  const double s11 = s[0], s12 = s[1], s22 = s[2], s13 = s[3], s23 = s[4], s33 = s[5];
  const double ss1 = (d - s22) * (d - s33) - s23 * s23;
  const double ss2 = (d - s33) * s12 + s13 * s23;
  const double ss3 = (d - s11) * (d - s33) - s13 * s13;
  const double ss4 = (d - s22) * s13 + s12 * s23;
  const double ss5 = (d - s11) * s23 + s12 * s13;
  const double ss6 = (d - s11) * (d - s22) - s12 * s12;
  int row;
  if (std::fabs(ss1) >= std::fabs(ss3)) {
    row = (std::fabs(ss1) < std::fabs(ss6)) ? 3 : 1;
  } else {
    row = (std::fabs(ss3) < std::fabs(ss6)) ? 3 : 2;
  }
  if (row == 1) {
    out[0] = ss1, out[1] = ss2, out[2] = ss4;
  } else if (row == 2) {
    out[0] = ss2, out[1] = ss3, out[2] = ss5;
  } else {
    out[0] = ss4, out[1] = ss5, out[2] = ss6;
  }
  ScaleToUnitIfPositive(out);
}

// A unit vector perpendicular to v, built in the plane of v's two largest
// components; false when those are too small to define one.
bool PerpendicularUnit(const double v[3], double out[3]) {
  int j = 0;
  for (int i = 1; i < 3; ++i) {
    if (std::fabs(v[i]) <= std::fabs(v[j])) j = i;
  }
  const int k = (j + 1) % 3;
  const int l = (j + 2) % 3;
  const double p = std::sqrt(v[k] * v[k] + v[l] * v[l]);
  if (p <= kDegenerateLimit) return false;
  out[j] = 0.0;
  out[k] = -v[l] / p;
  out[l] = v[k] / p;
  return true;
}

// Makes `target` a unit vector perpendicular to unit vector `base`, starting
// from its current direction; false when no direction can be found.
bool Orthonormalise(const double base[3], double dot, double target[3]) {
  for (int i = 0; i < 3; ++i) target[i] -= dot * base[i];
  const double p = Dot3(target, target);
  if (p <= kDegenerateLimit) return PerpendicularUnit(base, target);
  const double s = std::sqrt(p);
  for (int i = 0; i < 3; ++i) target[i] /= s;
  return true;
}

double Determinant(const double m[9]) {
  return m[0] * (m[4] * m[8] - m[5] * m[7]) + m[1] * (m[5] * m[6] - m[3] * m[8]) +
         m[2] * (m[3] * m[7] - m[4] * m[6]);
}

// A rotation that is not a number (coordinates beyond the range whose
// squares a double holds) fails as well.
bool ProperRotation(const double m[9]) {
  const double det = Determinant(m);
  return det >= 0.999 && det <= 1.001;
}

// Two doubles handled as one value by the compiler's vector extension; each
// lane does exactly the scalar arithmetic.
using Double2 = double __attribute__((vector_size(16)));

// Sums over the point pairs of a fit: r_ij = sum y_i x_j and e0 = sum of
// |x|^2 + |y|^2. Held in registers through the loops over the points: the
// pairs (r00, r01), (r10, r11), (r20, r21) and (r02, r12) in vector lanes,
// each element summed in point order as a scalar would be.
struct Correlation {
  Double2 row0 = {0.0, 0.0}, row1 = {0.0, 0.0}, row2 = {0.0, 0.0}, column2 = {0.0, 0.0};
  double r22 = 0.0;
  double e0 = 0.0;

  void Add(double x0, double x1, double x2, double y0, double y1, double y2) {
    e0 += x0 * x0 + x1 * x1 + x2 * x2 + y0 * y0 + y1 * y1 + y2 * y2;
    const Double2 x01 = {x0, x1};
    row0 += Double2{y0, y0} * x01;
    row1 += Double2{y1, y1} * x01;
    row2 += Double2{y2, y2} * x01;
    column2 += Double2{y0, y1} * Double2{x2, x2};
    r22 += y2 * x2;
  }
};

// What the characteristic cubic tells of the eigenvalues of S.
enum class Roots {
  kEqual,      // S is zero or its eigenvalues are equal as far as the cubic can tell (h <= 0)
  kClosePair,  // two lie close together relative to their spread: sin^2(3 phi) below kSeparatedRoots
  kSeparated,
};

// Eigenvalues of S = r^T r (S11, S12, S22, S13, S23, S33) from the
// characteristic cubic, largest first; with h^3 - g^2 = h^3 sin^2(3 phi),
// their separation.
Roots CubicEigenvalues(const double s[6], double sigma, double ev[3]) {
  const double spur = (s[0] + s[2] + s[5]) / 3.0;
  const double cof = (s[2] * s[5] - s[4] * s[4] + s[0] * s[5] - s[3] * s[3] + s[0] * s[2] - s[1] * s[1]) / 3.0;
  ev[0] = ev[1] = ev[2] = spur;
  if (!(spur > 0.0)) return Roots::kEqual;
  const double h = spur * spur - cof;
  if (!(h > 0.0)) return Roots::kEqual;
  const double g = (spur * cof - sigma * sigma) / 2.0 - spur * h;
  const double h3 = h * h * h;
  double q = h3 - g * g;
  if (q < 0.0) q = 0.0;
  const double phi = std::atan2(std::sqrt(q), -g) / 3.0;
  const double cth = std::sqrt(h) * std::cos(phi);
  const double sth = std::sqrt(h) * kSqrt3 * std::sin(phi);
  ev[0] = spur + 2.0 * cth;
  ev[1] = spur - cth + sth;
  ev[2] = spur - cth - sth;
  return q >= kSeparatedRoots * h3 ? Roots::kSeparated : Roots::kClosePair;
}

void Apply(const double r[3][3], const double v[3], double out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = r[i][0] * v[0] + r[i][1] * v[1] + r[i][2] * v[2];
}

// Unit eigenvector, in the plane perpendicular to unit vector a, of the
// larger eigenvalue of S restricted to that plane. The 2 x 2 restriction is
// taken from the images r u and r v, not from S, so that its elements keep
// their digits when S's eigenvalues lie many orders of magnitude apart.
void LargerPlaneEigenvector(const double r[3][3], const double a[3], double out[3]) {
  double u[3], v[3], ru[3], rv[3];
  PerpendicularUnit(a, u);  // never fails for a unit vector
  Cross3(a, u, v);
  Apply(r, u, ru);
  Apply(r, v, rv);
  const double half = 0.5 * (Dot3(ru, ru) - Dot3(rv, rv));
  const double q = Dot3(ru, rv);
  const double w = std::sqrt(half * half + q * q);
  // Of the two rows of the restriction less its larger eigenvalue, the one
  // whose null vector comes without cancellation.
  double cu = half >= 0.0 ? half + w : q;
  double cv = half >= 0.0 ? q : w - half;
  const double norm = std::sqrt(cu * cu + cv * cv);
  if (norm > 0.0) {
    cu /= norm, cv /= norm;
  } else {
    cu = 1.0, cv = 0.0;  // equal eigenvalues: any direction serves
  }
  for (int i = 0; i < 3; ++i) out[i] = cu * u[i] + cv * v[i];
}

// Right-handed orthonormal eigenvectors a[0..2] of S, largest eigenvalue
// first; the identity when the eigenvalues are equal. When the roots are
// well separated, the vectors of the largest and the smallest come from the
// adjugate of (d I - S). When two lie close together relative to the largest
// (long or flat sets, few points), h^3 - g^2 cancels and the close pair can
// lose every digit: then only the vector of the root lying apart from the
// other two comes from the adjugate, and the other two solve the 2 x 2
// problem in the plane perpendicular to it.
void Eigenvectors(const double r[3][3], const double s[6], const double ev[3], Roots roots, double a[3][3]) {
  for (int l = 0; l < 3; ++l)
    for (int i = 0; i < 3; ++i) a[l][i] = (l == i) ? 1.0 : 0.0;
  if (roots == Roots::kEqual) return;
  const int m = (ev[0] - ev[1] > ev[1] - ev[2]) ? 0 : 2;
  const int mp = 2 - m;
  EigenVector(s, ev[m], a[m]);
  if (!(Dot3(a[m], a[m]) > 0.0)) {
    a[m][m] = 1.0;  // no vector: the identity
    return;
  }
  if (roots == Roots::kSeparated) {
    EigenVector(s, ev[mp], a[mp]);
    if (Orthonormalise(a[m], Dot3(a[0], a[2]), a[mp])) {
      Cross3(a[2], a[0], a[1]);
      return;
    }
  }
  LargerPlaneEigenvector(r, a[m], m == 0 ? a[1] : a[0]);
  if (m == 0) {
    Cross3(a[0], a[1], a[2]);
  } else {
    Cross3(a[2], a[0], a[1]);
  }
}

// The rotation from the eigenvectors: b_l = r a_l made orthonormal and
// right-handed, U = sum b_l a_l^T (column by column). Returns the trace of
// U^T r, the sum the rotation gains: taken from U and r themselves, it holds
// the sign and the digits of the smallest singular value (a mirror-related
// pair gives it up). With no rotation found U stays as it was.
double RotationAndGain(const double r[3][3], const double a[3][3], double U[9]) {
  double b[3][3];
  for (int l = 0; l < 2; ++l) {
    Apply(r, a[l], b[l]);
    ScaleToUnitIfPositive(b[l]);
  }
  if (Orthonormalise(b[0], Dot3(b[0], b[1]), b[1])) {
    Cross3(b[0], b[1], b[2]);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) U[3 * j + i] = b[0][i] * a[0][j] + b[1][i] * a[1][j] + b[2][i] * a[2][j];
    }
  }
  double gain = 0.0;
  for (int i = 0; i < 3; ++i) gain += U[i] * r[i][0] + U[3 + i] * r[i][1] + U[6 + i] * r[i][2];
  return gain;
}

double NotBelowZero(double e) { return e > 0.0 ? e : 0.0; }

// Steps after the sums: the eigenvalues of r^T r and, when asked for or
// when the residual needs it, the eigenvectors and the rotation, written
// into u (which holds the identity on entry and keeps it when none is
// found). Returns the residual. With a rotation it is e0 - 2 tr(u^T r), the
// residual of an actual rotation, so not below the optimum beyond rounding.
// Without one, for well-separated roots, it is e0 - 2 (s1 + s2 + det r /
// (s1 s2)): the smallest singular value, signed, comes from the determinant
// rather than from the square root of an eigenvalue near zero. On centred
// sets, whose e0 is of the order of the spread, both keep their digits.
double SolveRotation(const Correlation& c, bool rotate, double u[9]) {
  const double r[3][3] = {{c.row0[0], c.row0[1], c.column2[0]},
                          {c.row1[0], c.row1[1], c.column2[1]},
                          {c.row2[0], c.row2[1], c.r22}};
  const double sigma = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
                       r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                       r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
  // S = r^T r: S11, S12, S22, S13, S23, S33.
  double s[6];
  auto column_dot = [&r](int i, int j) { return r[0][i] * r[0][j] + r[1][i] * r[1][j] + r[2][i] * r[2][j]; };
  s[0] = column_dot(0, 0), s[1] = column_dot(0, 1), s[2] = column_dot(1, 1);
  s[3] = column_dot(0, 2), s[4] = column_dot(1, 2), s[5] = column_dot(2, 2);

  double ev[3];
  const Roots roots = CubicEigenvalues(s, sigma, ev);
  if (!rotate && roots == Roots::kSeparated) {
    const double s1 = std::sqrt(ev[0]), s2 = std::sqrt(ev[1]);
    if (s1 * s2 > 0.0) return NotBelowZero(c.e0 - 2.0 * (s1 + s2 + sigma / (s1 * s2)));
  }
  double a[3][3];
  Eigenvectors(r, s, ev, roots, a);
  return NotBelowZero(c.e0 - 2.0 * RotationAndGain(r, a, u));
}

// |u x - y|^2 for u stored column by column.
inline double SquaredMisfit(const double u[9], double x0, double x1, double x2, double y0, double y1,
                            double y2) {
  const double d0 = u[0] * x0 + u[3] * x1 + u[6] * x2 - y0;
  const double d1 = u[1] * x0 + u[4] * x1 + u[7] * x2 - y1;
  const double d2 = u[2] * x0 + u[5] * x1 + u[8] * x2 - y2;
  return d0 * d0 + d1 * d1 + d2 * d2;
}

// Coordinate sums of both sets, point by point in order.
void SumCoordinates(int n, const double* x1, const double* y1, const double* z1, const double* x2,
                    const double* y2, const double* z2, double sum1[3], double sum2[3]) {
  for (int i = 0; i < 3; ++i) sum1[i] = sum2[i] = 0.0;
  for (int m = 0; m < n; ++m) {
    sum1[0] += x1[m], sum1[1] += y1[m], sum1[2] += z1[m];
    sum2[0] += x2[m], sum2[1] += y2[m], sum2[2] += z2[m];
  }
}

// Sums the correlation of both sets less their centres (sum / n when sums
// are given, else zero), point by point, and fits. A fit about the origin
// takes its residual point by point after the rotation: far from the origin
// e0 - 2 tr(u^T r) would be a small difference of two huge sums. With fewer
// than one point the fit fails: false, U the identity and e 0.
bool CentreAndFit(int n, const double* x1, const double* y1, const double* z1, const double* x2,
                  const double* y2, const double* z2, const double* sum1, const double* sum2, int mode,
                  double c1[3], double c2[3], double* e, double U[9]) {
  SetIdentity(U);
  *e = 0.0;
  for (int i = 0; i < 3; ++i) c1[i] = c2[i] = 0.0;
  if (n < 1) return false;
  if (sum1 != nullptr) {
    for (int i = 0; i < 3; ++i) {
      c1[i] = sum1[i] / n;
      c2[i] = sum2[i] / n;
    }
  }
  Correlation c;
  const double c10 = c1[0], c11 = c1[1], c12 = c1[2], c20 = c2[0], c21 = c2[1], c22 = c2[2];
  for (int m = 0; m < n; ++m) {
    const double p0 = x1[m] - c10, p1 = y1[m] - c11, p2 = z1[m] - c12;
    const double q0 = x2[m] - c20, q1 = y2[m] - c21, q2 = z2[m] - c22;
    c.Add(p0, p1, p2, q0, q1, q2);
  }
  // With mode 0 the rotation goes to a scratch copy: U stays the identity.
  double scratch[9];
  double* u = U;
  if (mode == 0) {
    SetIdentity(scratch);
    u = scratch;
  }
  *e = SolveRotation(c, mode != 0 || sum1 == nullptr, u);
  if (sum1 == nullptr) {
    double misfit = 0.0;
    for (int m = 0; m < n; ++m) misfit += SquaredMisfit(u, x1[m], y1[m], z1[m], x2[m], y2[m], z2[m]);
    *e = misfit;
  }
  return true;
}

// CentreAndFit with the means of both sets as centres (centre set) or none.
bool CentreAndFit(int n, const double* x1, const double* y1, const double* z1, const double* x2,
                  const double* y2, const double* z2, bool centre, int mode, double c1[3], double c2[3],
                  double* e, double U[9]) {
  double sum1[3], sum2[3];
  const bool sums = centre;
  if (sums) SumCoordinates(n, x1, y1, z1, x2, y2, z2, sum1, sum2);
  return CentreAndFit(n, x1, y1, z1, x2, y2, z2, sums ? sum1 : nullptr, sums ? sum2 : nullptr, mode, c1, c2, e, U);
}

}  // namespace

int LeastSquaresRotation(int n, const double* X, const double* Y, int mode, double* e, double U[9]) {
  SetIdentity(U);
  *e = 0.0;
  if (n < 1) return -2;
  Correlation c;
  for (int m = 0; m < n; ++m) {
    const double* x = X + 3 * m;
    const double* y = Y + 3 * m;
    c.Add(x[0], x[1], x[2], y[0], y[1], y[2]);
  }
  double scratch[9];
  double* u = U;
  if (mode == 0) {
    SetIdentity(scratch);
    u = scratch;
  }
  SolveRotation(c, true, u);
  // The caller's sets may lie anywhere: the residual point by point.
  double misfit = 0.0;
  for (int m = 0; m < n; ++m) {
    const double* x = X + 3 * m;
    const double* y = Y + 3 * m;
    misfit += SquaredMisfit(u, x[0], x[1], x[2], y[0], y[1], y[2]);
  }
  *e = misfit;
  return 0;
}

double SuperposeRmsd(int n, const double* x1, const double* y1, const double* z1, const double* x2,
                     const double* y2, const double* z2, bool centre, double R[9], double c1[3],
                     double c2[3]) {
  double e = 0.0;
  if (!CentreAndFit(n, x1, y1, z1, x2, y2, z2, centre, 1, c1, c2, &e, R)) return -1.0;
  if (!ProperRotation(R)) return -1.0;
  return std::sqrt(e / static_cast<double>(n));
}

double SuperposeRmsdFromSums(int n, const double* x1, const double* y1, const double* z1, const double* x2,
                             const double* y2, const double* z2, const double sum1[3], const double sum2[3],
                             double R[9], double c1[3], double c2[3]) {
  double e = 0.0;
  if (!CentreAndFit(n, x1, y1, z1, x2, y2, z2, sum1, sum2, 1, c1, c2, &e, R)) return -1.0;
  if (!ProperRotation(R)) return -1.0;
  return std::sqrt(e / static_cast<double>(n));
}

int SuperposeRotation(const int* n, const double* x1, const double* y1, const double* z1,
                      const double* x2, const double* y2, const double* z2, double R[9],
                      double c1[3], double c2[3]) {
  double e = 0.0;
  if (!CentreAndFit(*n, x1, y1, z1, x2, y2, z2, true, 1, c1, c2, &e, R)) return 0;
  return ProperRotation(R) ? 1 : 0;
}

int SuperposeRotationUncentred(const int* n, const double* x1, const double* y1, const double* z1,
                               const double* x2, const double* y2, const double* z2, double R[9]) {
  double c1[3], c2[3], e = 0.0;
  if (!CentreAndFit(*n, x1, y1, z1, x2, y2, z2, false, 1, c1, c2, &e, R)) return 0;
  return ProperRotation(R) ? 1 : 0;
}

double OptimalRmsd(int n, const double* x1, const double* y1, const double* z1, const double* x2,
                   const double* y2, const double* z2, bool centre) {
  double c1[3], c2[3], u[9], e = 0.0;
  if (!CentreAndFit(n, x1, y1, z1, x2, y2, z2, centre, 0, c1, c2, &e, u)) return -1.0;
  return std::sqrt(e / static_cast<double>(n));
}

}  // namespace pelorvaine
