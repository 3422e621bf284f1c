// The solution table: entries reused from one search to the next.
#include "compare/maxsub_solution.h"

namespace pelorvaine {

// Keeps solution entries in one vector that outlives a search and recycles the heap objects they
// own. Reset empties the table and puts transforms and pair lists on spare stacks, and Append
// draws on those before it allocates. Take hands the used entries to the caller with everything
// they own.
MaxSubSolution* SolutionTable::Get(unsigned i) {
  if (i == 0 || i > count_) return nullptr;
  return &entries_[i - 1];
}

void SolutionTable::Reset(unsigned capacity) {
  for (MaxSubSolution& entry : entries_) {
    if (entry.transform) spareTransforms_.push_back(std::move(entry.transform));
    if (entry.pairs) {
      entry.pairs->clear();
      spareLists_.push_back(std::move(entry.pairs));
    }
    entry = MaxSubSolution();
  }
  // The vector never shrinks; capacity_, not its size, is the limit that Append obeys.
  if (entries_.size() < capacity) entries_.resize(capacity);
  capacity_ = capacity;
  count_ = 0;
}

MaxSubSolution* SolutionTable::Append(const CurrentSuperposition& current, bool withPairList) {
  if (count_ >= capacity_) return nullptr;
  MaxSubSolution& entry = entries_[count_++];
  if (!spareTransforms_.empty()) {
    entry.transform = std::move(spareTransforms_.back());
    spareTransforms_.pop_back();
  } else {
    entry.transform = std::make_unique<SuperpositionTransform>();
  }
  CopySuperposition(current, entry.transform.get());
  if (withPairList) {
    if (!spareLists_.empty()) {
      entry.pairs = std::move(spareLists_.back());
      spareLists_.pop_back();
    } else {
      entry.pairs = std::make_unique<SolutionPairList>();
    }
  }
  return &entry;
}

std::vector<MaxSubSolution> SolutionTable::Take() {
  std::vector<MaxSubSolution> out;
  out.reserve(count_);
  for (unsigned i = 0; i < count_; ++i) out.push_back(std::move(entries_[i]));
  // Moving left null pointers behind, so nothing of the taken entries is recycled; their numbers
  // are blanked and the count returns to 0.
  Reset(capacity_);
  return out;
}

}  // namespace pelorvaine
