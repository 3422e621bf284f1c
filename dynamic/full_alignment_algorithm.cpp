// FullAlignmentAlgorithm: ownership, bounded insertion and sorting of the
// result list.
#include "dynamic/full_alignment_algorithm.h"

#include <algorithm>
#include <ostream>

#include "support/diagnostics.h"

namespace pelorvaine {

// Manages a list of heap-allocated result records that the aligner owns. Records enter as copies
// through addFullAlignmentResult(), which keeps them in falling z-score order and within
// maxAlignmentResults_, and leave through deleteFullAlignmentResults(), which clear(), and so the
// destructor and the assignment, rely on. The three public sorts differ only in the pair of
// comparators they hand to SortRange(). They work on whatever list the caller passes, which may be
// the member list itself.
FullAlignmentAlgorithm::~FullAlignmentAlgorithm() {
  if (!FullAlignmentAlgorithm::clear()) {
    DiagnosticStream() << "Error: FullAlignmentAlgorithm object not deleted" << std::endl;
  }
}

FullAlignmentAlgorithm& FullAlignmentAlgorithm::operator=(const FullAlignmentAlgorithm& other) {
  if (this == &other) return *this;
  // Deletes the target's own records first; overwriting their pointers below would lose them.
  clear();
  AlignmentAlgorithm& self = *this;
  self = static_cast<const AlignmentAlgorithm&>(other);
  fullAlignmentResultList_.resize(other.fullAlignmentResultList_.size(), nullptr);
  for (size_t i = 0; i < other.fullAlignmentResultList_.size(); ++i) {
    // Cloning gives each list its own objects; with shared pointers both destructors would delete
    // the same record. Source entries are dereferenced unchecked, so none may be null.
    fullAlignmentResultList_[i] = other.fullAlignmentResultList_[i]->clone();
  }
  return *this;
}

int FullAlignmentAlgorithm::clear() {
  // If the base reports failure, the records stay in place and 0 is passed on.
  if (!AlignmentAlgorithm::clear()) return 0;
  if (!deleteFullAlignmentResults()) {
    DiagnosticStream() << "Error: fullAlignmentResultList_ not cleared" << std::endl;
    return 0;
  }
  return 1;
}

int FullAlignmentAlgorithm::deleteFullAlignmentResults() {
  for (FullAlignmentResult*& result : fullAlignmentResultList_) {
    delete result;
    result = nullptr;
  }
  fullAlignmentResultList_.clear();
  return 1;
}

// An aligner without results does not count as existing, even when its base part does.
int FullAlignmentAlgorithm::exists() const {
  return AlignmentAlgorithm::exists() && !fullAlignmentResultList_.empty() ? 1 : 0;
}

int FullAlignmentAlgorithm::addFullAlignmentResult(const FullAlignmentResult& result) {
  const unsigned long max = maxAlignmentResults_;
  std::vector<FullAlignmentResult*>& list = fullAlignmentResultList_;
  if (max == 0) return 0;
  if (list.empty()) {
    list.push_back(new FullAlignmentResult(result));
    return 1;
  }
  // A list longer than the bound (the bound was lowered) takes only a
  // newcomer better than its last entry.
  if (list.size() > max && !(result.zScore() > list.back()->zScore())) return 0;
  // Finds the first entry that is strictly lower, so equal scores keep their order of arrival.
  // With a bound of 3 and scores 9, 7, 5, a new 7 goes in front of the 5, and the 5 is then
  // dropped.
  const auto before = std::find_if(list.begin(), list.end(), [&](const FullAlignmentResult* r) {
    return r->zScore() < result.zScore();
  });
  if (before != list.end()) {
    list.insert(before, new FullAlignmentResult(result));
    // A loop, because the bound may have been lowered: six entries under a bound of 4 become seven
    // here, and three are deleted.
    while (list.size() > max) {
      delete list.back();
      list.pop_back();
    }
    return 1;
  }
  // No entry is lower, so the newcomer belongs at the end and needs a free place. On a full list a
  // tie with the last entry is therefore refused.
  if (list.size() >= max) return 0;
  list.push_back(new FullAlignmentResult(result));
  return 1;
}

namespace {

template <typename Ascending, typename Descending>
int SortRange(std::vector<FullAlignmentResult*>& list, DIRECTION direction, unsigned long first,
              unsigned long last) {
  // Also catches an empty list, where any last is out of range, before iterators are formed.
  if (first > last || last >= list.size()) return 1;
  const auto begin = list.begin() + static_cast<long>(first);
  // The added 1 turns the inclusive last into the past-the-end position std::sort expects.
  const auto end = list.begin() + static_cast<long>(last) + 1;
  if (direction == DESCENDING) {
    // std::sort is not stable: records with equal keys may change places.
    std::sort(begin, end, Descending());
  } else if (direction == ASCENDING) {
    std::sort(begin, end, Ascending());
  }
  return 1;
}

}  // namespace

int FullAlignmentAlgorithm::sortByEValue(std::vector<FullAlignmentResult*>& list,
                                         DIRECTION direction, unsigned long first,
                                         unsigned long last) const {
  return SortRange<alignmentResultsListByEValueAscending, alignmentResultsListByEValueDescending>(
      list, direction, first, last);
}

// Sorting the member list by anything but falling z-score breaks the order that
// addFullAlignmentResult() searches by, so restore it before adding more results.
int FullAlignmentAlgorithm::sortByRawScore(std::vector<FullAlignmentResult*>& list,
                                           DIRECTION direction, unsigned long first,
                                           unsigned long last) const {
  return SortRange<alignmentResultsListByRawScoreAscending,
                   alignmentResultsListByRawScoreDescending>(list, direction, first, last);
}

int FullAlignmentAlgorithm::sortByZScore(std::vector<FullAlignmentResult*>& list,
                                         DIRECTION direction, unsigned long first,
                                         unsigned long last) const {
  return SortRange<alignmentResultsListByZScoreAscending, alignmentResultsListByZScoreDescending>(
      list, direction, first, last);
}

void FullAlignmentAlgorithm::info() const {
  std::ostream& out = DiagnosticStream();
  out << "#####" << std::endl << "## Begin FullAlignmentAlgorithm info" << std::endl
      << "#####" << std::endl;
  algorithmInfo();
  out << "fullAlignmentResultList_.size() == " << fullAlignmentResultList_.size() << std::endl
      << std::endl;
  for (const FullAlignmentResult* result : fullAlignmentResultList_) result->info();
  out << "#####" << std::endl << "## End FullAlignmentAlgorithm info" << std::endl << "#####"
      << std::endl << std::endl;
}

}  // namespace pelorvaine
