// Tests of the linked-list merge sort: order, tie order, counts, and the
// link word and context handed to the comparator.
#include "support/list_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace pelorvaine {
namespace {

// Checks a merge sort that relinks records in place, given the index of the word holding the link,
// a comparator with a context, and an optional place for the record count. Link chains the
// elements of a vector, SortLinkedList reorders the chain, and Positions reads the original places
// back from the new head, which makes the order of equal keys visible. The vector must not be
// resized while the chain is in use, as the links point into it.
struct Record {
  Record* next;
  int key;
  int position;  // place in the input list
};

// The link in the second word, as in a record whose first word is taken.
struct SecondWordRecord {
  // Fills word 0, so that the link lies at word index 1, the index passed to SortLinkedList.
  void* tag;
  SecondWordRecord* next;
  int key;
};

struct CompareLog {
  int calls = 0;
};

int ByKey(void* a, void* b, void* context) {
  if (context != nullptr) ++static_cast<CompareLog*>(context)->calls;
  // The subtraction is fine for the small keys used here; keys far enough apart would overflow int
  // and spoil the order.
  return static_cast<Record*>(a)->key - static_cast<Record*>(b)->key;
}

Record* Link(std::vector<Record>& records) {
  for (std::size_t i = 0; i < records.size(); ++i) {
    records[i].position = static_cast<int>(i);
    records[i].next = i + 1 < records.size() ? &records[i + 1] : nullptr;
  }
  return records.empty() ? nullptr : &records[0];
}

std::vector<int> Positions(void* head) {
  std::vector<int> out;
  for (Record* r = static_cast<Record*>(head); r != nullptr; r = r->next) out.push_back(r->position);
  return out;
}

TEST(SortLinkedList, EmptyAndSingleListsMakeNoComparison) {
  CompareLog log;
  // Starts at a wrong value, so that a count of 0 proves the call wrote it.
  unsigned long count = 99;
  EXPECT_EQ(SortLinkedList(nullptr, 0, ByKey, &log, &count), nullptr);
  EXPECT_EQ(count, 0u);

  std::vector<Record> one(1);
  one[0].key = 4;
  void* head = SortLinkedList(Link(one), 0, ByKey, &log, &count);
  EXPECT_EQ(head, &one[0]);
  EXPECT_EQ(one[0].next, nullptr);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(log.calls, 0);
}

TEST(SortLinkedList, EqualRecordsComeOutInTheTapeOrder) {
  // Odd n: n-1, n-2, ..., 0. Even n: n-2, n-1, n-4, n-3, ..., 0, 1.
  const std::vector<std::vector<int>> expected = {
      {0}, {0, 1}, {2, 1, 0}, {2, 3, 0, 1}, {4, 3, 2, 1, 0}, {4, 5, 2, 3, 0, 1},
      {6, 5, 4, 3, 2, 1, 0}, {6, 7, 4, 5, 2, 3, 0, 1},
  };
  for (std::size_t n = 1; n <= expected.size(); ++n) {
    std::vector<Record> records(n);
    for (Record& r : records) r.key = 1;
    unsigned long count = 0;
    void* head = SortLinkedList(Link(records), 0, ByKey, nullptr, &count);
    EXPECT_EQ(Positions(head), expected[n - 1]) << n << " records";
    EXPECT_EQ(count, n);
  }
}

TEST(SortLinkedList, TiesBetweenKeys) {
  std::vector<Record> records(4);
  const int keys[] = {5, 2, 5, 2};
  for (int i = 0; i < 4; ++i) records[i].key = keys[i];
  void* head = SortLinkedList(Link(records), 0, ByKey, nullptr, nullptr);
  // The keys come out as 2, 2, 5, 5 with both ties reversed: the sort is not stable, and callers
  // may depend on this exact order.
  EXPECT_EQ(Positions(head), (std::vector<int>{3, 1, 2, 0}));
}

TEST(SortLinkedList, SortsRandomListsWithAnyLinkWord) {
  // The standard fixes the sequence of mt19937 for a seed, so the keys are the same on each
  // platform. With 50 possible keys, the lists of 100 and 1000 records must contain ties.
  std::mt19937 random(17);
  for (std::size_t n : {2u, 3u, 7u, 16u, 33u, 100u, 1000u}) {
    std::vector<SecondWordRecord> records(n);
    std::vector<int> keys(n);
    for (std::size_t i = 0; i < n; ++i) {
      keys[i] = static_cast<int>(random() % 50);
      records[i].key = keys[i];
      records[i].next = i + 1 < n ? &records[i + 1] : nullptr;
    }
    CompareLog log;
    unsigned long count = 0;
    auto byKey = [](void* a, void* b, void* context) {
      ++static_cast<CompareLog*>(context)->calls;
      return static_cast<SecondWordRecord*>(a)->key - static_cast<SecondWordRecord*>(b)->key;
    };
    void* head = SortLinkedList(&records[0], 1, byKey, &log, &count);

    std::vector<int> sorted;
    // The size limit ends the walk if the links form a cycle; the list is then one entry too long
    // and the comparison fails.
    for (auto* r = static_cast<SecondWordRecord*>(head); r != nullptr && sorted.size() <= n;
         r = r->next) {
      sorted.push_back(r->key);
    }
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(sorted, keys) << n << " records";
    EXPECT_EQ(count, n);
    // A merge sort: at most n comparisons per pass, ceil(log2 n) passes.
    EXPECT_LE(log.calls, static_cast<int>(n * std::ceil(std::log2(n))));
  }
}

}  // namespace
}  // namespace pelorvaine
