// Tests of the tree clustering: linkage, cuts, medoids, metrics and ranks.
#include "cluster/tree.h"

#include <gtest/gtest.h>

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
  struct Case {
    const TreeNode* tree;
    int k;
  };
  for (const Case& c : {Case{nodeFirst, 2}, Case{laterNode, 2}, Case{good, 0}, Case{good, 4}}) {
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
