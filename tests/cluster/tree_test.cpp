// Tests of the tree clustering: linkage, cuts, medoids, metrics and ranks.
#include "cluster/tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pelorvaine {
namespace {

// D(1,0) = 1, D(2,0) = 5, D(2,1) = 4.
std::unique_ptr<DistanceMatrix> ThreeElements() {
  auto m = std::make_unique<DistanceMatrix>(3);
  m->rows()[1][0] = 1.0;
  m->rows()[2][0] = 5.0;
  m->rows()[2][1] = 4.0;
  return m;
}

struct LinkageCase {
  char method;
  double secondDistance;
};

TEST(TreeClustering, ThreeElementLinkages) {
  for (const LinkageCase& c :
       {LinkageCase{'s', 4.0}, LinkageCase{'m', 5.0}, LinkageCase{'a', 4.5}}) {
    SCOPED_TRACE(c.method);
    auto m = ThreeElements();
    TreeNode tree[2];
    double linkage[2];
    BuildClusterTree(3, 3, nullptr, nullptr, nullptr, 0, 0, 'e', c.method, tree, linkage,
                     m->rows());
    EXPECT_EQ(tree[0].first, 1);
    EXPECT_EQ(tree[0].second, 0);
    EXPECT_DOUBLE_EQ(linkage[0], 1.0);
    EXPECT_EQ(tree[1].first, 2);
    EXPECT_EQ(tree[1].second, -1);
    EXPECT_DOUBLE_EQ(linkage[1], c.secondDistance);
  }
}

TEST(TreeClustering, FivePointsOnALineByEachLinkage) {
  // Points 0, 1, 3, 10 and 30, distance |x - y|: the clusters grow by one
  // point at a time, {0, 1}, then 3, 10 and 30. Average linkage weighs each
  // side by its size: {0, 1} to 3 is (3 + 2) / 2, {0, 1, 3} to 10 is
  // (2 x 9.5 + 7) / 3, to 30 (2 x 29.5 + 27) / 3 = 86/3, and {0, 1, 3, 10}
  // to 30 is (3 x 86/3 + 20) / 4.
  const double x[5] = {0, 1, 3, 10, 30};
  struct Case {
    char method;
    double linkage[4];
  };
  for (const Case& c : {Case{'s', {1, 2, 7, 20}}, Case{'m', {1, 3, 10, 30}},
                        Case{'a', {1, 2.5, 26.0 / 3.0, 26.5}}}) {
    SCOPED_TRACE(c.method);
    DistanceMatrix m(5);
    for (int i = 1; i < 5; ++i)
      for (int j = 0; j < i; ++j) m.rows()[i][j] = x[i] - x[j];
    TreeNode tree[4];
    double linkage[4];
    BuildClusterTree(5, 5, nullptr, nullptr, nullptr, 0, 0, 'e', c.method, tree, linkage,
                     m.rows());
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(linkage[k], c.linkage[k], 1e-12) << k;
    // Each node after the first joins the previous node and one point.
    for (int k = 1; k < 4; ++k) {
      EXPECT_TRUE(tree[k].first == -k || tree[k].second == -k) << k;
      EXPECT_EQ(std::max(tree[k].first, tree[k].second), k + 1) << k;
    }
  }
}

TEST(TreeClustering, EqualDistancesMergeFirstPairOfScan) {
  // D(2,0) = D(3,1) = 1 are the smallest; row 2 is scanned before row 3.
  DistanceMatrix m(4);
  double** d = m.rows();
  d[1][0] = 3.0;
  d[2][0] = 1.0;
  d[2][1] = 3.0;
  d[3][0] = 3.0;
  d[3][1] = 1.0;
  d[3][2] = 3.0;
  TreeNode tree[3];
  double linkage[3];
  BuildClusterTree(4, 4, nullptr, nullptr, nullptr, 0, 0, 'e', 's', tree, linkage, d);
  EXPECT_EQ(tree[0].first, 2);
  EXPECT_EQ(tree[0].second, 0);
  EXPECT_DOUBLE_EQ(linkage[0], 1.0);
}

TEST(TreeClustering, CentroidLinkageOnData) {
  // One-dimensional points 0, 1 and 5: the centroid 0.5 lies 4.5 from 5.
  const double values[3][1] = {{0.0}, {1.0}, {5.0}};
  const double* data[3] = {values[0], values[1], values[2]};
  const int ones[3][1] = {{1}, {1}, {1}};
  const int* mask[3] = {ones[0], ones[1], ones[2]};
  const double weight[1] = {1.0};
  TreeNode tree[2];
  double linkage[2];
  BuildClusterTree(3, 1, data, mask, weight, 0, 0, 'e', 'c', tree, linkage, nullptr);
  EXPECT_EQ(tree[0].first, 0);
  EXPECT_EQ(tree[0].second, 1);
  EXPECT_DOUBLE_EQ(linkage[0], 1.0);
  EXPECT_EQ(tree[1].first, -1);
  EXPECT_EQ(tree[1].second, 2);
  EXPECT_DOUBLE_EQ(linkage[1], 4.5 * 4.5);
}

TEST(TreeClustering, CentroidOfANodeWeighsItsMembers) {
  // Points 0, 1, 3 and 30 on a line: (0, 1) merge at 1 into a centroid 0.5
  // of two; 3 joins at 2.5^2 into (2 x 0.5 + 3) / 3 = 4/3; 30 joins last at
  // (30 - 4/3)^2 = 7396 / 9.
  const double values[4][1] = {{0.0}, {1.0}, {3.0}, {30.0}};
  const double* data[4] = {values[0], values[1], values[2], values[3]};
  const int ones[4][1] = {{1}, {1}, {1}, {1}};
  const int* mask[4] = {ones[0], ones[1], ones[2], ones[3]};
  const double weight[1] = {1.0};
  TreeNode tree[3];
  double linkage[3];
  BuildClusterTree(4, 1, data, mask, weight, 0, 0, 'e', 'c', tree, linkage, nullptr);
  const int expected[3][2] = {{0, 1}, {-1, 2}, {-2, 3}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(tree[k].first, expected[k][0]) << k;
    EXPECT_EQ(tree[k].second, expected[k][1]) << k;
  }
  EXPECT_DOUBLE_EQ(linkage[0], 1.0);
  EXPECT_DOUBLE_EQ(linkage[1], 6.25);
  EXPECT_NEAR(linkage[2], 7396.0 / 9.0, 1e-9);
}

TEST(TreeClustering, ScaledLinkageDistances) {
  // Single linkage of the three elements leaves every working entry at 4
  // (min(4, 5) moved into the freed slot): 'e' and 'h' divide by half of
  // that, 'a' and 'x' by 0.5, every other letter by 1.
  struct Case {
    char letter;
    double factor;
  };
  for (const Case& c : {Case{'e', 2.0}, Case{'h', 2.0}, Case{'a', 0.5}, Case{'x', 0.5},
                        Case{'c', 1.0}, Case{'b', 1.0}}) {
    SCOPED_TRACE(c.letter);
    auto m = ThreeElements();
    TreeNode tree[2];
    double linkage[2];
    BuildClusterTree(3, 3, nullptr, nullptr, nullptr, 1, 0, c.letter, 's', tree, linkage,
                     m->rows());
    EXPECT_DOUBLE_EQ(linkage[0], 1.0 / c.factor);
    EXPECT_DOUBLE_EQ(linkage[1], 4.0 / c.factor);
  }
}

TEST(TreeClustering, CutsOfThreeElementTree) {
  const TreeNode tree[2] = {{1, 0}, {2, -1}};
  struct Cut {
    int k;
    std::vector<int> ids;
  };
  for (const Cut& c : {Cut{1, {0, 0, 0}}, Cut{2, {1, 1, 0}}, Cut{3, {2, 1, 0}}}) {
    SCOPED_TRACE(c.k);
    std::vector<int> ids(3, 99);
    TreeToClusters(3, tree, c.k, ids.data());
    EXPECT_EQ(ids, c.ids);
  }
}

TEST(TreeClustering, InvalidTreesOrCountsGiveMinusOne) {
  const TreeNode good[2] = {{1, 0}, {2, -1}};
  const TreeNode nodeFirst[2] = {{-1, 0}, {2, 1}};
  const TreeNode laterNode[2] = {{1, 0}, {2, -2}};
  const TreeNode laterNodeFirst[2] = {{1, 0}, {-2, 2}};
  const TreeNode elementOutside[2] = {{1, 0}, {3, -1}};
  struct Case {
    const TreeNode* tree;
    int k;
  };
  for (const Case& c : {Case{nodeFirst, 2}, Case{laterNode, 2}, Case{laterNodeFirst, 2},
                        Case{elementOutside, 1}, Case{good, 0}, Case{good, 4}}) {
    std::vector<int> ids(3, 7);
    TreeToClusters(3, c.tree, c.k, ids.data());
    EXPECT_EQ(ids, std::vector<int>(3, -1));
  }
}

TEST(TreeClustering, MedoidsAndSingletons) {
  auto m = ThreeElements();
  const int ids[3] = {0, 0, 1};
  int medoid[2] = {-1, -1};
  double error[2];
  FindMedoids(2, 3, m->rows(), ids, medoid, error);
  EXPECT_EQ(medoid[0], 0);  // equal sums of 1.0: the lower index wins
  EXPECT_DOUBLE_EQ(error[0], 1.0);
  EXPECT_EQ(medoid[1], 2);
  EXPECT_DOUBLE_EQ(error[1], 0.0);
}

TEST(TreeMetrics, WorkedExamples) {
  const double a[3] = {1.0, 2.0, 3.0}, b[3] = {2.0, 4.0, 6.0}, c[3] = {3.0, 2.0, 1.0};
  const double e1[2] = {1.0, 2.0}, e2[2] = {3.0, 2.0}, k1[3] = {5.0, 5.0, 5.0};
  const double* rows[] = {a, b, c, e1, e2, k1};
  const int all[3] = {1, 1, 1}, secondOff[3] = {1, 0, 1};
  const int* full[] = {all, all, all, all, all, all};
  const int* partial[] = {all, all, all, secondOff, secondOff, all};
  const double w[3] = {1.0, 1.0, 1.0};
  EXPECT_DOUBLE_EQ(EuclideanMetric(2, rows, rows, full, full, w, 3, 4, 0), 4.0);
  EXPECT_DOUBLE_EQ(EuclideanMetric(2, rows, rows, partial, partial, w, 3, 4, 0), 8.0);
  EXPECT_DOUBLE_EQ(HarmonicMetric(2, rows, rows, full, full, w, 3, 4, 0), 0.0);
  EXPECT_NEAR(PearsonMetric(3, rows, rows, full, full, w, 0, 1, 0), 0.0, 1e-12);
  EXPECT_DOUBLE_EQ(PearsonMetric(3, rows, rows, full, full, w, 5, 5, 0), 1.0);
  EXPECT_NEAR(AbsPearsonMetric(3, rows, rows, full, full, w, 0, 2, 0), 0.0, 1e-12);
  EXPECT_DOUBLE_EQ(CityBlockMetric(2, rows, rows, full, full, w, 3, 4, 0), 2.0);
  EXPECT_NEAR(SpearmanMetric(3, rows, rows, full, full, w, 0, 2, 0), 2.0, 1e-12);
  EXPECT_NEAR(KendallMetric(3, rows, rows, full, full, w, 0, 1, 0), 0.0, 1e-12);
  EXPECT_DOUBLE_EQ(EuclideanMetric(0, rows, rows, full, full, w, 0, 1, 0), 0.0);

  Metric metric;
  MetricForLetter('e', &metric);
  EXPECT_EQ(metric, EuclideanMetric);
  MetricForLetter('?', &metric);
  EXPECT_EQ(metric, EuclideanMetric);
  MetricForLetter('k', &metric);
  EXPECT_EQ(metric, KendallMetric);
}

// x = (1, 2, 4) against y = (2, 1, 7), a sign-flipped -y and the reversed
// z = (7, 1, 2), with weights (1, 2, 1); the sums worked by hand:
//   W = 4, S(x - y)^2 = 1 + 2 + 9 = 12, S|x - y| = 1 + 2 + 3 = 6,
//   S w / (x - y)^2 = 1 + 2 + 1/9 = 28/9;
//   Sx = 9, Sy = Sz = 11, Sxx = 25, Syy = Szz = 55, Sxy = 34, Sxz = 19;
//   Cxx = 25 - 81/4 = 4.75, Cyy = 55 - 121/4 = 24.75, Cxy = 34 - 99/4 = 9.25,
//   Cxz = 19 - 99/4 = -5.75.
// Ranks of x (0, 1, 2), of y (1, 0, 2): Spearman 1 - (4/3 - 1) / (2/3);
// pairs of y against x: one discordant, two concordant, so Kendall
// 1 - (2 - 1) / 3. With ties, x = (1, 1, 2) and t = (1, 2, 2) have one pair
// tied in x only, one tied in t only and one concordant: 1 - 1 / sqrt(2 * 2).
TEST(TreeMetrics, EveryMetricOnWeightedVectors) {
  const double x[3] = {1, 2, 4}, y[3] = {2, 1, 7}, minusY[3] = {-2, -1, -7}, z[3] = {7, 1, 2};
  const double tiedX[3] = {1, 1, 2}, tiedT[3] = {1, 2, 2};
  const double* rows[] = {x, y, minusY, z, tiedX, tiedT};
  const int all[3] = {1, 1, 1};
  const int* masks[] = {all, all, all, all, all, all};
  const double w[3] = {1.0, 2.0, 1.0};
  const double sd = std::sqrt(4.75 * 24.75);
  struct Case {
    const char* name;
    Metric metric;
    int i, j;
    double expected;
  };
  const Case cases[] = {
      {"Euclidean", EuclideanMetric, 0, 1, 3.0 * 12.0 / 4.0},
      {"city block", CityBlockMetric, 0, 1, 3.0 * 6.0 / 4.0},
      {"harmonic", HarmonicMetric, 0, 1, 1.0 / (3.0 * (28.0 / 9.0) / 4.0)},
      {"Pearson", PearsonMetric, 0, 1, 1.0 - 9.25 / sd},
      {"Pearson, anticorrelated", PearsonMetric, 0, 3, 1.0 + 5.75 / sd},
      {"absolute Pearson", AbsPearsonMetric, 0, 3, 1.0 - 5.75 / sd},
      {"uncentred", UncentredMetric, 0, 1, 1.0 - 34.0 / std::sqrt(25.0 * 55.0)},
      {"uncentred, sign flipped", UncentredMetric, 0, 2, 1.0 + 34.0 / std::sqrt(25.0 * 55.0)},
      {"absolute uncentred", AbsUncentredMetric, 0, 2, 1.0 - 34.0 / std::sqrt(25.0 * 55.0)},
      {"Spearman", SpearmanMetric, 0, 1, 1.0 - (4.0 / 3.0 - 1.0) / (2.0 / 3.0)},
      {"Kendall", KendallMetric, 0, 1, 1.0 - 1.0 / 3.0},
      {"Kendall with ties", KendallMetric, 4, 5, 0.5},
      {"Kendall with ties, swapped", KendallMetric, 5, 4, 0.5},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.metric(3, rows, rows, masks, masks, w, c.i, c.j, 0), c.expected, 1e-12)
        << c.name;
  }
}

TEST(TreeMetrics, EveryLetterSelectsItsMetric) {
  struct Case {
    char letter;
    Metric metric;
  };
  for (const Case& c : {Case{'a', AbsPearsonMetric}, Case{'b', CityBlockMetric},
                        Case{'c', PearsonMetric}, Case{'e', EuclideanMetric},
                        Case{'h', HarmonicMetric}, Case{'k', KendallMetric},
                        Case{'s', SpearmanMetric}, Case{'u', UncentredMetric},
                        Case{'x', AbsUncentredMetric}, Case{'?', EuclideanMetric},
                        Case{'E', EuclideanMetric}}) {
    Metric metric = nullptr;
    MetricForLetter(c.letter, &metric);
    EXPECT_EQ(metric, c.metric) << c.letter;
  }
}

TEST(TreeMetrics, APositionCountsOnlyWhereBothMasksAreSet) {
  // (1, 2, 3) against (3, 2, 9): the third position is masked on one side
  // only, so only (1 - 3)^2 and 0 count: 3 (4 + 0) / 2.
  const double a[3] = {1, 2, 3}, b[3] = {3, 2, 9};
  const double* rows[] = {a, b};
  const int on[3] = {1, 1, 1}, thirdOff[3] = {1, 1, 0};
  const int* masks[] = {thirdOff, on};
  const double w[3] = {1, 1, 1};
  EXPECT_DOUBLE_EQ(EuclideanMetric(3, rows, rows, masks, masks, w, 0, 1, 0), 6.0);
  EXPECT_DOUBLE_EQ(EuclideanMetric(3, rows, rows, masks, masks, w, 1, 0, 0), 6.0);
}

TEST(TreeMetrics, TransposeReadsColumns) {
  // Columns (1, 2) and (3, 2) of a 2 x 2 matrix.
  const double r0[2] = {1.0, 3.0}, r1[2] = {2.0, 2.0};
  const double* rows[] = {r0, r1};
  const int all[2] = {1, 1};
  const int* mask[] = {all, all};
  const double w[2] = {1.0, 1.0};
  EXPECT_DOUBLE_EQ(EuclideanMetric(2, rows, rows, mask, mask, w, 0, 1, 1), 4.0);
  auto m = BuildDistanceMatrix(2, 2, rows, mask, w, 'e', 1);
  ASSERT_NE(m, nullptr);
  EXPECT_DOUBLE_EQ(m->at(0, 1), 4.0);
  EXPECT_EQ(BuildDistanceMatrix(1, 2, rows, mask, w, 'e', 0), nullptr);
}

TEST(TreeOrderStatistics, RanksAndMedians) {
  const double x[4] = {5.0, 1.0, 5.0, 3.0};
  double rank[4];
  RankValues(4, x, rank);
  EXPECT_EQ(std::vector<double>(rank, rank + 4), (std::vector<double>{2.5, 0.0, 2.5, 1.0}));

  double even[4] = {4.0, 1.0, 3.0, 2.0};
  EXPECT_DOUBLE_EQ(MedianOfValues(4, even), 2.5);
  double odd[5] = {9.0, 1.0, 7.0, 3.0, 5.0};
  EXPECT_DOUBLE_EQ(MedianOfValues(5, odd), 5.0);
  double one[1] = {7.0};
  EXPECT_DOUBLE_EQ(MedianOfValues(1, one), 7.0);
  EXPECT_DOUBLE_EQ(MedianOfValues(0, nullptr), 0.0);
}

}  // namespace
}  // namespace pelorvaine
