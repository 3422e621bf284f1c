// Dihedral angles, perpendicular components and rotations as quaternions.
#include "support/geometry.h"

#include <algorithm>
#include <cmath>

namespace pelorvaine {

// Measures dihedral angles and converts rotations between axis-angle, quaternion and matrix form.
// The dihedral is the angle between the normals of planes a-b-c and b-c-d, with its sign taken
// from the side on which d lies. The quaternion functions keep no state and share one sign
// convention, so a change of sign in one must be matched in the others.
double DihedralAngle(const double a[3], const double b[3], const double c[3],
                     const double d[3]) {
  double b1[3], b2[3], b3[3];
  for (int k = 0; k < 3; ++k) {
    b1[k] = b[k] - a[k];
    b2[k] = c[k] - b[k];
    b3[k] = d[k] - c[k];
  }
  double n1[3], n2[3];
  Cross3(b1, b2, n1);
  Cross3(b2, b3, n2);
  // No guard: a zero normal (collinear points) yields NaN, which callers
  // take as an undefined torsion.
  const double len1 = std::sqrt(Dot3(n1, n1));
  const double len2 = std::sqrt(Dot3(n2, n2));
  for (int k = 0; k < 3; ++k) {
    n1[k] /= len1;
    n2[k] /= len2;
  }
  // Rounding can push the cosine just past +-1 for planar points.
  const double cosine = std::clamp(Dot3(n1, n2), -1.0, 1.0);
  const double angle = std::acos(cosine);
  return Dot3(b1, n2) < 0.0 ? -angle : angle;
}

double DihedralAngleDegrees(const double a[3], const double b[3], const double c[3],
                            const double d[3]) {
  return DihedralAngle(a, b, c, d) * 57.29577951308232;
}

// The projection is computed before out is written, which is what lets out be p.
void PerpendicularComponent(const double p[3], const double n[3], double out[3]) {
  const double along = Dot3(n, p);
  for (int k = 0; k < 3; ++k) out[k] = p[k] - along * n[k];
}

void AxisAngleToQuaternion(const double axis[3], double angle, double q[4]) {
  // Half angles: a half turn about z gives (0, 0, 1, 0).
  const double s = std::sin(angle / 2.0);
  q[0] = s * axis[0];
  q[1] = s * axis[1];
  q[2] = s * axis[2];
  q[3] = std::cos(angle / 2.0);
}

void QuaternionToAxisAngle(const double q[4], double axis[3], double* angle) {
  // A unit quaternion's w may exceed 1 by rounding; acos would give NaN.
  *angle = 2.0 * std::acos(std::clamp(q[3], -1.0, 1.0));
  const double s = std::sin(*angle / 2.0);
  // At angle 0 there is no axis to recover, and the division below would be by zero.
  if (s == 0.0) {
    axis[0] = 1.0;
    axis[1] = 0.0;
    axis[2] = 0.0;
    return;
  }
  for (int k = 0; k < 3; ++k) axis[k] = q[k] / s;
}

void MatrixToQuaternion(const double m[9], double q[4]) {
  // For a rotation matrix t is 4w², so s is 4w and the off-diagonal differences divide to x, y and
  // z. The identity gives t = 4, s = 4 and (0, 0, 0, 1).
  const double t = m[0] + 1.0 + m[4] + m[8];
  if (t > 1e-6) {
    const double s = 2.0 * std::sqrt(t);
    q[0] = (m[5] - m[7]) / s;
    q[1] = (m[6] - m[2]) / s;
    q[2] = (m[1] - m[3]) / s;
    q[3] = 0.25 * s;
  } else if (m[0] > m[4] && m[0] > m[8]) {
    const double s = 2.0 * std::sqrt(1.0 + m[0] - m[4] - m[8]);
    q[0] = 0.25 * s;
    q[1] = (m[1] + m[3]) / s;
    q[2] = (m[6] + m[2]) / s;
    q[3] = (m[5] - m[7]) / s;
  } else if (m[4] > m[8]) {
    const double s = 2.0 * std::sqrt(1.0 + m[4] - m[0] - m[8]);
    q[0] = (m[1] + m[3]) / s;
    q[1] = 0.25 * s;
    q[2] = (m[5] + m[7]) / s;
    q[3] = (m[6] - m[2]) / s;
  } else {
    const double s = 2.0 * std::sqrt(1.0 + m[8] - m[0] - m[4]);
    q[0] = (m[6] + m[2]) / s;
    q[1] = (m[5] + m[7]) / s;
    q[2] = 0.25 * s;
    q[3] = (m[1] - m[3]) / s;
  }
}

void QuaternionToMatrix(const double q[4], double m[9]) {
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  const double norm2 = x * x + y * y + z * z + w * w;
  const double s = norm2 == 0.0 ? 0.0 : 2.0 / norm2;
  m[0] = 1.0 - s * (y * y + z * z);
  // A quarter turn about z gives m[1] = 1 and m[3] = -1, so M takes x to -y.
  m[1] = s * (x * y + z * w);
  m[2] = s * (x * z - y * w);
  m[3] = s * (x * y - z * w);
  m[4] = 1.0 - s * (x * x + z * z);
  m[5] = s * (y * z + x * w);
  m[6] = s * (x * z + y * w);
  m[7] = s * (y * z - x * w);
  m[8] = 1.0 - s * (x * x + y * y);
}

void QuaternionProduct(const double a[4], const double b[4], double out[4]) {
  // The copies let out overwrite a or b. The factors are in the order b*a because the transposed
  // matrix layout reverses products.
  const double ax = a[0], ay = a[1], az = a[2], aw = a[3];
  const double bx = b[0], by = b[1], bz = b[2], bw = b[3];
  out[0] = aw * bx + bw * ax + (az * by - ay * bz);
  out[1] = aw * by + bw * ay + (ax * bz - az * bx);
  out[2] = aw * bz + bw * az + (ay * bx - ax * by);
  out[3] = aw * bw - (ax * bx + ay * by + az * bz);
}

}  // namespace pelorvaine
