// AlignmentAlgorithm: matrices, size checks, walk back, writers and masking
// shared by every aligner.
#include "dynamic/alignment_algorithm.h"

#include <algorithm>
#include <cstdio>

#include "support/diagnostics.h"

namespace pelorvaine {

// Holds the score and trace matrices that a subclass fills, and turns the finished trace into
// output. Sizing comes first, then the subclass writes the cells and sets xCoord_ and yCoord_ to
// the best one. The column builder and the masking both follow the trace back from that cell, and
// the two writers print from the columns. Because they all share this state, they describe the
// latest alignment, until clear() or a new sizing wipes it.
AlignmentAlgorithm::AlignmentAlgorithm(unsigned long xSize, unsigned long ySize) {
  setMatrixSizes(xSize, ySize);
}

AlignmentAlgorithm::AlignmentAlgorithm(const AlignmentAlgorithm& other) { copyFields(other); }

AlignmentAlgorithm::~AlignmentAlgorithm() {
  // The qualified name spells out that only this class's clear() can run here, the subclass part
  // being already destroyed. A destructor has no result to return, so a failure is just reported.
  if (!AlignmentAlgorithm::clear()) {
    DiagnosticStream() << "Error: AlignmentAlgorithm object not deleted" << std::endl;
  }
}

AlignmentAlgorithm& AlignmentAlgorithm::operator=(const AlignmentAlgorithm& other) {
  // Without this test clear() would wipe the source before it is copied.
  if (this == &other) return *this;
  clear();
  copyFields(other);
  return *this;
}

// Shared by the copy constructor and the assignment. A new field must be added here and in
// clear(), or copies and cleared objects will carry a wrong value.
void AlignmentAlgorithm::copyFields(const AlignmentAlgorithm& other) {
  distributionScoreList_ = other.distributionScoreList_;
  zScoreLambda_ = other.zScoreLambda_;
  zScoreMu_ = other.zScoreMu_;
  zScoreVariance_ = other.zScoreVariance_;
  zScoreMean_ = other.zScoreMean_;
  xCoord_ = other.xCoord_;
  yCoord_ = other.yCoord_;
  sumOfScores_ = other.sumOfScores_;
  totalScores_ = other.totalScores_;
  maxAlignmentResults_ = other.maxAlignmentResults_;
  maxDistributionScores_ = other.maxDistributionScores_;
  name_ = other.name_;
  alignmentMatrix_ = other.alignmentMatrix_;
  traceBackMatrix_ = other.traceBackMatrix_;
  scoringMatrix_ = other.scoringMatrix_;
}

// Frees the matrices first: if that fails, it returns 0 with the remaining fields untouched.
int AlignmentAlgorithm::clear() {
  if (!clearMatrices()) {
    DiagnosticStream() << "Error: alignment_ and traceback_ matrices not cleared" << std::endl;
    return 0;
  }
  scoringMatrix_.clear();
  distributionScoreList_.clear();
  // These repeat the initial values in the class definition and must stay equal to them. The two
  // limits also return to 10 and 1000, so a caller's own settings have to be made again after a
  // clear or an assignment.
  zScoreLambda_ = 1.0f;
  zScoreMu_ = 0.0f;
  zScoreVariance_ = 0.0f;
  zScoreMean_ = 0.0f;
  xCoord_ = 0;
  yCoord_ = 0;
  sumOfScores_ = 0.0f;
  totalScores_ = 0;
  maxAlignmentResults_ = 10;
  maxDistributionScores_ = 1000;
  name_.clear();
  return 1;
}

// Only stored data counts: a name, coordinates or changed limits do not make the object exist.
int AlignmentAlgorithm::exists() const {
  return !distributionScoreList_.empty() || alignmentMatrix_.exists() ||
                 traceBackMatrix_.exists() || scoringMatrix_.exists()
             ? 1
             : 0;
}

// Default for aligners without this mode. The 0.0 is the same value that reports wrong sizes, so a
// caller cannot tell the two apart.
float AlignmentAlgorithm::alignWithJumps(const Matrix<float>&, const float&, const Matrix<float>&,
                                         const Seq<float>&, const Seq<float>&, const Seq<float>&,
                                         const Seq<float>&) {
  return 0.0f;
}

float AlignmentAlgorithm::alignWithPowerLawGaps(const Matrix<float>&, const Seq<float>&,
                                                const Seq<float>&, const Seq<float>&,
                                                const Seq<float>&) {
  return 0.0f;
}

// Sizes include the border: a template of 120 and a query of 80 residues need 121 and 81. The best
// cell is not reset, so xCoord_ and yCoord_ must be set again before the path is read.
int AlignmentAlgorithm::setMatrixSizes(unsigned long x, unsigned long y) {
  alignmentMatrix_.setSizes(x, y);
  alignmentMatrix_.initAllVals(0.0f);
  traceBackMatrix_.setSizes(x, y);
  // With the end code in every cell, a walk stops at the border and at any cell the aligner leaves
  // unwritten.
  traceBackMatrix_.initAllVals(ALIGNED_END);
  return 1;
}

int AlignmentAlgorithm::clearMatrices() {
  if (!alignmentMatrix_.clear()) return 0;
  return traceBackMatrix_.clear();
}

// Checks that an aligner can index everything it is given, and reports the first mismatch.
// Matrices that were never sized fail as well, since 0 cannot equal a size plus one.
int AlignmentAlgorithm::checkSizes(const Matrix<float>& matches, const Seq<float>& insertions,
                                   const Seq<float>& deletions,
                                   const Seq<float>& affineInsertions,
                                   const Seq<float>& affineDeletions) const {
  std::ostream& err = DiagnosticStream();
  if (alignmentMatrix_.xSize() != traceBackMatrix_.xSize()) {
    err << "Error: alignmentMatrix_.xSize() == " << alignmentMatrix_.xSize()
        << ", and  traceBackMatrix_.xSize () == " << traceBackMatrix_.xSize() << " do not match"
        << std::endl;
    return 0;
  }
  if (alignmentMatrix_.xSize() != matches.xSize() + 1) {
    err << "Error: alignmentMatrix_.xSize() == " << alignmentMatrix_.xSize()
        << ", and matches.xSize()+1 == " << matches.xSize() + 1 << " do not match" << std::endl;
    return 0;
  }
  if (alignmentMatrix_.ySize() != traceBackMatrix_.ySize()) {
    err << "Error: alignmentMatrix_.ySize() == " << alignmentMatrix_.ySize()
        << ", and traceBackMatrix_.ySize() == " << traceBackMatrix_.ySize() << " do not match"
        << std::endl;
    return 0;
  }
  if (alignmentMatrix_.ySize() != matches.ySize() + 1) {
    err << "Error: alignmentMatrix_.ySize() == " << alignmentMatrix_.ySize()
        << ", and matches.ySize()+1 == " << matches.ySize() + 1 << " do not match" << std::endl;
    return 0;
  }
  const unsigned long n = matches.xSize();
  // All four gap lists run along the template, so gap scores depend on the template position and
  // none is needed per query residue.
  if (insertions.size() != n || deletions.size() != n || affineInsertions.size() != n ||
      affineDeletions.size() != n) {
    err << "Error: matches.xSize() == " << n << std::endl
        << "Error: insertions.size() == " << insertions.size() << std::endl
        << "Error: deletions.size() == " << deletions.size() << std::endl
        << "Error: affineInsertions.size() == " << affineInsertions.size() << std::endl
        << "Error: affineDeletions.size() == " << affineDeletions.size() << std::endl
        << "Error: they should all match" << std::endl;
    return 0;
  }
  return 1;
}

// Example: template of 5, query of 4, best cell (4,3), two pair codes leading back to the end cell
// (2,1). The columns are query 0, template 0 and 1, the pairs (2,1) and (3,2), template 4, and
// query 3. Each residue of both sequences thus appears exactly once.
std::vector<AlignmentAlgorithm::AlignmentColumn> AlignmentAlgorithm::alignmentColumns() const {
  const long templateLength = static_cast<long>(traceBackMatrix_.xSize()) - 1;
  const long queryLength = static_cast<long>(traceBackMatrix_.ySize()) - 1;

  // The local alignment, collected from its end backwards.
  std::vector<AlignmentColumn> local;
  const auto end = walkBack([&local](ALIGNED code, unsigned long x, unsigned long y) {
    // Cell (x,y) stands for residues x - 1 and y - 1 because of the border.
    const long templateIndex = static_cast<long>(x) - 1;
    const long queryIndex = static_cast<long>(y) - 1;
    if (code == ALIGNED_PAIR) {
      local.push_back({templateIndex, queryIndex});
    } else if (code == ALIGNED_TEMPLATE_GAP) {
      local.push_back({templateIndex, -1});
    } else {
      local.push_back({-1, queryIndex});
    }
  });
  // The end cell is not part of the alignment, so its coordinates equal the numbers of residues
  // that come before it.
  const long x = static_cast<long>(end.first);
  const long y = static_cast<long>(end.second);

  std::vector<AlignmentColumn> columns;
  for (long j = 0; j < y; ++j) columns.push_back({-1, j});
  for (long i = 0; i < x; ++i) columns.push_back({i, -1});
  // The walk collected the columns from last to first, hence the reverse iterators.
  columns.insert(columns.end(), local.rbegin(), local.rend());
  for (long i = static_cast<long>(xCoord_); i < templateLength; ++i) columns.push_back({i, -1});
  for (long j = static_cast<long>(yCoord_); j < queryLength; ++j) columns.push_back({-1, j});
  return columns;
}

namespace {

// Text in lines of 60 characters; a line that fills its 60 is followed by an
// empty one.
void WriteWrapped(const std::string& text, std::ostream& out) {
  for (size_t i = 0; i < text.size(); ++i) {
    out << text[i];
    if ((i + 1) % 60 == 0) out << '\n';
  }
  out << '\n';
}

}  // namespace

int AlignmentAlgorithm::printAlignment(const Seq<char>& templateSeq, const Seq<char>& querySeq,
                                       const std::string& templateName,
                                       const std::string& queryName, std::ostream& out) const {
  // A missing sequence returns 0 silently, while a wrong length is also reported.
  if (!templateSeq.exists() || !querySeq.exists()) return 0;
  std::ostream& err = DiagnosticStream();
  if (templateSeq.size() != traceBackMatrix_.xSize() - 1) {
    err << "Error: templateSeq.size() must be (traceBackMatrix_.xSize() - 1) == "
        << traceBackMatrix_.xSize() - 1 << std::endl
        << "Error: templateSeq.size() == " << templateSeq.size() << std::endl;
    return 0;
  }
  if (querySeq.size() != traceBackMatrix_.ySize() - 1) {
    err << "Error: querySeq.size() must be (traceBackMatrix_.ySize() - 1) == "
        << traceBackMatrix_.ySize() - 1 << std::endl
        << "Error: querySeq.size() == " << querySeq.size() << std::endl;
    return 0;
  }
  std::string templateLine;
  std::string queryLine;
  for (const AlignmentColumn& column : alignmentColumns()) {
    // The sign is tested before the cast, since -1 would become a huge unsigned index. Each column
    // adds one character to both lines, so they stay equal in length and wrap at the same places.
    templateLine += column.templateIndex < 0
                        ? '-'
                        : templateSeq(static_cast<unsigned long>(column.templateIndex));
    queryLine +=
        column.queryIndex < 0 ? '-' : querySeq(static_cast<unsigned long>(column.queryIndex));
  }
  out << "# Template\n>" << templateName << '\n';
  WriteWrapped(templateLine, out);
  out << "# Query\n>" << queryName << '\n';
  WriteWrapped(queryLine, out);
  return 1;
}

// Sums the matrix entries of the aligned pairs alone. Gap costs are left out, so the total can
// differ from bestScore(). When a check fails, totalScore keeps the caller's value.
int AlignmentAlgorithm::printAlignmentScores(float& totalScore, const Matrix<float>& scoringMatrix,
                                             std::ostream& out) const {
  if (!scoringMatrix.exists()) return 0;
  std::ostream& err = DiagnosticStream();
  if (scoringMatrix.xSize() != traceBackMatrix_.xSize() - 1) {
    err << "Error: scoringMatrix.xSize() must be (traceBackMatrix_.xSize() - 1) == "
        << traceBackMatrix_.xSize() - 1 << std::endl
        << "Error: scoringMatrix.xSize() == " << scoringMatrix.xSize() << std::endl;
    return 0;
  }
  if (scoringMatrix.ySize() != traceBackMatrix_.ySize() - 1) {
    err << "Error: scoringMatrix.ySize() must be (traceBackMatrix_.ySize() - 1) == "
        << traceBackMatrix_.ySize() - 1 << std::endl
        << "Error: scoringMatrix.ySize() == " << scoringMatrix.ySize() << std::endl;
    return 0;
  }
  totalScore = 0.0f;
  unsigned long item = 0;
  for (const AlignmentColumn& column : alignmentColumns()) {
    if (column.templateIndex < 0 || column.queryIndex < 0) {
      out << "==";
    } else {
      const float entry = scoringMatrix(static_cast<unsigned long>(column.templateIndex),
                                        static_cast<unsigned long>(column.queryIndex));
      char text[32];
      std::snprintf(text, sizeof text, "%6.2f", static_cast<double>(entry));
      out << text;
      totalScore += entry;
    }
    ++item;
    // Breaking after 60 items, as the sequence writer does after 60 characters, lets a score be
    // matched to its alignment column by line and position.
    out << (item % 60 == 0 ? '\n' : ' ');
  }
  out << '\n';
  return 1;
}

// Must run while the path to be masked is still in the trace matrix, and changes only the matrix
// passed in. With value 100 a pair entry of 3.5 becomes -96.5; entries at gaps stay as they are.
// The matrix has to cover the path, as its size is not checked here.
int AlignmentAlgorithm::maskAlignedPairs(Matrix<float>& matrix, float value) const {
  walkBack([&matrix, value](ALIGNED code, unsigned long x, unsigned long y) {
    if (code == ALIGNED_PAIR) matrix(x - 1, y - 1) -= value;
  });
  return 1;
}

void AlignmentAlgorithm::algorithmInfo() const {
  std::ostream& out = DiagnosticStream();
  out << "#####" << std::endl << "## Begin AlignmentAlgorithm info" << std::endl
      << "#####" << std::endl;
  out << "zScoreLambda_ == " << zScoreLambda_ << std::endl << std::endl;
  out << "zScoreMu_ == " << zScoreMu_ << std::endl << std::endl;
  out << "zScoreVariance_ == " << zScoreVariance_ << std::endl << std::endl;
  out << "xCoord_ == " << xCoord_ << std::endl << std::endl;
  out << "yCoord_ == " << yCoord_ << std::endl << std::endl;
  out << "sumOfScores_ == " << sumOfScores_ << std::endl << std::endl;
  out << "totalScores_ == " << totalScores_ << std::endl << std::endl;
  out << "maxAlignmentResults_ == " << maxAlignmentResults_ << std::endl << std::endl;
  out << "maxDistributionScores_ == " << maxDistributionScores_ << std::endl << std::endl;
  out << "name_ == " << name_ << std::endl << std::endl;
  // Only the length of the list is printed, not its scores.
  out << "distributionScoreList_ size == " << distributionScoreList_.size() << std::endl
      << std::endl;
  out << "alignmentMatrix_:-" << std::endl;
  alignmentMatrix_.info();
  out << "traceBackMatrix_:-" << std::endl;
  traceBackMatrix_.info();
  out << "scoringMatrix_:-" << std::endl;
  scoringMatrix_.info();
  out << "#####" << std::endl << "## End AlignmentAlgorithm info" << std::endl << "#####"
      << std::endl << std::endl;
}

}  // namespace pelorvaine
