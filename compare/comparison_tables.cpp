// The containers of an all-against-all run.
#include "compare/comparison_tables.h"

#include <algorithm>

namespace pelorvaine {

// Allocates and indexes the storage that an all-against-all run fills. Every Resize clears first
// and sets the size last, so a failed allocation returns false and leaves an empty container. The
// two triangular tables keep one entry per pair with j < i and refuse other indices, while
// PairTransform accepts either order and derives the reverse direction by inversion. Matched
// positions share one flat vector, and a slot per pair records where its run starts and how long
// it is.
bool IdList::Resize(std::uint32_t n, std::int32_t fill) {
  Clear();
  if (n == 0) return true;
  data.reset(new (std::nothrow) std::int32_t[n]);
  if (!data) return false;
  count = n;
  std::fill(data.get(), data.get() + n, fill);
  return true;
}

void IdList::Clear() {
  data.reset();
  count = 0;
}

bool TransformTable::Resize(std::uint32_t n) {
  Clear();
  const std::size_t entries = TriangleSize(n);
  // For n = 1 there are no entries and nothing is allocated, yet the size becomes 1, so that
  // PairTransform can still answer (0, 0) with the identity.
  if (entries > 0) {
    entries_.reset(new (std::nothrow) SuperpositionTransform[entries]);
    if (!entries_) return false;
  }
  n_ = n;
  return true;
}

void TransformTable::Clear() {
  entries_.reset();
  n_ = 0;
}

SuperpositionTransform* TransformTable::Entry(std::uint32_t i, std::uint32_t j) {
  // Rows lie one after another: entry (3, 1) is at 3 * 2 / 2 + 1 = 4 of the 6 entries for n = 4.
  return j < i && i < n_ ? &entries_[TriangleIndex(i, j)] : nullptr;
}

const SuperpositionTransform* TransformTable::Entry(std::uint32_t i, std::uint32_t j) const {
  return j < i && i < n_ ? &entries_[TriangleIndex(i, j)] : nullptr;
}

void TransformMovingOnto(const SuperpositionTransform& entry, bool inverse, double rotation[9], double first[3],
                         double second[3]) {
  if (!inverse) {
    std::copy(entry.experimentCentre, entry.experimentCentre + 3, first);
    std::copy(entry.predictionCentre, entry.predictionCentre + 3, second);
    std::copy(entry.rotation, entry.rotation + 9, rotation);
    return;
  }
  // Solving x' = R (x - p) + e for x gives x = R^T (x' - e) + p, since the inverse of a rotation
  // is its transpose. Hence the centres swap and element 1 of the result comes from element 3 of
  // the entry.
  std::copy(entry.predictionCentre, entry.predictionCentre + 3, first);
  std::copy(entry.experimentCentre, entry.experimentCentre + 3, second);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) rotation[3 * r + c] = entry.rotation[3 * c + r];
}

int PairTransform(const TransformTable& table, unsigned i, unsigned j, double rotation[9],
                  double first[3], double second[3]) {
  // The diagonal is not stored; a fresh SuperpositionTransform supplies the identity. An index
  // outside the table falls through and returns 0.
  if (i == j && i < table.size()) {
    TransformMovingOnto(SuperpositionTransform(), false, rotation, first, second);
    return 1;
  }
  const SuperpositionTransform* t = i > j ? table.Entry(i, j) : table.Entry(j, i);
  if (t == nullptr) return 0;
  TransformMovingOnto(*t, i < j, rotation, first, second);
  return 1;
}

bool PositionTable::Resize(std::uint32_t n) {
  Clear();
  const std::size_t entries = TriangleSize(n);
  if (entries > 0) {
    slots_.reset(new (std::nothrow) Slot[entries]);
    if (!slots_) return false;
    std::fill(slots_.get(), slots_.get() + entries, Slot{0, 0});
  }
  n_ = n;
  return true;
}

void PositionTable::Clear() {
  pairs_.clear();
  pairs_.shrink_to_fit();
  slots_.reset();
  n_ = 0;
}

// Keeps each entry's pairs contiguous. If (1, 0) holds 2 pairs at offset 0 and (2, 1) holds 3 at
// offset 2, adding one to (1, 0) copies its 2 pairs to offset 5 and appends the new one, leaving
// count 3. The old copies stay behind unused, so filling one entry at a time saves memory.
bool PositionTable::Append(std::uint32_t i, std::uint32_t j, const PositionPair* pairs,
                           std::uint32_t count) {
  if (!(j < i && i < n_)) return false;
  Slot& slot = slots_[TriangleIndex(i, j)];
  if (slot.count == 0) {
    slot.offset = pairs_.size();
  } else if (slot.offset + slot.count != pairs_.size()) {
    // Not the last entry stored: its pairs move to the end first.
    const std::uint64_t offset = pairs_.size();
    pairs_.resize(offset + slot.count);
    std::copy_n(pairs_.begin() + slot.offset, slot.count, pairs_.begin() + offset);
    slot.offset = offset;
  }
  pairs_.insert(pairs_.end(), pairs, pairs + count);
  slot.count += count;
  return true;
}

// The span points into the shared vector, so a later Append that reallocates it, or a Clear, makes
// the span invalid.
PositionTable::Span PositionTable::Get(std::uint32_t i, std::uint32_t j) const {
  if (!(j < i && i < n_)) return {nullptr, 0};
  const Slot& slot = slots_[TriangleIndex(i, j)];
  return {pairs_.data() + slot.offset, slot.count};
}

}  // namespace pelorvaine
