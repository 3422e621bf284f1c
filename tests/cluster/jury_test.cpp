// Tests of the 3D-Jury scores and their strict thresholds.
#include "cluster/jury.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pelorvaine {
namespace {

TEST(JuryScores, SingleModelCountsItsDiagonalAboveThresholds) {
  ScoreMatrix scores;
  PairMatrix pairs;
  ASSERT_TRUE(scores.Resize(1, 1.0f));
  ASSERT_TRUE(pairs.Resize(1, 30));
  std::vector<JuryRecord> records = JuryScores(scores, pairs, 0.2, 20);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].score, 30u);
  EXPECT_EQ(records[0].index, 0u);
  EXPECT_EQ(JuryScores(scores, pairs, 0.2, 30)[0].score, 0u);
  ScoreMatrix none;
  PairMatrix nonePairs;
  EXPECT_TRUE(JuryScores(none, nonePairs, 0.2, 20).empty());
}

TEST(JuryScores, StrictThresholdsAndDescendingOrder) {
  // Row 0: 25 pairs at 0.5 count, 20 pairs (= P) and a score of 0.25 (= s,
  // exact in single precision) do not. Row 1: a NaN score and a pair count of -1 (not read) never
  // count. Row 2: everything counts.
  ScoreMatrix scores;
  PairMatrix pairs;
  ASSERT_TRUE(scores.Resize(3, 0.0f));
  ASSERT_TRUE(pairs.Resize(3, 0));
  const float s[3][3] = {{0.5f, 0.9f, 0.25f}, {NAN, 0.9f, 0.9f}, {0.3f, 0.3f, 0.3f}};
  const int p[3][3] = {{25, 20, 40}, {100, -1, 21}, {30, 31, 32}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      scores.at(i, j) = s[i][j];
      pairs.at(i, j) = p[i][j];
    }
  const std::vector<JuryRecord> records = JuryScores(scores, pairs, 0.25, 20);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].index, 2u);
  EXPECT_EQ(records[0].score, 93u);
  EXPECT_EQ(records[1].index, 0u);
  EXPECT_EQ(records[1].score, 25u);
  EXPECT_EQ(records[2].index, 1u);
  EXPECT_EQ(records[2].score, 21u);
}

}  // namespace
}  // namespace pelorvaine
