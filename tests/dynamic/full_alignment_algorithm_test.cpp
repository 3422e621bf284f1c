// Tests of the result list: bounded insertion in z-score order, copying and
// assignment of aligners with results, and the range sorts.
#include "dynamic/full_alignment_algorithm.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dynamic/smith_waterman.h"
#include "tests/dynamic/alignment_fixtures.h"

namespace pelorvaine {
namespace {

using testing::DiagnosticsTest;

using FullAlignmentAlgorithmTest = DiagnosticsTest;

// Sets only the fields the ordering tests sort or print by. The optional arguments are positional:
// e-value comes before raw score.
FullAlignmentResult Result(float zScore, const std::string& name, float eValue = 0.0f,
                           float rawScore = 0.0f) {
  FullAlignmentResult result;
  result.setZScore(zScore);
  result.setTemplateName(name);
  result.setEValue(eValue);
  result.setRawScore(rawScore);
  return result;
}

// Walks the indices in order up to the reported count, so comparing its result checks both the
// order and the number of stored records.
std::vector<std::string> Names(FullAlignmentAlgorithm& aligner) {
  std::vector<std::string> names;
  for (unsigned long i = 0; i < aligner.noOfFullAlignmentResults(); ++i) {
    names.push_back(aligner.fullAlignmentResult(i)->templateName());
  }
  return names;
}

// The same for a plain pointer list. It borrows the records and dereferences each entry, so none
// may be null.
std::vector<std::string> Names(const std::vector<FullAlignmentResult*>& list) {
  std::vector<std::string> names;
  for (const FullAlignmentResult* r : list) names.push_back(r->templateName());
  return names;
}

TEST_F(FullAlignmentAlgorithmTest, BoundedInsertionKeepsDescendingZScores) {
  SmithWaterman sw;
  sw.setMaxAlignmentResults(3);
  // z-scores 5, 7, 6, 7, 1: the second 7 goes after the first, and the 1
  // finds a full list.
  EXPECT_EQ(sw.addFullAlignmentResult(Result(5, "a")), 1);
  EXPECT_EQ(sw.addFullAlignmentResult(Result(7, "b")), 1);
  EXPECT_EQ(sw.addFullAlignmentResult(Result(6, "c")), 1);
  EXPECT_EQ(sw.addFullAlignmentResult(Result(7, "d")), 1);
  // The fourth insertion gives b, d, c, a for a moment; the bound of 3 then drops a. That call
  // still returned 1, because the return value tells whether the new record was kept, not whether
  // another was lost.
  EXPECT_EQ(Names(sw), (std::vector<std::string>{"b", "d", "c"}));
  EXPECT_EQ(sw.addFullAlignmentResult(Result(1, "e")), 0);
  EXPECT_EQ(sw.addFullAlignmentResult(Result(6, "f")), 0);  // equal to the last entry
  EXPECT_EQ(Names(sw), (std::vector<std::string>{"b", "d", "c"}));
  EXPECT_EQ(sw.exists(), 0);  // results alone, without matrices or scores
  // Sizing the matrices is enough to turn exists() to 1, with the results unchanged.
  sw.setMatrixSizes(2, 2);
  EXPECT_EQ(sw.exists(), 1);

  SmithWaterman none;
  // With a bound of 0 the list is full while empty, so even a high score is refused and there is
  // no last entry to compare with.
  none.setMaxAlignmentResults(0);
  EXPECT_EQ(none.addFullAlignmentResult(Result(9, "a")), 0);
  EXPECT_EQ(none.noOfFullAlignmentResults(), 0u);
}

TEST_F(FullAlignmentAlgorithmTest, LoweredBoundTrimsAtTheNextInsertion) {
  SmithWaterman sw;
  sw.setMaxAlignmentResults(4);
  // Each name is also its score, so the expected lists below read as scores.
  for (const char* z : {"9", "8", "7", "6"}) sw.addFullAlignmentResult(Result(std::stof(z), z));
  sw.setMaxAlignmentResults(2);
  EXPECT_EQ(sw.noOfFullAlignmentResults(), 4u);
  EXPECT_EQ(sw.addFullAlignmentResult(Result(6, "x")), 0);  // not better than the last
  EXPECT_EQ(sw.noOfFullAlignmentResults(), 4u);
  // 8.5 goes in after 9, giving 9, y, 8, 7, 6, and only this accepted insertion trims to the bound
  // of 2. One call can therefore drop several records.
  EXPECT_EQ(sw.addFullAlignmentResult(Result(8.5f, "y")), 1);
  EXPECT_EQ(Names(sw), (std::vector<std::string>{"9", "y"}));
}

TEST_F(FullAlignmentAlgorithmTest, CopyConstructionCopiesNoResultsAssignmentClonesThem) {
  SmithWaterman source;
  source.addFullAlignmentResult(Result(3, "a"));
  source.addFullAlignmentResult(Result(2, "b"));

  SmithWaterman copied(source);
  EXPECT_EQ(copied.name(), "Local Alignment (Smith-Waterman)");
  EXPECT_EQ(copied.noOfFullAlignmentResults(), 0u);

  SmithWaterman assigned;
  // An earlier result, to show that assignment replaces the list and does not append to it.
  assigned.addFullAlignmentResult(Result(9, "old"));
  assigned = source;
  EXPECT_EQ(Names(assigned), (std::vector<std::string>{"a", "b"}));
  // Different pointers for the same entry: each aligner holds its own records.
  EXPECT_NE(assigned.fullAlignmentResult(0), source.fullAlignmentResult(0));

  // The caller owns what clone() returns. It follows copy construction, so the clone starts
  // without results.
  std::unique_ptr<SmithWaterman> cloned(source.clone());
  EXPECT_EQ(cloned->noOfFullAlignmentResults(), 0u);

  EXPECT_EQ(assigned.clear(), 1);
  EXPECT_EQ(assigned.noOfFullAlignmentResults(), 0u);
  EXPECT_EQ(Diagnostics(), "");
}

TEST_F(FullAlignmentAlgorithmTest, RangeSorts) {
  SmithWaterman sw;
  // The three keys rank the records differently, so sorting by the wrong key shows: descending
  // z-score gives b, c, a, ascending e-value b, a, c, and descending raw score a, c, b.
  std::vector<FullAlignmentResult> records = {Result(1, "a", 0.5f, 30), Result(3, "b", 0.1f, 10),
                                              Result(2, "c", 0.9f, 20)};
  std::vector<FullAlignmentResult*> list;
  // The list points into the vector, so records must not grow or go away while the list is in use.
  for (FullAlignmentResult& r : records) list.push_back(&r);

  EXPECT_EQ(sw.sortByZScore(list, DESCENDING, 0, 2), 1);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"b", "c", "a"}));
  // An unusual direction value leaves the order alone and still returns 1; an ascending sort would
  // give a, c, b.
  EXPECT_EQ(sw.sortByZScore(list, static_cast<DIRECTION>(2), 0, 2), 1);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"b", "c", "a"}));
  sw.sortByEValue(list, ASCENDING, 0, 2);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"b", "a", "c"}));
  sw.sortByRawScore(list, DESCENDING, 0, 2);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "c", "b"}));
  // a has the highest raw score, 30, and stays first because index 0 is outside the range. Sorting
  // the whole list would give b, c, a.
  sw.sortByRawScore(list, ASCENDING, 1, 2);  // only the tail
  EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "b", "c"}));

  // An empty list has no inclusive range (0, n - 1); nor is first > last or
  // last beyond the list a range: nothing is sorted.
  std::vector<FullAlignmentResult*> empty;
  // The size is unsigned, so 0 - 1 wraps to its largest value and last lies far beyond the list.
  EXPECT_EQ(sw.sortByEValue(empty, ASCENDING, 0, empty.size() - 1), 1);
  EXPECT_EQ(sw.sortByZScore(list, ASCENDING, 2, 1), 1);
  // Index 3 is one past the end. Sorting the valid part would give a, c, b, so the unchanged order
  // shows that the whole call was refused, although it returned 1.
  EXPECT_EQ(sw.sortByZScore(list, ASCENDING, 0, 3), 1);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "b", "c"}));
}

// A record with every field set, each to a value of its own.
FullAlignmentResult FullRecord() {
  // 2.5, 0.25 and 12 are exact in a float, so the tests can compare them with EXPECT_EQ.
  FullAlignmentResult result = Result(2.5f, "tmpl", 0.25f, 12);
  result.setQueryName("qry");
  result.setTemplateLength(120);
  result.setQueryLength(80);
  result.setDatabank(3);
  result.setBinaryLocation(std::streampos(4096));
  return result;
}

TEST_F(FullAlignmentAlgorithmTest, ResultRecordsCopyClearAndPrint) {
  FullAlignmentResult result = FullRecord();

  FullAlignmentResult assigned;
  AlignmentResult& base = assigned;
  base = result;  // through the base's virtual slot
  EXPECT_EQ(assigned.templateName(), "tmpl");
  EXPECT_EQ(std::streamoff(assigned.binaryLocation()), 4096);

  std::unique_ptr<FullAlignmentResult> cloned(result.clone());
  cloned->info();
  // Comparing the whole text fixes the nesting, with the base block inside the derived one, and
  // shows that the assignment and clone before it wrote nothing.
  EXPECT_EQ(Diagnostics(),
            "#####\n## Begin FullAlignmentResult info\n#####\n"
            "#####\n## Begin AlignmentResult info\n#####\n"
            "rawScore_ == 12\nzScore_ == 2.5\neValue_ == 0.25\ntemplateLength_ == 120\n"
            "queryLength_ == 80\ndatabank_ == 3\nbinaryLocation_ == 4096\n"
            "templateName_ == tmpl\nqueryName_ == qry\n\n"
            "#####\n## End AlignmentResult info\n#####\n\n"
            "#####\n## End FullAlignmentResult info\n#####\n\n");

  EXPECT_EQ(assigned.clear(), 1);
  EXPECT_EQ(assigned.templateName(), "");
  EXPECT_EQ(assigned.zScore(), 0.0f);
  EXPECT_EQ(std::streamoff(assigned.binaryLocation()), 0);
}

// Assignment through either slot copies all nine fields; each field of the
// record differs from every other, so a field copied from the wrong one
// shows.
TEST_F(FullAlignmentAlgorithmTest, ResultAssignmentCopiesEveryField) {
  const FullAlignmentResult source = FullRecord();
  FullAlignmentResult viaBase;
  // The cast makes the call go through the base's assignment operator, where the plain assignment
  // below picks the one of the derived type.
  static_cast<AlignmentResult&>(viaBase) = source;
  FullAlignmentResult viaFull;
  viaFull = source;
  for (const FullAlignmentResult* r : {&viaBase, &viaFull}) {
    EXPECT_EQ(r->rawScore(), 12.0f);
    EXPECT_EQ(r->zScore(), 2.5f);
    EXPECT_EQ(r->eValue(), 0.25f);
    EXPECT_EQ(r->templateLength(), 120u);
    EXPECT_EQ(r->queryLength(), 80u);
    EXPECT_EQ(r->databank(), 3u);
    EXPECT_EQ(std::streamoff(r->binaryLocation()), 4096);
    EXPECT_EQ(r->templateName(), "tmpl");
    EXPECT_EQ(r->queryName(), "qry");
  }
}

}  // namespace
}  // namespace pelorvaine
