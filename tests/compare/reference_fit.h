// Test helpers: an independent least-squares fit (Horn's quaternion method,
// B. K. P. Horn, J. Opt. Soc. Am. A 4 (1987) 629, with a Jacobi eigen-solver)
// and the C-alpha coordinates of the ATOM records of a PDB file.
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
