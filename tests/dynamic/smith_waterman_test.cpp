// Tests of SmithWaterman: the affine, power-law and jumping recurrences,
// their tie and floor rules, size errors, and the call sequence of the
// comparison engine.
#include "dynamic/smith_waterman.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tests/dynamic/alignment_fixtures.h"

namespace pelorvaine {
namespace {

using testing::DiagnosticsTest;
using testing::Filled;
using testing::MatchMatrix;
using testing::MatrixOf;
using testing::WalkBack;

using SmithWatermanTest = DiagnosticsTest;

float AlignAffine(SmithWaterman& sw, const Matrix<float>& matches, float open, float extend) {
  const unsigned long m = matches.xSize();
  sw.setMatrixSizes(m + 1, matches.ySize() + 1);
  const Seq<float> opening = Filled(m, open);
  const Seq<float> extension = Filled(m, extend);
  return sw.align(matches, opening, opening, extension, extension);
}

struct SequenceCase {
  std::string templateSeq;
  std::string querySeq;
  float match, mismatch, open, extend;
  float best;
  unsigned long x, y;
  std::vector<int> codes;
  std::pair<unsigned long, unsigned long> start;
};

TEST_F(SmithWatermanTest, AlignsSequencesWithAffineGaps) {
  const std::vector<SequenceCase> cases = {
      {"HEAGAWGHEE", "PAWHEAE", 3, -1, -4, -1, 9.0f, 3, 6, {3, 3, 3}, {0, 3}},
      {"WWAAWW", "WWWW", 5, -1, -3, -1, 16.0f, 6, 4, {3, 3, 2, 2, 3, 3}, {0, 0}},
      {"WWWW", "WWAAWW", 5, -1, -3, -1, 16.0f, 4, 6, {3, 3, 1, 1, 3, 3}, {0, 0}},
  };
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(c.templateSeq + " / " + c.querySeq);
    SmithWaterman sw;
    const float best =
        AlignAffine(sw, MatchMatrix(c.templateSeq, c.querySeq, c.match, c.mismatch), c.open,
                    c.extend);
    EXPECT_FLOAT_EQ(best, c.best);
    EXPECT_EQ(sw.xCoord(), c.x);
    EXPECT_EQ(sw.yCoord(), c.y);
    EXPECT_FLOAT_EQ(sw.bestScore(), c.best);
    const testing::Path path = WalkBack(sw);
    EXPECT_EQ(path.codes, c.codes);
    EXPECT_EQ(path.start, c.start);
  }
  EXPECT_EQ(Diagnostics(), "");
}

// Small matrices for the tie, floor and best-cell rules; gaps score -1 to
// open and to extend unless given.
struct RuleCase {
  const char* name;
  std::vector<std::vector<float>> matches;
  float gap;
  float best;
  unsigned long x, y;
  unsigned long cellX, cellY;  // a cell whose code the rule fixes
  int cellCode;
  float cellValue;
};

TEST_F(SmithWatermanTest, TieFloorAndBestCellRules) {
  const std::vector<RuleCase> cases = {
      // Every move is negative: zeros everywhere, and equal scores move the
      // best cell on to the last cell.
      {"all negative", {{-1, -2, -3}, {-2, -1, -1}}, -1, 0.0f, 2, 3, 2, 3, 0, 0.0f},
      // At (2, 2) up = left = 3 >= diag = -5: left wins.
      {"up equals left", {{5, -10}, {-10, -10}}, -1, 5.0f, 1, 1, 2, 2, 1, 3.0f},
      // At (2, 1) up = diag = 4: the gap wins.
      {"gap equals diag", {{5}, {4}}, -1, 5.0f, 1, 1, 2, 1, 2, 4.0f},
      // At (1, 2) left = diag = 4 > up = -1: the query gap wins.
      {"query gap equals diag", {{5, 4}}, -1, 5.0f, 1, 1, 1, 2, 1, 4.0f},
      // A move of exactly 0.0 keeps its code: up from 1 with gap -1 at (2, 1).
      {"exact zero", {{1}, {-5}}, -1, 1.0f, 1, 1, 2, 1, 2, 0.0f},
      // One positive pair: the best cell is its cell and the path one pair.
      {"single pair", {{-5, -5}, {4, -5}}, -2, 4.0f, 2, 1, 2, 1, 3, 4.0f},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    SmithWaterman sw;
    EXPECT_FLOAT_EQ(AlignAffine(sw, MatrixOf(c.matches), c.gap, c.gap), c.best);
    EXPECT_EQ(sw.xCoord(), c.x);
    EXPECT_EQ(sw.yCoord(), c.y);
    EXPECT_EQ(sw.traceBack(c.cellX, c.cellY), c.cellCode);
    EXPECT_FLOAT_EQ(sw.alignmentMatrix(c.cellX, c.cellY), c.cellValue);
  }
  SmithWaterman sw;
  AlignAffine(sw, MatrixOf({{-1, -2, -3}, {-2, -1, -1}}), -1, -1);
  for (unsigned long x = 0; x < 3; ++x) {
    for (unsigned long y = 0; y < 4; ++y) {
      EXPECT_EQ(sw.traceBack(x, y), ALIGNED_END);
      EXPECT_EQ(sw.alignmentMatrix(x, y), 0.0f);
    }
  }
  AlignAffine(sw, MatrixOf({{-5, -5}, {4, -5}}), -2, -2);
  const testing::Path path = WalkBack(sw);
  EXPECT_EQ(path.codes, std::vector<int>{3});
  EXPECT_EQ(path.start, std::make_pair(1ul, 0ul));
}

TEST_F(SmithWatermanTest, ExtensionScoresFollowTheSameKindOfGap) {
  // Two template gaps in a row: open -3, then extend -1 (5+5-3-1+5+5 = 16),
  // or extend -3 (14).
  SmithWaterman sw;
  const Matrix<float> matches = MatchMatrix("WWAAWW", "WWWW", 5, -1);
  EXPECT_FLOAT_EQ(AlignAffine(sw, matches, -3, -1), 16.0f);
  EXPECT_FLOAT_EQ(AlignAffine(sw, matches, -3, -3), 14.0f);
}

// A template residue against a gap scores from deletions and
// affineDeletions, a query residue against a gap from insertions and
// affineInsertions, both at the template position x - 1. Match 5, mismatch
// -10: four W pairs score 20, plus the gaps of the one path that beats a
// pair of W alone (10).
TEST_F(SmithWatermanTest, GapScoresComeFromTheirOwnVectorsAtTheTemplatePosition) {
  struct GapCase {
    const char* name;
    std::string templateSeq, querySeq;
    std::vector<float> insertions, deletions, affineInsertions, affineDeletions;
    float best;
    std::vector<int> codes;
  };
  const std::vector<float> six(6, -6.0f), three(6, -3.0f), two(6, -2.0f), one(6, -1.0f);
  const std::vector<GapCase> cases = {
      // Open -2 at template position 2, extend -1 at position 3.
      {"template gaps", "WWAAWW", "WWWW", six, two, three, one, 17.0f, {3, 3, 2, 2, 3, 3}},
      // Open -6, extend -3, both at template position 1.
      {"query gaps", "WWWW", "WWAAWW", {-6, -6, -6, -6}, {-2, -2, -2, -2}, {-3, -3, -3, -3},
       {-1, -1, -1, -1}, 11.0f, {3, 3, 1, 1, 3, 3}},
      // Only the opening score at the gap's own template position is mild.
      {"template gap position", "WWAWW", "WWWW", {-9, -9, -9, -9, -9}, {-9, -9, -2, -9, -9},
       {-9, -9, -9, -9, -9}, {-9, -9, -9, -9, -9}, 18.0f, {3, 3, 2, 3, 3}},
      {"query gap position", "WWWW", "WWAWW", {-9, -2, -9, -9}, {-9, -9, -9, -9},
       {-9, -9, -9, -9}, {-9, -9, -9, -9}, 18.0f, {3, 3, 1, 3, 3}},
  };
  for (const GapCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Matrix<float> matches = MatchMatrix(c.templateSeq, c.querySeq, 5, -10);
    SmithWaterman sw;
    sw.setMatrixSizes(matches.xSize() + 1, matches.ySize() + 1);
    const auto seq = [](const std::vector<float>& v) {
      Seq<float> out;
      for (float f : v) out.pushBack(f);
      return out;
    };
    EXPECT_FLOAT_EQ(sw.align(matches, seq(c.insertions), seq(c.deletions),
                             seq(c.affineInsertions), seq(c.affineDeletions)),
                    c.best);
    EXPECT_EQ(WalkBack(sw).codes, c.codes);
  }
  EXPECT_EQ(Diagnostics(), "");
}

TEST_F(SmithWatermanTest, WrongSizesReturnZeroAndLeaveTheMatrices) {
  SmithWaterman sw;
  const Matrix<float> matches = MatchMatrix("AB", "AB", 1, -1);
  sw.setMatrixSizes(3, 3);
  sw.alignmentMatrix(1, 1) = 7.0f;
  const Seq<float> two = Filled(2, -1);
  const Seq<float> three = Filled(3, -1);
  EXPECT_EQ(sw.align(matches, two, three, two, two), 0.0f);
  EXPECT_EQ(Diagnostics(),
            "Error: matches.xSize() == 2\n"
            "Error: insertions.size() == 2\n"
            "Error: deletions.size() == 3\n"
            "Error: affineInsertions.size() == 2\n"
            "Error: affineDeletions.size() == 2\n"
            "Error: they should all match\n");
  EXPECT_EQ(sw.alignmentMatrix(1, 1), 7.0f);
  EXPECT_EQ(sw.alignWithPowerLawGaps(matches, two, two, three, two), 0.0f);
  EXPECT_EQ(sw.alignWithJumps(Matrix<float>(2, 2), 1.0f, matches, two, two, two, three), 0.0f);
  EXPECT_EQ(sw.alignmentMatrix(1, 1), 7.0f);
}

// Template "AXXB" against query "AB" (and swapped): the path A, two gaps, B
// scores 20 + c (1 + 2^e) when the k-th gap step scores c k^e.
TEST_F(SmithWatermanTest, PowerLawGapStepsScoreCoefficientTimesPower) {
  struct PowerCase {
    bool templateGaps;
    float exponent;
  };
  const std::vector<PowerCase> cases = {{true, 2.0f}, {true, 0.5f}, {false, 2.0f},
                                        {false, 0.5f}};
  const float coefficient = -1.0f;
  for (const PowerCase& c : cases) {
    SCOPED_TRACE(std::string(c.templateGaps ? "template" : "query") + " gaps, exponent " +
                 std::to_string(c.exponent));
    const std::string longer = "AXXB";
    const std::string shorter = "AB";
    const Matrix<float> matches = c.templateGaps ? MatchMatrix(longer, shorter, 10, -10)
                                                 : MatchMatrix(shorter, longer, 10, -10);
    const unsigned long m = matches.xSize();
    SmithWaterman sw;
    sw.setMatrixSizes(m + 1, matches.ySize() + 1);
    const Seq<float> coefficients = Filled(m, coefficient);
    const Seq<float> exponents = Filled(m, c.exponent);
    const float best =
        sw.alignWithPowerLawGaps(matches, coefficients, coefficients, exponents, exponents);
    const float expected = 20.0f + coefficient * (1.0f + std::pow(2.0f, c.exponent));
    EXPECT_NEAR(best, expected, 1e-5);
    const std::vector<int> codes =
        c.templateGaps ? std::vector<int>{3, 2, 2, 3} : std::vector<int>{3, 1, 1, 3};
    EXPECT_EQ(WalkBack(sw).codes, codes);
    // The first gap step scores the coefficient alone.
    const float first = c.templateGaps ? sw.alignmentMatrix(2, 1) : sw.alignmentMatrix(1, 2);
    EXPECT_FLOAT_EQ(first, 10.0f + coefficient);
  }
}

// Runs of three gaps: the k-th step scores c k^e with the coefficient and
// exponent of the gap's own direction (deletions and affineDeletions for
// template gaps, insertions and affineInsertions for query gaps); the other
// direction's vectors are harsher decoys. Match 20, mismatch -20: the path
// A, three gaps, B scores 40 + c (1 + 2^e + 3^e).
TEST_F(SmithWatermanTest, PowerLawRunsUseTheirOwnDirectionsVectors) {
  struct RunCase {
    bool templateGaps;
    float coefficient, exponent;
  };
  const std::vector<RunCase> cases = {
      {true, -1.0f, 2.0f}, {true, -2.0f, 0.5f}, {false, -1.0f, 2.0f}, {false, -2.0f, 0.5f}};
  for (const RunCase& c : cases) {
    SCOPED_TRACE(std::string(c.templateGaps ? "template" : "query") + " gaps, coefficient " +
                 std::to_string(c.coefficient) + ", exponent " + std::to_string(c.exponent));
    const Matrix<float> matches = c.templateGaps ? MatchMatrix("AXXXB", "AB", 20, -20)
                                                 : MatchMatrix("AB", "AXXXB", 20, -20);
    const unsigned long m = matches.xSize();
    SmithWaterman sw;
    sw.setMatrixSizes(m + 1, matches.ySize() + 1);
    const Seq<float> used = Filled(m, c.coefficient);
    const Seq<float> usedExponent = Filled(m, c.exponent);
    const Seq<float> decoy = Filled(m, 3.0f * c.coefficient);
    const Seq<float> decoyExponent = Filled(m, c.exponent + 1.0f);
    const float best =
        c.templateGaps
            ? sw.alignWithPowerLawGaps(matches, decoy, used, decoyExponent, usedExponent)
            : sw.alignWithPowerLawGaps(matches, used, decoy, usedExponent, decoyExponent);
    const double expected =
        40.0 + c.coefficient * (1.0 + std::pow(2.0, c.exponent) + std::pow(3.0, c.exponent));
    EXPECT_NEAR(best, expected, 1e-4);
    const std::vector<int> codes = c.templateGaps ? std::vector<int>{3, 2, 2, 2, 3}
                                                  : std::vector<int>{3, 1, 1, 1, 3};
    EXPECT_EQ(WalkBack(sw).codes, codes);
  }
}

struct JumpResult {
  float best;
  std::vector<int> codes;
  bool codeFourOnPath;
};

JumpResult AlignWithJumps(const Matrix<float>& matches, const Matrix<float>& distances,
                          float maxDistance) {
  const unsigned long m = matches.xSize();
  SmithWaterman sw;
  sw.setMatrixSizes(m + 1, matches.ySize() + 1);
  const Seq<float> gap = Filled(m, -1.0f);
  JumpResult result;
  result.best = sw.alignWithJumps(distances, maxDistance, matches, gap, gap, gap, gap);
  result.codes = WalkBack(sw).codes;
  result.codeFourOnPath = false;
  for (int code : result.codes) result.codeFourOnPath |= code == ALIGNED_JUMP;
  return result;
}

// Template of four residues, query of two: A . . B against A B. A template
// jump from residue 0 over residues 1 and 2 needs 0 < d(2, 0) < max; it then
// scores 5 - 1 + 5 = 9, and the path reads pair, two template gaps, pair.
TEST_F(SmithWatermanTest, TemplateJumpsNeedADistanceInsideTheBound) {
  const Matrix<float> matches =
      MatrixOf({{5, -10}, {-10, -10}, {-10, -10}, {-10, 5}});
  struct Case {
    float distance;
    float best;
    std::vector<int> codes;
  };
  const std::vector<Case> cases = {
      {0.0f, 5.0f, {3}},            // zero distance: no jump
      {16.0f, 5.0f, {3}},           // distance equal to the bound: no jump
      {8.0f, 9.0f, {3, 2, 2, 3}},   // inside the bound
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    Matrix<float> distances(4, 4);
    distances(2, 0) = c.distance;
    const JumpResult result = AlignWithJumps(matches, distances, 16.0f);
    EXPECT_FLOAT_EQ(result.best, c.best);
    EXPECT_EQ(result.codes, c.codes);
    EXPECT_FALSE(result.codeFourOnPath);
  }
}

// Template of three residues, query of four: a combined jump from (1, 1)
// over one template and two query positions lands on (2, 3) when
// d(1, 0) < max * 2^2; the rewrite leaves two query gaps, then a template
// gap.
TEST_F(SmithWatermanTest, CombinedJumpsNeedDistanceBelowBoundTimesSquaredQuerySkip) {
  const Matrix<float> matches =
      MatrixOf({{5, -10, -10, -10}, {-10, -10, -10, -10}, {-10, -10, -10, 5}});
  struct Case {
    float distance;
    float best;
    std::vector<int> codes;
  };
  const std::vector<Case> cases = {
      {2.0f, 8.0f, {3, 1, 1, 2, 3}},  // 1 <= 2 < 4: only the two-position skip
      {5.0f, 5.0f, {3}},              // 5 >= 4: no jump at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    Matrix<float> distances(3, 3);
    distances(1, 0) = c.distance;
    const JumpResult result = AlignWithJumps(matches, distances, 1.0f);
    EXPECT_FLOAT_EQ(result.best, c.best);
    EXPECT_EQ(result.codes, c.codes);
    EXPECT_FALSE(result.codeFourOnPath);
  }
}

// Template "AB", query "A . . B", no template distances: only query jumps,
// which score insertions at the jump's template position (-1 here, against
// deletions of -3): 5 - 1 + 5.
TEST_F(SmithWatermanTest, QueryJumpsScoreTheInsertionVector) {
  const Matrix<float> matches = MatrixOf({{5, -10, -10, -10}, {-10, -10, -10, 5}});
  SmithWaterman sw;
  sw.setMatrixSizes(3, 5);
  const Seq<float> insertions = Filled(2, -1.0f);
  const Seq<float> deletions = Filled(2, -3.0f);
  EXPECT_FLOAT_EQ(sw.alignWithJumps(Matrix<float>(2, 2), 16.0f, matches, insertions, deletions,
                                    insertions, deletions),
                  9.0f);
  EXPECT_EQ(WalkBack(sw).codes, (std::vector<int>{3, 1, 1, 3}));
}

// The best-cell and pushed-value rules of the jumping recurrence on one
// template residue; query gaps score -1.
TEST_F(SmithWatermanTest, JumpTieRules) {
  const Seq<float> gap = Filled(1, -1.0f);
  // Equal diagonal scores at (1, 1) and (1, 2): the later cell is the best.
  SmithWaterman tie;
  tie.setMatrixSizes(2, 3);
  EXPECT_FLOAT_EQ(
      tie.alignWithJumps(Matrix<float>(1, 1), 1.0f, MatrixOf({{5, 5}}), gap, gap, gap, gap), 5.0f);
  EXPECT_EQ(std::make_pair(tie.xCoord(), tie.yCoord()), std::make_pair(1ul, 2ul));
  // The jump from (1, 1) pushes 5 - 1 = 4 into (1, 3), whose diagonal is
  // 0 + 4: the pushed value stays, with its jump code.
  SmithWaterman sw;
  sw.setMatrixSizes(2, 4);
  EXPECT_FLOAT_EQ(
      sw.alignWithJumps(Matrix<float>(1, 1), 1.0f, MatrixOf({{5, -10, 4}}), gap, gap, gap, gap),
      5.0f);
  EXPECT_EQ(std::make_pair(sw.xCoord(), sw.yCoord()), std::make_pair(1ul, 1ul));
  EXPECT_EQ(sw.traceBack(1, 3), ALIGNED_JUMP);
  EXPECT_FLOAT_EQ(sw.alignmentMatrix(1, 3), 4.0f);
}

TEST_F(SmithWatermanTest, JumpDistanceMatrixSizeErrors) {
  SmithWaterman sw;
  const Matrix<float> matches = MatchMatrix("ABC", "AB", 1, -1);
  sw.setMatrixSizes(4, 3);
  const Seq<float> gap = Filled(3, -1.0f);
  EXPECT_EQ(sw.alignWithJumps(Matrix<float>(2, 3), 1.0f, matches, gap, gap, gap, gap), 0.0f);
  EXPECT_EQ(sw.alignWithJumps(Matrix<float>(3, 2), 1.0f, matches, gap, gap, gap, gap), 0.0f);
  EXPECT_EQ(Diagnostics(),
            "Error: squareDistanceMatrix.xSize() == 2\n"
            "Error: matches.xSize() == 3\n"
            "Error: squareDistanceMatrix.xSize() != matches.xSize()\n"
            "Error: squareDistanceMatrix.ySize() == 2\n"
            "Error: matches.xSize() == 3\n"
            "Error: squareDistanceMatrix.ySize() != matches.xSize()\n");
}

// The comparison engine's use: one aligner on the stack, sized, aligned,
// read at the best cell and walked to code 0, keeping pairs whose
// similarity is not 0.0.
TEST_F(SmithWatermanTest, EngineCallSequenceMapsResidues) {
  Matrix<float> similarity = MatrixOf({{5, -1, -1, -1, -1},
                                       {-1, 5, -1, -1, -1},
                                       {-1, -1, 0, -1, -1},
                                       {-1, -1, -1, 5, -1}});
  std::vector<std::pair<unsigned long, unsigned long>> mapped;
  {
    SmithWaterman sw;
    EXPECT_EQ(sw.name(), "Local Alignment (Smith-Waterman)");
    const unsigned long m = similarity.xSize();
    const unsigned long n = similarity.ySize();
    EXPECT_EQ(sw.setMatrixSizes(m + 1, n + 1), 1);
    const Seq<float> opening = Filled(m, -7.0f);
    const Seq<float> extension = Filled(m, -0.45f);
    EXPECT_FLOAT_EQ(sw.align(similarity, opening, opening, extension, extension), 15.0f);
    unsigned long x = sw.xCoord();
    unsigned long y = sw.yCoord();
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(4ul, 4ul));
    while (sw.traceBack(x, y) != ALIGNED_END) {
      const int code = sw.traceBack(x, y);
      ASSERT_TRUE(code >= 1 && code <= 3) << code;
      if (code == ALIGNED_PAIR) {
        --x;
        --y;
        if (similarity(x, y) != 0.0f) mapped.emplace_back(x, y);
      } else if (code == ALIGNED_TEMPLATE_GAP) {
        --x;
      } else {
        --y;
      }
    }
  }
  const std::vector<std::pair<unsigned long, unsigned long>> expected = {
      {3, 3}, {1, 1}, {0, 0}};
  EXPECT_EQ(mapped, expected);
  EXPECT_EQ(Diagnostics(), "");
}

}  // namespace
}  // namespace pelorvaine
