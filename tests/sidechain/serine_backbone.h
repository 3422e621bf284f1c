// Test helpers for the side-chain packer on a small real backbone: residues
// 36 to 38 of the bundled 1hpv_A with a serine in the middle, where a
// serine rotamer puts its OG, small vector helpers, and a library written
// and read in one step.
#ifndef PELORVAINE_TESTS_SIDECHAIN_SERINE_BACKBONE_H
#define PELORVAINE_TESTS_SIDECHAIN_SERINE_BACKBONE_H

#include <cmath>
#include <memory>
#include <string>

#include "pdb/chain.h"
#include "sidechain/rotamer_library.h"
#include "support/placement.h"
#include "tests/support/captured_output.h"
#include "tests/test_support.h"

namespace pelorvaine::testing {

inline void Normalise(double* x) {
  double n = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
  for (int k = 0; k < 3; ++k) x[k] /= n;
}

inline void Cross(const double* a, const double* b, double* c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

inline double Distance(const double* a, const double* b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

// Two unit vectors perpendicular to the unit vector w.
inline void Perpendiculars(const double* w, double* u, double* v) {
  double any[3] = {w[1], -w[0], 0.3};
  Cross(w, any, u);
  Normalise(u);
  Cross(w, u, v);
}

// Writes a backbone-dependent library and reads it, keeping every record,
// with its messages kept off the console.
inline void WriteAndReadLibrary(const std::string& path, const std::string& bytes) {
  WritePlain(path, bytes);
  CapturedOutput out(stdout);
  CapturedOutput err(stderr);
  ReadBbdepRotamerLibrary(path.c_str(), 1.01, nullptr);
}

// Residues 36 to 38 of 1hpv_A: 36 and 38 as glycines, 37 the serine with
// N, CA, C, O and CB. Null when the example cannot be read.
inline std::unique_ptr<Chain> SerineBackbone() {
  auto source = ReadAtomRecords(ExampleFile("1hpv_A.pdb"));
  if (!source) return nullptr;
  auto chain = std::make_unique<Chain>();
  for (const Atom* a = source->firstAtom; a; a = a->next) {
    std::string name = a->name;
    bool backbone = name == " N  " || name == " CA " || name == " C  " || name == " O  ";
    if (a->resSeq < 36 || a->resSeq > 38) continue;
    if (a->resSeq == 37 && (backbone || name == " CB ")) {
      chain->AppendAtom(new Atom(a->coord, a->name, "SER", a->resSeq, ' '));
    } else if (a->resSeq != 37 && backbone) {
      chain->AppendAtom(new Atom(a->coord, a->name, "GLY", a->resSeq, ' '));
    }
  }
  return chain;
}

// Where a serine rotamer of chi1 (degrees) puts OG on the backbone's serine.
inline void SerineOxygen(Chain* chain, double chi1, double* og) {
  const Atom* n = nullptr;
  const Atom* ca = nullptr;
  const Atom* cb = nullptr;
  for (const Atom* a = chain->firstAtom; a; a = a->next) {
    if (a->resSeq != 37) continue;
    if (std::string(a->name) == " N  ") n = a;
    if (std::string(a->name) == " CA ") ca = a;
    if (std::string(a->name) == " CB ") cb = a;
  }
  PlaceAtomByTorsion(n->coord, ca->coord, cb->coord, 1.42, 110.1 * M_PI / 180.0,
                     chi1 * M_PI / 180.0, og);
}

}  // namespace pelorvaine::testing

#endif
