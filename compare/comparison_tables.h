// The containers of an all-against-all run: square score and pair matrices,
// the chain number of every row, and lower-triangular tables of
// superpositions and matched residue positions, gathered in the
// ComparisonTables that the run fills and the MaxSub file writes and reads.
#ifndef PELORVAINE_COMPARE_COMPARISON_TABLES_H
#define PELORVAINE_COMPARE_COMPARISON_TABLES_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "compare/superposition_transform.h"

namespace pelorvaine {

// Square row-major matrix; element (i, j) is data[i * cols + j]. Storage is
// allocated without throwing, so a caller can refuse a size it cannot hold.
template <typename T>
struct SquareMatrix {
  std::unique_ptr<T[]> data;
  std::uint32_t rows = 0;
  std::uint32_t cols = 0;

  // Frees any previous storage and makes n x n elements of `fill` (no storage
  // for n = 0). False, leaving the matrix empty, when n x n elements cannot
  // be allocated.
  bool Resize(std::uint32_t n, T fill) {
    Clear();
    if (n == 0) return true;
    const std::size_t count = static_cast<std::size_t>(n) * n;
    if (count / n != n || count > SIZE_MAX / sizeof(T)) return false;
    data.reset(new (std::nothrow) T[count]);
    if (!data) return false;
    rows = cols = n;
    for (std::size_t k = 0; k < count; ++k) data[k] = fill;
    return true;
  }
  void Clear() {
    data.reset();
    rows = cols = 0;
  }
  T& at(std::size_t i, std::size_t j) { return data[i * cols + j]; }
  const T& at(std::size_t i, std::size_t j) const { return data[i * cols + j]; }
};

// Single-precision scores (RMSD, URMSD, GDT, MaxSub or TM-score).
using ScoreMatrix = SquareMatrix<float>;
// Pair counts; -1 marks an element that a MaxSub file did not give.
using PairMatrix = SquareMatrix<std::int32_t>;

// Chain number of the model of every matrix row; 0 marks a free entry while
// a file is read.
struct IdList {
  std::unique_ptr<std::int32_t[]> data;
  std::uint32_t count = 0;

  // n entries of `fill`; false when they cannot be allocated.
  bool Resize(std::uint32_t n, std::int32_t fill);
  void Clear();
  std::int32_t& operator[](std::size_t k) { return data[k]; }
  std::int32_t operator[](std::size_t k) const { return data[k]; }
};

// Number of entries of a lower-triangular table over n models.
inline std::size_t TriangleSize(std::uint32_t n) {
  return n < 2 ? 0 : static_cast<std::size_t>(n) * (n - 1) / 2;
}
// Entry (i, j), j < i, of a lower-triangular table.
inline std::size_t TriangleIndex(std::uint32_t i, std::uint32_t j) {
  return static_cast<std::size_t>(i) * (i - 1) / 2 + j;
}

// Entry (i, j), j < i, superposes model j on model i: a point p of model j
// becomes rotation (p - predictionCentre) + experimentCentre in the frame of
// model i. New entries are identities.
class TransformTable {
 public:
  // n models; false when the table cannot be allocated.
  bool Resize(std::uint32_t n);
  void Clear();
  std::uint32_t size() const { return n_; }
  // Null unless j < i < size().
  SuperpositionTransform* Entry(std::uint32_t i, std::uint32_t j);
  const SuperpositionTransform* Entry(std::uint32_t i, std::uint32_t j) const;

 private:
  std::unique_ptr<SuperpositionTransform[]> entries_;
  std::uint32_t n_ = 0;
};

// The transform that moves model j onto model i as x' = rotation (x - second)
// + first: entry (i, j) for i > j, its inverse for i < j, the identity for
// i = j. 0 when the table has no such entry.
int PairTransform(const TransformTable& table, unsigned i, unsigned j, double rotation[9],
                  double first[3], double second[3]);
// The entry as x' = rotation (x - second) + first, or its inverse (centres
// exchanged, rotation transposed).
void TransformMovingOnto(const SuperpositionTransform& entry, bool inverse, double rotation[9], double first[3],
                         double second[3]);

// One matched residue pair: C-alpha ordinals in the two models.
struct PositionPair {
  std::uint16_t predictionIndex;
  std::uint16_t experimentIndex;
};

// Largest residue ordinal a position pair can hold.
constexpr std::uint32_t kMaxPositionIndex = UINT16_MAX;

// Matched residue pairs of every pair of models, stored flat: entry (i, j),
// j < i, lists the pairs of the comparison with model i as experiment and
// model j as prediction (predictionIndex in model j, experimentIndex in
// model i). Each entry is stored once.
class PositionTable {
 public:
  struct Span {
    const PositionPair* pairs;
    std::uint32_t count;
    const PositionPair* begin() const { return pairs; }
    const PositionPair* end() const { return pairs + count; }
  };

  // n models, every entry empty; false when the table cannot be allocated.
  bool Resize(std::uint32_t n);
  void Clear();
  std::uint32_t size() const { return n_; }
  // Appends pairs to entry (i, j); false when j < i < size() does not hold.
  bool Append(std::uint32_t i, std::uint32_t j, const PositionPair* pairs, std::uint32_t count);
  // Empty outside the table.
  Span Get(std::uint32_t i, std::uint32_t j) const;

 private:
  struct Slot {
    std::uint64_t offset;
    std::uint32_t count;
  };
  std::vector<PositionPair> pairs_;
  std::unique_ptr<Slot[]> slots_;
  std::uint32_t n_ = 0;
};

// The tables of an all-against-all MaxSub run, or of a MaxSub file: scores
// (MaxSub or TM) and pair counts in both directions, the RMSD of every pair,
// the identifiers of the rows, and for a full MaxSub file the superposition
// and matched positions of every pair.
struct ComparisonTables {
  ScoreMatrix scores;
  ScoreMatrix rmsd;
  PairMatrix pairs;
  IdList ids;
  TransformTable transforms;
  PositionTable positions;

  std::uint32_t size() const { return scores.rows; }
};

}  // namespace pelorvaine

#endif
