// AlignmentAlgorithm: abstract base of the dynamic-programming aligners; owns
// the score and trace matrices, the best cell, the alignment writers and the
// collected score distribution.
#ifndef PELORVAINE_DYNAMIC_ALIGNMENT_ALGORITHM_H
#define PELORVAINE_DYNAMIC_ALIGNMENT_ALGORITHM_H

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/matrix.h"
#include "support/seq.h"

namespace pelorvaine {

class FullAlignmentResult;
class PdbChain;

// x indexes the template and y the query; both matrices have one more row
// and column than the sequences, row 0 and column 0 being the zero border.
class AlignmentAlgorithm {
 public:
  AlignmentAlgorithm() = default;
  AlignmentAlgorithm(unsigned long xSize, unsigned long ySize);
  AlignmentAlgorithm(const AlignmentAlgorithm& other);
  virtual ~AlignmentAlgorithm();

  // Clears the target first (through the virtual clear()); self-assignment
  // does nothing.
  virtual AlignmentAlgorithm& operator=(const AlignmentAlgorithm& other);
  virtual void info() const = 0;
  virtual int clear();
  virtual int exists() const;

  // Each returns the best score, 0.0 when the sizes are wrong.
  virtual float align(const Matrix<float>& matches, const Seq<float>& insertions,
                      const Seq<float>& deletions, const Seq<float>& affineInsertions,
                      const Seq<float>& affineDeletions) = 0;
  virtual float alignWithJumps(const Matrix<float>& squareDistanceMatrix,
                               const float& maxDistance, const Matrix<float>& matches,
                               const Seq<float>& insertions, const Seq<float>& deletions,
                               const Seq<float>& affineInsertions,
                               const Seq<float>& affineDeletions);
  virtual float alignWithPowerLawGaps(const Matrix<float>& matches,
                                      const Seq<float>& insertions,
                                      const Seq<float>& deletions,
                                      const Seq<float>& affineInsertions,
                                      const Seq<float>& affineDeletions);

  virtual int printAlignment(const Seq<char>& templateSeq, const Seq<char>& querySeq,
                             const std::string& templateName, const std::string& queryName,
                             std::ostream& out) const;

  virtual int calculateZScores() = 0;
  virtual int calculateEValues() = 0;
  virtual unsigned long noOfFullAlignmentResults() const = 0;
  virtual FullAlignmentResult* fullAlignmentResult(unsigned long i) = 0;

  // Sizing; every call leaves both matrices zero-filled.
  int setMatrixSizes(unsigned long x, unsigned long y);
  int clearMatrices();
  int checkSizes(const Matrix<float>& matches, const Seq<float>& insertions,
                 const Seq<float>& deletions, const Seq<float>& affineInsertions,
                 const Seq<float>& affineDeletions) const;

  int printAlignmentScores(float& totalScore, const Matrix<float>& scoringMatrix,
                           std::ostream& out) const;
  // Lowers matrix entries of the pairs on the current path by value, so that
  // a further alignment finds another local alignment.
  int maskAlignedPairs(Matrix<float>& matrix, float value) const;
  // Replaces queryPdbChain by one residue per query position (its number in
  // equivalence_): the N, CA, C and O of the template residue aligned with
  // it, or an empty placeholder. The template's residues stand in the order
  // of the aligned template sequence; 0 when their number does not fit.
  int buildBackboneModel(const PdbChain& templatePdbChain, PdbChain& queryPdbChain) const;

  // Score distribution behind z-scores and E-values.
  int addDistributionScore(const float& score);
  int fitScoreDistribution();

  unsigned long xCoord() const { return xCoord_; }
  unsigned long yCoord() const { return yCoord_; }
  int setXCoord(unsigned long value) {
    xCoord_ = value;
    return 1;
  }
  int setYCoord(unsigned long value) {
    yCoord_ = value;
    return 1;
  }
  float bestScore() const { return alignmentMatrix_(xCoord_, yCoord_); }

  // Unchecked cell access.
  ALIGNED& traceBack(unsigned long x, unsigned long y) { return traceBackMatrix_(x, y); }
  ALIGNED traceBack(unsigned long x, unsigned long y) const { return traceBackMatrix_(x, y); }
  Matrix<ALIGNED>& traceBackMatrix() { return traceBackMatrix_; }
  float& alignmentMatrix(unsigned long x, unsigned long y) { return alignmentMatrix_(x, y); }
  float alignmentMatrix(unsigned long x, unsigned long y) const { return alignmentMatrix_(x, y); }
  Matrix<float>& alignmentMatrix() { return alignmentMatrix_; }
  float& scoringMatrix(unsigned long x, unsigned long y) { return scoringMatrix_(x, y); }
  float scoringMatrix(unsigned long x, unsigned long y) const { return scoringMatrix_(x, y); }
  Matrix<float>& scoringMatrix() { return scoringMatrix_; }
  const Matrix<float>& scoringMatrix() const { return scoringMatrix_; }

  std::string& name() { return name_; }
  const std::string& name() const { return name_; }
  float sumOfScores() const { return sumOfScores_; }
  unsigned long totalScores() const { return totalScores_; }
  unsigned long maxAlignmentResults() const { return maxAlignmentResults_; }
  int setMaxAlignmentResults(unsigned long n) {
    maxAlignmentResults_ = n;
    return 1;
  }
  unsigned long maxDistributionScores() const { return maxDistributionScores_; }
  int setMaxDistributionScores(unsigned long n) {
    maxDistributionScores_ = n;
    return 1;
  }
  std::vector<float>& distributionScoreList() { return distributionScoreList_; }
  float& distributionScore(unsigned long i) { return distributionScoreList_[i]; }
  float zScoreLambda() const { return zScoreLambda_; }
  float zScoreMu() const { return zScoreMu_; }
  float zScoreMean() const { return zScoreMean_; }
  float zScoreVariance() const { return zScoreVariance_; }

 protected:
  // The self-check block of this class, printed inside the subclasses' own.
  void algorithmInfo() const;

  // Calls visit(code, x, y) for every cell of the path from the best cell
  // back to the first code 0, and returns that end cell.
  template <typename Visit>
  std::pair<unsigned long, unsigned long> walkBack(Visit&& visit) const {
    unsigned long x = xCoord_;
    unsigned long y = yCoord_;
    for (ALIGNED code = traceBackMatrix_(x, y); code != ALIGNED_END;
         code = traceBackMatrix_(x, y)) {
      visit(code, x, y);
      if (code == ALIGNED_PAIR) {
        --x;
        --y;
      } else if (code == ALIGNED_TEMPLATE_GAP) {
        --x;
      } else {
        --y;
      }
    }
    return {x, y};
  }

  std::vector<float> distributionScoreList_;
  float zScoreLambda_ = 1.0f;
  float zScoreMu_ = 0.0f;
  float zScoreVariance_ = 0.0f;
  float zScoreMean_ = 0.0f;
  unsigned long xCoord_ = 0;
  unsigned long yCoord_ = 0;
  float sumOfScores_ = 0.0f;
  unsigned long totalScores_ = 0;
  unsigned long maxAlignmentResults_ = 10;
  unsigned long maxDistributionScores_ = 1000;
  std::string name_;
  Matrix<float> alignmentMatrix_;
  Matrix<ALIGNED> traceBackMatrix_;
  // Kept, cleared, copied, counted and printed; nothing here fills it.
  Matrix<float> scoringMatrix_;

 private:
  // One column of the written alignment: residue indices, -1 for a gap.
  struct AlignmentColumn {
    long templateIndex;
    long queryIndex;
  };
  // Leading query and template residues against gaps, the local alignment
  // walked back from the best cell, then the trailing template and query
  // residues against gaps.
  std::vector<AlignmentColumn> alignmentColumns() const;
  void copyFields(const AlignmentAlgorithm& other);
};

}  // namespace pelorvaine

#endif
