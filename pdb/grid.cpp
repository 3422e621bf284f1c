// Uniform grids of cubic cells over a chain's atoms or residues, and the
// pair-distance cache of ChainDist.
#include "pdb/grid.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "pdb/chain.h"
#include "pdb/names.h"
#include "support/logger.h"

namespace pelorvaine {

namespace {

// The pool takes memory for 32 cells at a time: one goes to the caller and 31 onto the free list.
constexpr unsigned kCellsPerBlock = 32;

// Process-wide state of this module: the free list of the cell pool.
struct GridState {
  GridCell* freeCells = nullptr;
};
GridState state;

// Zero masks match nothing, so a build without masks selects no atom.
bool HoldsAnyMask(AtomFlags flags, unsigned maskCount, const AtomFlags* masks) {
  for (unsigned m = maskCount; m-- > 0;)
    if (HasAllFlags(flags, masks[m])) return true;
  return false;
}

// Callers test this before Inside, because a NaN coordinate fails both comparisons there and would
// pass as inside the box.
bool IsFinitePoint(const double p[3]) {
  return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// Cell of a coordinate along one axis; the same expression sizes the grid,
// so a point at the box maximum falls into the last cell.
double CellOf(double value, double min, double cellSize) {
  // With min 2.0 and cells of 4.0, the value 11.0 gives 9.0 / 4.0 = 2.25 and so cell 2; a box
  // ending there gets 2 + 1 = 3 cells on that axis.
  return std::trunc((value - min) / cellSize);
}

// Grid dimensions over the box, in double so that no extent can overflow a
// conversion; false (after an ERROR) when the cell size is unusable or the
// grid would be too large.
bool GridDimensions(const double min[3], const double max[3], double cellSize, unsigned dims[3]) {
  // Written as a negated comparison so that a NaN cell size is refused as well.
  if (!(cellSize > 0.0) || !std::isfinite(cellSize)) {
    ErrorMsg(0, "Cannot build grid: cell size %g is not a positive number", cellSize);
    return false;
  }
  double extent[3];
  double cells = 1.0;
  for (int k = 0; k < 3; ++k) {
    extent[k] = CellOf(max[k], min[k], cellSize) + 1.0;
    cells *= extent[k];
  }
  // The negated form also refuses a NaN product. Passing this test is what makes the conversion to
  // unsigned below sound, since with extents of at least 1 no single extent exceeds the product.
  if (!(cells <= kMaxGridCells)) {
    ErrorMsg(0,
             "Cannot build grid: %g x %g x %g cells of %g A exceed the limit of %.0f cells "
             "(atoms span %g x %g x %g A)",
             extent[0], extent[1], extent[2], cellSize, kMaxGridCells, max[0] - min[0],
             max[1] - min[1], max[2] - min[2]);
    return false;
  }
  for (int k = 0; k < 3; ++k) dims[k] = static_cast<unsigned>(extent[k]);
  return true;
}

void ReportNonFinite(const Atom& atom) {
  ErrorMsg(0, "Cannot build grid: atom '%s' of residue %s %d%c has a coordinate that is not a "
              "finite number",
           atom.name, atom.resName, atom.resSeq, atom.iCode);
}

// Allocates one empty cell for every position.
std::unique_ptr<GridCell*[]> MakeCells(std::size_t count) {
  std::unique_ptr<GridCell*[]> cells(new GridCell*[count]);
  for (std::size_t c = 0; c < count; ++c) cells[c] = new GridCell;
  return cells;
}

// Sizes the grid's cells to the box and makes them; false, after the
// message, when GridDimensions refuses.
template <typename Grid>
bool AllocateCells(Grid& grid, const double min[3], const double max[3], double cellSize) {
  unsigned dims[3];
  if (!GridDimensions(min, max, cellSize, dims)) return false;
  grid.nx = dims[0];
  grid.ny = dims[1];
  grid.nz = dims[2];
  // The first factor is widened to size_t, so the product is not formed in unsigned.
  grid.cells = MakeCells(static_cast<std::size_t>(grid.nx) * grid.ny * grid.nz);
  return true;
}

// The dimensions must still be those the array was made with, so callers zero them only
// afterwards. The cells go back to the pool through GridCell's operator delete.
void ReleaseCells(std::unique_ptr<GridCell*[]>& cells, unsigned nx, unsigned ny, unsigned nz) {
  if (!cells) return;
  const std::size_t count = static_cast<std::size_t>(nx) * ny * nz;
  for (std::size_t c = 0; c < count; ++c) delete cells[c];
  cells.reset();
}

// Cells are laid out with z running fastest: with ny = 3 and nz = 4, cell (1, 2, 3) has index (1 *
// 3 + 2) * 4 + 3 = 23. The point must lie inside the box the grid was sized for, or the index
// falls outside the array.
std::size_t CellIndex(const double p[3], const double min[3], double cellSize, unsigned ny,
                      unsigned nz) {
  const auto i = static_cast<std::size_t>(CellOf(p[0], min[0], cellSize));
  const auto j = static_cast<std::size_t>(CellOf(p[1], min[1], cellSize));
  const auto k = static_cast<std::size_t>(CellOf(p[2], min[2], cellSize));
  return (i * ny + j) * nz + k;
}

bool Inside(const double p[3], const double min[3], const double max[3]) {
  for (int k = 0; k < 3; ++k)
    if (p[k] < min[k] || p[k] > max[k]) return false;
  return true;
}

}  // namespace

// Serves single cells from the free list. A request of another size, as from a derived class, goes
// to the global allocator, and operator delete makes the same size test so that memory returns to
// where it came from.
void* GridCell::operator new(std::size_t size) {
  if (size != sizeof(GridCell)) return ::operator new(size);
  if (!state.freeCells) {
    auto* block = static_cast<GridCell*>(::operator new(kCellsPerBlock * sizeof(GridCell)));
    // Linking from the last cell down to block[1] makes later requests receive the block in
    // ascending order; block[0] is handed out at once and never enters the list here.
    for (unsigned c = kCellsPerBlock - 1; c >= 1; --c) {
      block[c].poolNext = state.freeCells;
      state.freeCells = &block[c];
    }
    return block;
  }
  GridCell* cell = state.freeCells;
  state.freeCells = cell->poolNext;
  return cell;
}

void GridCell::operator delete(void* p, std::size_t size) {
  if (!p) return;
  if (size != sizeof(GridCell)) {
    ::operator delete(p);
    return;
  }
  auto* cell = static_cast<GridCell*>(p);
  // The freed cell becomes the next one handed out. Pool memory stays in the list for reuse and is
  // not given back to the global allocator.
  cell->poolNext = state.freeCells;
  state.freeCells = cell;
}

double Chain::Distance2(const Atom* a, const Atom* b) const {
  const double dx = a->coord[0] - b->coord[0];
  const double dy = a->coord[1] - b->coord[1];
  const double dz = a->coord[2] - b->coord[2];
  return dx * dx + dy * dy + dz * dz;
}

// Indexes the atoms that hold at least one of the masks and returns their number. Every failure
// returns 0 with the output dimensions at 0 and no cells, so callers can test either. The links
// and indices are stored in the atoms themselves, so a later build over the same atoms overwrites
// those of an earlier grid.
unsigned AtomGrid::Build(Chain* chain, double cellSize, unsigned maskCount,
                         const AtomFlags* masks, unsigned& nxOut, unsigned& nyOut,
                         unsigned& nzOut) {
  Clear();
  this->cellSize = cellSize;
  nxOut = nyOut = nzOut = 0;
  double min[3], max[3];
  if (maskCount == 0 || !chain->BoundingBox(min, max, maskCount, masks)) return 0;

  // The box may be a stale cache (atoms moved in place since): an atom
  // outside it would be placed beyond the cell array.
  bool stale = false;
  for (const Atom* a = chain->firstAtom; a; a = a->next) {
    if (!HoldsAnyMask(a->flags, maskCount, masks)) continue;
    // One selected atom with a non-finite coordinate refuses the whole grid, as no cell could be
    // computed for it.
    if (!IsFinitePoint(a->coord)) {
      ReportNonFinite(*a);
      return 0;
    }
    if (!Inside(a->coord, min, max)) stale = true;
  }
  if (stale) {
    // Clearing the flag makes BoundingBox measure the atoms again instead of returning its cached
    // box. A stale box that still encloses the atoms is kept, since it costs only empty cells.
    chain->cacheFlags &= static_cast<uint16_t>(~kCacheBox);
    chain->BoundingBox(min, max, maskCount, masks);
  }

  if (!AllocateCells(*this, min, max, cellSize)) return 0;

  unsigned count = 0;
  for (Atom* a = chain->firstAtom; a; a = a->next) {
    if (!HoldsAnyMask(a->flags, maskCount, masks)) continue;
    // Indices run from 0 without gaps in chain order, which lets ChainDist use them directly as
    // row and column numbers.
    a->gridIndex = count++;
    GridCell* cell = cells[CellIndex(a->coord, min, cellSize, ny, nz)];
    // Atoms are pushed on the front, so a cell lists them in reverse chain order.
    a->gridNext = cell->head;
    cell->head = a;
  }
  nxOut = nx;
  nyOut = ny;
  nzOut = nz;
  return count;
}

unsigned AtomGrid::Build(Chain* chain, double cellSize, AtomFlags mask, unsigned& nxOut,
                         unsigned& nyOut, unsigned& nzOut) {
  return Build(chain, cellSize, 1, &mask, nxOut, nyOut, nzOut);
}

unsigned AtomGrid::Build(Chain* chain, double cellSize, unsigned& nxOut, unsigned& nyOut,
                         unsigned& nzOut) {
  return Build(chain, cellSize, kMaskCA, nxOut, nyOut, nzOut);
}

void AtomGrid::Clear() {
  // The release needs the old dimensions, so they are zeroed after it. An nx of 0 then marks a
  // grid without cells, which CachedDistance2 relies on.
  ReleaseCells(cells, nx, ny, nz);
  nx = ny = nz = 0;
}

// Places residues by the position of their sideChainRef atom. The box is measured here from those
// same atoms, so it cannot be stale as in AtomGrid::Build.
unsigned ResidueGrid::Build(Chain* chain, double cellSize, unsigned& nxOut, unsigned& nyOut,
                            unsigned& nzOut) {
  Clear();
  this->cellSize = cellSize;
  this->chain = chain;
  nxOut = nyOut = nzOut = 0;
  if (!chain->firstAtom) return 0;
  chain->AssignResidues(false, true);

  double min[3], max[3];
  bool any = false;
  for (const Residue* r = chain->firstResidue; r; r = r->next) {
    const Atom* ref = r->sideChainRef;
    // A residue without a reference atom is reported and left out of both the box and the count;
    // the rest of the chain is still indexed.
    if (!ref) {
      ErrorMsg(0, "Missing centroid at residue %s %4d", ResidueNameFromTypeStatic(r->residueType),
               r->firstAtom ? r->firstAtom->resSeq : 0);
      continue;
    }
    if (!IsFinitePoint(ref->coord)) {
      ReportNonFinite(*ref);
      return 0;
    }
    for (int k = 0; k < 3; ++k) {
      // The first reference atom sets both limits, which hold no value before it; any therefore
      // turns true only after all three axes.
      if (!any || ref->coord[k] < min[k]) min[k] = ref->coord[k];
      if (!any || ref->coord[k] > max[k]) max[k] = ref->coord[k];
    }
    any = true;
  }
  if (!any) return 0;

  if (!AllocateCells(*this, min, max, cellSize)) return 0;
  for (GridCell** c = cells.get(); c != cells.get() + static_cast<std::size_t>(nx) * ny * nz; ++c)
    (*c)->residueHead = nullptr;

  unsigned count = 0;
  for (Residue* r = chain->firstResidue; r; r = r->next) {
    // Already reported in the first pass, so skipped silently here.
    if (!r->sideChainRef) continue;
    GridCell* cell = cells[CellIndex(r->sideChainRef->coord, min, cellSize, ny, nz)];
    r->gridNext = cell->residueHead;
    cell->residueHead = r;
    ++count;
  }
  nxOut = nx;
  nyOut = ny;
  nzOut = nz;
  return count;
}

void ResidueGrid::Clear() {
  ReleaseCells(cells, nx, ny, nz);
  nx = ny = nz = 0;
  chain = nullptr;
}

DistWorkspace::DistWorkspace(unsigned n) { Grow(n); }

// Makes room for at least rowsWanted rows and never shrinks: a table of 100 rows serves a request
// for 60 unchanged, while a request for 150 replaces it and drops its values. A request above the
// limit leaves the old table in place, but a failed allocation leaves the workspace empty. New
// values are uninitialised, so the user must fill them.
bool DistWorkspace::Grow(unsigned rowsWanted) {
  if (rowsWanted <= n && rows) return true;
  if (rowsWanted > kMaxDistanceCacheRows) return false;
  Free();
  const std::size_t side = rowsWanted;
  values_.reset(new (std::nothrow) double[side * side]);
  rows.reset(new (std::nothrow) double*[side]);
  if (!values_ || !rows) {
    Free();
    return false;
  }
  // The rows point into one contiguous block: with side 4, rows[2] starts at element 8. This is
  // why _Init can clear the whole table from rows[0].
  for (std::size_t r = 0; r < side; ++r) rows[r] = values_.get() + r * side;
  n = rowsWanted;
  return true;
}

void DistWorkspace::Free() {
  rows.reset();
  values_.reset();
  n = 0;
}

ChainDist::ChainDist(Chain* chain, DistWorkspace* workspace) {
  _Init(chain, false, false, false, 10000.0, 0, nullptr, false, workspace);
}

ChainDist::ChainDist(Chain* chain, double cutOff, DistWorkspace* workspace) {
  _Init(chain, false, false, false, cutOff, 0, nullptr, false, workspace);
}

ChainDist::ChainDist(Chain* chain, double cutOff, AtomFlags mask, DistWorkspace* workspace) {
  _Init(chain, false, false, false, cutOff, 1, &mask, false, workspace);
}

ChainDist::~ChainDist() {
  grid.Clear();
  ReleaseWorkspace();
}

// Deletes only a workspace made here; one passed in stays with its caller. Resetting both fields
// makes a second call harmless.
void ChainDist::ReleaseWorkspace() {
  if (ownsWorkspace) delete workspace;
  workspace = nullptr;
  ownsWorkspace = false;
}

void ChainDist::_Init(Chain* chain, bool all, bool caOnly, bool cbOnly, double cutOff,
                      int maskCount, const AtomFlags* masks, bool plainDistances,
                      DistWorkspace* workspace) {
  this->chain = chain;
  unsigned nxOut, nyOut, nzOut;
  // The cut-off serves as the cell size, so atoms within it lie in the same or in touching cells.
  // A negative mask count is taken as 0, for which Build indexes nothing.
  const unsigned count = grid.Build(chain, cutOff, static_cast<unsigned>(std::max(maskCount, 0)),
                                    masks, nxOut, nyOut, nzOut);
  // One row more than there are atoms: 250 atoms give 251 rows, of which indices 0 to 249 are
  // used. With no atoms the table still has one row.
  size = count + 1;

  ReleaseWorkspace();
  if (!AttachWorkspace(workspace)) {
    ReportCacheRefused();
    // The workspace stays null here, which sends CachedDistance2 to direct computation.
    return;
  }
  // Taken from the workspace and not from size, as a shared one may be larger. All of it is
  // cleared, because 0.0 means "not computed yet" and values from an earlier chain would otherwise
  // be returned as this one's.
  const std::size_t side = this->workspace->n;
  std::fill(this->workspace->rows[0], this->workspace->rows[0] + side * side, 0.0);

  if (all || caOnly || cbOnly) Precompute(all, caOnly, cbOnly, plainDistances);
}

bool ChainDist::AttachWorkspace(DistWorkspace* given) {
  if (given) {
    if (!given->Grow(size)) return false;
    workspace = given;
    return true;
  }
  // The constructor cannot return Grow's result, so missing rows are the sign that it failed.
  auto made = std::make_unique<DistWorkspace>(size);
  if (!made->rows) return false;
  workspace = made.release();
  ownsWorkspace = true;
  return true;
}

void ChainDist::ReportCacheRefused() const {
  // Converting to double first keeps the square from overflowing unsigned. For example, a size of
  // 1024 gives 1024 * 1024 * 8 / 1048576 = 8 MB.
  const double megabytes = static_cast<double>(size) * size * sizeof(double) / 1048576.0;
  WarnMsg(0,
          "Chain '%c' of '%s': no pair-distance cache for its %u indexed atoms (%.0f MB); the cache holds at "
          "most %u atoms (%.0f MB) and what memory allows, so its distances are computed as they are asked for",
          chain->chainID, chain->fileName != nullptr ? chain->fileName : "", size - 1, megabytes,
          kMaxDistanceCacheRows - 1,
          static_cast<double>(kMaxDistanceCacheRows) * kMaxDistanceCacheRows * sizeof(double) / 1048576.0);
}

// Fills the table for pairs in the same or touching cells, which can include pairs somewhat beyond
// the cut-off. Pairs further apart stay 0.0 and are computed when first looked up.
void ChainDist::Precompute(bool all, bool caOnly, bool cbOnly, bool plainDistances) {
  // Half of the 26 neighbours: every pair of touching cells is met once.
  struct Offset {
    int di, dj, dk;
  };
  static constexpr Offset kPartners[] = {
      {0, 1, 0},  {0, -1, 1}, {0, 0, 1},  {0, 1, 1},   {1, -1, 1}, {1, 0, 1},  {1, 1, 1},
      {1, -1, -1}, {1, -1, 0}, {1, 0, -1}, {1, 0, 0}, {1, 1, -1}, {1, 1, 0}};
  double* const* rows = workspace->rows.get();
  auto store = [&](const Atom* a, const Atom* b) {
    // Unless all is set, b must carry no flag that a lacks: for a with bits 0110, a b with 0010 is
    // stored and one with 0001 is skipped.
    if (!all && (b->flags & ~a->flags) != 0) return;
    const double v = plainDistances ? Chain::Distance(a, b) : chain->Distance2(a, b);
    rows[a->gridIndex][b->gridIndex] = v;
    rows[b->gridIndex][a->gridIndex] = v;
  };
  for (unsigned i = grid.nx; i-- > 0;) {
    for (unsigned j = grid.ny; j-- > 0;) {
      for (unsigned k = grid.nz; k-- > 0;) {
        for (const Atom* a = grid.AtomAt(i, j, k); a; a = NextAtomInCell(a)) {
          const bool source = all || (caOnly && HasAllFlags(a->flags, kMaskCA)) ||
                              (cbOnly && HasAllFlags(a->flags, kMaskCB));
          if (!source) continue;
          for (const Atom* b = grid.AtomAt(i, j, k); b; b = NextAtomInCell(b)) store(a, b);
          for (const Offset& o : kPartners) {
            // Signed arithmetic lets a neighbour of cell 0 become -1 and be rejected, where
            // unsigned would wrap. The negative tests come before the comparisons with the
            // unsigned dimensions.
            const long pi = static_cast<long>(i) + o.di, pj = static_cast<long>(j) + o.dj,
                       pk = static_cast<long>(k) + o.dk;
            if (pi < 0 || pj < 0 || pk < 0 || pi >= grid.nx || pj >= grid.ny || pk >= grid.nz)
              continue;
            for (const Atom* b = grid.AtomAt(static_cast<unsigned>(pi), static_cast<unsigned>(pj),
                                             static_cast<unsigned>(pk));
                 b; b = NextAtomInCell(b))
              store(a, b);
          }
        }
      }
    }
  }
}

// Looks the pair up and computes it on a miss. The table does not record which kind of value it
// holds, so plain must be the same for all lookups and agree with the plainDistances used to fill
// it. Both atoms must be among those this grid indexed, and atoms moved later keep their old
// cached values.
double ChainDist::CachedDistance2(const Atom* a, const Atom* b, bool plain) {
  // Without indexed atoms (no match, or a refused grid) the indices are not
  // this cache's; without a cache there is nothing to look up.
  if (grid.nx == 0 || workspace == nullptr) return plain ? Chain::Distance(a, b) : chain->Distance2(a, b);
  double* rowA = workspace->rows[a->gridIndex];
  const double cached = rowA[b->gridIndex];
  // A true distance of 0.0 looks like an empty entry, so coincident atoms are computed anew on
  // each call, with the same result.
  if (cached != 0.0) return cached;
  const double v = plain ? Chain::Distance(a, b) : chain->Distance2(a, b);
  rowA[b->gridIndex] = v;
  // Stored in both orders, so a later lookup of (b, a) finds it too.
  workspace->rows[b->gridIndex][a->gridIndex] = v;
  return v;
}

}  // namespace pelorvaine
