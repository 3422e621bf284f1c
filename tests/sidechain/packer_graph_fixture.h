// Small packer graphs for the tests: a chain of residues far apart, and for
// each residue candidate side chains of a few carbon atoms placed around a
// centre, so that pair energies come from real atom clashes.
#ifndef PELORVAINE_TESTS_SIDECHAIN_PACKER_GRAPH_FIXTURE_H
#define PELORVAINE_TESTS_SIDECHAIN_PACKER_GRAPH_FIXTURE_H

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "pdb/atom.h"
#include "pdb/chain.h"
#include "sidechain/packer.h"
#include "sidechain/packer_graph.h"

namespace pelorvaine::testing {

// Clash energy of two carbon atoms, written out here from the published
// form: 10 inside 0.8254 d0, (1 - d/d0) 57.272 up to d0 = 3.4, else 0.
inline double CarbonClash(const Atom* a, const Atom* b) {
  double d2 = 0.0;
  for (int k = 0; k < 3; ++k) d2 += (a->coord[k] - b->coord[k]) * (a->coord[k] - b->coord[k]);
  const double d0 = 3.4;
  if (d2 > d0 * d0) return 0.0;
  if (d2 < (0.8254 * d0) * (0.8254 * d0)) return 10.0;
  return (1.0 - std::sqrt(d2) / d0) * 57.272;
}

// One candidate: its side-chain atoms and self energy.
struct SyntheticRotamer {
  std::vector<std::vector<double>> atoms;
  double self = 0.0;
};

struct SyntheticResidue {
  std::vector<SyntheticRotamer> rotamers;
};

// Uniform in [0, 1) from the generator's raw output (the same on every
// platform, unlike the library's distributions).
inline double Unit(std::mt19937& rng) { return rng() / 4294967296.0; }

// n residues with centres in a box of the given edge, each with 2 to
// maxRotamers candidates of two carbons within 1.6 A of its centre.
inline std::vector<SyntheticResidue> RandomGraph(std::mt19937& rng, unsigned n,
                                                 unsigned maxRotamers, double box) {
  std::vector<SyntheticResidue> residues(n);
  for (SyntheticResidue& r : residues) {
    double centre[3];
    for (double& c : centre) c = box * Unit(rng);
    unsigned count = 2 + rng() % (maxRotamers - 1);
    for (unsigned k = 0; k < count; ++k) {
      SyntheticRotamer rot;
      rot.self = 5.0 * Unit(rng);
      for (int a = 0; a < 2; ++a) {
        std::vector<double> p(3);
        for (int c = 0; c < 3; ++c) p[c] = centre[c] + 3.2 * (Unit(rng) - 0.5);
        rot.atoms.push_back(p);
      }
      r.rotamers.push_back(rot);
    }
  }
  return residues;
}

// Four residues, each linked to the other three, with two states each: the
// atoms of every residue's state 0 at the corners of a tetrahedron of edge
// 3.0 A, those of state 1 likewise 20 A away. Equal states of two residues
// clash by (1 - 3.0 / 3.4) 57.272, unequal ones not at all, and the self
// energies are equal: every node has degree 3, and for either state the
// gain of the other is -3 times that clash (Goldstein) or at most one clash
// against a margin of two (split), so nothing is eliminated and only a merge
// goes on.
inline std::vector<SyntheticResidue> FrustratedCluster() {
  const double corners[4][3] = {
      {0, 0, 0}, {3.0, 0, 0}, {1.5, 2.598076, 0}, {1.5, 0.866025, 2.44949}};
  std::vector<SyntheticResidue> residues(4);
  for (int i = 0; i < 4; ++i) {
    for (double shift : {0.0, 20.0}) {
      SyntheticRotamer rotamer;
      rotamer.atoms.push_back({corners[i][0] + shift, corners[i][1], corners[i][2]});
      residues[i].rotamers.push_back(rotamer);
    }
  }
  return residues;
}

// Rotamer number of candidate k of residue i.
inline int32_t SyntheticRotamerNumber(unsigned i, unsigned k) { return 100 * (i + 1) + k; }

// A chain of LEU residues 20 A apart (N, CA, C, CB) holding the graph's
// candidates in the packer's store, one state per candidate, every pair of
// residues linked and the links refreshed.
class SyntheticPacking {
 public:
  explicit SyntheticPacking(const std::vector<SyntheticResidue>& residues) : residues_(residues) {
    static const char* names[4] = {" N  ", " CA ", " C  ", " CB "};
    static const double offsets[4][3] = {{0, 0, 0}, {1.46, 0, 0}, {2.0, 1.4, 0}, {1.9, -0.8, 1.2}};
    for (unsigned i = 0; i < residues.size(); ++i) {
      for (int a = 0; a < 4; ++a) {
        chain_.AppendAtom(new Atom(500.0 + 20.0 * i + offsets[a][0], offsets[a][1], offsets[a][2],
                                   names[a], "LEU", static_cast<short>(i + 1), ' '));
      }
    }
    InitialisePacker(&chain_, 0);
    PackerGraph& g = Graph();
    for (unsigned i = 0; i < residues.size(); ++i) {
      const auto& rots = residues[i].rotamers;
      g.candidates.ResetSlots(i, static_cast<uint32_t>(rots.size()));
      for (unsigned k = 0; k < rots.size(); ++k) {
        Residue* c = NewCandidate(9);
        c->index = static_cast<uint16_t>(i);
        c->rotamerNumber = SyntheticRotamerNumber(i, k);
        c->packerEnergy = rots[k].self;
        c->packerIndex = static_cast<int32_t>(k);
        static const char* sideNames[2] = {" CG ", " CD1"};
        for (unsigned a = 0; a < rots[k].atoms.size(); ++a) {
          const auto& p = rots[k].atoms[a];
          AppendCandidateAtom(c, new Atom(p[0], p[1], p[2], sideNames[a % 2], "LEU",
                                          static_cast<short>(i + 1), ' '));
        }
        g.candidates.Slots(i)[k] = c;
      }
      AppendCandidateStates(i);
    }
    for (unsigned i = 0; i < residues.size(); ++i) {
      for (unsigned j = i + 1; j < residues.size(); ++j) LinkNeighbours(i, j);
    }
    RefreshNeighbourLists();
  }

  Chain& chain() { return chain_; }

  // The candidate index chosen for each residue (from the rotamer number
  // written into the chain), -1 where none was written.
  std::vector<int> Chosen() {
    std::vector<int> chosen;
    for (unsigned i = 0; i < residues_.size(); ++i) {
      int32_t number = chain_.residues[i].rotamerNumber;
      int k = number - SyntheticRotamerNumber(i, 0);
      chosen.push_back(number == 0 || k < 0 || k >= 100 ? -1 : k);
    }
    return chosen;
  }

  // Total energy of a choice recomputed from the atoms.
  double Total(const std::vector<int>& choice) const {
    double total = 0.0;
    for (unsigned i = 0; i < residues_.size(); ++i) {
      total += residues_[i].rotamers[choice[i]].self;
      for (unsigned j = i + 1; j < residues_.size(); ++j) {
        total += PairTotal(i, choice[i], j, choice[j]);
      }
    }
    return total;
  }

  // The minimum total over every combination.
  double ExhaustiveMinimum() const {
    std::vector<int> choice(residues_.size(), 0);
    double best = INFINITY;
    for (;;) {
      best = std::min(best, Total(choice));
      unsigned i = 0;
      while (i < choice.size() && ++choice[i] == static_cast<int>(residues_[i].rotamers.size())) {
        choice[i++] = 0;
      }
      if (i == choice.size()) return best;
    }
  }

 private:
  double PairTotal(unsigned i, int ki, unsigned j, int kj) const {
    double e = 0.0;
    const auto& a = residues_[i].rotamers[ki].atoms;
    const auto& b = residues_[j].rotamers[kj].atoms;
    for (const auto& p : a) {
      for (const auto& q : b) {
        Atom x(p[0], p[1], p[2], " CG ", "LEU", 1, ' ');
        Atom y(q[0], q[1], q[2], " CG ", "LEU", 2, ' ');
        e += CarbonClash(&x, &y);
      }
    }
    return e;
  }

  std::vector<SyntheticResidue> residues_;
  Chain chain_;
};

}  // namespace pelorvaine::testing

#endif
