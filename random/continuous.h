// Real-valued deviates over the current generator: uniform, normal
// (Ahrens and Dieter's FL, 1973), exponential (their SA, 1972), gamma (their
// GD, 1982, and GS, 1974), chi-square, F and their non-central forms, and
// beta (Cheng's BB and BC, 1978). Single precision throughout.
#ifndef PELORVAINE_RANDOM_CONTINUOUS_H
#define PELORVAINE_RANDOM_CONTINUOUS_H

namespace pelorvaine {

// |value| with the sign of sign; value itself when sign is 0.
float transferSign(float value, float sign);
// Uniform on [low, high]; high can come out, since the uniform reaches 1.
float GENUNF(float low, float high);
float standardNormal();
float normalDeviate(float mean, float sd);
float standardExponential();
float exponentialDeviate(float mean);
// Shape a and scale 1; a shape of 0 gives 0, a negative shape stops.
float standardGamma(float a);
// Mean shape / rate.
float gammaDeviate(float rate, float shape);
float GENCHI(float df);
float GENNCH(float df, float xnonc);
float GENF(float dfn, float dfd);
float GENNF(float dfn, float dfd, float xnonc);
// Strictly inside (0, 1): a draw that rounds to an end point gives the
// nearest value inside. Stops for a shape that is not positive or not
// finite. Shapes outside 2^-100 .. 2^16, where single precision no longer
// holds the method's tests, are drawn in double precision.
float GENBET(float aa, float bb);

}  // namespace pelorvaine

#endif
