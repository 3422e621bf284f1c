// Placement of atoms from internal geometry, and rotations between local
// frames.
#include "support/placement.h"

#include <algorithm>
#include <cmath>

#include "support/geometry.h"

namespace pelorvaine {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Below this length a vector counts as having no usable direction. MakeUnit and the tests for
// parallel vectors share the limit.
constexpr double kShortVector = 1e-6;

double Length(const double v[3]) { return std::sqrt(Dot3(v, v)); }

// Vectors too short to give a direction are left as they are.
void MakeUnit(double v[3]) {
  const double len = Length(v);
  if (len > kShortVector)
    for (int k = 0; k < 3; ++k) v[k] /= len;
}

void Difference(const double a[3], const double b[3], double out[3]) {
  for (int k = 0; k < 3; ++k) out[k] = a[k] - b[k];
}

void Copy(const double from[3], double to[3]) {
  for (int k = 0; k < 3; ++k) to[k] = from[k];
}

// out := m v; out may be v.
void Rotate(const double m[9], const double v[3], double out[3]) {
  // All three components are read before out is written, which is what lets a vector be rotated in
  // place.
  const double x = v[0], y = v[1], z = v[2];
  for (int r = 0; r < 3; ++r) out[r] = m[3 * r] * x + m[3 * r + 1] * y + m[3 * r + 2] * z;
}

void SetIdentity(double m[9]) {
  for (int k = 0; k < 9; ++k) m[k] = (k % 4 == 0) ? 1.0 : 0.0;
}

// The two turns that bring frame b onto frame a: alpha about axis1 lines up
// the first bonds, beta about axis2 (along that bond) the third points.
struct FrameTurns {
  double alpha;
  double beta;
  double axis1[3];
  double axis2[3];
};

// Works in place: both frames are shifted so that their second point is the origin, with the old
// second points kept in ca and cb, and the third point of b is also turned by alpha. Callers must
// not expect a and b to come back unchanged.
FrameTurns FrameTurnAngles(double a[9], double b[9], double ca[3], double cb[3]) {
  Copy(a + 3, ca);
  Copy(b + 3, cb);
  for (int k = 0; k < 3; ++k) {
    a[k] -= ca[k];
    a[6 + k] -= ca[k];
    a[3 + k] = 0.0;
    b[k] -= cb[k];
    b[6 + k] -= cb[k];
    b[3 + k] = 0.0;
  }
  FrameTurns turns;
  // With the second point at the origin, the negated first point is the vector from the first
  // point to the second.
  double u[3] = {-a[0], -a[1], -a[2]};
  const double v[3] = {-b[0], -b[1], -b[2]};
  double m1[9];
  turns.alpha = RotationBetweenVectors(u, v, turns.axis1, m1);
  // Tiny turns become exactly 0.0 so that the callers can choose their branch with ==. Otherwise
  // the third point of b has to follow the first turn, since beta is measured after it.
  if (std::fabs(turns.alpha) < 1e-6)
    turns.alpha = 0.0;
  else
    Rotate(m1, b + 6, b + 6);

  MakeUnit(u);
  double pa[3], pb[3];
  PerpendicularComponent(a + 6, u, pa);
  PerpendicularComponent(b + 6, u, pb);
  turns.beta = RotationBetweenVectors(pa, pb, turns.axis2, nullptr);
  if (std::fabs(turns.beta) < 1e-6) turns.beta = 0.0;

  // For (nearly) opposite third points the fallback axis is merely
  // perpendicular to pa and would turn the first bond away; the twist must
  // be about the bond itself.
  double cross[3];
  Cross3(pb, pa, cross);
  // Example: with the bond u = (0,0,1), pa = (0,1,0) and pb = (0,-1,0), RotationBetweenVectors
  // falls back to the axis (1,0,0), a half turn about which would flip u. Here cross is zero, sign
  // is 1 and the axis becomes (0,0,1).
  if (turns.beta != 0.0 && turns.beta != kUndefinedAngle && Length(cross) < kShortVector) {
    const double sign = Dot3(cross, u) < 0.0 ? -1.0 : 1.0;
    for (int k = 0; k < 3; ++k) turns.axis2[k] = sign * u[k];
  }
  return turns;
}

}  // namespace

double AngleBetween(const double a[3], const double b[3]) {
  const double aa = Dot3(a, a), bb = Dot3(b, b);
  if (aa == 0.0 || bb == 0.0) return kUndefinedAngle;
  // Rounding can push the quotient for parallel vectors slightly past 1, where acos gives NaN;
  // hence the clamp. The result lies between 0 and pi and carries no sign.
  return std::acos(std::clamp(Dot3(a, b) / std::sqrt(aa * bb), -1.0, 1.0));
}

// Solves normal . (p + t dir - q) = 0 for t, so neither dir nor normal needs unit length. With p =
// (0,0,0), dir = (0,0,2), q = (0,0,1) and normal = (0,0,1), t is 0.5 and x is (0,0,1). For a line
// parallel to the plane, x and t stay untouched.
int LinePlaneIntersection(const double p[3], const double dir[3], const double q[3],
                          const double normal[3], double x[3], double* t) {
  const double denominator = Dot3(normal, dir);
  if (denominator == 0.0) return 0;
  double qp[3];
  Difference(q, p, qp);
  *t = Dot3(qp, normal) / denominator;
  for (int k = 0; k < 3; ++k) x[k] = p[k] + *t * dir[k];
  return 1;
}

// The plane is n . x + d = 0, and distance is the signed distance of the origin from it, negative
// when the origin lies on the side n points away from. For n = (1,2,2) and p = (3,0,0), d is -3,
// the intercepts are 3, 1.5 and 1.5, and distance is -1.
void PlaneThroughPoint(const double n[3], const double p[3], double* d, double intercepts[3],
                       double* distance) {
  *d = -Dot3(n, p);
  for (int k = 0; k < 3; ++k) intercepts[k] = -*d / n[k];
  *distance = *d / Length(n);
}

void ProjectPointOnLine(const double d[3], const double p[3], const double x[3], double out[3]) {
  double xp[3];
  Difference(x, p, xp);
  const double angle = AngleBetween(xp, d);
  // When x coincides with p there is no angle to take, and p itself is the foot.
  if (angle == kUndefinedAngle) {
    Copy(p, out);
    return;
  }
  const double along = Length(xp) * std::cos(angle);
  for (int k = 0; k < 3; ++k) out[k] = p[k] + along * d[k];
}

// Row-major matrix, as Rotate reads it, of a right-handed turn: 90 degrees about z takes (1,0,0)
// to (0,1,0). The axis may have another length than 1 but needs a real direction, since a zero
// axis would give a matrix of zeros.
void AxisRotationMatrix(const double axis[3], double angle, double m[9]) {
  double u[3];
  Copy(axis, u);
  MakeUnit(u);
  const double x = u[0], y = u[1], z = u[2];
  const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
  m[0] = x * x + c * (y * y + z * z);
  m[1] = x * y * t - z * s;
  m[2] = x * z * t + y * s;
  m[3] = x * y * t + z * s;
  m[4] = y * y + c * (x * x + z * z);
  m[5] = y * z * t - x * s;
  m[6] = x * z * t - y * s;
  m[7] = y * z * t + x * s;
  m[8] = z * z + c * (x * x + y * y);
}

void AxisRotationMatrixDegrees(const double axis[3], double angle, double m[9]) {
  AxisRotationMatrix(axis, angle * kDegreesToRadians, m);
}

void PlaceOnBisector(const double a[3], const double b[3], const double c[3], double distance,
                     double out[3]) {
  double ba[3], bc[3];
  Difference(b, a, ba);
  Difference(b, c, bc);
  MakeUnit(ba);
  MakeUnit(bc);
  double w[3];
  // Both unit vectors point from a neighbour towards b, so their sum points away from a and c
  // alike. With b at the origin, a = (-1,0,0) and c = (0,-1,0), w is about (0.707,0.707,0). If a,
  // b and c lie on a line the sum vanishes and out stays at b.
  for (int k = 0; k < 3; ++k) w[k] = ba[k] + bc[k];
  MakeUnit(w);
  for (int k = 0; k < 3; ++k) out[k] = b[k] + distance * w[k];
}

// Builds a local frame at b: w along the bisector away from a and c, n normal to their plane, m in
// the plane and perpendicular to w. alpha lifts the bond from w towards n, and beta then tilts the
// lifted part towards m. Both are in radians.
void PlaceAtomOffPlane(const double a[3], const double b[3], const double c[3], double length,
                       double alpha, double beta, double out[3], double mirror[3]) {
  double u[3], v[3], n[3];
  Difference(b, a, u);
  Difference(b, c, v);
  Cross3(u, v, n);
  MakeUnit(n);
  MakeUnit(u);
  MakeUnit(v);
  double w[3], m[3];
  for (int k = 0; k < 3; ++k) w[k] = u[k] + v[k];
  MakeUnit(w);
  Cross3(w, n, m);
  MakeUnit(m);

  double along[3], normal[3], side[3] = {0.0, 0.0, 0.0};
  for (int k = 0; k < 3; ++k) {
    along[k] = length * std::cos(alpha) * w[k];
    normal[k] = length * std::sin(alpha) * n[k];
  }
  const double s = Length(normal);
  // A beta of up to 0.01 radian is ignored. Otherwise the off-plane part of length s is split into
  // s cos(beta) along the normal and s sin(beta) along m, which keeps the bond length.
  if (std::fabs(beta) > 0.01) {
    MakeUnit(normal);
    for (int k = 0; k < 3; ++k) {
      normal[k] *= s * std::cos(beta);
      side[k] = s * std::sin(beta) * m[k];
    }
  }
  for (int k = 0; k < 3; ++k) out[k] = b[k] + along[k] + normal[k] + side[k];
  // Reversing the normal part alone reflects the atom through the plane of a, b and c. mirror may
  // be null.
  if (mirror)
    for (int k = 0; k < 3; ++k) mirror[k] = out[k] - 2.0 * normal[k];
}

// The turn carries b onto a, not a onto b: for a = (0,1,0) and b = (1,0,0) the axis is (0,0,1) and
// the angle pi/2. Pass a null m when the matrix is not wanted.
double RotationBetweenVectors(const double a[3], const double b[3], double axis[3], double m[9]) {
  const double angle = AngleBetween(a, b);
  Cross3(b, a, axis);
  const double len = Length(axis);
  MakeUnit(axis);
  // len was taken before the axis was normalized; a short cross product means parallel or opposite
  // vectors, or very short ones, and gives no axis of its own.
  if (len < kShortVector) {
    if (angle == 0.0) {
      Copy(a, axis);
      MakeUnit(axis);
      if (m) SetIdentity(m);
      return 0.0;
    }
    // Exact comparisons: any axis perpendicular to a will do.
    if (a[0] == 0.0) {
      axis[0] = 1.0, axis[1] = 0.0, axis[2] = 0.0;
    } else if (a[1] == 0.0) {
      axis[0] = 0.0, axis[1] = 1.0, axis[2] = 0.0;
    } else if (a[2] == 0.0) {
      axis[0] = 0.0, axis[1] = 0.0, axis[2] = 1.0;
    } else if (a[0] == a[1] && a[1] == a[2]) {
      // Along (1,1,1) the cross product with ones below would vanish, so a perpendicular axis is
      // written out instead.
      axis[0] = std::sqrt(2.0), axis[1] = -std::sqrt(2.0), axis[2] = 0.0;
    } else {
      const double ones[3] = {1.0, 1.0, 1.0};
      // The components are not all equal here, so the product is not zero. For a = (1,2,3) it is
      // (-1,2,-1), whose dot product with a is -1 + 4 - 3 = 0.
      Cross3(a, ones, axis);
      MakeUnit(axis);
    }
  }
  if (m) {
    // The angle can be 0 here as well: for long, almost parallel vectors the cosine rounds to 1
    // while the cross product is still above the limit.
    if (angle == 0.0)
      SetIdentity(m);
    else
      AxisRotationMatrix(axis, angle, m);
  }
  return angle;
}

double RotationBetweenVectorsDegrees(const double a[3], const double b[3], double axis[3],
                                     double m[9]) {
  return RotationBetweenVectors(a, b, axis, m) * kRadiansToDegrees;
}

// r carries a onto b once both are centred: a point x of a's frame goes to r (x - ca) + cb.
// FrameTurnAngles gives the turns from b to a, which is why the single-turn branches negate the
// angle.
void SuperposeThreePoints(double a[9], double b[9], double r[9], double ca[3], double cb[3]) {
  const FrameTurns turns = FrameTurnAngles(a, b, ca, cb);
  if (turns.alpha == 0.0 && turns.beta == 0.0) {
    SetIdentity(r);
  } else if (turns.alpha == 0.0) {
    AxisRotationMatrix(turns.axis2, -turns.beta, r);
  } else if (turns.beta == 0.0) {
    AxisRotationMatrix(turns.axis1, -turns.alpha, r);
  } else {
    // The angles go in unnegated here, so the direction of the result rests on the conventions of
    // the quaternion helpers; a change to those must be matched here.
    double q1[4], q2[4];
    AxisAngleToQuaternion(turns.axis1, turns.alpha, q1);
    AxisAngleToQuaternion(turns.axis2, turns.beta, q2);
    QuaternionProduct(q1, q2, q1);
    QuaternionToMatrix(q1, r);
  }
}

// Follows SuperposeThreePoints branch by branch, and the two must stay in step. Without any turn
// the axis is arbitrary, and x is used.
void SuperposeThreePointsAxisAngle(double a[9], double b[9], double axis[3], double* angle,
                                   double ca[3], double cb[3]) {
  const FrameTurns turns = FrameTurnAngles(a, b, ca, cb);
  if (turns.alpha == 0.0 && turns.beta == 0.0) {
    axis[0] = 1.0, axis[1] = 0.0, axis[2] = 0.0;
    *angle = 0.0;
  } else if (turns.alpha == 0.0) {
    Copy(turns.axis2, axis);
    *angle = -turns.beta;
  } else if (turns.beta == 0.0) {
    Copy(turns.axis1, axis);
    *angle = -turns.alpha;
  } else {
    double q1[4], q2[4];
    AxisAngleToQuaternion(turns.axis1, turns.alpha, q1);
    AxisAngleToQuaternion(turns.axis2, turns.beta, q2);
    QuaternionProduct(q1, q2, q1);
    QuaternionToAxisAngle(q1, axis, angle);
  }
}

// The bond starts along w, from c back towards b, and is turned by angle about the normal n and by
// torsion about w. So angle is the one at c: pi continues straight on from b. a, b and c must not
// lie on one line, as n would have no direction.
void PlaceAtomByTorsion(const double a[3], const double b[3], const double c[3], double length,
                        double angle, double torsion, double d[3]) {
  double u[3], w[3], n[3];
  Difference(a, b, u);
  Difference(b, c, w);
  MakeUnit(u);
  MakeUnit(w);
  Cross3(u, w, n);
  MakeUnit(n);
  double q1[4], q2[4], m[9];
  AxisAngleToQuaternion(w, torsion, q1);
  AxisAngleToQuaternion(n, angle, q2);
  QuaternionProduct(q1, q2, q1);
  QuaternionToMatrix(q1, m);
  double bond[3] = {length * w[0], length * w[1], length * w[2]};
  Rotate(m, bond, bond);
  for (int k = 0; k < 3; ++k) d[k] = c[k] + bond[k];
}

void PlaceAtomByTorsionDegrees(const double a[3], const double b[3], const double c[3],
                               double length, double angle, double torsion, double d[3]) {
  PlaceAtomByTorsion(a, b, c, length, angle * kDegreesToRadians, torsion * kDegreesToRadians, d);
}

// Places the atom in a simple reference frame first, then moves it onto a, b and c with
// SuperposeThreePoints. Angles are in degrees; a frame copy is passed because the superposition
// overwrites its input.
void PlaceAtomByInternalCoordinates(const double a[3], const double b[3], const double c[3],
                                    double length, double angle, double torsion, double d[3]) {
  double ab[3], bc[3];
  Difference(a, b, ab);
  Difference(c, b, bc);
  const double lengthAB = Length(ab);
  const double lengths[4] = {0.0, lengthAB, Length(bc), length};
  const double angles[4] = {0.0, 0.0, AngleBetween(ab, bc) * kRadiansToDegrees, angle};
  // FourthAtomFromInternalCoordinates mirrors its result in x, which reverses the sense of the
  // torsion, so the sign is reversed beforehand.
  const double torsions[4] = {0.0, 0.0, 0.0, -torsion};
  double p[3];
  FourthAtomFromInternalCoordinates(lengths, angles, torsions, p);

  // The reference atoms are a at the origin, b on the x axis and c on the +y side of b. The third
  // point just fixes the plane, so its distance of 1 need not match the real bond.
  double canonical[9] = {0.0, 0.0, 0.0, lengthAB, 0.0, 0.0, lengthAB, 1.0, 0.0};
  double frame[9];
  Copy(a, frame);
  Copy(b, frame + 3);
  Copy(c, frame + 6);
  double r[9], c1[3], c2[3];
  SuperposeThreePoints(canonical, frame, r, c1, c2);
  double local[3];
  Difference(p, c1, local);
  Rotate(r, local, local);
  for (int k = 0; k < 3; ++k) d[k] = local[k] + c2[k];
}

// Walks three bonds from the first atom at the origin, chaining one local frame per bond. Entry i
// describes bond i, and entry 0 is not used.
void FourthAtomFromInternalCoordinates(const double lengths[4], const double angles[4],
                                       const double torsions[4], double out[3]) {
  double frame[9];
  SetIdentity(frame);
  double position[3] = {0.0, 0.0, 0.0};
  for (int i = 1; i <= 3; ++i) {
    double theta = angles[i] * kDegreesToRadians;
    double phi = torsions[i] * kDegreesToRadians;
    // The first bond has no bond angle and the second no torsion, so those values are fixed here,
    // whatever the arrays hold.
    if (i == 1) {
      theta = 0.0;
      phi = kPi - torsions[1] * kDegreesToRadians;
    } else if (i == 2) {
      phi = 0.0;
    }
    const double ct = std::cos(theta), st = std::sin(theta);
    const double cp = std::cos(phi), sp = std::sin(phi);
    // Local frame, row by row (its columns are the three axes).
    const double g[9] = {-ct, -st, 0.0, st * cp, -ct * cp, -sp, st * sp, -ct * sp, cp};
    double product[9];
    for (int r = 0; r < 3; ++r)
      for (int col = 0; col < 3; ++col)
        product[3 * r + col] = frame[3 * r] * g[col] + frame[3 * r + 1] * g[3 + col] +
                               frame[3 * r + 2] * g[6 + col];
    for (int k = 0; k < 9; ++k) frame[k] = product[k];
    // The first column of the accumulated frame is the direction of the current bond.
    for (int k = 0; k < 3; ++k) position[k] += lengths[i] * frame[3 * k];
  }
  // Negating x puts the second atom on the positive x axis. With three unit bonds, two 90 degree
  // angles and a zero torsion, the atoms go round a square and the fourth lands at (0,1,0).
  out[0] = -position[0];
  out[1] = position[1];
  out[2] = position[2];
}

// Finds the turn in radians, right-handed about axis, that minimizes the summed squared distance
// between moving and target points. A turned point is foot + radius (cos radial + sin side), so
// the best angle follows from two sums in closed form. It needs points off the axis, as those on
// it contribute nothing.
double OptimalAxisRotation(const double axis[3], const double p[3], unsigned count,
                           const double* const moving[], const double* const targets[]) {
  double unitAxis[3];
  Copy(axis, unitAxis);
  MakeUnit(unitAxis);
  double sumSin = 0.0, sumCos = 0.0;
  for (unsigned i = 0; i < count; ++i) {
    double foot[3], radial[3], side[3], target[3];
    ProjectPointOnLine(unitAxis, p, moving[i], foot);
    Difference(moving[i], foot, radial);
    const double radius = Length(radial);
    MakeUnit(radial);
    Cross3(unitAxis, radial, side);
    MakeUnit(side);
    // The target is measured from the moving point's foot; its offset along the axis drops out of
    // both dot products, as no turn can change it.
    Difference(targets[i], foot, target);
    sumSin += radius * Dot3(target, side);
    sumCos += radius * Dot3(target, radial);
  }
  const double norm = std::sqrt(4.0 * sumSin * sumSin + 4.0 * sumCos * sumCos);
  // With the z axis through the origin, moving point (1,0,0) and target (0,2,0), sumSin is 2,
  // sumCos 0 and norm 4, so the result is atan2(1, 0) = pi/2.
  return std::atan2(2.0 * sumSin / norm, 2.0 * sumCos / norm);
}

// The fixed-count forms gather their points into arrays; moving and target points pair up by
// position.
double OptimalAxisRotation(const double axis[3], const double p[3], const double m1[3],
                           const double m2[3], const double m3[3], const double t1[3],
                           const double t2[3], const double t3[3]) {
  const double* const moving[] = {m1, m2, m3};
  const double* const targets[] = {t1, t2, t3};
  return OptimalAxisRotation(axis, p, 3, moving, targets);
}

double OptimalAxisRotation(const double axis[3], const double p[3], const double m1[3],
                           const double m2[3], const double m3[3], const double m4[3],
                           const double t1[3], const double t2[3], const double t3[3],
                           const double t4[3]) {
  const double* const moving[] = {m1, m2, m3, m4};
  const double* const targets[] = {t1, t2, t3, t4};
  return OptimalAxisRotation(axis, p, 4, moving, targets);
}

double OptimalAxisRotation(const double axis[3], const double p[3], const double m1[3],
                           const double m2[3], const double m3[3], const double m4[3],
                           const double m5[3], const double m6[3], const double t1[3],
                           const double t2[3], const double t3[3], const double t4[3],
                           const double t5[3], const double t6[3]) {
  const double* const moving[] = {m1, m2, m3, m4, m5, m6};
  const double* const targets[] = {t1, t2, t3, t4, t5, t6};
  return OptimalAxisRotation(axis, p, 6, moving, targets);
}

// For each coordinate axis, drops that component from a and b and takes the angle between what
// remains.
void ProjectedAxisAngles(const double a[3], const double b[3], double angles[3]) {
  for (int k = 0; k < 3; ++k) {
    const double e[3] = {k == 0 ? 1.0 : 0.0, k == 1 ? 1.0 : 0.0, k == 2 ? 1.0 : 0.0};
    double pa[3], pb[3];
    PerpendicularComponent(a, e, pa);
    PerpendicularComponent(b, e, pb);
    angles[k] = AngleBetween(pa, pb);
    // AngleBetween has no sign, so it comes from one component of b: z for the x axis, x for y, y
    // for z. For a = (1,0,0) and b = (0,-1,0), the z entry is -pi/2.
    if (pb[(k + 2) % 3] < 0.0) angles[k] = -angles[k];
  }
}

int SegmentCrossesTriangle(const double a[3], const double b[3], const double c[3],
                           const double p[3], const double q[3]) {
  double ab[3], ac[3], n[3], dir[3], x[3], t = 0.0;
  Difference(a, b, ab);
  Difference(a, c, ac);
  Cross3(ab, ac, n);
  MakeUnit(n);
  Difference(q, p, dir);
  if (!LinePlaneIntersection(p, dir, a, n, x, &t)) return 0;
  // dir runs the whole way from p to q, so t between 0 and 1 means the plane is met within the
  // segment.
  if (t < 0.0 || t > 1.0) return 0;
  double xa[3], xb[3], xc[3];
  Difference(a, x, xa);
  Difference(b, x, xb);
  Difference(c, x, xc);
  double angle[3] = {AngleBetween(xa, xb), AngleBetween(xb, xc), AngleBetween(xc, xa)};
  std::sort(angle, angle + 3);
  // Seen from inside, the corner angles add up to a full circle and the largest is less than the
  // other two together; from outside it equals their sum. At the centre of an equilateral triangle
  // 2.094 + 0.001 < 4.189 holds. A hit on an edge gives pi against pi and does not count.
  return angle[2] + 0.001 < angle[0] + angle[1] ? 1 : 0;
}

}  // namespace pelorvaine
