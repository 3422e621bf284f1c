// Test helper: a dihedral angle by the atan2 formula, written apart from the
// library's acos form, for checking torsions worked out independently.
#ifndef PELORVAINE_TESTS_SUPPORT_REFERENCE_DIHEDRAL_H
#define PELORVAINE_TESTS_SUPPORT_REFERENCE_DIHEDRAL_H

#include <cmath>

#include "pdb/chain.h"

namespace pelorvaine::testing {

// Dihedral a-b-c-d in radians, positive when, looking from b towards c, d
// lies clockwise of a.
inline double ReferenceDihedral(const double* a, const double* b, const double* c,
                                const double* d) {
  double b1[3], b2[3], b3[3];
  for (int k = 0; k < 3; ++k) {
    b1[k] = b[k] - a[k];
    b2[k] = c[k] - b[k];
    b3[k] = d[k] - c[k];
  }
  auto cross = [](const double* u, const double* v, double* out) {
    out[0] = u[1] * v[2] - u[2] * v[1];
    out[1] = u[2] * v[0] - u[0] * v[2];
    out[2] = u[0] * v[1] - u[1] * v[0];
  };
  auto dot = [](const double* u, const double* v) {
    return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
  };
  double n1[3], n2[3];
  cross(b1, b2, n1);
  cross(b2, b3, n2);
  return std::atan2(std::sqrt(dot(b2, b2)) * dot(b1, n2), dot(n1, n2));
}

// phi and psi of residue r from the backbone atoms of r and its neighbours.
inline void ReferenceTorsions(const Residue* before, const Residue* r, const Residue* after,
                              double* phi, double* psi) {
  *phi = ReferenceDihedral(before->c->coord, r->n->coord, r->ca->coord, r->c->coord);
  *psi = ReferenceDihedral(r->n->coord, r->ca->coord, r->c->coord, after->n->coord);
}

}  // namespace pelorvaine::testing

#endif
