// Tests of the engine context: installed options, printers, work area,
// solution table, and two contexts running on two threads.
#include "compare/engine_context.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "compare/maxsub_search.h"
#include "compare/residue_mapping.h"
#include "pdb/atom.h"
#include "pdb/chain.h"
#include "pdb/pdb_reader.h"
#include "tests/compare/engine_fixture.h"
#include "tests/test_support.h"

using namespace pelorvaine;

namespace {

class EngineContextTest : public pelorvaine::testing::EngineTest {};

}  // namespace

// Each setting and each slot is moved off its starting value before ResetEngineState, so the
// expectations after it can fail if the reset forgets one. The first two lines pin the starting
// values, level 1 and line width 60, that the reset has to bring back.
TEST_F(EngineContextTest, InstalledOptionsAndReset) {
  EXPECT_EQ(EngineLevel(), 1);
  EXPECT_EQ(AlignmentLineWidth(), 60);
  MaxSubOptions local;
  local.maxSolutions = 7;
  local.gdtBase = 2.0;
  SetMaxSubOptions(local);
  SetEngineLevel(3);
  SetAlignmentLineWidth(0);
  // Asking for 10 leaves a capacity of 11, so the 0 expected after the reset shows that the work
  // area itself was given up.
  EnsureWorkCapacity(10);
  Chain chain;
  for (short i = 1; i <= 3; ++i) chain.AppendAtom(new Atom(3.8 * i, 0.0, 0.0, " CA ", "ALA", i, ' '));
  SetExperiment(chain, 2.5, 3);
  SetRmsdReference(chain, false);
  SetRmsdTermReference(chain);
  SetMaxSubTermReference(chain);
  ResetSolutionTable(2);
  AppendSolution(true);
  SuperpositionTransform moved;
  moved.experimentCentre[0] = 4.0;
  SetCurrentSuperposition(moved);
  EXPECT_EQ(EngineOptions().maxSolutions, 7u);
  EXPECT_EQ(EngineOptions().gdtBase, 2.0);
  ResetEngineState();
  EXPECT_EQ(EngineOptions().maxSolutions, 1u);
  EXPECT_EQ(EngineLevel(), 1);
  EXPECT_EQ(AlignmentLineWidth(), 60);
  EXPECT_EQ(WorkArea().capacity, 0u);
  // The counts are unsigned and tiny here, so their sum is 0 only if all four slots are empty.
  EXPECT_EQ(ExperimentSlot().count + RmsdReferenceSlot().count + RmsdTermSlot().count + MaxSubTermSlot().count, 0u);
  EXPECT_EQ(Engine().experimentCutOff, 0.0);
  EXPECT_EQ(Engine().experimentSolutions, 1u);
  EXPECT_EQ(SolutionCount(), 0u);
  EXPECT_EQ(Superposition().experimentCentre[0], 0.0);
}

// The choice of context follows scope: a UseEngineContext object redirects Engine() while it
// lives, and its end brings back the choice before it, here inner to own to outer.
TEST_F(EngineContextTest, AThreadUsesTheContextItChose) {
  EngineContext* const outer = &Engine();
  EngineContext own, inner;
  // Set directly in the object, before it is chosen, so that EngineLevel() returning 5 shows the
  // accessor reads the chosen context.
  own.level = 5;
  {
    UseEngineContext use(own);
    EXPECT_EQ(EngineLevel(), 5);
    EnsureWorkCapacity(20);
    {
      UseEngineContext nested(inner);
      EXPECT_EQ(&Engine(), &inner);
    }
    EXPECT_EQ(&Engine(), &own);  // the choice before the nested one
  }
  EXPECT_EQ(&Engine(), outer);
  EXPECT_EQ(EngineLevel(), 1);
  // Growth to 20 + 1 records landed in the context that was current at the call; the outer one
  // still has capacity 0.
  EXPECT_EQ(own.work.capacity, 21u);
  EXPECT_EQ(WorkArea().capacity, 0u);
}

namespace {

// Records of the first `count` CASP10 T0644 models of the list, extracted
// as the all-against-all run extracts them; a listed model that cannot be
// read fails the test.
std::vector<PositionArray> CaspRecords(const std::string& list, unsigned count) {
  // The result is shorter than count when the list runs out or a model fails to read, so the
  // caller must check its size.
  std::vector<PositionArray> records;
  std::ifstream in(list);
  std::string name;
  while (records.size() < count && std::getline(in, name)) {
    Chain* read = nullptr;
    const std::string path = pelorvaine::testing::DataPath("casp10-T0644/" + name);
    if (ReadChainFile(path.c_str(), read, kReadModelCalpha, nullptr, 0, 1) == 0 || read == nullptr) {
      ADD_FAILURE() << "cannot read " << path;
      break;
    }
    // Takes over the raw pointer from the reader. The chain is freed at the end of each pass, so
    // the extracted records have to be usable without it.
    std::unique_ptr<Chain> chain(read);
    records.push_back(ExtractPositions(*chain, false));
    StoreResidueNameCodes(*chain, records.back(), false);
  }
  return records;
}

// Copies record by record into new storage. An empty array still gets one record, so the copy's
// pointer is never null.
PositionArray CopyOf(const PositionArray& a) {
  PositionArray c;
  c.count = a.count;
  c.records.reset(new PositionRecord[a.count > 0 ? a.count : 1]);
  for (unsigned i = 0; i < a.count; ++i) c.records[i] = a.records[i];
  return c;
}

// SearchPairs fills this by position in a braced list, so the order of the fields must stay in
// step with that list.
struct PairOutcome {
  double score = 0.0, tm = 0.0, rmsd = 0.0, index = 0.0;
  unsigned totalPairs = 0;
  SuperpositionTransform transform;
};

// Every pair (i, j), i > j, whose running number has the given parity
// (both parities for -1), searched on the calling thread's engine over its
// own copies of the records.
std::vector<PairOutcome> SearchPairs(const std::vector<PositionArray>& models, int parity,
                                     const MaxSubOptions& options) {
  // Installs the options in the calling thread's current context, so a thread has to choose its
  // context before calling this.
  SetMaxSubOptions(options);
  std::vector<PositionArray> own;
  // The two threads share models, which is only read here; the search is handed the private,
  // writable copies.
  for (const PositionArray& a : models) own.push_back(CopyOf(a));
  std::vector<PairOutcome> out;
  unsigned k = 0;
  for (unsigned i = 1; i < own.size(); ++i) {
    // k advances in the loop header, so skipped pairs are numbered too: (1,0) is 0, (2,0) is 1,
    // (2,1) is 2, (3,0) is 3.
    for (unsigned j = 0; j < i; ++j, ++k) {
      if (parity >= 0 && static_cast<int>(k % 2) != parity) continue;
      const MaxSubResult r = SearchSolutions(RequestFromOptions(options), own[i].data(), own[i].count,
                                             own[j].data(), own[j].count);
      out.push_back({r.score, r.tm, r.rmsd, r.index, r.totalPairs, r.transform});
    }
  }
  return out;
}

// Compares without tolerance: the same arithmetic on the same records must repeat exactly, and
// even a last-digit difference would mean that state was shared.
void ExpectSame(const PairOutcome& a, const PairOutcome& b) {
  EXPECT_EQ(a.score, b.score);
  EXPECT_EQ(a.tm, b.tm);
  EXPECT_EQ(a.rmsd, b.rmsd);
  EXPECT_EQ(a.index, b.index);
  EXPECT_EQ(a.totalPairs, b.totalPairs);
  for (int c = 0; c < 9; ++c) EXPECT_EQ(a.transform.rotation[c], b.transform.rotation[c]);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(a.transform.experimentCentre[c], b.transform.experimentCentre[c]);
}

}  // namespace

// The same pairs on two threads, each with its own context, give exactly
// the numbers of one serial run: nothing of one comparison leaks into the
// other.
TEST_F(EngineContextTest, TwoContextsOnTwoThreadsGiveTheSerialResults) {
  const std::string list = pelorvaine::testing::DataFile("casp10-T0644.list");
  if (list.empty()) GTEST_SKIP() << "CASP10 T0644 models not found under " << PELORVAINE_DATA_DIR;
  const std::vector<PositionArray> models = CaspRecords(list, 8);
  ASSERT_EQ(models.size(), 8u) << "fewer than 8 models in " << list;
  for (const bool tmSearch : {false, true}) {
    MaxSubOptions options = DefaultRunOptions();
    options.tmSearch = tmSearch;
    options.maxSolutions = 2;
    options.solutionCapacity = 2;
    const std::vector<PairOutcome> serial = SearchPairs(models, -1, options);
    // 8 models give 8 * 7 / 2 = 28 pairs.
    ASSERT_EQ(serial.size(), 28u);

    std::vector<PairOutcome> even, odd;
    // Declared outside the threads, which use them by reference; both joins come before these go
    // out of scope.
    EngineContext first, second;
    std::thread a([&] {
      // The choice holds for one thread, so it has to be made inside the thread's own function.
      UseEngineContext use(first);
      even = SearchPairs(models, 0, options);
    });
    std::thread b([&] {
      UseEngineContext use(second);
      odd = SearchPairs(models, 1, options);
    });
    // Both threads must have finished before even and odd are read.
    a.join();
    b.join();
    // Guards the indexing below: 14 even and 14 odd pairs make 28.
    ASSERT_EQ(even.size() + odd.size(), serial.size());
    for (std::size_t k = 0; k < serial.size(); ++k) {
      SCOPED_TRACE("pair " + std::to_string(k) + (tmSearch ? " TM search" : " MaxSub search"));
      // Each half keeps the serial order, so serial pair k sits at k / 2 of its half: pair 5 is
      // odd[2].
      ExpectSame(k % 2 == 0 ? even[k / 2] : odd[k / 2], serial[k]);
    }
    // Equal but empty results would pass the comparison above, so the first pair must have aligned
    // something.
    EXPECT_GT(serial.front().totalPairs, 0u);
  }
}

// A message prints only when the engine's level is greater than its own: at level 4 a 4 is hidden
// and a 3 shown, at level 5 the 4 appears. EnginePrint ignores the level.
TEST_F(EngineContextTest, LevelPrintPrintsAboveItsLevelOnly) {
  SetEngineLevel(4);
  ::testing::internal::CaptureStdout();
  EngineLevelPrint(4, "hidden %d\n", 4);
  EngineLevelPrint(3, "shown %d\n", 3);
  EnginePrint("%s\n", "always");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "shown 3\nalways\n");
  SetEngineLevel(5);
  ::testing::internal::CaptureStdout();
  EngineLevelPrint(4, "now %s\n", "shown");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "now shown\n");
}

TEST_F(EngineContextTest, WorkAreaGrowsOnlyWhenTooSmall) {
  EnsureWorkCapacity(10);
  EXPECT_EQ(WorkArea().capacity, 11u);
  // An unchanged address after the next call shows that nothing was reallocated.
  const PositionRecord* before = WorkArea().predictionSubset.get();
  EnsureWorkCapacity(11);  // capacity 11 already holds 11
  EXPECT_EQ(WorkArea().predictionSubset.get(), before);
  EXPECT_EQ(WorkArea().capacity, 11u);
  EnsureWorkCapacity(12);
  EXPECT_EQ(WorkArea().capacity, 13u);
  // Records are constructed unmapped and unflagged.
  const PositionRecord& r = WorkArea().experimentWork[12];
  // Index 12 is the last of the 13 records, so the newly gained end of the array is checked too.
  EXPECT_EQ(r.partner, -1);
  EXPECT_EQ(r.seedFlag + r.selectedFlag + r.subsetFlag, 0);
}

TEST_F(EngineContextTest, SolutionTableKeepsItsCapacity) {
  EXPECT_EQ(SolutionCount(), 0u);
  EXPECT_EQ(GetSolution(1), nullptr);
  SuperpositionTransform t;
  t.experimentCentre[0] = 1.0;
  t.rotation[0] = -1.0;
  // Must come before AppendSolution, whose new entry is expected to carry the superposition
  // current at that moment.
  SetCurrentSuperposition(t);
  ResetSolutionTable(1);
  MaxSubSolution* s = AppendSolution(true);
  ASSERT_NE(s, nullptr);
  // With a capacity of 1 the table is full; the refused append returns null and leaves the count
  // and the first entry as they were. Solutions are numbered from 1, so 0 and 2 find nothing.
  EXPECT_EQ(AppendSolution(true), nullptr);
  EXPECT_EQ(SolutionCount(), 1u);
  EXPECT_EQ(GetSolution(1), s);
  EXPECT_EQ(GetSolution(0), nullptr);
  EXPECT_EQ(GetSolution(2), nullptr);
  EXPECT_EQ(s->transform->experimentCentre[0], 1.0);
  EXPECT_EQ(s->transform->rotation[0], -1.0);
  ASSERT_TRUE(s->pairs);
  // Leaves a pair behind, so that the empty list expected after the next reset proves something.
  s->pairs->append(SolutionPair{3, 4, 5, 6});
  // A new table starts empty, with fresh (empty) lists and no list unless asked.
  ResetSolutionTable(2);
  EXPECT_EQ(SolutionCount(), 0u);
  MaxSubSolution* first = AppendSolution(false);
  MaxSubSolution* second = AppendSolution(true);
  EXPECT_FALSE(first->pairs);
  ASSERT_TRUE(second->pairs);
  EXPECT_TRUE(second->pairs->empty());
}

