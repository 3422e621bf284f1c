// SmithWaterman: local alignment of a template (x) with a query (y) by
// Smith and Waterman's recurrence (J. Mol. Biol. 147:195, 1981) with affine
// gaps, with power-law gaps, or with spatial jumps over the template.
#ifndef PELORVAINE_DYNAMIC_SMITH_WATERMAN_H
#define PELORVAINE_DYNAMIC_SMITH_WATERMAN_H

#include "dynamic/full_alignment_algorithm.h"
#include "support/matrix.h"
#include "support/seq.h"

namespace pelorvaine {

// All scores and sums are single precision; gap scores are added (so
// penalties are negative) and both gap directions take their score from the
// template position x - 1.
class SmithWaterman : public FullAlignmentAlgorithm {
 public:
  SmithWaterman();
  // Copies every base field, the name included, but no results.
  SmithWaterman(const SmithWaterman& other) : FullAlignmentAlgorithm(other) {}
  ~SmithWaterman() override;

  using FullAlignmentAlgorithm::operator=;
  SmithWaterman& operator=(const SmithWaterman& other) {
    FullAlignmentAlgorithm::operator=(other);
    return *this;
  }
  void info() const override;

  // Affine gaps: the extension scores apply where the neighbour cell was
  // reached by the same kind of gap.
  float align(const Matrix<float>& matches, const Seq<float>& insertions,
              const Seq<float>& deletions, const Seq<float>& affineInsertions,
              const Seq<float>& affineDeletions) override;
  // The k-th step of a gap run scores coefficient * k^exponent, with
  // insertions and deletions as coefficients and the affine vectors as
  // exponents.
  float alignWithPowerLawGaps(const Matrix<float>& matches, const Seq<float>& insertions,
                              const Seq<float>& deletions, const Seq<float>& affineInsertions,
                              const Seq<float>& affineDeletions) override;
  // No single-step gaps: the template may jump over a stretch whose ends lie
  // closer than maxDistance (squared), the query over any stretch. Relies on
  // the zero fill of setMatrixSizes; the path it leaves holds codes 0 to 3.
  float alignWithJumps(const Matrix<float>& squareDistanceMatrix, const float& maxDistance,
                       const Matrix<float>& matches, const Seq<float>& insertions,
                       const Seq<float>& deletions, const Seq<float>& affineInsertions,
                       const Seq<float>& affineDeletions) override;

  SmithWaterman* clone() const override { return new SmithWaterman(*this); }

 private:
  void zeroBorder();
  // Stores the candidate of a move, floored at 0.0 with code 0, and moves the
  // best cell on when the cell reaches the best score.
  void storeCell(unsigned long x, unsigned long y, float up, float left, float diag, float& best);
  // Turns every jump on the path from the best cell into runs of codes 2 and 1.
  void rewriteJumps(const Matrix<unsigned long>& fromX, const Matrix<unsigned long>& fromY);
};

}  // namespace pelorvaine

#endif
