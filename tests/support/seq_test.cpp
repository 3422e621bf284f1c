// Tests of Seq<T>: sizing, sorting ranges and directions, and copies.
#include "support/seq.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/matrix.h"

namespace pelorvaine {
namespace {

// Checks that Seq<T> sorts, resizes, copies and relocates its elements as a container should.
// Short float sequences are built with pushBack, changed through the call under test, and turned
// into a std::vector, so one comparison covers both length and order. The sizing and sorting calls
// checked here report success by returning 1. The last test repeats the basics with characters,
// strings, integers and matrices, whose elements need more than a byte copy.
Seq<float> SeqOf(std::initializer_list<float> values) {
  Seq<float> seq;
  for (float v : values) seq.pushBack(v);
  return seq;
}

std::vector<float> Values(const Seq<float>& seq) {
  std::vector<float> out;
  for (unsigned long i = 0; i < seq.size(); ++i) out.push_back(seq(i));
  return out;
}

TEST(Seq, SortDirections) {
  struct Case {
    int direction;
    std::vector<float> expected;
  };
  // 0 sorts upwards and 1 downwards. A direction that is neither, here 2 and -1, leaves the order
  // as it was and still returns 1, so the return value does not tell that sorting took place.
  const Case cases[] = {
      {0, {1.0f, 3.0f, 5.0f}},
      {1, {5.0f, 3.0f, 1.0f}},
      {2, {5.0f, 1.0f, 3.0f}},
      {-1, {5.0f, 1.0f, 3.0f}},
  };
  for (const Case& c : cases) {
    Seq<float> seq = SeqOf({5.0f, 1.0f, 3.0f});
    EXPECT_EQ(seq.qsort(static_cast<DIRECTION>(c.direction)), 1);
    EXPECT_EQ(Values(seq), c.expected) << "direction " << c.direction;
  }
}

TEST(Seq, SortsOnlyTheGivenRange) {
  Seq<float> seq = SeqOf({5.0f, 4.0f, 3.0f, 2.0f});
  // Both bounds are inclusive indices: 1 to 2 covers the values 4 and 3, which change places while
  // the ends stay.
  EXPECT_EQ(seq.qsort(1, 2, ASCENDING), 1);
  EXPECT_EQ(Values(seq), (std::vector<float>{5.0f, 3.0f, 4.0f, 2.0f}));
  seq.qsort(0, 0, DESCENDING);
  EXPECT_EQ(Values(seq), (std::vector<float>{5.0f, 3.0f, 4.0f, 2.0f}));

  // An empty sequence has no last element to use as a bound, yet sorting it must succeed and leave
  // it empty.
  Seq<float> empty;
  EXPECT_EQ(empty.qsort(ASCENDING), 1);
  EXPECT_EQ(empty.size(), 0u);
}

TEST(Seq, SizingKeepsTheHeadAndPadsWithZeros) {
  Seq<float> seq(5);
  EXPECT_EQ(Values(seq), std::vector<float>(5, 0.0f));
  seq.initAllVals(2.5f);
  seq(1) = 7.0f;
  EXPECT_EQ(seq.setSize(2), 1);
  EXPECT_EQ(Values(seq), (std::vector<float>{2.5f, 7.0f}));
  // The two new elements are 0, not the 2.5 set earlier: neither the fill value nor the elements
  // cut off by the shrink come back.
  seq.setSize(4);
  EXPECT_EQ(Values(seq), (std::vector<float>{2.5f, 7.0f, 0.0f, 0.0f}));
  EXPECT_EQ(seq.clear(), 1);
  EXPECT_EQ(seq.size(), 0u);
}

TEST(Seq, CopyIsIndependent) {
  Seq<float> source = SeqOf({1.0f, 2.0f});
  Seq<float> copy(source);
  copy(0) = 9.0f;
  EXPECT_EQ(source(0), 1.0f);
  EXPECT_EQ(copy(0), 9.0f);
}

TEST(Seq, OtherElementTypes) {
  Seq<char> text;
  EXPECT_EQ(text.exists(), 0);
  text.pushBack('A');
  text.pushBack('C');
  EXPECT_EQ(text.exists(), 1);
  // Reading through a const reference exercises the const form of the element access.
  const Seq<char>& view = text;
  EXPECT_EQ(view(1), 'C');

  Seq<std::string> names(2);
  EXPECT_EQ(names(1), "");
  names(0) = "GLY";
  EXPECT_EQ(names.size(), 2u);

  Seq<unsigned long> counts(3);
  counts(2) = 4;
  EXPECT_EQ(counts(2), 4u);

  // Matrices move into a sequence without copying their rows.
  Seq<Matrix<float>> matrices(2);
  matrices(1).setSizes(2, 3);
  matrices(1)(1, 2) = 6.0f;
  // Growing from 2 to 5 must keep the filled matrix readable at its old index, while the matrices
  // added at the end own no elements yet.
  matrices.setSize(5);
  EXPECT_EQ(matrices(1)(1, 2), 6.0f);
  EXPECT_EQ(matrices(4).exists(), 0);
}

}  // namespace
}  // namespace pelorvaine
