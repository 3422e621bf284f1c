// Superposition of a prediction on an experiment: centres and rotation.
#ifndef PELORVAINE_COMPARE_SUPERPOSITION_TRANSFORM_H
#define PELORVAINE_COMPARE_SUPERPOSITION_TRANSFORM_H

namespace pelorvaine {

// A prediction point p becomes rotation * (p - predictionCentre) +
// experimentCentre.
struct SuperpositionTransform {
  double experimentCentre[3] = {0.0, 0.0, 0.0};
  double predictionCentre[3] = {0.0, 0.0, 0.0};
  double rotation[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};  // row-major
};

// Applies a transform to one point (in and out may be the same array).
void ApplyTransform(const SuperpositionTransform& t, const double in[3], double out[3]);

// The engine's current superposition, filled by the fitting kernels with the
// experiment as the first set and the prediction as the second.
struct CurrentSuperposition {
  double currentRotation[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
  double experimentCentre[3] = {0.0, 0.0, 0.0};
  double predictionCentre[3] = {0.0, 0.0, 0.0};
};

void CopySuperposition(const CurrentSuperposition& from, SuperpositionTransform* to);
void CopySuperposition(const SuperpositionTransform& from, CurrentSuperposition* to);

}  // namespace pelorvaine

#endif
