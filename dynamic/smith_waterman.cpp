// SmithWaterman: the three local-alignment recurrences.
#include "dynamic/smith_waterman.h"

#include <cmath>
#include <ostream>

#include "support/diagnostics.h"

namespace pelorvaine {

// Fills the score and trace-back matrices for a local alignment and records the best cell in
// xCoord_ and yCoord_. The three recurrences check the sizes, zero the border and visit the cells
// with x outside and y inside, both rising, so that the cells a score depends on are finished
// first. Two of them look back at the neighbours and let storeCell() choose the move. The jump
// variant pushes scores forward to later cells and ends in rewriteJumps(), which turns its path
// into single steps. Cell (x, y) stands for template position x - 1 and query position y - 1.
SmithWaterman::SmithWaterman() { name_ = "Local Alignment (Smith-Waterman)"; }

SmithWaterman::~SmithWaterman() {
  if (!FullAlignmentAlgorithm::clear()) {
    DiagnosticStream() << "Error: SmithWaterman object not deleted" << std::endl;
  }
}

void SmithWaterman::info() const {
  std::ostream& out = DiagnosticStream();
  out << "#####" << std::endl << "## Begin SmithWaterman info" << std::endl << "#####"
      << std::endl;
  FullAlignmentAlgorithm::info();
  out << "#####" << std::endl << "## End SmithWaterman info" << std::endl << "#####"
      << std::endl << std::endl;
}

// Row and column 0 stand for an alignment that has not begun. The recurrences read them as
// neighbours at x - 1 and y - 1, and their end code stops a trace back before an index could pass
// below 0.
void SmithWaterman::zeroBorder() {
  for (unsigned long x = 0; x < alignmentMatrix_.xSize(); ++x) {
    alignmentMatrix_(x, 0) = 0.0f;
    traceBackMatrix_(x, 0) = ALIGNED_END;
  }
  for (unsigned long y = 0; y < alignmentMatrix_.ySize(); ++y) {
    alignmentMatrix_(0, y) = 0.0f;
    traceBackMatrix_(0, y) = ALIGNED_END;
  }
}

// Left wins a tie with up, and a gap wins a tie with the diagonal.
void SmithWaterman::storeCell(unsigned long x, unsigned long y, float up, float left, float diag,
                              float& best) {
  float candidate;
  ALIGNED code;
  if (up > left) {
    candidate = up >= diag ? up : diag;
    code = up >= diag ? ALIGNED_TEMPLATE_GAP : ALIGNED_PAIR;
  } else {
    candidate = left >= diag ? left : diag;
    code = left >= diag ? ALIGNED_QUERY_GAP : ALIGNED_PAIR;
  }
  // A negative sum means that starting afresh is better. A candidate of exactly 0.0 is not caught
  // here and keeps the code of its move.
  if (candidate < 0.0f) {
    candidate = 0.0f;
    code = ALIGNED_END;
  }
  alignmentMatrix_(x, y) = candidate;
  traceBackMatrix_(x, y) = code;
  // With >= the last of several equally good cells in scan order wins. As best starts at 0.0, even
  // a cell scoring 0.0 moves the coordinates.
  if (candidate >= best) {
    best = candidate;
    xCoord_ = x;
    yCoord_ = y;
  }
}

float SmithWaterman::align(const Matrix<float>& matches, const Seq<float>& insertions,
                           const Seq<float>& deletions, const Seq<float>& affineInsertions,
                           const Seq<float>& affineDeletions) {
  // The caller cannot tell this 0.0 from an alignment in which nothing scored above zero.
  if (!checkSizes(matches, insertions, deletions, affineInsertions, affineDeletions)) {
    return 0.0f;
  }
  zeroBorder();
  float best = 0.0f;
  // References to the members, so the loop sees what storeCell() has just written.
  const Matrix<float>& A = alignmentMatrix_;
  const Matrix<ALIGNED>& T = traceBackMatrix_;
  for (unsigned long x = 1; x < A.xSize(); ++x) {
    for (unsigned long y = 1; y < A.ySize(); ++y) {
      // The neighbour's code decides between opening and extending. From a neighbour at 5.0, with
      // a deletion of -2.0 and an affine deletion of -0.5, the move gives 3.0 after another kind
      // of step and 4.5 after a template gap.
      const float up = A(x - 1, y) + (T(x - 1, y) == ALIGNED_TEMPLATE_GAP ? affineDeletions(x - 1)
                                                                          : deletions(x - 1));
      const float left = A(x, y - 1) + (T(x, y - 1) == ALIGNED_QUERY_GAP ? affineInsertions(x - 1)
                                                                         : insertions(x - 1));
      const float diag = A(x - 1, y - 1) + matches(x - 1, y - 1);
      storeCell(x, y, up, left, diag, best);
    }
  }
  return best;
}

float SmithWaterman::alignWithPowerLawGaps(const Matrix<float>& matches,
                                           const Seq<float>& insertions,
                                           const Seq<float>& deletions,
                                           const Seq<float>& affineInsertions,
                                           const Seq<float>& affineDeletions) {
  if (!checkSizes(matches, insertions, deletions, affineInsertions, affineDeletions)) {
    return 0.0f;
  }
  zeroBorder();
  const Matrix<float>& A = alignmentMatrix_;
  const Matrix<ALIGNED>& T = traceBackMatrix_;
  // Length of the gap run that ends in each cell.
  Matrix<unsigned long> upRun(A.xSize(), A.ySize());
  // Both run matrices are written only where a gap move wins; all other cells are counted on to
  // hold 0, which makes the next gap start at step 1.
  Matrix<unsigned long> leftRun(A.xSize(), A.ySize());
  float best = 0.0f;
  for (unsigned long x = 1; x < A.xSize(); ++x) {
    for (unsigned long y = 1; y < A.ySize(); ++y) {
      const float upSteps = static_cast<float>(upRun(x - 1, y) + 1);
      const float leftSteps = static_cast<float>(leftRun(x, y - 1) + 1);
      // Each step adds its own share, so the run's cost is a sum. With coefficient -2 and exponent
      // 0.5, the first step adds -2 and the second about -2.83, together about -4.83.
      const float up = A(x - 1, y) + deletions(x - 1) * powf(upSteps, affineDeletions(x - 1));
      const float left =
          A(x, y - 1) + insertions(x - 1) * powf(leftSteps, affineInsertions(x - 1));
      const float diag = A(x - 1, y - 1) + matches(x - 1, y - 1);
      storeCell(x, y, up, left, diag, best);
      // Has to follow storeCell(), which decides the code. A cell floored to the end code matches
      // neither test, so its runs stay at 0.
      if (T(x, y) == ALIGNED_TEMPLATE_GAP) upRun(x, y) = upRun(x - 1, y) + 1;
      if (T(x, y) == ALIGNED_QUERY_GAP) leftRun(x, y) = leftRun(x, y - 1) + 1;
    }
  }
  return best;
}

float SmithWaterman::alignWithJumps(const Matrix<float>& squareDistanceMatrix,
                                    const float& maxDistance, const Matrix<float>& matches,
                                    const Seq<float>& insertions, const Seq<float>& deletions,
                                    const Seq<float>& affineInsertions,
                                    const Seq<float>& affineDeletions) {
  std::ostream& err = DiagnosticStream();
  if (squareDistanceMatrix.xSize() != matches.xSize()) {
    err << "Error: squareDistanceMatrix.xSize() == " << squareDistanceMatrix.xSize() << std::endl
        << "Error: matches.xSize() == " << matches.xSize() << std::endl
        << "Error: squareDistanceMatrix.xSize() != matches.xSize()" << std::endl;
    return 0.0f;
  }
  // Both sides are compared with the template length, because the matrix holds distances between
  // pairs of template positions.
  if (squareDistanceMatrix.ySize() != matches.xSize()) {
    err << "Error: squareDistanceMatrix.ySize() == " << squareDistanceMatrix.ySize() << std::endl
        << "Error: matches.xSize() == " << matches.xSize() << std::endl
        << "Error: squareDistanceMatrix.ySize() != matches.xSize()" << std::endl;
    return 0.0f;
  }
  if (!checkSizes(matches, insertions, deletions, affineInsertions, affineDeletions)) {
    return 0.0f;
  }
  // Resets only row and column 0. The inner cells must already be zero, since push() and the
  // diagonal test compare against what they hold.
  zeroBorder();
  Matrix<float>& A = alignmentMatrix_;
  Matrix<ALIGNED>& T = traceBackMatrix_;
  const unsigned long xEnd = A.xSize();
  const unsigned long yEnd = A.ySize();
  // Origin of the jump that landed in each cell.
  Matrix<unsigned long> fromX(xEnd, yEnd);
  Matrix<unsigned long> fromY(xEnd, yEnd);
  const auto push = [&](unsigned long x2, unsigned long y2, float c, unsigned long x,
                        unsigned long y) {
    // Strictly greater, so the first of several equal jumps keeps the cell. Over zeroed cells this
    // also discards any jump that would land at 0.0 or less.
    if (c <= A(x2, y2)) return;
    A(x2, y2) = c;
    T(x2, y2) = ALIGNED_JUMP;
    fromX(x2, y2) = x;
    fromY(x2, y2) = y;
  };
  float best = 0.0f;
  for (unsigned long x = 1; x < xEnd; ++x) {
    for (unsigned long y = 1; y < yEnd; ++y) {
      // A value pushed by a jump stays unless the diagonal beats it, and only
      // a diagonal value can make the best cell.
      const float diag = A(x - 1, y - 1) + matches(x - 1, y - 1);
      if (diag > A(x, y)) {
        A(x, y) = diag < 0.0f ? 0.0f : diag;
        T(x, y) = diag < 0.0f ? ALIGNED_END : ALIGNED_PAIR;
        fromX(x, y) = 0;
        fromY(x, y) = 0;
        if (A(x, y) >= best) {
          best = A(x, y);
          xCoord_ = x;
          yCoord_ = y;
        }
      }
      // Final at this point: jumps into this cell come only from cells earlier in the scan, and
      // the diagonal has just been settled.
      const float here = A(x, y);
      for (unsigned long x2 = x + 1; x2 < xEnd; ++x2) {
        const float d = squareDistanceMatrix(x2 - 1, x - 1);
        if (0.0f < d && d < maxDistance) push(x2, y, here + deletions(x2 - 1), x, y);
      }
      // One flat insertion score, however many query positions are skipped.
      for (unsigned long y2 = y + 1; y2 < yEnd; ++y2) push(x, y2, here + insertions(x - 1), x, y);
      for (unsigned long x2 = x + 1; x2 < xEnd; ++x2) {
        const float d = squareDistanceMatrix(x2 - 1, x - 1);
        if (!(d > 0.0f)) continue;
        // A jump in both directions pays one deletion and one insertion, both read at the landing
        // position, whatever its length.
        const float c = here + deletions(x2 - 1) + insertions(x2 - 1);
        for (unsigned long y2 = y + 1; y2 < yEnd; ++y2) {
          const float k = static_cast<float>(y2 - y);
          // Distances are squared, so the reach grows with k * k. With maxDistance 16 and d 50, k
          // = 1 fails (50 against 16) and k = 2 passes (50 against 64).
          if (d < maxDistance * k * k) push(x2, y2, c, x, y);
        }
      }
    }
  }
  rewriteJumps(fromX, fromY);
  return best;
}

// Each step lowers x or y, so the walk ends at a cell with the end code. Cells overwritten on the
// way may have belonged to other paths; afterwards only the path from the best cell can be relied
// on.
void SmithWaterman::rewriteJumps(const Matrix<unsigned long>& fromX,
                                 const Matrix<unsigned long>& fromY) {
  Matrix<ALIGNED>& T = traceBackMatrix_;
  unsigned long x = xCoord_;
  unsigned long y = yCoord_;
  while (T(x, y) != ALIGNED_END) {
    switch (T(x, y)) {
      case ALIGNED_JUMP: {
        const unsigned long fx = fromX(x, y);
        const unsigned long fy = fromY(x, y);
        // Walks the template part first, then the query part. A jump from (2, 3) to (4, 5) marks
        // (4, 5) and (3, 5) as template gaps, (2, 5) and (2, 4) as query gaps, and arrives at (2,
        // 3), whose own code is read next.
        for (; x > fx; --x) T(x, y) = ALIGNED_TEMPLATE_GAP;
        for (; y > fy; --y) T(x, y) = ALIGNED_QUERY_GAP;
        break;
      }
      case ALIGNED_PAIR:
        --x;
        --y;
        break;
      case ALIGNED_TEMPLATE_GAP:
        --x;
        break;
      default:
        --y;
        break;
    }
  }
}

}  // namespace pelorvaine
