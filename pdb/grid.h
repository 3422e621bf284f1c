// Uniform grids of cubic cells over a chain's atoms or residues, for
// neighbour searches within one cell edge, and ChainDist: an atom grid with
// a lazily filled cache of pair distances over the atoms it indexed.
#ifndef PELORVAINE_PDB_GRID_H
#define PELORVAINE_PDB_GRID_H

#include <cstddef>
#include <memory>

#include "pdb/atom.h"

namespace pelorvaine {

class Chain;
struct Residue;

// Grids larger than this many cells are refused (a cell edge far too small
// for the extent of the atoms).
constexpr double kMaxGridCells = 16777216.0;

// One grid cell: the head of its list of atoms (AtomGrid) or residues
// (ResidueGrid). Cells come from a pool of 32-cell blocks that are never
// returned; a released cell is the next one handed out.
struct GridCell {
  union {
    GridEntry* head = nullptr;
    Residue* residueHead;
    GridCell* poolNext;  // while the cell lies in the pool's free list
  };

  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);
};

inline Atom* NextAtomInCell(const Atom* atom) { return static_cast<Atom*>(atom->gridNext); }

// Grid over the atoms of a chain that hold every bit of at least one mask.
// Cell (i, j, k) spans [min + i*cellSize, min + (i+1)*cellSize) from the
// minimum of the atoms' bounding box; within a cell the last atom added
// comes first. Building numbers the indexed atoms 0, 1, 2, ... in chain
// order (Atom::gridIndex) and relinks their gridNext.
class AtomGrid {
 public:
  AtomGrid() = default;
  AtomGrid(const AtomGrid&) = delete;
  AtomGrid& operator=(const AtomGrid&) = delete;
  ~AtomGrid() { Clear(); }

  // Returns the number of atoms indexed. 0 with an empty grid when no atom
  // matches, and, after an ERROR message, when an indexed atom has a
  // coordinate that is not finite, the cell size is not a positive number,
  // or the grid would exceed kMaxGridCells.
  unsigned Build(Chain* chain, double cellSize, unsigned maskCount, const AtomFlags* masks,
                 unsigned& nx, unsigned& ny, unsigned& nz);
  unsigned Build(Chain* chain, double cellSize, AtomFlags mask, unsigned& nx, unsigned& ny,
                 unsigned& nz);
  // Over the C-alpha atoms (kMaskCA).
  unsigned Build(Chain* chain, double cellSize, unsigned& nx, unsigned& ny, unsigned& nz);
  void Clear();

  // No bounds checks: i < nx, j < ny, k < nz.
  GridCell* Cell(unsigned i, unsigned j, unsigned k) const {
    return cells[(static_cast<std::size_t>(i) * ny + j) * nz + k];
  }
  Atom* AtomAt(unsigned i, unsigned j, unsigned k) const {
    return static_cast<Atom*>(Cell(i, j, k)->head);
  }

  std::unique_ptr<GridCell*[]> cells;
  unsigned nx = 0, ny = 0, nz = 0;
  double cellSize = 0.0;
};

// Grid over the residues of a chain, placed by their side-chain reference
// atom and linked through Residue::gridNext.
class ResidueGrid {
 public:
  ResidueGrid() = default;
  ResidueGrid(const ResidueGrid&) = delete;
  ResidueGrid& operator=(const ResidueGrid&) = delete;
  ~ResidueGrid() { Clear(); }

  // Assigns the chain's residues (with backbone pointers) and returns the
  // number placed; a residue without a side-chain reference atom is
  // reported ("Missing centroid at residue ...") and left out. Refuses as
  // AtomGrid::Build does.
  unsigned Build(Chain* chain, double cellSize, unsigned& nx, unsigned& ny, unsigned& nz);
  void Clear();

  GridCell* Cell(unsigned i, unsigned j, unsigned k) const {
    return cells[(static_cast<std::size_t>(i) * ny + j) * nz + k];
  }
  Residue* ResidueAt(unsigned i, unsigned j, unsigned k) const {
    return Cell(i, j, k)->residueHead;
  }

  std::unique_ptr<GridCell*[]> cells;
  unsigned nx = 0, ny = 0, nz = 0;
  double cellSize = 0.0;
  Chain* chain = nullptr;
};

// Most rows of a DistWorkspace: n x n doubles, 2 GB at this size.
constexpr unsigned kMaxDistanceCacheRows = 16384;

// Square matrix of cached pair values, reusable between chains; grows and
// never shrinks. Values are undefined until set.
class DistWorkspace {
 public:
  explicit DistWorkspace(unsigned n);
  DistWorkspace(const DistWorkspace&) = delete;
  DistWorkspace& operator=(const DistWorkspace&) = delete;

  // Reallocates when fewer than n rows are held; else leaves it unchanged.
  // False when n exceeds kMaxDistanceCacheRows (the workspace unchanged) or
  // the memory cannot be had (the workspace empty).
  bool Grow(unsigned n);
  void Free();
  double* operator[](unsigned row) const { return rows[row]; }

  std::unique_ptr<double*[]> rows;
  unsigned n = 0;

 private:
  std::unique_ptr<double[]> values_;
};

// An atom grid over one chain with a cache of squared pair distances
// addressed by the atoms' grid indices. Valid while the chain's atoms do not
// move or leave and no other grid renumbers them. A chain whose cache cannot
// be held (more indexed atoms than kMaxDistanceCacheRows allows, or too
// little memory) keeps its grid, gets no workspace, after a warning that
// names it, and has its distances computed as they are asked for.
class ChainDist {
 public:
  // Indexes no atom.
  ChainDist(Chain* chain, DistWorkspace* workspace);
  ChainDist(Chain* chain, double cutOff, DistWorkspace* workspace);
  // Indexes the atoms holding every bit of mask in cells of edge cutOff.
  // With a null workspace the ChainDist makes and owns one.
  ChainDist(Chain* chain, double cutOff, AtomFlags mask, DistWorkspace* workspace);
  ChainDist(const ChainDist&) = delete;
  ChainDist& operator=(const ChainDist&) = delete;
  ~ChainDist();

  // Builds the grid and attaches and zeroes the workspace; with all, caOnly
  // or cbOnly also precomputes the values of neighbouring pairs (squared
  // distances, or distances with plainDistances). A given workspace keeps
  // its rows when the chain has more atoms than it may hold.
  void _Init(Chain* chain, bool all, bool caOnly, bool cbOnly, double cutOff, int maskCount,
             const AtomFlags* masks, bool plainDistances, DistWorkspace* workspace);

  // Squared distance of two indexed atoms (the distance when plain and not
  // cached yet), computed once and stored for both orders. A cached 0.0
  // counts as absent. Without indexed atoms it is computed every time.
  double CachedDistance2(const Atom* a, const Atom* b, bool plain);

  AtomGrid grid;
  Chain* chain = nullptr;
  DistWorkspace* workspace = nullptr;  // null when the cache was refused
  unsigned size = 0;                   // indexed atoms + 1
  bool ownsWorkspace = false;

 private:
  bool AttachWorkspace(DistWorkspace* given);
  void ReportCacheRefused() const;
  void ReleaseWorkspace();
  void Precompute(bool all, bool caOnly, bool cbOnly, bool plainDistances);
};

}  // namespace pelorvaine

#endif
