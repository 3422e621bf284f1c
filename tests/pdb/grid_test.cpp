// Tests of the atom and residue grids, the cell pool and the pair-distance
// cache of ChainDist.
#include "pdb/grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pdb/atom.h"
#include "pdb/chain.h"
#include "tests/test_support.h"

namespace pelorvaine {
namespace {

// Atoms are appended in call order, and the tests depend on that: chain.AtomAt(n) counts from 1,
// so the first call is AtomAt(1). The insertion code is a blank, and nothing here deletes the
// atom.
void AddAtom(Chain& chain, const char* name, const char* resName, short resSeq, double x,
             double y, double z) {
  chain.AppendAtom(new Atom(x, y, z, name, resName, resSeq, ' '));
}

// Callers must check for a null result before they touch the chain.
std::unique_ptr<Chain> ReadExampleChain(const char* file) {
  return testing::ReadAtomRecords(testing::ExampleFile(file));
}

// Keeps chain order. With the mask that a grid was built with, an atom's position in this vector
// equals its gridIndex, which lets the tests index refs, expected and seen with one number.
std::vector<Atom*> AtomsWith(const Chain& chain, AtomFlags mask) {
  std::vector<Atom*> atoms;
  for (Atom* a = chain.firstAtom; a; a = a->next)
    if (HasAllFlags(a->flags, mask)) atoms.push_back(a);
  return atoms;
}

// Reference value for CachedDistance2 with a false last argument: the squared distance, taken from
// the coordinates with no cache involved.
double DirectDistance2(const Atom* a, const Atom* b) {
  double sum = 0.0;
  for (int k = 0; k < 3; ++k) sum += (a->coord[k] - b->coord[k]) * (a->coord[k] - b->coord[k]);
  return sum;
}

struct CellOfAtom {
  unsigned cell[3];
};

// Cells worked out from the box of the atoms, independently of the grid.
std::vector<CellOfAtom> ExpectedCells(const std::vector<Atom*>& atoms, double cellSize,
                                      unsigned dims[3]) {
  // The box starts from the first atom, so the list must not be empty.
  double min[3], max[3];
  for (int k = 0; k < 3; ++k) {
    min[k] = max[k] = atoms[0]->coord[k];
    for (const Atom* a : atoms) {
      min[k] = std::min(min[k], a->coord[k]);
      max[k] = std::max(max[k], a->coord[k]);
    }
    // The extra 1 gives the atom at the far edge a cell of its own when the extent is a whole
    // multiple of the cell size: an extent of 7.5 with cells of 7.5 gives floor(1) + 1 = 2 cells.
    dims[k] = static_cast<unsigned>(std::floor((max[k] - min[k]) / cellSize)) + 1;
  }
  std::vector<CellOfAtom> cells;
  // The same division and floor as for dims, so the atom at the maximum lands in cell dims - 1 and
  // none falls outside.
  for (const Atom* a : atoms) {
    CellOfAtom c;
    for (int k = 0; k < 3; ++k)
      c.cell[k] = static_cast<unsigned>(std::floor((a->coord[k] - min[k]) / cellSize));
    cells.push_back(c);
  }
  return cells;
}

class RealChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chain_ = ReadExampleChain("1hpv_A.pdb");
    // FAIL in SetUp keeps the test body from running, so the tests can dereference chain_ without
    // checking it again.
    if (!chain_ || !chain_->firstAtom) FAIL() << "cannot read examples/1hpv_A.pdb";
  }
  std::unique_ptr<Chain> chain_;
};

TEST_F(RealChainTest, AtomGridPlacesEveryAtomInItsCell) {
  const std::vector<Atom*> refs = AtomsWith(*chain_, kFlagSideChainRef);
  ASSERT_EQ(99u, refs.size());  // one CB or glycine CA per residue
  unsigned dims[3];
  const std::vector<CellOfAtom> expected = ExpectedCells(refs, 7.5, dims);

  AtomGrid grid;
  unsigned nx = 0, ny = 0, nz = 0;
  // Build returns the number of atoms it indexed and writes the cell counts through its last three
  // arguments.
  ASSERT_EQ(99u, grid.Build(chain_.get(), 7.5, kFlagSideChainRef, nx, ny, nz));
  EXPECT_EQ(dims[0], nx);
  EXPECT_EQ(dims[1], ny);
  EXPECT_EQ(dims[2], nz);
  // Indices run from 0 in chain order without gaps, although atoms that do not match the mask lie
  // between the indexed ones.
  for (unsigned n = 0; n < refs.size(); ++n) EXPECT_EQ(n, refs[n]->gridIndex);

  std::vector<int> seen(refs.size(), 0);
  for (unsigned i = 0; i < nx; ++i)
    for (unsigned j = 0; j < ny; ++j)
      for (unsigned k = 0; k < nz; ++k) {
        // Starts at the largest int so that the first atom of each cell passes the
        // descending-order check below.
        int previous = std::numeric_limits<int>::max();
        for (const Atom* a = grid.AtomAt(i, j, k); a; a = NextAtomInCell(a)) {
          // Must be an ASSERT: the index is used as a subscript on the next lines, and a bad one
          // has to stop the test first.
          ASSERT_LT(static_cast<size_t>(a->gridIndex), refs.size());
          ++seen[a->gridIndex];
          const CellOfAtom& c = expected[a->gridIndex];
          EXPECT_EQ(i, c.cell[0]);
          EXPECT_EQ(j, c.cell[1]);
          EXPECT_EQ(k, c.cell[2]);
          EXPECT_LT(a->gridIndex, previous);  // the last added comes first
          previous = a->gridIndex;
        }
      }
  // A count of 0 would mean an atom missing from the grid, and 2 an atom linked into two cells.
  for (int count : seen) EXPECT_EQ(1, count);
}

TEST_F(RealChainTest, CachedDistancesMatchDirectComputation) {
  const std::vector<Atom*> refs = AtomsWith(*chain_, kFlagSideChainRef);
  DistWorkspace workspace(300);  // larger than needed: kept, and zeroed
  // A mark outside the rows that 99 atoms use. It shows that the whole borrowed workspace is
  // zeroed and not only the part this chain needs.
  workspace[250][250] = 5.0;
  ChainDist cd(chain_.get(), 7.5, kFlagSideChainRef, &workspace);
  // The size is the number of indexed atoms plus one, here 99 + 1.
  EXPECT_EQ(100u, cd.size);
  EXPECT_EQ(300u, workspace.n);
  EXPECT_EQ(0.0, workspace[250][250]);

  for (const Atom* a : refs)
    for (const Atom* b : refs) {
      const double expected = DirectDistance2(a, b);
      // The tolerance grows with the value but stays above zero for an atom paired with itself:
      // 1e-9 at distance 0, about 2.5e-6 at a squared distance of 2500.
      ASSERT_NEAR(expected, cd.CachedDistance2(a, b, false), 1e-9 * (1.0 + expected));
      EXPECT_EQ(workspace[a->gridIndex][b->gridIndex], workspace[b->gridIndex][a->gridIndex]);
    }

  // The same workspace serves the second chain of the dimer.
  auto other = ReadExampleChain("1hpv_B.pdb");
  ASSERT_TRUE(other && other->firstAtom);
  // Both chains use the same low indices, so values left from the first chain would be taken as
  // cached answers here. The constructor has to zero the workspace again.
  ChainDist cdB(other.get(), 7.5, kFlagSideChainRef, &workspace);
  const std::vector<Atom*> refsB = AtomsWith(*other, kFlagSideChainRef);
  for (const Atom* a : refsB)
    for (const Atom* b : refsB) {
      const double expected = DirectDistance2(a, b);
      // The arguments are swapped compared with the first chain's loop, so each value is also
      // requested from the other side.
      ASSERT_NEAR(expected, cdB.CachedDistance2(b, a, false), 1e-9 * (1.0 + expected));
    }
}

TEST_F(RealChainTest, PrecomputeFillsExactlyTheTouchingCellPairs) {
  const std::vector<Atom*> refs = AtomsWith(*chain_, kFlagSideChainRef);
  unsigned dims[3];
  const std::vector<CellOfAtom> cells = ExpectedCells(refs, 7.5, dims);
  ChainDist cd(chain_.get(), nullptr);  // indexes nothing; re-initialised below
  EXPECT_EQ(1u, cd.size);
  const AtomFlags mask = kFlagSideChainRef;
  // Here the first of the three switches is set, and every touching pair is expected. The C-alpha
  // test below sets the second one instead and gets a narrower selection.
  cd._Init(chain_.get(), true, false, false, 7.5, 1, &mask, false, nullptr);

  for (size_t x = 0; x < refs.size(); ++x)
    for (size_t y = 0; y < refs.size(); ++y) {
      // Two cells touch when their indices differ by at most 1 on all three axes, which includes a
      // cell with itself. The casts come before the subtraction because 0u - 1u would wrap to a
      // huge number.
      bool touching = true;
      for (int k = 0; k < 3; ++k)
        touching = touching && std::abs(static_cast<int>(cells[x].cell[k]) -
                                        static_cast<int>(cells[y].cell[k])) <= 1;
      // Reads the workspace directly. CachedDistance2 would compute a missing pair on request and
      // hide whether the precomputation had stored it.
      const double stored = (*cd.workspace)[refs[x]->gridIndex][refs[y]->gridIndex];
      EXPECT_NEAR(touching ? DirectDistance2(refs[x], refs[y]) : 0.0, stored, 1e-9)
          << x << "-" << y;
    }
}

TEST(ChainDist, CacheHoldsTheFirstValueOfAPair) {
  Chain chain;
  AddAtom(chain, " CA ", "ALA", 1, 0, 0, 0);
  AddAtom(chain, " CA ", "ALA", 2, 0, 3, 0);
  AddAtom(chain, " CA ", "ALA", 3, 1, 1, 1);
  AddAtom(chain, " CA ", "ALA", 4, 1, 1, 1);
  AddAtom(chain, " CA ", "ALA", 5, 2, 2, 1);
  ChainDist cd(&chain, 10.0, kMaskCA, nullptr);
  ASSERT_EQ(6u, cd.size);
  Atom* a = chain.AtomAt(1);
  Atom* b = chain.AtomAt(2);

  // The atoms are 3 apart along y, so the squared distance is 9. One request fills both halves of
  // the matrix, as the next two lines check.
  EXPECT_EQ(9.0, cd.CachedDistance2(a, b, false));
  EXPECT_EQ(9.0, (*cd.workspace)[a->gridIndex][b->gridIndex]);
  EXPECT_EQ(9.0, (*cd.workspace)[b->gridIndex][a->gridIndex]);
  b->coord[1] = 4.0;  // moved in place: the cache still answers
  EXPECT_EQ(9.0, cd.CachedDistance2(b, a, false));

  // Atoms at one position leave 0.0, which means "not computed": recomputed.
  Atom* c = chain.AtomAt(3);
  Atom* d = chain.AtomAt(4);
  EXPECT_EQ(0.0, cd.CachedDistance2(c, d, false));
  // Now c is at (1, 1, 1) and d at (3, 1, 1), so the recomputed squared distance is 4.
  d->coord[0] = 3.0;
  EXPECT_EQ(4.0, cd.CachedDistance2(c, d, false));

  // The cache does not record the kind of value: a plain distance stays.
  Atom* e = chain.AtomAt(5);
  // The atoms are at (0, 0, 0) and (2, 2, 1): squared distance 9, plain distance 3. The second
  // call asks for the square but gets the stored 3, so callers must not mix both kinds on one
  // ChainDist.
  EXPECT_DOUBLE_EQ(3.0, cd.CachedDistance2(a, e, true));
  EXPECT_DOUBLE_EQ(3.0, cd.CachedDistance2(e, a, false));
}

TEST(ChainDist, PrecomputedCalphaPairsFollowTheSourceSide) {
  // Corner atoms fix the box at 0..12 in cells of 4 A; the two atoms under
  // test go to cells (1, 1, 1) and (1, 1, 2), or share (1, 1, 1).
  const struct {
    const char* what;
    double glycineZ, alanineZ;
    // Between two cells the pair is stored when the glycine is in the lower cell (z 5, cell 1) and
    // the alanine in the upper one (z 9, cell 2), but not the other way round. Within one cell it
    // is stored.
    bool stored;
  } cases[] = {{"glycine source", 5.0, 9.0, true},
               {"plain source", 9.0, 5.0, false},
               {"same cell", 5.0, 5.5, true}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    Chain chain;
    AddAtom(chain, " CA ", "ALA", 1, 0, 0, 0);
    AddAtom(chain, " CA ", "GLY", 2, 5, 5, t.glycineZ);
    AddAtom(chain, " CA ", "ALA", 3, 5, 5, t.alanineZ);
    AddAtom(chain, " CA ", "ALA", 4, 12, 12, 12);
    const Atom* glycine = chain.AtomAt(2);
    const Atom* alanine = chain.AtomAt(3);
    ChainDist cd(&chain, nullptr);
    const AtomFlags mask = kMaskCA;
    cd._Init(&chain, false, true, false, 4.0, 1, &mask, false, nullptr);
    // A pair left out reads as 0.0. The stored values are 16 for atoms 4 apart and 0.25 for the
    // shared cell, both exact in binary, so EXPECT_EQ is enough.
    const double expected = t.stored ? DirectDistance2(glycine, alanine) : 0.0;
    EXPECT_EQ(expected, (*cd.workspace)[glycine->gridIndex][alanine->gridIndex]);
    EXPECT_EQ(expected, (*cd.workspace)[alanine->gridIndex][glycine->gridIndex]);
  }
}

// A chain of 70,000 C-alphas on a 4 A lattice: every atom gets its own
// running number past 65,535, and the pair-distance cache, which would need
// some 37 GB, is refused with a warning naming the chain and the limit; the
// grid stays and the distances are computed as they are asked for. A given
// workspace keeps its rows.
TEST(ChainDist, LongChainGetsWideIndicesAndNoCache) {
  constexpr unsigned kAtoms = 70000;
  Chain chain;
  // The lattice is 50 by 50 atoms in x and y and 28 layers in z. Residue numbers restart after
  // 30,000 because they are held in a short, so they repeat while the grid indices must not.
  for (unsigned i = 0; i < kAtoms; ++i)
    AddAtom(chain, " CA ", "ALA", static_cast<short>(i % 30000 + 1), 4.0 * (i % 50), 4.0 * (i / 50 % 50),
            4.0 * (i / 2500));
  chain.fileName = new char[9];
  std::strcpy(chain.fileName, "long.pdb");
  chain.chainID = 'Q';

  AtomGrid grid;
  unsigned nx, ny, nz;
  ASSERT_EQ(kAtoms, grid.Build(&chain, 10.0, nx, ny, nz));
  unsigned n = 0;
  for (const Atom* a = chain.firstAtom; a; a = a->next, ++n) ASSERT_EQ(n, a->gridIndex);

  DistWorkspace given(10);
  // Remembers where the first row lies, so that the check after the loop can tell untouched rows
  // from rows reallocated at the same size.
  double* const givenRows = given[0];
  for (DistWorkspace* workspace : {static_cast<DistWorkspace*>(nullptr), &given}) {
    ::testing::internal::CaptureStderr();
    ChainDist cd(&chain, 10.0, kMaskCA, workspace);
    const std::string messages = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, messages.find("WARN  : Chain 'Q' of 'long.pdb': no pair-distance cache for its "
                                               "70000 indexed atoms"))
        << messages;
    EXPECT_NE(std::string::npos, messages.find("at most 16383 atoms")) << messages;
    // A refused cache leaves the workspace pointer null even when the caller supplied one. Code
    // that reads cd.workspace directly has to allow for this.
    EXPECT_EQ(nullptr, cd.workspace);
    EXPECT_EQ(kAtoms + 1, cd.size);
    EXPECT_EQ(20u, cd.grid.nx);  // x from 0 to 196 A in 10 A cells
    const Atom* first = chain.firstAtom;
    // This atom lies at (144, 40, 104), a squared distance of 33152 from the first atom. An index
    // cut to 16 bits would make the two look like the same atom.
    const Atom* far = chain.AtomAt(65537);  // index 65,536: 0 in 16 bits
    EXPECT_EQ(65536u, far->gridIndex);
    EXPECT_DOUBLE_EQ(DirectDistance2(first, far), cd.CachedDistance2(first, far, false));
    // Asking for the plain distance right after the square gives the right answer here, because
    // without a cache no earlier value is returned.
    EXPECT_DOUBLE_EQ(std::sqrt(DirectDistance2(first, far)), cd.CachedDistance2(far, first, true));
  }
  EXPECT_EQ(10u, given.n);
  EXPECT_EQ(givenRows, given[0]);
  // A refused Grow reports false and leaves the size as it was.
  EXPECT_FALSE(given.Grow(kMaxDistanceCacheRows + 1));
  EXPECT_EQ(10u, given.n);
}

TEST(AtomGrid, SpanOfOneCellAndNoMatchingAtom) {
  Chain chain;
  AddAtom(chain, " CA ", "ALA", 1, 0.0, 0.0, 0.0);
  // Exactly one cell size from the first atom: 7.5 / 7.5 is 1, so this atom belongs to cell 1 and
  // the grid needs two cells.
  AddAtom(chain, " CA ", "ALA", 2, 7.5, 0.0, 0.0);
  // Build without a mask takes only the C-alphas. If this nitrogen counted, the box would reach x
  // = 100 and nx would be floor(13.3) + 1 = 14.
  AddAtom(chain, " N  ", "ALA", 2, 100.0, 0.0, 0.0);
  AtomGrid grid;
  unsigned nx, ny, nz;
  ASSERT_EQ(2u, grid.Build(&chain, 7.5, nx, ny, nz));
  EXPECT_EQ(2u, nx);
  EXPECT_EQ(1u, ny);
  EXPECT_EQ(1u, nz);
  EXPECT_EQ(chain.AtomAt(2), grid.AtomAt(1, 0, 0));
  EXPECT_EQ(chain.AtomAt(1), grid.AtomAt(0, 0, 0));

  // No CB at all: empty grid, a cache of size 1, distances still right.
  EXPECT_EQ(0u, grid.Build(&chain, 7.5, kMaskCB, nx, ny, nz));
  EXPECT_EQ(0u, nx + ny + nz);
  ChainDist cd(&chain, 7.5, kMaskCB, nullptr);
  EXPECT_EQ(1u, cd.size);
  EXPECT_EQ(0u, cd.grid.nx);
  // Neither atom is indexed, so the answer comes from the coordinates: 7.5 squared is 56.25.
  EXPECT_EQ(56.25, cd.CachedDistance2(chain.AtomAt(1), chain.AtomAt(2), false));
  EXPECT_EQ(100.0 * 100.0, cd.CachedDistance2(chain.AtomAt(1), chain.AtomAt(3), false));
}

TEST(AtomGrid, RefusesUnusableCoordinatesAndCellSizes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // x goes to the third atom and far to the fourth. In the overflow case both are finite, but
  // their difference of 2e308 exceeds the largest double. The tiny cell would need about 30,000 by
  // 20,000 by 20,000 cells.
  const struct {
    const char* what;
    double x, far;
    double cellSize;
  } cases[] = {{"NaN coordinate", nan, 0.0, 7.5},
               {"infinite coordinate", -inf, 0.0, 7.5},
               {"atom at 1e30", 1e30, 0.0, 7.5},
               {"extent overflows", -1e308, 1e308, 7.5},
               {"zero cell", 3.0, 0.0, 0.0},
               {"negative cell", 3.0, 0.0, -2.0},
               {"NaN cell", 3.0, 0.0, nan},
               {"tiny cell", 3.0, 0.0, 1e-4}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    Chain chain;
    AddAtom(chain, " CA ", "ALA", 1, 0.0, 0.0, 0.0);
    AddAtom(chain, " CA ", "ALA", 2, 2.0, 1.0, 1.0);
    AddAtom(chain, " CA ", "GLY", 3, t.x, 2.0, 2.0);
    AddAtom(chain, " CA ", "ALA", 4, t.far, 0.0, 0.0);
    AtomGrid grid;
    // Non-zero starting values show that a refused Build writes zeros to the outputs and does not
    // just leave them alone.
    unsigned nx = 9, ny = 9, nz = 9;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(0u, grid.Build(&chain, t.cellSize, nx, ny, nz));
    const std::string messages = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, messages.find("ERROR : Cannot build grid: ")) << messages;
    EXPECT_EQ(0u, nx + ny + nz);
    EXPECT_EQ(0u, grid.nx);

    // A ChainDist over the refused grid still answers from the coordinates.
    ::testing::internal::CaptureStderr();
    ChainDist cd(&chain, t.cellSize, kMaskCA, nullptr);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(1u, cd.size);
    // Atoms 1 and 2 keep ordinary coordinates in every case: 2, 1 and 1 along the axes give 4 + 1
    // + 1 = 6.
    EXPECT_EQ(6.0, cd.CachedDistance2(chain.AtomAt(1), chain.AtomAt(2), false));
  }

  ResidueGrid residues;
  Chain chain;
  AddAtom(chain, " CA ", "GLY", 1, 0.0, 0.0, 0.0);
  AddAtom(chain, " CA ", "GLY", 2, 1e30, 0.0, 0.0);
  unsigned nx, ny, nz;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(0u, residues.Build(&chain, 17.16, nx, ny, nz));
  EXPECT_NE(std::string::npos,
            ::testing::internal::GetCapturedStderr().find("ERROR : Cannot build grid: "));
  EXPECT_EQ(0u, residues.nx);
}

TEST(AtomGrid, StaleCachedBoxIsRefreshed) {
  Chain chain;
  AddAtom(chain, " CA ", "ALA", 1, 0, 0, 0);
  AddAtom(chain, " CA ", "ALA", 2, 3, 3, 3);
  AtomGrid grid;
  unsigned nx, ny, nz;
  ASSERT_EQ(2u, grid.Build(&chain, 2.0, nx, ny, nz));
  EXPECT_EQ(2u, nx);
  // Moved in place: the chain's cached box no longer holds the atom.
  chain.AtomAt(2)->coord[0] = 30.0;
  // The box now spans 30 in x, so nx is 30 / 2 + 1 = 16. With the old box of 0 to 3, the moved
  // atom would lie beyond the two cells of the first build.
  ASSERT_EQ(2u, grid.Build(&chain, 2.0, nx, ny, nz));
  EXPECT_EQ(16u, nx);
  EXPECT_EQ(chain.AtomAt(2), grid.AtomAt(15, 1, 1));
}

TEST(ResidueGrid, MissingCentroidReportedOnceOthersPlaced) {
  Chain chain;
  AddAtom(chain, " CA ", "GLY", 1, 0, 0, 0);
  AddAtom(chain, " CA ", "ALA", 2, 3, 0, 0);  // no CB
  AddAtom(chain, " CA ", "ALA", 3, 6, 0, 0);
  AddAtom(chain, " CB ", "ALA", 3, 6, 1.5, 0);
  ResidueGrid grid;
  unsigned nx, ny, nz;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(2u, grid.Build(&chain, 4.0, nx, ny, nz));
  const std::string messages = ::testing::internal::GetCapturedStderr();
  // The whole text is compared, so the glycine, which also lacks a CB, must cause no message.
  EXPECT_EQ("ERROR : Missing centroid at residue ALA    2\n", messages);
  EXPECT_EQ(2u, nx);
  EXPECT_EQ(1u, ny);
  // The residue without a centroid keeps its place in chain.residues but is not linked into the
  // grid. The third residue therefore has array index 2 although it is the second one placed, in
  // cell 6 / 4 = 1.
  EXPECT_EQ(&chain.residues[0], grid.ResidueAt(0, 0, 0));
  EXPECT_EQ(nullptr, grid.ResidueAt(0, 0, 0)->gridNext);
  EXPECT_EQ(&chain.residues[2], grid.ResidueAt(1, 0, 0));
  EXPECT_EQ(&chain, grid.chain);
  grid.Clear();
  EXPECT_EQ(nullptr, grid.chain);
  EXPECT_EQ(0u, grid.nx);
}

TEST_F(RealChainTest, ResidueGridPlacesEveryResidueOnce) {
  ResidueGrid grid;
  unsigned nx, ny, nz;
  ASSERT_EQ(99u, grid.Build(chain_.get(), 17.16, nx, ny, nz));
  const std::vector<Atom*> refs = AtomsWith(*chain_, kFlagSideChainRef);
  unsigned dims[3];
  const std::vector<CellOfAtom> cells = ExpectedCells(refs, 17.16, dims);
  EXPECT_EQ(dims[0], nx);
  std::set<const Residue*> seen;
  for (unsigned i = 0; i < nx; ++i)
    for (unsigned j = 0; j < ny; ++j)
      for (unsigned k = 0; k < nz; ++k)
        for (const Residue* r = grid.ResidueAt(i, j, k); r; r = r->gridNext) {
          EXPECT_TRUE(seen.insert(r).second);
          // There is one reference atom per residue in chain order, so the residue index also
          // selects the right entry in cells.
          const CellOfAtom& c = cells[r->index];
          EXPECT_EQ(i, c.cell[0]);
          EXPECT_EQ(j, c.cell[1]);
          EXPECT_EQ(k, c.cell[2]);
        }
  EXPECT_EQ(99u, seen.size());
}

TEST(GridCell, PoolReusesReleasedCells) {
  std::vector<GridCell*> first;
  for (int n = 0; n < 33; ++n) first.push_back(new GridCell);
  const std::set<GridCell*> addresses(first.begin(), first.end());
  for (GridCell* cell : first) delete cell;
  std::vector<GridCell*> second;
  for (int n = 0; n < 33; ++n) second.push_back(new GridCell);
  // Comparing sets ignores the order: the second round must receive exactly the 33 addresses
  // released by the first.
  EXPECT_EQ(addresses, std::set<GridCell*>(second.begin(), second.end()));
  EXPECT_EQ(first.back(), second.front());  // last released, first reused
  for (GridCell* cell : second) delete cell;
}

TEST(DistWorkspace, GrowsButNeverShrinks) {
  DistWorkspace workspace(10);
  EXPECT_EQ(10u, workspace.n);
  double* const* rows = workspace.rows.get();
  // A request below the current size leaves both the size and the row table as they were, so row
  // pointers held by a user stay valid.
  workspace.Grow(5);
  EXPECT_EQ(10u, workspace.n);
  EXPECT_EQ(rows, workspace.rows.get());
  workspace.Grow(20);
  EXPECT_EQ(20u, workspace.n);
  // Writes to the last element, so the new rows must have been allocated and not merely counted in
  // n.
  workspace[19][19] = 1.0;
  workspace.Free();
  EXPECT_EQ(0u, workspace.n);
  EXPECT_EQ(nullptr, workspace.rows.get());
}

}  // namespace
}  // namespace pelorvaine
