// Tests of the comparison engine's state: options, printers, work area,
// solution table, transforms and the relative RMSD.
#include "compare/engine_state.h"

#include <gtest/gtest.h>

using namespace pelorvaine;

TEST(EngineState, OptionDefaults) {
  const MaxSubOptions o;
  EXPECT_EQ(o.distanceCutOff, 0.0);
  EXPECT_EQ(o.maxSolutions, 1u);
  EXPECT_EQ(o.solutionCapacity, 1u);
  EXPECT_EQ(o.tmScaleFactor, 1.0);
  EXPECT_EQ(o.scorePoorAlignments, 0);
  EXPECT_EQ(o.rankByTm, 1);
  EXPECT_EQ(o.contactDistance, 7.5);
  EXPECT_EQ(o.contactMinSeparation, 5);
  EXPECT_EQ(o.gapOpen, -0.6);
  EXPECT_EQ(o.seedHalvings, 1);
  EXPECT_EQ(o.gdtBase, 4.0);
  EXPECT_EQ(engineLevel, 1);
  EXPECT_EQ(alignmentLineWidth, 60);
  // Two fields are given values unlike their defaults (7 against 1, 2.0 against 4.0), so the
  // checks below can pass only if the engine's options really take over the local struct.
  MaxSubOptions local;
  local.maxSolutions = 7;
  local.gdtBase = 2.0;
  SetMaxSubOptions(local);
  EXPECT_EQ(maxSubOptions.maxSolutions, 7u);
  EXPECT_EQ(maxSubOptions.gdtBase, 2.0);
}

TEST(EngineState, LevelPrintPrintsAboveItsLevelOnly) {
  SetEngineLevel(4);
  ::testing::internal::CaptureStdout();
  // The comparison is strict: at engine level 4 a message of level 4 is dropped and one of level 3
  // is printed. EnginePrint takes no level and prints regardless.
  EngineLevelPrint(4, "hidden %d\n", 4);
  EngineLevelPrint(3, "shown %d\n", 3);
  EnginePrint("%s\n", "always");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "shown 3\nalways\n");
  SetEngineLevel(5);
  ::testing::internal::CaptureStdout();
  EngineLevelPrint(4, "now %s\n", "shown");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "now shown\n");
}

TEST(EngineState, WorkAreaGrowsOnlyWhenTooSmall) {
  // Growing allocates one record more than asked, so 10 gives 11. The exact figure holds only if
  // the work area was too small on entry, since a large enough one is kept.
  EnsureWorkCapacity(10);
  EXPECT_EQ(WorkArea().capacity, 11u);
  // The address is kept because an unchanged capacity alone would not reveal a reallocation.
  const PositionRecord* before = WorkArea().predictionSubset.get();
  EnsureWorkCapacity(11);  // capacity 11 already holds 11
  EXPECT_EQ(WorkArea().predictionSubset.get(), before);
  EXPECT_EQ(WorkArea().capacity, 11u);
  EnsureWorkCapacity(12);
  EXPECT_EQ(WorkArea().capacity, 13u);
  // Records are constructed unmapped and unflagged.
  const PositionRecord& r = WorkArea().experimentWork[12];
  EXPECT_EQ(r.partner, -1);
  EXPECT_EQ(r.seedFlag + r.selectedFlag + r.subsetFlag, 0);
}

TEST(EngineState, SingleRecordsComeFromThePool) {
  PositionRecord* a = new PositionRecord;
  PositionRecord* b = new PositionRecord;
  EXPECT_EQ(b, a + 1);  // consecutive slots of one block
  delete b;
  PositionRecord* c = new PositionRecord;
  EXPECT_EQ(c, b);  // the freed record is handed out again
  // Since c is the slot that b had, deleting a and c returns both records; deleting b again would
  // free that slot twice.
  delete a;
  delete c;
}

TEST(EngineState, SolutionTableKeepsItsCapacity) {
  EXPECT_EQ(SolutionCount(), 0u);
  EXPECT_EQ(GetSolution(1), nullptr);
  // Both values differ from those of a new transform, whose rotation is the identity. The
  // superposition is set before AppendSolution, which stores the current one in the new entry.
  SuperpositionTransform t;
  t.experimentCentre[0] = 1.0;
  t.rotation[0] = -1.0;
  SetCurrentSuperposition(t);
  ResetSolutionTable(1);
  MaxSubSolution* s = AppendSolution(true);
  ASSERT_NE(s, nullptr);
  // With capacity 1 the second append returns null and leaves the count at 1. Solutions are
  // numbered from 1, so both 0 and 2 are out of range.
  EXPECT_EQ(AppendSolution(true), nullptr);
  EXPECT_EQ(SolutionCount(), 1u);
  EXPECT_EQ(GetSolution(1), s);
  EXPECT_EQ(GetSolution(0), nullptr);
  EXPECT_EQ(GetSolution(2), nullptr);
  EXPECT_EQ(s->transform->experimentCentre[0], 1.0);
  EXPECT_EQ(s->transform->rotation[0], -1.0);
  ASSERT_TRUE(s->pairs);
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

TEST(EngineState, NewTransformMapsPointsOntoThemselves) {
  const SuperpositionTransform t;
  const double p[3] = {1.5, -2.0, 7.25};
  double q[3];
  ApplyTransform(t, p, q);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(q[k], p[k]);
}

TEST(EngineState, RelativeRmsd) {
  // 123.0 is a marker that shows whether z was written. A length of 2 or an RMSD of 0 returns 0
  // and leaves z alone, while length 3 already sets it.
  double z = 123.0;
  EXPECT_NEAR(RelativeRmsd(5.0, 10.0, 10.0, 100, &z), 0.48264, 5e-6);
  EXPECT_NEAR(z, -4.8816, 5e-5);
  z = 123.0;
  EXPECT_EQ(RelativeRmsd(5.0, 10.0, 10.0, 2, &z), 0.0);
  EXPECT_EQ(RelativeRmsd(0.0, 10.0, 10.0, 100, &z), 0.0);
  EXPECT_EQ(z, 123.0);
  RelativeRmsd(1.0, 10.0, 10.0, 3, &z);
  EXPECT_NE(z, 123.0);
}

TEST(EngineState, LengthRatioAndCalphaCount) {
  // 0.5 * 100 / 50 = 1.0.
  EXPECT_DOUBLE_EQ(ScaleByLengthRatio(0.5, 100, 50), 1.0);
  PositionRecord r[3];
  // Only records whose atomIndex is 1 are counted here, the first and the third, hence 2.
  r[0].atomIndex = 1, r[1].atomIndex = 0, r[2].atomIndex = 1;
  EXPECT_EQ(CountCalphaRecords(r, 3), 2u);
}
