// Test helpers: two independent least-squares fits (Horn's quaternion method,
// B. K. P. Horn, J. Opt. Soc. Am. A 4 (1987) 629, with a Jacobi eigen-solver;
// and a direct SVD of the correlation matrix by one-sided Jacobi rotations,
// its RMSD taken point by point) and the C-alpha coordinates of the ATOM
// records of a PDB file.
#ifndef PELORVAINE_TESTS_COMPARE_REFERENCE_FIT_H
#define PELORVAINE_TESTS_COMPARE_REFERENCE_FIT_H

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace pelorvaine {
namespace testing {

using Point = std::array<double, 3>;

// C-alpha coordinates of the ATOM records of a PDB file, in file order.
inline std::vector<Point> ReadCalphaPoints(const std::string& path) {
  std::vector<Point> points;
  const std::unique_ptr<Chain> chain = ReadAtomRecords(path);
  if (!chain) return points;
  for (const Atom* a = chain->firstAtom; a != nullptr; a = a->next) {
    if (std::strncmp(a->name, " CA ", 4) == 0) points.push_back({a->coord[0], a->coord[1], a->coord[2]});
  }
  return points;
}

inline Point Centroid(const std::vector<Point>& s) {
  Point c = {0.0, 0.0, 0.0};
  for (const Point& p : s)
    for (int k = 0; k < 3; ++k) c[k] += p[k];
  for (int k = 0; k < 3; ++k) c[k] /= static_cast<double>(s.size());
  return c;
}

// Eigen-decomposition of a symmetric 4x4 matrix by cyclic Jacobi rotations;
// returns the eigenvector of the largest eigenvalue in v and that value.
inline double LargestEigen4(double a[4][4], double v[4]) {
  double vec[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0.0;
    for (int p = 0; p < 4; ++p)
      for (int q = p + 1; q < 4; ++q) off += a[p][q] * a[p][q];
    if (off < 1e-30) break;
    for (int p = 0; p < 4; ++p) {
      for (int q = p + 1; q < 4; ++q) {
        if (std::fabs(a[p][q]) < 1e-300) continue;
        const double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
        const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
        for (int k = 0; k < 4; ++k) {
          const double akp = a[k][p], akq = a[k][q];
          a[k][p] = c * akp - s * akq;
          a[k][q] = s * akp + c * akq;
        }
        for (int k = 0; k < 4; ++k) {
          const double apk = a[p][k], aqk = a[q][k];
          a[p][k] = c * apk - s * aqk;
          a[q][k] = s * apk + c * aqk;
        }
        for (int k = 0; k < 4; ++k) {
          const double vkp = vec[k][p], vkq = vec[k][q];
          vec[k][p] = c * vkp - s * vkq;
          vec[k][q] = s * vkp + c * vkq;
        }
      }
    }
  }
  int best = 0;
  for (int i = 1; i < 4; ++i)
    if (a[i][i] > a[best][best]) best = i;
  for (int k = 0; k < 4; ++k) v[k] = vec[k][best];
  return a[best][best];
}

// Best proper rotation R (row-major) carrying set b onto set a, about the
// centroids (centre) or the origin; returns the RMSD of that fit.
inline double ReferenceFit(const std::vector<Point>& a, const std::vector<Point>& b, bool centre,
                           double rotation[9] = nullptr) {
  const Point ca = centre ? Centroid(a) : Point{0, 0, 0};
  const Point cb = centre ? Centroid(b) : Point{0, 0, 0};
  double m[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  double e0 = 0.0;
  for (size_t i = 0; i < a.size(); ++i) {
    Point pa, pb;
    for (int k = 0; k < 3; ++k) pa[k] = a[i][k] - ca[k], pb[k] = b[i][k] - cb[k];
    for (int k = 0; k < 3; ++k) {
      e0 += pa[k] * pa[k] + pb[k] * pb[k];
      for (int l = 0; l < 3; ++l) m[k][l] += pb[k] * pa[l];
    }
  }
  const double sxx = m[0][0], sxy = m[0][1], sxz = m[0][2], syx = m[1][0], syy = m[1][1], syz = m[1][2],
               szx = m[2][0], szy = m[2][1], szz = m[2][2];
  double n[4][4] = {{sxx + syy + szz, syz - szy, szx - sxz, sxy - syx},
                    {syz - szy, sxx - syy - szz, sxy + syx, szx + sxz},
                    {szx - sxz, sxy + syx, -sxx + syy - szz, syz + szy},
                    {sxy - syx, szx + sxz, syz + szy, -sxx - syy + szz}};
  double q[4];
  const double lambda = LargestEigen4(n, q);
  if (rotation != nullptr) {
    const double w = q[0], x = q[1], y = q[2], z = q[3];
    const double r[9] = {w * w + x * x - y * y - z * z, 2 * (x * y - w * z), 2 * (x * z + w * y),
                         2 * (x * y + w * z), w * w - x * x + y * y - z * z, 2 * (y * z - w * x),
                         2 * (x * z - w * y), 2 * (y * z + w * x), w * w - x * x - y * y + z * z};
    for (int k = 0; k < 9; ++k) rotation[k] = r[k];
  }
  const double e = e0 - 2.0 * lambda;
  return std::sqrt((e > 0.0 ? e : 0.0) / static_cast<double>(a.size()));
}

// Singular value decomposition h = u diag(s) v^T of a 3x3 matrix by
// one-sided Jacobi rotations of its columns (u and v orthogonal, s >= 0).
// Each singular value comes out within about 1e-16 of the largest.
inline void Svd3(const double h[3][3], double u[3][3], double s[3], double v[3][3]) {
  double a[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[i][j] = h[i][j], v[i][j] = (i == j) ? 1.0 : 0.0;
  for (int sweep = 0; sweep < 60; ++sweep) {
    bool rotated = false;
    for (int p = 0; p < 3; ++p) {
      for (int q = p + 1; q < 3; ++q) {
        double alpha = 0.0, beta = 0.0, gamma = 0.0;
        for (int i = 0; i < 3; ++i) alpha += a[i][p] * a[i][p], beta += a[i][q] * a[i][q], gamma += a[i][p] * a[i][q];
        if (gamma == 0.0 || std::fabs(gamma) <= 1e-17 * std::sqrt(alpha * beta)) continue;
        rotated = true;
        const double zeta = (beta - alpha) / (2.0 * gamma);
        const double t = (zeta >= 0 ? 1.0 : -1.0) / (std::fabs(zeta) + std::sqrt(1.0 + zeta * zeta));
        const double c = 1.0 / std::sqrt(1.0 + t * t), sn = c * t;
        for (int i = 0; i < 3; ++i) {
          const double ap = a[i][p], aq = a[i][q];
          a[i][p] = c * ap - sn * aq, a[i][q] = sn * ap + c * aq;
          const double vp = v[i][p], vq = v[i][q];
          v[i][p] = c * vp - sn * vq, v[i][q] = sn * vp + c * vq;
        }
      }
    }
    if (!rotated) break;
  }
  for (int j = 0; j < 3; ++j) s[j] = std::sqrt(a[0][j] * a[0][j] + a[1][j] * a[1][j] + a[2][j] * a[2][j]);
  // Columns by decreasing singular value; u_j = a_j / s_j, completed by
  // cross products where s_j is nothing but rounding.
  int order[3] = {0, 1, 2};
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j)
      if (s[order[j]] > s[order[i]]) std::swap(order[i], order[j]);
  double us[3][3], vs[3][3], ss[3];
  for (int k = 0; k < 3; ++k) {
    ss[k] = s[order[k]];
    for (int i = 0; i < 3; ++i) us[i][k] = a[i][order[k]], vs[i][k] = v[i][order[k]];
  }
  auto column = [](double m[3][3], int k, const double c[3]) {
    for (int i = 0; i < 3; ++i) m[i][k] = c[i];
  };
  auto unit = [](double m[3][3], int k) {
    const double l = std::sqrt(m[0][k] * m[0][k] + m[1][k] * m[1][k] + m[2][k] * m[2][k]);
    for (int i = 0; i < 3; ++i) m[i][k] = l > 0.0 ? m[i][k] / l : (i == k ? 1.0 : 0.0);
  };
  auto cross = [](double m[3][3], int a1, int a2, double out[3]) {
    out[0] = m[1][a1] * m[2][a2] - m[2][a1] * m[1][a2];
    out[1] = m[2][a1] * m[0][a2] - m[0][a1] * m[2][a2];
    out[2] = m[0][a1] * m[1][a2] - m[1][a1] * m[0][a2];
  };
  const double tiny = 1e-14 * ss[0];
  unit(us, 0);
  if (ss[1] > tiny) {
    unit(us, 1);
  } else {
    // Any unit vector perpendicular to u_0 serves: s_1 and s_2 are 0.
    const double e[3] = {std::fabs(us[0][0]) < 0.9 ? 1.0 : 0.0, std::fabs(us[0][0]) < 0.9 ? 0.0 : 1.0, 0.0};
    const double w[3] = {us[1][0] * e[2] - us[2][0] * e[1], us[2][0] * e[0] - us[0][0] * e[2],
                         us[0][0] * e[1] - us[1][0] * e[0]};
    column(us, 1, w);
    unit(us, 1);
  }
  double w[3];
  cross(us, 0, 1, w);
  if (ss[2] > tiny) {
    // Keep the sign the data give the smallest singular vector.
    double dot = 0.0;
    for (int i = 0; i < 3; ++i) dot += w[i] * us[i][2];
    if (dot < 0.0)
      for (double& x : w) x = -x;
  }
  column(us, 2, w);
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) u[i][k] = us[i][k], v[i][k] = vs[i][k];
  for (int k = 0; k < 3; ++k) s[k] = ss[k];
}

// Best proper rotation R (row-major) carrying set b onto set a, about the
// centroids (centre) or the origin, from the SVD of h = sum (b - cb)(a - ca)^T:
// R = V diag(1, 1, det(V U^T)) U^T. Returns the RMSD of R applied point by
// point, so that no difference of large sums enters it.
inline double SvdFit(const std::vector<Point>& a, const std::vector<Point>& b, bool centre,
                     double rotation[9] = nullptr) {
  const Point ca = centre ? Centroid(a) : Point{0, 0, 0};
  const Point cb = centre ? Centroid(b) : Point{0, 0, 0};
  double h[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  for (size_t i = 0; i < a.size(); ++i)
    for (int k = 0; k < 3; ++k)
      for (int l = 0; l < 3; ++l) h[k][l] += (b[i][k] - cb[k]) * (a[i][l] - ca[l]);
  double u[3][3], s[3], v[3][3];
  Svd3(h, u, s, v);
  const double det = u[0][0] * (u[1][1] * u[2][2] - u[1][2] * u[2][1]) -
                     u[0][1] * (u[1][0] * u[2][2] - u[1][2] * u[2][0]) +
                     u[0][2] * (u[1][0] * u[2][1] - u[1][1] * u[2][0]);
  const double detV = v[0][0] * (v[1][1] * v[2][2] - v[1][2] * v[2][1]) -
                      v[0][1] * (v[1][0] * v[2][2] - v[1][2] * v[2][0]) +
                      v[0][2] * (v[1][0] * v[2][1] - v[1][1] * v[2][0]);
  const double d = det * detV < 0.0 ? -1.0 : 1.0;
  double r[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[3 * i + j] = v[i][0] * u[j][0] + v[i][1] * u[j][1] + d * v[i][2] * u[j][2];
  if (rotation != nullptr)
    for (int k = 0; k < 9; ++k) rotation[k] = r[k];
  double sum = 0.0;
  for (size_t i = 0; i < a.size(); ++i) {
    const Point q = {b[i][0] - cb[0], b[i][1] - cb[1], b[i][2] - cb[2]};
    for (int k = 0; k < 3; ++k) {
      const double x = r[3 * k] * q[0] + r[3 * k + 1] * q[1] + r[3 * k + 2] * q[2] + ca[k] - a[i][k];
      sum += x * x;
    }
  }
  return std::sqrt(sum / static_cast<double>(a.size()));
}

// Squared distances of the points of b, turned by row-major r about cb
// onto ca, to their partners in a.
inline std::vector<double> MovedDistances2(const std::vector<Point>& a, const std::vector<Point>& b,
                                           const double r[9], const Point& ca, const Point& cb) {
  std::vector<double> out;
  for (size_t i = 0; i < a.size(); ++i) {
    const Point d = {b[i][0] - cb[0], b[i][1] - cb[1], b[i][2] - cb[2]};
    double d2 = 0.0;
    for (int k = 0; k < 3; ++k) {
      const double v = r[3 * k] * d[0] + r[3 * k + 1] * d[1] + r[3 * k + 2] * d[2] + ca[k] - a[i][k];
      d2 += v * v;
    }
    out.push_back(d2);
  }
  return out;
}

// The same about the centroids of b and a: the distances of a fit of all
// the pairs.
inline std::vector<double> FittedDistances2(const std::vector<Point>& a, const std::vector<Point>& b,
                                            const double r[9]) {
  return MovedDistances2(a, b, r, Centroid(a), Centroid(b));
}

// Unit vectors between consecutive points.
inline std::vector<Point> UnitVectors(const std::vector<Point>& points) {
  std::vector<Point> out;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    Point d = {points[i + 1][0] - points[i][0], points[i + 1][1] - points[i][1], points[i + 1][2] - points[i][2]};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (double& v : d) v /= length;
    out.push_back(d);
  }
  return out;
}

// Applies row-major R and translation t to every point: R p + t.
inline std::vector<Point> Moved(const std::vector<Point>& s, const double r[9], const Point& t) {
  std::vector<Point> out;
  out.reserve(s.size());
  for (const Point& p : s) {
    out.push_back({r[0] * p[0] + r[1] * p[1] + r[2] * p[2] + t[0], r[3] * p[0] + r[4] * p[1] + r[5] * p[2] + t[1],
                   r[6] * p[0] + r[7] * p[1] + r[8] * p[2] + t[2]});
  }
  return out;
}

// Rotation by angle (radians) about a unit axis, row-major (Rodrigues).
inline void AxisRotation(const Point& u, double angle, double r[9]) {
  const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
  r[0] = t * u[0] * u[0] + c, r[1] = t * u[0] * u[1] - s * u[2], r[2] = t * u[0] * u[2] + s * u[1];
  r[3] = t * u[0] * u[1] + s * u[2], r[4] = t * u[1] * u[1] + c, r[5] = t * u[1] * u[2] - s * u[0];
  r[6] = t * u[0] * u[2] - s * u[1], r[7] = t * u[1] * u[2] + s * u[0], r[8] = t * u[2] * u[2] + c;
}

}  // namespace testing
}  // namespace pelorvaine

#endif
