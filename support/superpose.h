// Least-squares superposition of two point sets: Kabsch's rotation in closed
// form (W. Kabsch, Acta Cryst. A32 (1976) 922; A34 (1978) 827). The fits keep
// no state between calls. Every entry point reports the least-squares
// optimum, within rounding of some 1e-14 of e0 (the sum of squared
// coordinates after centring), on long, thin, flat and small sets too.
#ifndef PELORVAINE_SUPPORT_SUPERPOSE_H
#define PELORVAINE_SUPPORT_SUPERPOSE_H

namespace pelorvaine {

// X and Y: n points, 3 doubles each, centred by the caller (or not: the fit
// is then about the origin). Sets *e to the least sum of squared distances
// over proper rotations, summed point by point after the rotation, and,
// when mode is not 0, U to the rotation carrying X onto Y stored column by
// column (y ~ U x). Returns -2 for n < 1 (e = 0, U = identity), else 0.
int LeastSquaresRotation(int n, const double* X, const double* Y, int mode, double* e, double U[9]);

// Fits set 2 (x2, y2, z2) onto set 1. R, read row by row, carries a centred
// point of set 2 onto set 1: p1 - c1 ~ R (p2 - c2). Centres are the means with
// centre, else zero; without centring the residual is summed point by point,
// so that sets far from the origin keep their digits. Returns the RMSD, or
// -1.0 for n < 1 or a rotation whose determinant is not a number in
// [0.999, 1.001].
double SuperposeRmsd(int n, const double* x1, const double* y1, const double* z1, const double* x2,
                     const double* y2, const double* z2, bool centre, double R[9], double c1[3],
                     double c2[3]);

// SuperposeRmsd with centring, for callers that summed the coordinates of
// both sets, point by point in order, while gathering them: the centres are
// sum / n, exactly the means SuperposeRmsd would compute.
double SuperposeRmsdFromSums(int n, const double* x1, const double* y1, const double* z1, const double* x2,
                             const double* y2, const double* z2, const double sum1[3], const double sum2[3],
                             double R[9], double c1[3], double c2[3]);

// As SuperposeRmsd with centring, without the RMSD: 1 on success, else 0.
int SuperposeRotation(const int* n, const double* x1, const double* y1, const double* z1,
                      const double* x2, const double* y2, const double* z2, double R[9],
                      double c1[3], double c2[3]);

// Rotation about the origin (no centring): 1 on success, else 0. Sets far
// from the origin get the rotation of their least-squares fit as well.
int SuperposeRotationUncentred(const int* n, const double* x1, const double* y1, const double* z1,
                               const double* x2, const double* y2, const double* z2, double R[9]);

// RMSD of the best fit without the rotation and without a determinant test;
// -1.0 for n < 1.
double OptimalRmsd(int n, const double* x1, const double* y1, const double* z1, const double* x2,
                   const double* y2, const double* z2, bool centre);

}  // namespace pelorvaine

#endif
