// Test helper: perturbed copies of a real chain, for the energies of a
// native structure against decoys of it: the mirror image, a copy scaled
// about its centre, a copy with every atom moved at random, and the
// side-chain reference positions given a shuffled sequence.
#ifndef PELORVAINE_TESTS_ENERGY_PERTURBED_CHAINS_H
#define PELORVAINE_TESTS_ENERGY_PERTURBED_CHAINS_H

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "pdb/atom.h"
#include "pdb/chain.h"
#include "pdb/names.h"

namespace pelorvaine::testing {

// Every atom of source, with the coordinates that move gives it.
template <typename Move>
std::unique_ptr<Chain> MovedCopy(const Chain& source, Move move) {
  auto copy = std::make_unique<Chain>();
  copy->chainID = source.chainID;
  for (const Atom* a = source.firstAtom; a != nullptr; a = a->next) {
    double xyz[3] = {a->coord[0], a->coord[1], a->coord[2]};
    move(xyz);
    copy->AppendAtom(new Atom(xyz, a->name, a->resName, a->resSeq, a->iCode));
  }
  return copy;
}

// The mirror image through the plane x = 0: every torsion changes sign.
inline std::unique_ptr<Chain> MirrorImage(const Chain& source) {
  return MovedCopy(source, [](double* xyz) { xyz[0] = -xyz[0]; });
}

// Every distance times factor.
inline std::unique_ptr<Chain> ScaledCopy(const Chain& source, double factor) {
  double centre[3] = {0.0, 0.0, 0.0};
  unsigned n = 0;
  for (const Atom* a = source.firstAtom; a != nullptr; a = a->next, ++n) {
    for (int k = 0; k < 3; ++k) centre[k] += a->coord[k];
  }
  for (double& c : centre) c /= n > 0 ? n : 1;
  return MovedCopy(source, [&](double* xyz) {
    for (int k = 0; k < 3; ++k) xyz[k] = centre[k] + factor * (xyz[k] - centre[k]);
  });
}

// A fixed linear congruential sequence of numbers in [0, 1).
class TestSequence {
 public:
  explicit TestSequence(uint32_t seed) : state_(seed) {}
  double Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return (state_ >> 8) / 16777216.0;
  }

 private:
  uint32_t state_;
};

// Every coordinate moved by up to +-shift, at random.
inline std::unique_ptr<Chain> JitteredCopy(const Chain& source, double shift, uint32_t seed) {
  TestSequence random(seed);
  return MovedCopy(source, [&](double* xyz) {
    for (int k = 0; k < 3; ++k) xyz[k] += shift * (2.0 * random.Next() - 1.0);
  });
}

// One atom per residue that has a side-chain reference atom (CB, or CA of
// glycine), at that atom's place, named for types[k] (the k-th such
// residue's type): the burial pattern of the chain with another sequence.
inline std::unique_ptr<Chain> ReferenceAtomsAs(const Chain& source,
                                               const std::vector<ResidueType>& types) {
  auto copy = std::make_unique<Chain>();
  size_t k = 0;
  for (const Atom* a = source.firstAtom; a != nullptr && k < types.size(); a = a->next) {
    if (!(a->flags & kFlagSideChainRef)) continue;
    const ResidueType t = types[k++];
    copy->AppendAtom(new Atom(a->coord, t == kGlycine ? " CA " : " CB ",
                              ResidueNameFromTypeStatic(t), a->resSeq, a->iCode));
  }
  return copy;
}

// The types of the residues of source that have a side-chain reference
// atom, in chain order.
inline std::vector<ResidueType> ReferenceAtomTypes(const Chain& source) {
  std::vector<ResidueType> types;
  for (const Atom* a = source.firstAtom; a != nullptr; a = a->next) {
    if (a->flags & kFlagSideChainRef) types.push_back(a->residueType);
  }
  return types;
}

// types in an order drawn at random (Fisher-Yates).
inline std::vector<ResidueType> Shuffled(std::vector<ResidueType> types, uint32_t seed) {
  TestSequence random(seed);
  for (size_t i = types.size(); i > 1; --i) {
    const size_t j = static_cast<size_t>(random.Next() * i);
    std::swap(types[i - 1], types[j]);
  }
  return types;
}

}  // namespace pelorvaine::testing

#endif
