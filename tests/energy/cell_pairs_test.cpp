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

#include "energy/contact_energy.h"
#include "energy/solvation.h"
#include "energy/steric.h"
#include "energy/vdw_energy.h"
#include "pdb/cell_sweep.h"
#include "pdb/chain.h"
#include "tests/energy/potential_fixture.h"
#include "tests/support/captured_output.h"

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

// ALA CB atoms, residues 1, 2, 3 in the first of two 4 A cells and 7, 8, 9
// in the second: each energy term's visit of the pairs between two cells
// against its terms summed over exactly those nine pairs.
TEST(CellPairVisits, EveryTermSeesExactlyThePairsBetweenTwoCells) {
  const testing::StartUpEnergyTables state;  // built-in radii and steric table
  const double at[6][3] = {{0, 0, 0},   {3.5, 0, 0},   {2, 3, 0},
                           {4.2, 0, 0}, {5.5, 0.5, 0}, {4.5, 3.5, 0}};
  Chain chain;
  for (int k = 0; k < 6; ++k) {
    const short number = static_cast<short>(k < 3 ? k + 1 : k + 4);
    chain.AppendAtom(new Atom(at[k], " CB ", "ALA", number, ' '));
  }
  chain.AssignResidues(true, true);
  std::vector<const Atom*> atoms;
  for (const Atom* a = chain.firstAtom; a; a = a->next) atoms.push_back(a);
  double steric = 0.0, clash = 0.0, contact = 0.0;
  unsigned inner = 0, outer = 0;
  for (int i = 0; i < 3; ++i) {
    for (int j = 3; j < 6; ++j) {
      const double d = Chain::Distance(atoms[i], atoms[j]);
      inner += d < 8.0 ? 2 : 0;
      outer += d < 11.5 ? 2 : 0;
      steric += StericPenalty(kAlanine, kAlanine, 1, atoms[j]->resSeq - atoms[i]->resSeq, d * d);
      const double t = (1.53 + 1.53) * (1.53 + 1.53);  // two carbon radii
      if (d * d <= t) clash += (t - d * d) / t;
      if (j - i > 2 && d <= 6.0) {
        contact += 2.0 * ContactEnergyValue(atoms[i]->contactType, atoms[j]->contactType);
      }
    }
  }
  ASSERT_GT(steric, 0.1);
  ASSERT_GT(clash, 0.1);
  ASSERT_NE(contact, 0.0);

  ChainDist cd(&chain, kCell, kFlagSideChainRef, nullptr);
  ASSERT_EQ(cd.grid.nx * cd.grid.ny * cd.grid.nz, 2u);
  Atom* cellA = cd.grid.AtomAt(0, 0, 0);
  Atom* cellB = cd.grid.AtomAt(1, 0, 0);
  CountCellPairNeighbours(cd, cellA, cellB);
  unsigned innerCounts = 0, outerCounts = 0;
  for (const Residue* r = chain.firstResidue; r; r = r->next) {
    innerCounts += r->innerCount;
    outerCounts += r->outerCount;
  }
  EXPECT_EQ(innerCounts, inner);
  EXPECT_EQ(outerCounts, outer);
  double sum = 0.0;
  AddCellPairStericEnergy(cd, cellA, cellB, &sum);
  EXPECT_NEAR(sum, steric, 1e-12);
  sum = 0.0;
  AddCellPairResidueStericEnergy(cd, cellA, cellB, &sum);
  double shares = 0.0;
  for (const Residue* r = chain.firstResidue; r; r = r->next) shares += r->stericEnergy;
  EXPECT_NEAR(sum, steric, 1e-12);
  EXPECT_NEAR(shares, steric, 1e-12);

  ResidueGrid residues;
  unsigned nx, ny, nz;
  ASSERT_EQ(residues.Build(&chain, kCell, nx, ny, nz), 6u);
  ASSERT_EQ(nx * ny * nz, 2u);
  sum = 0.0;
  AddCellPairVdwEnergy(residues.ResidueAt(0, 0, 0), residues.ResidueAt(1, 0, 0), 1, &sum, false);
  EXPECT_NEAR(sum, clash, 1e-12);
  testing::CapturedOutput reports(stderr);  // "Processing" for index differences of 3
  AddCellPairContactEnergy(residues.ResidueAt(0, 0, 0), residues.ResidueAt(1, 0, 0));
  reports.Release();
  double contactShares = 0.0;
  for (const Residue* r = chain.firstResidue; r; r = r->next) contactShares += r->contactEnergy;
  EXPECT_NEAR(contactShares, contact, 1e-12);
}

}  // namespace
}  // namespace pelorvaine
