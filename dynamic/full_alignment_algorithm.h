// FullAlignmentAlgorithm: an AlignmentAlgorithm that owns a bounded list of
// result records kept in descending z-score order, with its sorts.
#ifndef PELORVAINE_DYNAMIC_FULL_ALIGNMENT_ALGORITHM_H
#define PELORVAINE_DYNAMIC_FULL_ALIGNMENT_ALGORITHM_H

#include <vector>

#include "dynamic/alignment_algorithm.h"
#include "dynamic/alignment_result.h"
#include "support/seq.h"

namespace pelorvaine {

struct alignmentResultsListByEValueAscending {
  bool operator()(const FullAlignmentResult* a, const FullAlignmentResult* b) const {
    return a->eValue() < b->eValue();
  }
};
struct alignmentResultsListByEValueDescending {
  bool operator()(const FullAlignmentResult* a, const FullAlignmentResult* b) const {
    return a->eValue() > b->eValue();
  }
};
struct alignmentResultsListByRawScoreAscending {
  bool operator()(const FullAlignmentResult* a, const FullAlignmentResult* b) const {
    return a->rawScore() < b->rawScore();
  }
};
struct alignmentResultsListByRawScoreDescending {
  bool operator()(const FullAlignmentResult* a, const FullAlignmentResult* b) const {
    return a->rawScore() > b->rawScore();
  }
};
struct alignmentResultsListByZScoreAscending {
  bool operator()(const FullAlignmentResult* a, const FullAlignmentResult* b) const {
    return a->zScore() < b->zScore();
  }
};
struct alignmentResultsListByZScoreDescending {
  bool operator()(const FullAlignmentResult* a, const FullAlignmentResult* b) const {
    return a->zScore() > b->zScore();
  }
};

class FullAlignmentAlgorithm : public AlignmentAlgorithm {
 public:
  FullAlignmentAlgorithm() = default;
  FullAlignmentAlgorithm(unsigned long xSize, unsigned long ySize)
      : AlignmentAlgorithm(xSize, ySize) {}
  // Copies every base field but no results.
  FullAlignmentAlgorithm(const FullAlignmentAlgorithm& other) : AlignmentAlgorithm(other) {}
  ~FullAlignmentAlgorithm() override;

  using AlignmentAlgorithm::operator=;
  void info() const override;
  int clear() override;
  int exists() const override;
  int calculateZScores() override;
  int calculateEValues() override;
  unsigned long noOfFullAlignmentResults() const override {
    return fullAlignmentResultList_.size();
  }
  // Unchecked.
  FullAlignmentResult* fullAlignmentResult(unsigned long i) override {
    return fullAlignmentResultList_[i];
  }
  // Clears the target, then clones every result of the source.
  virtual FullAlignmentAlgorithm& operator=(const FullAlignmentAlgorithm& other);
  virtual FullAlignmentAlgorithm* clone() const = 0;

  int deleteFullAlignmentResults();
  // Inserts a copy in descending z-score order, after equal z-scores, within
  // maxAlignmentResults_; 1 when inserted.
  int addFullAlignmentResult(const FullAlignmentResult& result);

  // Sort entries first..last (inclusive) of any list; an empty or
  // out-of-range span sorts nothing. Always 1.
  int sortByEValue(std::vector<FullAlignmentResult*>& list, DIRECTION direction,
                   unsigned long first, unsigned long last) const;
  int sortByRawScore(std::vector<FullAlignmentResult*>& list, DIRECTION direction,
                     unsigned long first, unsigned long last) const;
  int sortByZScore(std::vector<FullAlignmentResult*>& list, DIRECTION direction,
                   unsigned long first, unsigned long last) const;

 protected:
  // Owns the records it points to.
  std::vector<FullAlignmentResult*> fullAlignmentResultList_;
};

}  // namespace pelorvaine

#endif
