// The half-shell sweeps over atom and residue grids: on random points in
// grids of one cell, flat, long and block-shaped grids, every pair in the same or
// touching cells is visited exactly once and no other pair, against a
// brute-force loop over all pairs.
#include "energy/cell_pairs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "pdb/cell_sweep.h"
#include "pdb/chain.h"

namespace pelorvaine {
namespace {

constexpr double kCell = 4.0;

// Points in a box of the given extent (A), from a fixed linear congruential
// sequence; one ALA CB per point, residues numbered in order.
std::unique_ptr<Chain> RandomPoints(unsigned count, const double extent[3]) {
  auto chain = std::make_unique<Chain>();
  uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / 16777216.0;
  };
  for (unsigned n = 0; n < count; ++n) {
    const double x = next() * extent[0], y = next() * extent[1], z = next() * extent[2];
    chain->AppendAtom(new Atom(x, y, z, " CB ", "ALA", static_cast<short>(n + 1), ' '));
  }
  return chain;
}

struct Shape {
  const char* name;
  double extent[3];
};

const Shape kShapes[] = {
    {"one cell", {3.9, 3.9, 3.9}},
    {"flat", {30.0, 22.0, 3.0}},
    {"long", {2.0, 3.0, 61.0}},
    {"flat across y", {17.0, 2.0, 13.0}},
    {"block", {14.0, 10.0, 12.0}},
};

// Cells of the points (as the grid places them) and the expected visits:
// each unordered pair of points in the same or touching cells, once.
std::map<std::pair<int, int>, int> ExpectedPairs(const Chain& chain) {
  std::vector<const Atom*> atoms;
  double min[3] = {1e9, 1e9, 1e9};
  for (const Atom* a = chain.firstAtom; a; a = a->next) {
    atoms.push_back(a);
    for (int k = 0; k < 3; ++k) min[k] = std::min(min[k], a->coord[k]);
  }
  std::map<std::pair<int, int>, int> expected;
  for (size_t i = 0; i < atoms.size(); ++i) {
    for (size_t j = i + 1; j < atoms.size(); ++j) {
      bool touching = true;
      for (int k = 0; k < 3; ++k) {
        const double ci = std::trunc((atoms[i]->coord[k] - min[k]) / kCell);
        const double cj = std::trunc((atoms[j]->coord[k] - min[k]) / kCell);
        touching = touching && std::fabs(ci - cj) <= 1.0;
      }
      if (touching) expected[{atoms[i]->resSeq, atoms[j]->resSeq}] = 1;
    }
  }
  return expected;
}

void Record(std::map<std::pair<int, int>, int>& seen, int a, int b) {
  ++seen[{std::min(a, b), std::max(a, b)}];
}

TEST(CellSweeps, AtomGridVisitsEveryTouchingPairOnce) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    auto chain = RandomPoints(300, shape.extent);
    AtomGrid grid;
    unsigned nx, ny, nz;
    ASSERT_EQ(grid.Build(chain.get(), kCell, kFlagSideChainRef, nx, ny, nz), 300u);
    std::map<std::pair<int, int>, int> seen;
    SweepCellPairs(grid, [&](Atom* a, Atom* b) { Record(seen, a->resSeq, b->resSeq); });
    EXPECT_EQ(seen, ExpectedPairs(*chain));
  }
}

TEST(CellSweeps, ResidueGridVisitsEveryTouchingPairOnce) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    auto chain = RandomPoints(300, shape.extent);
    ResidueGrid grid;
    unsigned nx, ny, nz;
    ASSERT_EQ(grid.Build(chain.get(), kCell, nx, ny, nz), 300u);
    std::map<std::pair<int, int>, int> seen;
    SweepResidueCellPairs(grid, [&](Residue* a, Residue* b) {
      Record(seen, a->firstAtom->resSeq, b->firstAtom->resSeq);
    });
    EXPECT_EQ(seen, ExpectedPairs(*chain));
  }
}

}  // namespace
}  // namespace pelorvaine
