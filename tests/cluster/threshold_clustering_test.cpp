// Tests of the threshold clustering over a small hand-made distance matrix.
#include "cluster/threshold_clustering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/logger.h"

namespace pelorvaine {
namespace {

// The tests raise the logger's verbosity to see the scan; each starts at the
// start-up level and puts back the level it found.
class ThresholdClustering : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = GetVerbosity();
    SetVerbosity(1);
  }
  void TearDown() override { SetVerbosity(saved_); }

 private:
  int saved_ = 1;
};
// GoogleTest runs suites whose names end in DeathTest before the others, so the forking tests get
// a suite of their own. It inherits the fixture's handling of the verbosity.
class ThresholdClusteringDeathTest : public ThresholdClustering {};

// Models 0-2 lie close together (1.0, 1.5, 2.0), models 3-4 too (1.0), the
// two groups 5.0 to 7.5 apart. Identifiers are 11 .. 15.
const float kDistances[5][5] = {{0.0f, 1.0f, 2.0f, 6.0f, 7.0f},
                                {1.0f, 0.0f, 1.5f, 6.5f, 7.5f},
                                {2.0f, 1.5f, 0.0f, 5.0f, 6.0f},
                                {6.0f, 6.5f, 5.0f, 0.0f, 1.0f},
                                {7.0f, 7.5f, 6.0f, 1.0f, 0.0f}};

// Returns void because the ASSERT_ macros leave the function with a plain return. The identifiers
// start at 11 so that they cannot be mistaken for the matrix indices 0 to 4.
void MakeFixture(ScoreMatrix* m, IdList* ids) {
  ASSERT_TRUE(m->Resize(5, 0.0f));
  ASSERT_TRUE(ids->Resize(5, 0));
  for (int i = 0; i < 5; ++i) {
    (*ids)[i] = 11 + i;
    for (int j = 0; j < 5; ++j) m->at(i, j) = kDistances[i][j];
  }
}

// Blank lines are kept as empty strings. A newline at the very end adds no extra element, and a
// last line without one is still returned.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Each expected line appears, in this order, among the output lines.
void ExpectLinesInOrder(const std::string& output, const std::vector<std::string>& expected) {
  const std::vector<std::string> lines = Lines(output);
  auto at = lines.begin();
  for (const std::string& line : expected) {
    // The search resumes at the last match itself, not after it, so two equal expected lines in a
    // row are met by a single output line. A repeated rule line therefore proves something only
    // when another expected line stands between the two.
    at = std::find(at, lines.end(), line);
    ASSERT_NE(at, lines.end()) << "missing or out of order: " << line << "\n" << output;
  }
}

struct ClusterRun {
  std::string output;
  std::vector<int> ids;
  // Starts at -1, which no run yields as a number of clusters, so a count that was not written
  // differs from a true 0.
  int count = -1;
};

// Builds a new matrix for each run, because ClusterScores may rewrite the one it is given. With
// the default maxValue of 0 the distances are clustered as they stand.
ClusterRun Cluster(int method, double T, double Tm, double step, unsigned initialSize,
                   unsigned minSize, double maxValue = 0.0) {
  ScoreMatrix m;
  IdList ids;
  MakeFixture(&m, &ids);
  ClusterRun run;
  testing::internal::CaptureStdout();
  ClusterScores(&m, &ids, &run.ids, T, Tm, step, initialSize, minSize, &run.count, ClusterMethodFromNumber(method), maxValue,
                nullptr);
  // Pushes text still held in the C stream's buffer into the capture before it is read back.
  std::fflush(stdout);
  run.output = testing::internal::GetCapturedStdout();
  return run;
}

// The lines are an ordered selection from the output, not the whole of it; the ids are in model
// order, as the clustering returns them.
struct MethodCase {
  int method;
  double T;
  unsigned initialSize;
  std::vector<int> ids;
  std::vector<std::string> lines;
};

TEST_F(ThresholdClustering, AllFiveMethodsOnHandMadeMatrix) {
  const std::string rule = "INFO  : ======================================";
  // Model 13 joins 11 and 12 at min(1.5, 2.0) = 1.5, mean 1.75 or max 2.0. The two groups join at
  // 5.0, 38 / 6 = 6.333 or 7.5. At threshold 1 the largest cluster has two models, short of three,
  // so methods 1 to 3 go on to 2, where a merge at exactly 2.0 still counts. Their centroid 12 has
  // the smallest distance sum, 1.0 + 1.5, and the spread divides it by the size: 2.5 / 3 = 0.833.
  // In method 4 all three models have equally many neighbours within 2.0 and the first, 11, is the
  // centroid: (1.0 + 2.0) / 3 = 1.
  const std::vector<MethodCase> cases = {
      {1,
       1.0,
       3,
       {0, 0, 0, 1, 1},
       {rule,
        "INFO  : Pairwise single linkage clustering",
        rule,
        "INFO  : Hierarchical Tree",
        rule,
        "INFO  : Node     Item 1   Item 2      Distance",
        "INFO  :     0 :       12       11        1.000",
        "INFO  :    -1 :       14       15        1.000",
        "INFO  :    -2 :       13        0        1.500",
        "INFO  :    -3 :       -1       -2        5.000",
        rule,
        "INFO  : 2 Clusters @ Threshold  2.000 (2)",
        rule,
        "INFO  : Item     Cluster",
        rule,
        "INFO  : Centroids",
        rule,
        "INFO  : Cluster  Centroid  Size        Spread",
        "INFO  :     1 :       12        3        0.833",
        "INFO  :     2 :       14        2        0.500",
        rule}},
      {2,
       1.0,
       3,
       {0, 0, 0, 1, 1},
       {"INFO  : Pairwise average linkage clustering",
        "INFO  :    -2 :       13        0        1.750",
        "INFO  :    -3 :       -1       -2        6.333",
        "INFO  : 2 Clusters @ Threshold  2.000 (2)"}},
      {3,
       1.0,
       3,
       {0, 0, 0, 1, 1},
       {"INFO  : Pairwise maximum linkage clustering",
        "INFO  :    -2 :       13        0        2.000",
        "INFO  :    -3 :       -1       -2        7.500",
        "INFO  : 2 Clusters @ Threshold  2.000 (2)"}},
      {4,
       2.0,
       3,
       {1, 1, 1, 2, 2},
       {rule, "INFO  : Nearest Neighbour clustering", rule, "INFO  : Centroids", rule,
        "INFO  : Cluster  Centroid  Size        Spread",
        "INFO  :     1 :       11        3        1.000",
        "INFO  :     2 :       14        2        0.500", rule,
        "INFO  : 2 Clusters @ Threshold  2.000 (Assigned 5 / 5)", rule, "INFO  : Item     Cluster",
        rule}},
      // Capped at two models: model 13 stays out and is listed first.
      {5,
       2.0,
       2,
       {1, 1, 0, 2, 2},
       {"INFO  :     1 :       11        2        0.500",
        "INFO  :     2 :       14        2        0.500",
        "INFO  : 2 Clusters @ Threshold  2.000 (Assigned 4 / 5)", "INFO  : Item     Cluster",
        "INFO  :    13 :        0"}},
  };
  for (const MethodCase& c : cases) {
    SCOPED_TRACE(c.method);
    const ClusterRun run = Cluster(c.method, c.T, 8.0, 1.0, c.initialSize, 2);
    EXPECT_EQ(run.ids, c.ids);
    EXPECT_EQ(run.count, 2);
    ExpectLinesInOrder(run.output, c.lines);
    // Every model is listed once in the item table, grouped by cluster.
    const std::vector<std::string> lines = Lines(run.output);
    // The items follow this header directly and end at the next rule or at the end of the output,
    // so the same loop reads the table whether it is printed before the centroids or last.
    auto item = std::find(lines.begin(), lines.end(), "INFO  : Item     Cluster");
    ASSERT_NE(item, lines.end());
    std::vector<int> listed, numbers;
    for (auto it = item + 1; it != lines.end() && *it != rule; ++it) {
      int id = 0, number = 0;
      // Both numbers must convert; a line of any other shape ends the test here, before its values
      // are used as an index.
      ASSERT_EQ(std::sscanf(it->c_str(), "INFO  : %d :  %d", &id, &number), 2) << *it;
      listed.push_back(id);
      numbers.push_back(number);
      // Methods 1 to 3 return cluster numbers from 0 but print them from 1. Methods 4 and 5 print
      // what they return, where 0 marks a model without a cluster.
      const int expected = c.ids[id - 11] + (c.method <= 3 ? 1 : 0);
      EXPECT_EQ(number, expected) << *it;
    }
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    std::sort(listed.begin(), listed.end());
    // Comparing the sorted identifiers with the full list catches a model listed twice as well as
    // one left out.
    EXPECT_EQ(listed, (std::vector<int>{11, 12, 13, 14, 15}));
  }
}

TEST_F(ThresholdClustering, HierarchicalScanStops) {
  SetVerbosity(3);
  // Initial size 1 is met at once; an unreachable size (a negative -is)
  // scans up to the first threshold at or above Tm.
  ClusterRun first = Cluster(1, 1.0, 3.0, 1.0, 1, 2);
  // At 1.0 the pairs 11, 12 and 14, 15 have merged and 13 stands alone: three clusters. The number
  // in brackets after the threshold counts the thresholds tried.
  ExpectLinesInOrder(first.output, {"INFO  : Processing threshold 1 -> 3 (interval 1)",
                                    "INFO  : Threshold =  1.000, clusters = 3, largest cluster = 2",
                                    "INFO  : 3 Clusters @ Threshold  1.000 (1)"});
  // The cast gives the largest unsigned value, a size no cluster can have. The cuts at 2.0 and 3.0
  // are equal because the next merge comes only at 5.0.
  ClusterRun last = Cluster(1, 1.0, 3.0, 1.0, static_cast<unsigned>(-1), 2);
  ExpectLinesInOrder(last.output, {"INFO  : Threshold =  2.000, clusters = 2, largest cluster = 3",
                                   "INFO  : Threshold =  3.000, clusters = 2, largest cluster = 3",
                                   "INFO  : 2 Clusters @ Threshold  3.000 (3)"});
}

TEST_F(ThresholdClustering, NeighbourClusterAtUpperThresholdNeedsOnlyMinimumSize) {
  SetVerbosity(3);
  // Start and upper threshold are equal, so there is one pass, and no cluster reaches the initial
  // size of 5. The pairs are accepted for having two models; 13 is 1.5 from its nearest neighbour
  // and keeps 0.
  const ClusterRun run = Cluster(4, 1.0, 1.0, 0.5, 5, 2);
  EXPECT_EQ(run.ids, (std::vector<int>{1, 1, 0, 2, 2}));
  ExpectLinesInOrder(run.output,
                     {"INFO  : Threshold =  1.000, largest cluster = 2", "INFO  : Centroids",
                      "INFO  : ======================================",
                      "INFO  : Cluster  Centroid  Size        Spread",
                      "INFO  :     1 :       11        2        0.500",
                      "INFO  :     2 :       14        2        0.500",
                      "INFO  : 2 Clusters @ Threshold  1.000 (Assigned 4 / 5)"});
}

TEST_F(ThresholdClustering, NoNeighbourClusterReportsUpperThreshold) {
  // The threshold of 0.5 is below the smallest distance, 1.0, so no model has a neighbour. The ids
  // still hold one 0 for each model.
  const ClusterRun run = Cluster(4, 0.5, 0.5, 0.1, 5, 2);
  EXPECT_EQ(run.count, 0);
  EXPECT_EQ(run.ids, (std::vector<int>(5, 0)));
  ExpectLinesInOrder(run.output, {"INFO  : No clusters assigned at upper threshold 0.500"});
}

TEST_F(ThresholdClustering, NegativeQuotientGivesNoClusters) {
  ScoreMatrix m;
  IdList ids;
  MakeFixture(&m, &ids);
  std::vector<int> clusters;
  int count = -1;
  testing::internal::CaptureStderr();
  // The quotient is (2.0 - 1.0) / -0.5 = -2. This function is called directly; it reports on
  // stderr and returns, leaving the cluster list empty instead of filled with zeros.
  NearestNeighbourClustering(&m, &ids, &clusters, 1.0, 2.0, -0.5, 3, 2, &count, 0, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ERROR : Unable to converge 1.000000 to 2.000000 using adjustment -0.500000\n");
  EXPECT_TRUE(clusters.empty());
}

TEST_F(ThresholdClusteringDeathTest, StepThatCannotAdvanceIsRefused) {
  for (int method : {1, 4}) {
    // The statement runs in a child process, so the stdout capture that Cluster opens and never
    // closes on exit ends with the child. The pattern is matched against the child's stderr.
    EXPECT_EXIT(Cluster(method, 1.0, 2.0, 0.0, 50, 5), ::testing::ExitedWithCode(1),
                "ABEND : Clustering threshold adjustment must be positive");
  }
  // One threshold only: nothing to advance.
  EXPECT_EQ(Cluster(1, 2.0, 2.0, 0.0, 50, 5).count, 2);
}

// A tiny step or a huge upper threshold would scan for ever.
TEST_F(ThresholdClusteringDeathTest, ScanOfMoreThanAMillionThresholdsIsRefused) {
  struct Case {
    double T, Tm, step;
  };
  // The first step gives about 3e299 thresholds. In the second, 1e308 / 0.2 overflows a double to
  // infinity. The third, 1 / 9.9e-7, is about 1010101, just over the limit.
  for (const Case& c : {Case{0.5, 0.8, 1e-300}, Case{4.0, 1e308, 0.2}, Case{0.0, 1.0, 9.9e-7}}) {
    for (int method : {1, 4}) {
      EXPECT_EXIT(Cluster(method, c.T, c.Tm, c.step, 50, 5), ::testing::ExitedWithCode(1),
                  "ABEND : Clustering threshold scan from .* \\(-T\\) to .* \\(-Tm\\) in steps of "
                  ".* \\(-a\\) needs more than 1e\\+06 steps");
    }
  }
}

TEST_F(ThresholdClustering, SimilaritiesBecomeDistances) {
  ScoreMatrix m;
  IdList ids;
  ASSERT_TRUE(m.Resize(2, 1.0f));
  // Both models carry identifier 7; the clusters are returned by position, so equal identifiers do
  // not matter here.
  ASSERT_TRUE(ids.Resize(2, 7));
  m.at(0, 1) = m.at(1, 0) = 0.8f;
  std::vector<int> clusters;
  int count = 0;
  testing::internal::CaptureStdout();
  // With a maxValue of 1.0 each entry s becomes 1.0 - s in the caller's own matrix: 0.8 turns into
  // about 0.2 and the diagonal into 0. The pair then merges below the first threshold, 0.5.
  ClusterScores(&m, &ids, &clusters, 0.5, 0.8, 0.05, 50, 5, &count, ClusterMethod::kSingleLinkage, 1.0, nullptr);
  // The text is not needed, but the capture has to be closed, as GoogleTest allows only one on
  // stdout at a time.
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(m.at(0, 1), static_cast<float>(1.0 - static_cast<double>(0.8f)));
  EXPECT_EQ(m.at(0, 0), 0.0f);
  EXPECT_EQ(clusters, (std::vector<int>{0, 0}));
}

TEST_F(ThresholdClustering, SingleModelIsOneCluster) {
  ScoreMatrix m;
  IdList ids;
  ASSERT_TRUE(m.Resize(1, 0.0f));
  ASSERT_TRUE(ids.Resize(1, 3));
  std::vector<int> clusters;
  int count = 0;
  testing::internal::CaptureStdout();
  // One model leaves no pair to merge, so the result is a single cluster with the model as its own
  // centroid and a spread of 0, although the initial size is 50.
  HierarchicalClustering(&m, &ids, &clusters, ClusterMethod::kSingleLinkage, 4.0, 8.0, 0.2, 50, &count, nullptr);
  std::fflush(stdout);
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_EQ(count, 1);
  EXPECT_EQ(clusters, (std::vector<int>{0}));
  ExpectLinesInOrder(
      output, {"INFO  :     3 :        1", "INFO  :     1 :        3        1        0.000"});
}

TEST_F(ThresholdClustering, RankByRowSums) {
  ScoreMatrix m;
  ASSERT_TRUE(m.Resize(3, 0.0f));
  m.at(0, 0) = 1.0f;
  m.at(1, 1) = 3.0f;
  m.at(2, 2) = 2.0f;
  IdList order;
  // A last argument of 0 puts the largest sum first, 1 the smallest. The sums 1, 3 and 2 give the
  // order 1, 2, 0, and the call sizes the list itself.
  RankByRowSums(&m, &order, 0);
  ASSERT_EQ(order.count, 3u);
  EXPECT_EQ((std::vector<int>{order[0], order[1], order[2]}), (std::vector<int>{1, 2, 0}));
  // Rows, not columns: with 2.5 at (0, 2) the rows sum to 3.5, 3 and 2 (the
  // columns to 1, 3 and 4.5).
  m.at(0, 2) = 2.5f;
  RankByRowSums(&m, &order, 0);
  EXPECT_EQ((std::vector<int>{order[0], order[1], order[2]}), (std::vector<int>{0, 1, 2}));
  RankByRowSums(&m, &order, 1);
  EXPECT_EQ((std::vector<int>{order[0], order[1], order[2]}), (std::vector<int>{2, 1, 0}));
  // Sums apart by more than 1e-8 are ordered: 1 against the float after 1.
  ScoreMatrix close;
  ASSERT_TRUE(close.Resize(2, 0.0f));
  close.at(0, 0) = 1.0f;
  // The next float after 1 is larger by 2^-23, about 1.2e-7.
  close.at(1, 1) = std::nextafter(1.0f, 2.0f);
  RankByRowSums(&close, &order, 0);
  EXPECT_EQ((std::vector<int>{order[0], order[1]}), (std::vector<int>{1, 0}));
  PairMatrix p;
  ASSERT_TRUE(p.Resize(3, 0));
  p.at(0, 1) = 5;
  p.at(2, 0) = 9;
  // The rows count 5, 0 and 9, so the ascending order is 1, 0, 2; columns would count 9, 5 and 0
  // and give 2, 1, 0.
  RankByRowCounts(&p, &order, 1);
  EXPECT_EQ((std::vector<int>{order[0], order[1], order[2]}), (std::vector<int>{1, 0, 2}));
}

}  // namespace
}  // namespace pelorvaine
