// Test helpers for side-chain geometry: distances, angles and dihedrals in
// degrees computed here, atoms by name, and a candidate residue record that
// owns the atoms built into it.
#ifndef PELORVAINE_TESTS_SIDECHAIN_GEOMETRY_FIXTURES_H
#define PELORVAINE_TESTS_SIDECHAIN_GEOMETRY_FIXTURES_H

#include <cmath>
#include <cstring>

#include "pdb/atom.h"
#include "pdb/chain.h"
#include "tests/support/reference_dihedral.h"

namespace pelorvaine::testing {

constexpr double kToDegrees = 57.29577951308232;

inline double Distance(const Atom* a, const Atom* b) {
  double s = 0.0;
  for (int k = 0; k < 3; ++k) s += (a->coord[k] - b->coord[k]) * (a->coord[k] - b->coord[k]);
  return std::sqrt(s);
}

// Angle a-b-c in degrees.
inline double AngleDegrees(const Atom* a, const Atom* b, const Atom* c) {
  double u[3], v[3];
  for (int k = 0; k < 3; ++k) {
    u[k] = a->coord[k] - b->coord[k];
    v[k] = c->coord[k] - b->coord[k];
  }
  const double dot = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
  const double nu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  const double nv = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return std::acos(dot / (nu * nv)) * kToDegrees;
}

inline double DihedralDegrees(const Atom* a, const Atom* b, const Atom* c, const Atom* d) {
  return ReferenceDihedral(a->coord, b->coord, c->coord, d->coord) * kToDegrees;
}

// Difference of two angles in degrees, wrapped to [-180, 180).
inline double AngleDifference(double a, double b) { return std::remainder(a - b, 360.0); }

// The first atom named `name` from first to last (inclusive); null if none.
inline Atom* NamedAtom(Atom* first, const Atom* last, const char* name) {
  for (Atom* atom = first; atom != nullptr; atom = atom->next) {
    if (std::strcmp(atom->name, name) == 0) return atom;
    if (atom == last) break;
  }
  return nullptr;
}

inline Atom* NamedAtom(const Chain& chain, const char* name) {
  return NamedAtom(chain.firstAtom, nullptr, name);
}

inline Atom* NamedAtom(const Residue& residue, const char* name) {
  return NamedAtom(residue.firstAtom, residue.lastAtom, name);
}

// A residue record outside any chain, as the packer makes them; deletes the
// atoms that builders link into it.
struct CandidateResidue {
  explicit CandidateResidue(ResidueType type) { record.residueType = type; }
  ~CandidateResidue() {
    for (Atom* atom = record.firstAtom; atom != nullptr;) {
      Atom* next = atom == record.lastAtom ? nullptr : atom->next;
      delete atom;
      atom = next;
    }
  }
  CandidateResidue(const CandidateResidue&) = delete;
  CandidateResidue& operator=(const CandidateResidue&) = delete;
  int AtomCount() const {
    int n = 0;
    for (const Atom* a = record.firstAtom; a != nullptr;
         a = a == record.lastAtom ? nullptr : a->next)
      ++n;
    return n;
  }
  Residue record;
};

}  // namespace pelorvaine::testing

#endif
