// Seq<T>: growable one-dimensional sequence over one vector, with sorting;
// also the trace codes of alignment matrices and the sort direction.
#ifndef PELORVAINE_SUPPORT_SEQ_H
#define PELORVAINE_SUPPORT_SEQ_H

#include <algorithm>
#include <vector>

namespace pelorvaine {

// Trace code of a cell of an alignment traceback matrix. Any int value can
// be stored.
enum ALIGNED : int {
  ALIGNED_END = 0,           // end of an alignment path
  ALIGNED_QUERY_GAP = 1,     // query residue against a gap: back in the second index
  ALIGNED_TEMPLATE_GAP = 2,  // template residue against a gap: back in the first index
  ALIGNED_PAIR = 3,          // aligned pair: back in both
  ALIGNED_JUMP = 4,          // pending jump of the jumping aligner
};

// Sort direction; any other value leaves a sequence unsorted.
enum DIRECTION : int { ASCENDING = 0, DESCENDING = 1 };

template <typename T>
bool seqAscending(const T& a, const T& b) {
  return a < b;
}

template <typename T>
bool seqDescending(const T& a, const T& b) {
  return a > b;
}

template <typename T>
class Seq {
 public:
  Seq() = default;
  explicit Seq(unsigned long n) { setSize(n); }
  Seq(const Seq&) = default;
  Seq& operator=(const Seq&) = default;

  unsigned long size() const { return seq_.size(); }
  int exists() const { return seq_.empty() ? 0 : 1; }

  // Grows with zero-valued elements or drops the tail.
  int setSize(unsigned long n) {
    seq_.resize(n);
    return 1;
  }

  int clear() {
    seq_.clear();
    return 1;
  }

  void initAllVals(const T& value) { std::fill(seq_.begin(), seq_.end(), value); }

  int pushBack(const T& value) {
    seq_.push_back(value);
    return 1;
  }

  // Unchecked.
  T& operator()(unsigned long i) { return seq_[i]; }
  const T& operator()(unsigned long i) const { return seq_[i]; }

  // Sorts elements first to last inclusive (unstable).
  int qsort(unsigned long first, unsigned long last, DIRECTION direction) {
    const auto begin = seq_.begin() + static_cast<long>(first);
    const auto end = seq_.begin() + static_cast<long>(last) + 1;
    if (direction == ASCENDING) {
      std::sort(begin, end, seqAscending<T>);
    } else if (direction == DESCENDING) {
      std::sort(begin, end, seqDescending<T>);
    }
    return 1;
  }

  int qsort(DIRECTION direction) {
    if (seq_.empty()) return 1;
    return qsort(0, seq_.size() - 1, direction);
  }

 private:
  std::vector<T> seq_;
};

}  // namespace pelorvaine

#endif
