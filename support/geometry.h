// Dihedral angles, perpendicular components and rotations as quaternions.
#ifndef PELORVAINE_SUPPORT_GEOMETRY_H
#define PELORVAINE_SUPPORT_GEOMETRY_H

namespace pelorvaine {

// Points and vectors are 3 doubles; rotation matrices are 9 doubles read row
// by row (a vector v is rotated to M v); quaternions are 4 doubles ordered
// x, y, z, w (vector part first). Angles are radians unless the name ends in
// Degrees.

inline double Dot3(const double a[3], const double b[3]) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// out := a x b; out must not alias a or b.
inline void Cross3(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

// Signed dihedral angle a-b-c-d in [-pi, pi]. Collinear consecutive points
// give NaN.
double DihedralAngle(const double a[3], const double b[3], const double c[3],
                     const double d[3]);
double DihedralAngleDegrees(const double a[3], const double b[3], const double c[3],
                            const double d[3]);

// out := p - (n.p) n for a unit vector n; out may be p.
void PerpendicularComponent(const double p[3], const double n[3], double out[3]);

// q := (sin(angle/2) axis, cos(angle/2)); the axis is used as given.
void AxisAngleToQuaternion(const double axis[3], double angle, double q[4]);

// Inverse of AxisAngleToQuaternion for a unit quaternion. A quaternion
// without rotation (w = +-1) has no defined axis: (1, 0, 0) is returned.
void QuaternionToAxisAngle(const double q[4], double axis[3], double* angle);

void MatrixToQuaternion(const double m[9], double q[4]);

// The layout is such that QuaternionToMatrix(AxisAngleToQuaternion(a, t)) is
// the rotation by -t about a, and that the matrix of QuaternionProduct(p, q)
// is QuaternionToMatrix(p) * QuaternionToMatrix(q). A zero quaternion gives
// the identity; the length of q is divided out.
void QuaternionToMatrix(const double q[4], double m[9]);

// The Hamilton product b*a; out may be a or b.
void QuaternionProduct(const double a[4], const double b[4], double out[4]);

}  // namespace pelorvaine

#endif
