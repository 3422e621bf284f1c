// Test helpers of the alignment tests: match matrices from two strings, gap
// vectors, the walk back from the best cell, and a captured diagnostic
// stream.
#ifndef PELORVAINE_TESTS_DYNAMIC_ALIGNMENT_FIXTURES_H
#define PELORVAINE_TESTS_DYNAMIC_ALIGNMENT_FIXTURES_H

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dynamic/alignment_algorithm.h"
#include "support/diagnostics.h"
#include "support/matrix.h"
#include "support/seq.h"
#include "tests/support/captured_diagnostics.h"

namespace pelorvaine::testing {

// match where the letters agree, mismatch elsewhere.
inline Matrix<float> MatchMatrix(const std::string& templateSeq, const std::string& querySeq,
                                 float match, float mismatch) {
  Matrix<float> m(templateSeq.size(), querySeq.size());
  for (size_t x = 0; x < templateSeq.size(); ++x) {
    for (size_t y = 0; y < querySeq.size(); ++y) {
      m(x, y) = templateSeq[x] == querySeq[y] ? match : mismatch;
    }
  }
  return m;
}

inline Matrix<float> MatrixOf(const std::vector<std::vector<float>>& rows) {
  Matrix<float> m(rows.size(), rows.empty() ? 0 : rows[0].size());
  for (size_t x = 0; x < rows.size(); ++x) {
    for (size_t y = 0; y < rows[x].size(); ++y) m(x, y) = rows[x][y];
  }
  return m;
}

inline Seq<float> Filled(unsigned long n, float value) {
  Seq<float> seq(n);
  seq.initAllVals(value);
  return seq;
}

inline Seq<char> Letters(const std::string& text) {
  Seq<char> seq;
  for (char c : text) seq.pushBack(c);
  return seq;
}

// The codes of the path from its first cell to the best cell, and the cell
// with code 0 where it starts.
struct Path {
  std::vector<int> codes;
  std::pair<unsigned long, unsigned long> start;
};

inline Path WalkBack(AlignmentAlgorithm& aligner) {
  Path path;
  unsigned long x = aligner.xCoord();
  unsigned long y = aligner.yCoord();
  while (aligner.traceBack(x, y) != ALIGNED_END) {
    const int code = aligner.traceBack(x, y);
    path.codes.insert(path.codes.begin(), code);
    if (code == ALIGNED_PAIR) {
      --x;
      --y;
    } else if (code == ALIGNED_TEMPLATE_GAP) {
      --x;
    } else {
      --y;
    }
  }
  path.start = {x, y};
  return path;
}

}  // namespace pelorvaine::testing

#endif
