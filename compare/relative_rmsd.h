// RMSD relative to that expected of two unrelated structures, and the
// length-ratio rescaling of scores.
#ifndef PELORVAINE_COMPARE_RELATIVE_RMSD_H
#define PELORVAINE_COMPARE_RELATIVE_RMSD_H

namespace pelorvaine {

// Expected RMSD of two unrelated structures of the given radii of gyration
// and n compared residues, and its spread.
double ExpectedRandomRmsd(double rgA, double rgB, int n);
double RandomRmsdSpread(int n);
// 0.0 (zScore untouched) when n <= 2 or rmsd is 0.0.
double RelativeRmsd(double rmsd, double rgA, double rgB, unsigned n, double* zScore);

// value * numerator / denominator, in double.
double ScaleByLengthRatio(double value, unsigned numerator, unsigned denominator);

}  // namespace pelorvaine

#endif
