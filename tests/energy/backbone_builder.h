// Test helper: ideal backbones (N, CA, C, O) built from phi, psi and omega
// with the project's torsion placement.
#ifndef PELORVAINE_TESTS_ENERGY_BACKBONE_BUILDER_H
#define PELORVAINE_TESTS_ENERGY_BACKBONE_BUILDER_H

#include <memory>
#include <vector>

#include "pdb/atom.h"
#include "pdb/chain.h"
#include "support/placement.h"

namespace pelorvaine::testing {

struct BackboneTorsions {
  double phi, psi, omega;  // degrees
};

// Residues numbered from first, all named resName; standard bond lengths
// and angles.
inline std::unique_ptr<Chain> BuildBackbone(const std::vector<BackboneTorsions>& torsions,
                                            short first = 1, const char* resName = "ALA") {
  constexpr double kNCa = 1.458, kCaC = 1.525, kCN = 1.329, kCO = 1.231;
  constexpr double kNCaC = 111.2, kCaCN = 116.2, kCNCa = 121.7, kCaCO = 120.5;
  auto chain = std::make_unique<Chain>();
  double n[3] = {0.0, 0.0, 0.0}, ca[3] = {kNCa, 0.0, 0.0};
  double c[3];
  const double seed[3] = {kNCa + 1.0, 1.0, 0.0};
  PlaceAtomByTorsionDegrees(seed, n, ca, kCaC, kNCaC, 0.0, c);
  // The first C lies off the N-CA line in the plane of seed.
  for (std::size_t i = 0; i < torsions.size(); ++i) {
    const BackboneTorsions& t = torsions[i];
    if (i > 0) {
      double nextN[3], nextCa[3], nextC[3];
      PlaceAtomByTorsionDegrees(n, ca, c, kCN, kCaCN, torsions[i - 1].psi, nextN);
      PlaceAtomByTorsionDegrees(ca, c, nextN, kNCa, kCNCa, torsions[i - 1].omega, nextCa);
      PlaceAtomByTorsionDegrees(c, nextN, nextCa, kCaC, kNCaC, t.phi, nextC);
      for (int k = 0; k < 3; ++k) {
        n[k] = nextN[k];
        ca[k] = nextCa[k];
        c[k] = nextC[k];
      }
    }
    double o[3];
    PlaceAtomByTorsionDegrees(n, ca, c, kCO, kCaCO, t.psi + 180.0, o);
    const short resSeq = static_cast<short>(first + i);
    chain->AppendAtom(new Atom(n, " N  ", resName, resSeq, ' '));
    chain->AppendAtom(new Atom(ca, " CA ", resName, resSeq, ' '));
    chain->AppendAtom(new Atom(c, " C  ", resName, resSeq, ' '));
    chain->AppendAtom(new Atom(o, " O  ", resName, resSeq, ' '));
  }
  return chain;
}

inline std::unique_ptr<Chain> BuildHelix(unsigned residues) {
  return BuildBackbone(std::vector<BackboneTorsions>(residues, {-57.0, -47.0, 180.0}));
}

}  // namespace pelorvaine::testing

#endif
