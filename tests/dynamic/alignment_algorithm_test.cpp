// Tests of the alignment framework: sizing and size checks, the two writers,
// masking, and clearing and assignment (through SmithWaterman, the concrete
// aligner).
#include "dynamic/alignment_algorithm.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "dynamic/smith_waterman.h"
#include "tests/dynamic/alignment_fixtures.h"

namespace pelorvaine {
namespace {

using testing::DiagnosticsTest;
using testing::Filled;
using testing::Letters;
using testing::MatchMatrix;

using AlignmentAlgorithmTest = DiagnosticsTest;

// HEAGAWGHEE against PAWHEAE aligns HEA with HEA, from (0, 3) to (3, 6).
void AlignHeagawghee(SmithWaterman& sw, Matrix<float>& matches) {
  // A match scores 3 and a mismatch -1, so HEA on HEA gives 9. Joining AW and HE across the extra
  // G would give 12 less at least 4 for the gap, which is lower. The matrix is handed back because
  // the score and mask tests compare against it.
  matches = MatchMatrix("HEAGAWGHEE", "PAWHEAE", 3, -1);
  // Both matrices need one row and one column more than the 10 by 7 letter pairs.
  sw.setMatrixSizes(11, 8);
  // The same ten-entry lists serve both sequences, although the query has only seven letters.
  const Seq<float> opening = Filled(10, -4);
  const Seq<float> extension = Filled(10, -1);
  sw.align(matches, opening, opening, extension, extension);
}

TEST_F(AlignmentAlgorithmTest, SetMatrixSizesZeroFillsAlsoAtTheSameSize) {
  SmithWaterman sw;
  Matrix<float> matches;
  AlignHeagawghee(sw, matches);
  // Shows that the matrix held scores beforehand; without this the zero checks below could pass on
  // an untouched matrix.
  ASSERT_GT(sw.alignmentMatrix(3, 6), 0.0f);
  EXPECT_EQ(sw.setMatrixSizes(11, 8), 1);
  for (unsigned long x = 0; x < 11; ++x) {
    for (unsigned long y = 0; y < 8; ++y) {
      EXPECT_EQ(sw.alignmentMatrix(x, y), 0.0f);
      // ALIGNED_END is the state of an empty trace cell, so a resized trace leads nowhere.
      EXPECT_EQ(sw.traceBack(x, y), ALIGNED_END);
    }
  }
}

TEST_F(AlignmentAlgorithmTest, CheckSizesMessages) {
  struct Case {
    unsigned long ax, ay, tx, ty;  // alignment and trace matrix sizes
    std::string message;
  };
  // A 2 by 2 match matrix calls for 3 by 3 here. In the first and third cases the 4 also disagrees
  // with the matches, yet only the trace matrix is named: that comparison comes first and the
  // check stops at the first failure. The other two cases make both matrices agree so that the
  // comparison with the matches is reached.
  const std::vector<Case> cases = {
      {4, 3, 3, 3,
       "Error: alignmentMatrix_.xSize() == 4, and  traceBackMatrix_.xSize () == 3 do not "
       "match\n"},
      {4, 3, 4, 3, "Error: alignmentMatrix_.xSize() == 4, and matches.xSize()+1 == 3 do not match\n"},
      {3, 4, 3, 3,
       "Error: alignmentMatrix_.ySize() == 4, and traceBackMatrix_.ySize() == 3 do not match\n"},
      {3, 4, 3, 4, "Error: alignmentMatrix_.ySize() == 4, and matches.ySize()+1 == 3 do not match\n"},
  };
  const Matrix<float> matches(2, 2);
  const Seq<float> gaps = Filled(2, -1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Messages pile up in the stream, so it is emptied before each case.
    diagnostics_.str("");
    SmithWaterman sw;
    // The matrices are sized one by one, because setMatrixSizes would keep them in step and no
    // mismatch could arise.
    sw.alignmentMatrix().setSizes(c.ax, c.ay);
    sw.traceBackMatrix().setSizes(c.tx, c.ty);
    EXPECT_EQ(sw.checkSizes(matches, gaps, gaps, gaps, gaps), 0);
    EXPECT_EQ(Diagnostics(), c.message);
  }
  SmithWaterman sw;
  sw.setMatrixSizes(3, 3);
  EXPECT_EQ(sw.checkSizes(matches, gaps, gaps, gaps, gaps), 1);
}

// When align is set, the sequences must be HEAGAWGHEE and PAWHEAE, since AlignHeagawghee always
// aligns those two. Otherwise the matrices are only sized and stay zero.
struct WriterCase {
  const char* name;
  std::string templateSeq, querySeq;
  bool align;
  std::string expected;
};

TEST_F(AlignmentAlgorithmTest, PrintAlignmentGoldenTexts) {
  const std::string thirty = "ACDEFGHIKLMNPQRSTVWYACDEFGHIKL";
  const std::string dashes(30, '-');
  // In the first case the unaligned PAW comes before the shared HEA, then the template's remaining
  // GAWGHEE, then the query's last E: 3 + 3 + 7 + 1 = 14 columns. In the last case 30 + 30 columns
  // fill a line exactly, so the break at column 60 and the closing one together leave an empty
  // line.
  const std::vector<WriterCase> cases = {
      {"local alignment", "HEAGAWGHEE", "PAWHEAE", true,
       "# Template\n>tmpl\n---HEAGAWGHEE-\n# Query\n>qry\nPAWHEA-------E\n"},
      // Best cell (0, 0): template residues against gaps, then the query's.
      {"empty alignment", "AB", "C", false, "# Template\n>tmpl\nAB-\n# Query\n>qry\n--C\n"},
      {"sixty columns", thirty, thirty, false,
       "# Template\n>tmpl\n" + thirty + dashes + "\n\n# Query\n>qry\n" + dashes + thirty +
           "\n\n"},
  };
  for (const WriterCase& c : cases) {
    SCOPED_TRACE(c.name);
    SmithWaterman sw;
    Matrix<float> matches;
    if (c.align) {
      AlignHeagawghee(sw, matches);
    } else {
      sw.setMatrixSizes(c.templateSeq.size() + 1, c.querySeq.size() + 1);
    }
    std::ostringstream out;
    EXPECT_EQ(sw.printAlignment(Letters(c.templateSeq), Letters(c.querySeq), "tmpl", "qry", out),
              1);
    EXPECT_EQ(out.str(), c.expected);
  }
  EXPECT_EQ(Diagnostics(), "");
}

TEST_F(AlignmentAlgorithmTest, PrintAlignmentRefusals) {
  SmithWaterman sw;
  // These sizes accept a template of two letters and a query of one.
  sw.setMatrixSizes(3, 2);
  std::ostringstream out;
  // An empty sequence is refused without a message, unlike a wrong length.
  EXPECT_EQ(sw.printAlignment(Seq<char>(), Letters("A"), "t", "q", out), 0);
  EXPECT_EQ(Diagnostics(), "");
  EXPECT_EQ(sw.printAlignment(Letters("ABC"), Letters("A"), "t", "q", out), 0);
  EXPECT_EQ(sw.printAlignment(Letters("AB"), Letters("AB"), "t", "q", out), 0);
  // The text of both refused calls is collected here, two lines for each: the length required,
  // then the length given.
  EXPECT_EQ(Diagnostics(),
            "Error: templateSeq.size() must be (traceBackMatrix_.xSize() - 1) == 2\n"
            "Error: templateSeq.size() == 3\n"
            "Error: querySeq.size() must be (traceBackMatrix_.ySize() - 1) == 1\n"
            "Error: querySeq.size() == 2\n");
  EXPECT_EQ(out.str(), "");
}

TEST_F(AlignmentAlgorithmTest, PrintAlignmentScoresListsAlignedEntries) {
  SmithWaterman sw;
  Matrix<float> matches;
  AlignHeagawghee(sw, matches);
  std::ostringstream out;
  // Starting from -1 shows that the total is set and not added to, as adding would end at 8.
  float total = -1.0f;
  EXPECT_EQ(sw.printAlignmentScores(total, matches, out), 1);
  // Each column of the printed alignment has an entry, with == where a letter faces a gap: 3 + 3 +
  // 8 = 14.
  EXPECT_EQ(out.str(), "== == ==   3.00   3.00   3.00 == == == == == == == == \n");
  EXPECT_FLOAT_EQ(total, 9.0f);

  // An empty matrix is refused silently, so the messages below come from the 9 by 7 matrix alone.
  EXPECT_EQ(sw.printAlignmentScores(total, Matrix<float>(), out), 0);
  EXPECT_EQ(sw.printAlignmentScores(total, Matrix<float>(9, 7), out), 0);
  EXPECT_EQ(Diagnostics(),
            "Error: scoringMatrix.xSize() must be (traceBackMatrix_.xSize() - 1) == 10\n"
            "Error: scoringMatrix.xSize() == 9\n");
}

TEST_F(AlignmentAlgorithmTest, MaskLowersOnlyTheAlignedPairs) {
  SmithWaterman sw;
  Matrix<float> matches;
  AlignHeagawghee(sw, matches);
  Matrix<float> masked;
  // Masking changes its argument, so it works on a copy and the original stays available for
  // comparison.
  masked = matches;
  EXPECT_EQ(sw.maskAlignedPairs(masked, 10.0f), 1);
  for (unsigned long x = 0; x < 10; ++x) {
    for (unsigned long y = 0; y < 7; ++y) {
      // Letter pairs lie one below their matrix cells: the best cell (3, 6) stands for the pair
      // (2, 5).
      const bool aligned = (x == 0 && y == 3) || (x == 1 && y == 4) || (x == 2 && y == 5);
      EXPECT_FLOAT_EQ(masked(x, y), matches(x, y) - (aligned ? 10.0f : 0.0f)) << x << "," << y;
    }
  }
}

TEST_F(AlignmentAlgorithmTest, ClearAndAssignment) {
  SmithWaterman source;
  Matrix<float> matches;
  AlignHeagawghee(source, matches);
  source.addDistributionScore(4.0f);
  // Filled matrices and a collected score are not enough for a SmithWaterman without an alignment
  // result.
  EXPECT_EQ(source.exists(), 0);  // no results yet

  SmithWaterman target;
  target = source;
  EXPECT_EQ(target.name(), "Local Alignment (Smith-Waterman)");
  EXPECT_EQ(target.xCoord(), 3u);
  EXPECT_EQ(target.yCoord(), 6u);
  EXPECT_FLOAT_EQ(target.bestScore(), 9.0f);
  EXPECT_EQ(target.distributionScoreList(), std::vector<float>{4.0f});
  EXPECT_EQ(target.totalScores(), 1u);

  target = target;  // self-assignment keeps everything
  EXPECT_FLOAT_EQ(target.bestScore(), 9.0f);

  EXPECT_EQ(target.clear(), 1);
  EXPECT_EQ(target.name(), "");
  EXPECT_EQ(target.xCoord(), 0u);
  EXPECT_EQ(target.alignmentMatrix().xSize(), 0u);
  EXPECT_TRUE(target.distributionScoreList().empty());
  EXPECT_EQ(target.totalScores(), 0u);
  // Clearing puts the limits and the lambda back to their defaults instead of zero, so the object
  // can be used again.
  EXPECT_EQ(target.maxAlignmentResults(), 10u);
  EXPECT_EQ(target.maxDistributionScores(), 1000u);
  EXPECT_FLOAT_EQ(target.zScoreLambda(), 1.0f);

  AlignmentAlgorithm& base = target;
  // The target was cleared just before, so the name and score checked next can only come from this
  // assignment.
  base = source;  // through the base's virtual slot
  EXPECT_EQ(target.name(), "Local Alignment (Smith-Waterman)");
  EXPECT_FLOAT_EQ(target.bestScore(), 9.0f);
  EXPECT_EQ(Diagnostics(), "");
}

// The aligner's own part exists when it holds a collected score or any one
// of its three matrices; a SmithWaterman also needs a result.
TEST_F(AlignmentAlgorithmTest, ExistsCountsTheScoresAndEachMatrix) {
  struct Case {
    const char* name;
    // The lambdas capture nothing, which is what lets them convert to a plain function pointer.
    void (*fill)(SmithWaterman&);
  };
  const Case cases[] = {
      {"a collected score", [](SmithWaterman& sw) { sw.addDistributionScore(1.0f); }},
      {"the alignment matrix", [](SmithWaterman& sw) { sw.alignmentMatrix().setSizes(2, 2); }},
      {"the trace matrix", [](SmithWaterman& sw) { sw.traceBackMatrix().setSizes(2, 2); }},
      {"the scoring matrix", [](SmithWaterman& sw) { sw.scoringMatrix().setSizes(2, 2); }},
  };
  for (const Case& c : cases) {
    SmithWaterman sw;
    // The result meets the SmithWaterman condition in advance, so the change from 0 to 1 is due to
    // the part filled by the case.
    sw.addFullAlignmentResult(FullAlignmentResult());
    EXPECT_EQ(sw.exists(), 0) << c.name;
    c.fill(sw);
    EXPECT_EQ(sw.exists(), 1) << c.name;
  }
}

TEST_F(AlignmentAlgorithmTest, InfoFramesTheBlocks) {
  SmithWaterman sw;
  sw.info();
  const std::string text = Diagnostics();
  // The frames are nested: the SmithWaterman block encloses the FullAlignmentAlgorithm block,
  // which encloses the AlignmentAlgorithm block.
  const std::vector<std::string> inOrder = {
      "#####\n## Begin SmithWaterman info\n#####\n",
      "#####\n## Begin FullAlignmentAlgorithm info\n#####\n",
      "#####\n## Begin AlignmentAlgorithm info\n#####\nzScoreLambda_ == 1\n\nzScoreMu_ == 0\n\n",
      "name_ == Local Alignment (Smith-Waterman)\n\ndistributionScoreList_ size == 0\n\n"
      "alignmentMatrix_:-\n#####\n## Begin Matrix info\n",
      "scoringMatrix_:-\n",
      "#####\n## End AlignmentAlgorithm info\n#####\n\nfullAlignmentResultList_.size() == 0\n\n"
      "#####\n## End FullAlignmentAlgorithm info\n#####\n\n"
      "#####\n## End SmithWaterman info\n#####\n\n",
  };
  size_t at = 0;
  for (const std::string& piece : inOrder) {
    // Each search begins where the previous piece ended, so the pieces must appear in this order,
    // though other text may lie between them.
    const size_t found = text.find(piece, at);
    ASSERT_NE(found, std::string::npos) << piece;
    at = found + piece.size();
  }
  // Nothing may follow the last piece, the end of the outermost frame.
  EXPECT_EQ(at, text.size());
  EXPECT_EQ(text.find("zScoreMean_"), std::string::npos);
}

}  // namespace
}  // namespace pelorvaine
