// Applying and copying superposition transforms.
#include "compare/superposition_transform.h"

namespace pelorvaine {

// Carries points from the prediction's frame into the experiment's and converts between the two
// structs that hold such a superposition. The centred differences are taken before any output is
// written, which is what lets in and out share an array.
void ApplyTransform(const SuperpositionTransform& t, const double in[3], double out[3]) {
  const double* r = t.rotation;
  const double dx = in[0] - t.predictionCentre[0];
  const double dy = in[1] - t.predictionCentre[1];
  const double dz = in[2] - t.predictionCentre[2];
  out[0] = r[0] * dx + r[1] * dy + r[2] * dz + t.experimentCentre[0];
  out[1] = r[3] * dx + r[4] * dy + r[5] * dz + t.experimentCentre[1];
  out[2] = r[6] * dx + r[7] * dy + r[8] * dz + t.experimentCentre[2];
}

// Elements are copied index for index, without transposing, so both structs must keep the same
// row-major order and the same direction, prediction onto experiment.
void CopySuperposition(const CurrentSuperposition& from, SuperpositionTransform* to) {
  for (int i = 0; i < 3; ++i) {
    to->experimentCentre[i] = from.experimentCentre[i];
    to->predictionCentre[i] = from.predictionCentre[i];
  }
  for (int i = 0; i < 9; ++i) to->rotation[i] = from.currentRotation[i];
}

void CopySuperposition(const SuperpositionTransform& from, CurrentSuperposition* to) {
  for (int i = 0; i < 3; ++i) {
    to->experimentCentre[i] = from.experimentCentre[i];
    to->predictionCentre[i] = from.predictionCentre[i];
  }
  for (int i = 0; i < 9; ++i) to->currentRotation[i] = from.rotation[i];
}

}  // namespace pelorvaine
