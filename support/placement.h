// Placement of atoms from internal geometry, and rotations between local
// frames (bisector and off-plane atoms, torsion placement, three-point
// superposition, best rotation about an axis).
#ifndef PELORVAINE_SUPPORT_PLACEMENT_H
#define PELORVAINE_SUPPORT_PLACEMENT_H

namespace pelorvaine {

// Conventions are those of support/geometry.h. A three-point frame is 9
// doubles: point 0, point 1 (the middle point), point 2. Angles are radians
// except in the Degrees forms and the internal-coordinate builders. unit(v)
// divides v by its length only when that exceeds 1e-6. An angle that cannot
// be defined because a vector has zero length is given as 999.0.

constexpr double kUndefinedAngle = 999.0;
constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kRadiansToDegrees = 57.29577951308232;

// Angle between two vectors (acos of the clamped normalised dot product);
// 999.0 when either has zero length.
double AngleBetween(const double a[3], const double b[3]);

// Line p + t dir against the plane through q with the given normal. Returns
// 0 (outputs untouched) when dir.normal is exactly 0, else 1 with x and t.
int LinePlaneIntersection(const double p[3], const double dir[3], const double q[3],
                          const double normal[3], double x[3], double* t);

// Plane n.x + d = 0 through p: d, the axis intercepts -d/n_k and d / |n|.
void PlaneThroughPoint(const double n[3], const double p[3], double* d, double intercepts[3],
                       double* distance);

// Foot of the perpendicular from x on the line through p with unit direction d.
void ProjectPointOnLine(const double d[3], const double p[3], const double x[3], double out[3]);

// Right-handed rotation by angle about unit(axis); a zero axis gives the zero
// matrix.
void AxisRotationMatrix(const double axis[3], double angle, double m[9]);
void AxisRotationMatrixDegrees(const double axis[3], double angle, double m[9]);

// b + distance unit(unit(b - a) + unit(b - c)).
void PlaceOnBisector(const double a[3], const double b[3], const double c[3], double distance,
                     double out[3]);

// Atom at length from b, at angle alpha from the outward bisector of a-b-c
// towards the plane normal, turned by beta (ignored up to 0.01) within the
// plane's perpendicular; mirror (may be null) gets the image through the
// plane a-b-c.
void PlaceAtomOffPlane(const double a[3], const double b[3], const double c[3], double length,
                       double alpha, double beta, double out[3], double mirror[3]);

// Angle from b to a (999.0 when either is zero), the axis b x a (a fixed
// perpendicular for parallel or opposite vectors), and, when m is not null,
// the matrix that turns b onto the direction of a.
double RotationBetweenVectors(const double a[3], const double b[3], double axis[3], double m[9]);
double RotationBetweenVectorsDegrees(const double a[3], const double b[3], double axis[3],
                                     double m[9]);

// Rotation r that carries frame a onto frame b: a point p relative to frame
// a is r (p - ca) + cb relative to frame b. ca and cb are the middle points;
// both frames are left translated to their middle points.
void SuperposeThreePoints(double a[9], double b[9], double r[9], double ca[3], double cb[3]);
void SuperposeThreePointsAxisAngle(double a[9], double b[9], double axis[3], double* angle,
                                   double ca[3], double cb[3]);

// Point d with |d - c| = length, angle b-c-d = angle and dihedral
// a-b-c-d = torsion.
void PlaceAtomByTorsion(const double a[3], const double b[3], const double c[3], double length,
                        double angle, double torsion, double d[3]);
void PlaceAtomByTorsionDegrees(const double a[3], const double b[3], const double c[3],
                               double length, double angle, double torsion, double d[3]);
// The same point as PlaceAtomByTorsionDegrees, built through an internal
// coordinate chain.
void PlaceAtomByInternalCoordinates(const double a[3], const double b[3], const double c[3],
                                    double length, double angle, double torsion, double d[3]);
// Fourth atom of a chain of bonds given by lengths, angles and torsions in
// degrees (index 0 unused).
void FourthAtomFromInternalCoordinates(const double lengths[4], const double angles[4],
                                       const double torsions[4], double out[3]);

// Angle about the axis through p that best turns the moving points onto the
// targets (as AxisRotationMatrix(axis, angle) applied about p). No pairs
// give NaN.
double OptimalAxisRotation(const double axis[3], const double p[3], unsigned count,
                           const double* const moving[], const double* const targets[]);
double OptimalAxisRotation(const double axis[3], const double p[3], const double m1[3],
                           const double m2[3], const double m3[3], const double t1[3],
                           const double t2[3], const double t3[3]);
double OptimalAxisRotation(const double axis[3], const double p[3], const double m1[3],
                           const double m2[3], const double m3[3], const double m4[3],
                           const double t1[3], const double t2[3], const double t3[3],
                           const double t4[3]);
double OptimalAxisRotation(const double axis[3], const double p[3], const double m1[3],
                           const double m2[3], const double m3[3], const double m4[3],
                           const double m5[3], const double m6[3], const double t1[3],
                           const double t2[3], const double t3[3], const double t4[3],
                           const double t5[3], const double t6[3]);

// For each coordinate axis k, the angle between the parts of a and b
// perpendicular to it, negative when b's component along axis (k + 2) mod 3
// is negative.
void ProjectedAxisAngles(const double a[3], const double b[3], double angles[3]);

// 1 when the segment p-q passes through the inside of the triangle a-b-c.
int SegmentCrossesTriangle(const double a[3], const double b[3], const double c[3],
                           const double p[3], const double q[3]);

}  // namespace pelorvaine

#endif
