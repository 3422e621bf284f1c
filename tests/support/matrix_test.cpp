// Tests of Matrix<T>: shapes, resizing, deep assignment and the diagnostic
// texts.
#include "support/matrix.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/diagnostics.h"
#include "support/seq.h"

namespace pelorvaine {
namespace {

// Points the diagnostic stream at a string for the test's duration.
class MatrixTest : public ::testing::Test {
 protected:
  void SetUp() override { SetDiagnosticStream(&diagnostics_); }
  // The stream is a member of the fixture, so the global pointer has to be dropped before the
  // fixture is destroyed.
  void TearDown() override { SetDiagnosticStream(nullptr); }
  std::ostringstream diagnostics_;
};

void Fill(Matrix<float>& m) {
  for (unsigned long x = 0; x < m.xSize(); ++x) {
    // The added 1 keeps the values above zero, so that kept elements can be told from cleared
    // ones; (3, 4) gets 30 + 4 + 1 = 35.
    for (unsigned long y = 0; y < m.ySize(); ++y) m(x, y) = static_cast<float>(10 * x + y + 1);
  }
}

TEST_F(MatrixTest, ShapesAndExistence) {
  Matrix<float> empty;
  EXPECT_EQ(empty.exists(), 0);
  EXPECT_EQ(empty.check(), 1);

  // A matrix with one zero length remembers both lengths but does not exist; clear then sets both
  // to 0.
  Matrix<float> noColumns(3, 0);
  EXPECT_EQ(noColumns.exists(), 0);
  EXPECT_EQ(noColumns.xSize(), 3u);
  EXPECT_EQ(noColumns.ySize(), 0u);
  EXPECT_EQ(noColumns.clear(), 1);
  EXPECT_EQ(noColumns.xSize(), 0u);
  EXPECT_EQ(noColumns.ySize(), 0u);

  Matrix<float> noRows(0, 4);
  EXPECT_EQ(noRows.exists(), 0);
  EXPECT_EQ(noRows.check(), 1);

  Matrix<unsigned long> counts(2, 3);
  EXPECT_EQ(counts.exists(), 1);
  EXPECT_EQ(counts(1, 2), 0u);
  counts.initAllVals(8);
  EXPECT_EQ(counts(0, 0), 8u);
  EXPECT_EQ(counts(1, 2), 8u);
  EXPECT_EQ(diagnostics_.str(), "");
}

TEST_F(MatrixTest, ResizeKeepsValuesOnlyForTheSameLengths) {
  Matrix<float> m(4, 5);
  Fill(m);
  EXPECT_EQ(m.setSizes(4, 5), 1);
  EXPECT_EQ(m(3, 4), 35.0f);
  EXPECT_EQ(m(0, 0), 1.0f);

  // 5 x 4 needs the same 20 elements as 4 x 5, yet the values must be reset: equal lengths count,
  // not an equal total.
  EXPECT_EQ(m.setSizes(5, 4), 1);
  EXPECT_EQ(m.xSize(), 5u);
  EXPECT_EQ(m.ySize(), 4u);
  for (unsigned long x = 0; x < 5; ++x) {
    for (unsigned long y = 0; y < 4; ++y) EXPECT_EQ(m(x, y), 0.0f);
  }

  Matrix<ALIGNED> trace;
  EXPECT_EQ(trace.setSizes(3, 2), 1);
  // New elements of this type start as ALIGNED_END.
  EXPECT_EQ(trace(2, 1), ALIGNED_END);
  trace(2, 1) = ALIGNED_PAIR;
  // The const reference selects the read access for constant matrices.
  const Matrix<ALIGNED>& view = trace;
  EXPECT_EQ(view(2, 1), 3);
  EXPECT_EQ(diagnostics_.str(), "");
}

TEST_F(MatrixTest, AssignmentIsADeepCopy) {
  Matrix<float> source(2, 3);
  Fill(source);
  Matrix<float> copy;
  copy = source;
  // Writing to the copy must leave the source at 10 + 2 + 1 = 13, which shared storage would not.
  copy(1, 2) = -1.0f;
  EXPECT_EQ(source(1, 2), 13.0f);
  EXPECT_EQ(copy(0, 1), 2.0f);
  EXPECT_EQ(copy.xSize(), 2u);
  EXPECT_EQ(copy.ySize(), 3u);

  // Onto a matrix of other lengths, and onto itself.
  Matrix<float> other(5, 1);
  other = source;
  EXPECT_EQ(other.xSize(), 2u);
  EXPECT_EQ(other(1, 0), 11.0f);
  Matrix<float>& self = other;
  // An assignment that released its own storage before copying would lose the values here.
  other = self;
  EXPECT_EQ(other(1, 0), 11.0f);

  Matrix<float> empty;
  other = empty;
  EXPECT_EQ(other.exists(), 0);
  EXPECT_EQ(other.xSize(), 0u);
}

TEST_F(MatrixTest, InfoBlock) {
  Matrix<float> m(2, 3);
  m.info();
  const std::string text = diagnostics_.str();
  const std::string head = "#####\n## Begin Matrix info\n#####\nAll is fine\npMat_ == ";
  const std::string tail = "\nxLength_ == 2\nyLength_ == 3\n#####\n## End Matrix info\n#####\n\n";
  // Shorter text would make the unsigned subtractions below wrap around. The strict comparison
  // also requires something to stand between head and tail.
  ASSERT_GT(text.size(), head.size() + tail.size());
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  // The middle part is the storage address, which differs between runs, so the test just rules out
  // the "0" of an empty matrix.
  EXPECT_NE(text.substr(head.size(), text.size() - head.size() - tail.size()), "0");

  // Empties the string, so that the second block can be compared as a whole.
  diagnostics_.str("");
  Matrix<float> empty;
  empty.info();
  EXPECT_EQ(diagnostics_.str(),
            "#####\n## Begin Matrix info\n#####\nAll is fine\npMat_ == 0\nxLength_ == 0\n"
            "yLength_ == 0\n#####\n## End Matrix info\n#####\n\n");
}

}  // namespace
}  // namespace pelorvaine
