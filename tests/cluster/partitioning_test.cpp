// Partitioning routines on small hand-made data: k-means, k-medians and
// k-medoids, the limits k = n and k > n, fixed seeds, group distances, the
// self-organising map, and the SVD against a matrix of known factors.
#include "cluster/partitioning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "random/generators.h"
#include "tests/random/moments.h"

namespace pelorvaine {
namespace {

// The partitioning routines seed the random library, and the C generator
// from the clock: every test starts from the default seeds and leaves a
// fresh generator state, and the C generator at its start-up seed, behind.
class SeededClusterRandom : public testing::SeededGenerators {
 protected:
  void TearDown() override {
    std::srand(1);
    SeededGenerators::TearDown();
  }
};
class Partitioning : public SeededClusterRandom {};
class PartitionOnceRule : public SeededClusterRandom {};
class SeededPartitioning : public SeededClusterRandom {};

// Six points in the plane in two far-apart groups of three.
struct TwoGroups {
  double values[6][2] = {{0, 0}, {0, 1}, {1, 0}, {10, 10}, {10, 11}, {11, 10}};
  int present[6][2] = {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}};
  const double* rows[6];
  const int* masks[6];
  double weight[2] = {1.0, 1.0};
  TwoGroups() {
    for (int i = 0; i < 6; ++i) rows[i] = values[i], masks[i] = present[i];
  }
};

void ExpectGroups(const int* ids) {
  EXPECT_EQ(ids[0], ids[1]);
  EXPECT_EQ(ids[0], ids[2]);
  EXPECT_EQ(ids[3], ids[4]);
  EXPECT_EQ(ids[3], ids[5]);
  EXPECT_NE(ids[0], ids[3]);
}

TEST_F(Partitioning, KMeansAndKMediansFindTheTwoGroups) {
  TwoGroups g;
  for (char method : {'a', 'm'}) {
    SCOPED_TRACE(method);
    int ids[6];
    double centreValues[2][2];
    double* centres[2] = {centreValues[0], centreValues[1]};
    double error = -1.0;
    int found = 0;
    PartitionByCentres(2, 6, 2, g.rows, g.masks, g.weight, 0, 10, method, 'e', ids, centres,
                       &error, &found);
    ExpectGroups(ids);
    // Every start ends in the two groups (each of 200000 seeded starts
    // does), so all ten runs reach the best partition.
    EXPECT_EQ(found, 10);
    // One pass starts at random too: the caller's ids (outside 0 .. 1) are
    // not read.
    int once[6] = {9, 9, 9, 9, 9, 9};
    PartitionByCentres(2, 6, 2, g.rows, g.masks, g.weight, 0, 1, method, 'e', once, centres,
                       &error, &found);
    ExpectGroups(once);
    EXPECT_EQ(found, 1);
    const int first = ids[0];
    if (method == 'a') {
      // Centre (1/3, 1/3): squared distances 2/9 + 5/9 + 5/9 per group.
      EXPECT_NEAR(error, 8.0 / 3.0, 1e-12);
      EXPECT_NEAR(centres[first][0], 1.0 / 3.0, 1e-12);
    } else {
      // Medians (0, 0) and (10, 10): squared distances 0 + 1 + 1 per group.
      EXPECT_NEAR(error, 4.0, 1e-12);
      EXPECT_EQ(centres[first][0], 0.0);
      EXPECT_EQ(centres[1 - first][1], 10.0);
    }
  }
}

// Six elements of two positions, some values masked (shown as 99), in
// clusters {0, 1}, {2, 3, 4}, {5} and an empty fourth; the centres worked by
// hand: means (2, 10), (37, 30), (7, -), (-, -) and medians (2, 10), (6, 30),
// (7, -), (-, -), "-" being a centre position without values (mask 0, value
// 0). The same as columns when transposed.
TEST_F(Partitioning, CentresOfPresentValuesByMeansAndMedians) {
  const double values[6][2] = {{1, 10}, {3, 99}, {5, 20}, {6, 40}, {100, 30}, {7, 99}};
  const int present[6][2] = {{1, 1}, {1, 0}, {1, 1}, {1, 1}, {1, 1}, {1, 0}};
  const int ids[6] = {0, 0, 1, 1, 1, 2};
  struct Centre {
    double value[2];
    int mask[2];
  };
  const Centre means[4] = {{{2, 10}, {1, 1}}, {{37, 30}, {1, 1}}, {{7, 0}, {1, 0}}, {{0, 0}, {0, 0}}};
  const Centre medians[4] = {
      {{2, 10}, {1, 1}}, {{6, 30}, {1, 1}}, {{7, 0}, {1, 0}}, {{0, 0}, {0, 0}}};
  for (const int transpose : {0, 1}) {
    SCOPED_TRACE(transpose);
    double byRow[6][2], byColumn[2][6];
    int maskRow[6][2], maskColumn[2][6];
    const double* data[6];
    const int* mask[6];
    for (int i = 0; i < 6; ++i)
      for (int p = 0; p < 2; ++p) {
        byRow[i][p] = byColumn[p][i] = values[i][p];
        maskRow[i][p] = maskColumn[p][i] = present[i][p];
      }
    for (int r = 0; r < 6; ++r) {
      data[r] = transpose ? byColumn[r % 2] : byRow[r];
      mask[r] = transpose ? maskColumn[r % 2] : maskRow[r];
    }
    for (const bool median : {false, true}) {
      SCOPED_TRACE(median ? "medians" : "means");
      double centreValues[8] = {}, *centres[4];
      int centreMaskValues[8] = {}, *centreMask[4];
      for (int r = 0; r < 4; ++r) {
        centres[r] = centreValues + (transpose ? 4 * r : 2 * r);
        centreMask[r] = centreMaskValues + (transpose ? 4 * r : 2 * r);
      }
      (median ? ClusterMedians : ClusterMeans)(4, transpose ? 2 : 6, transpose ? 6 : 2, data,
                                               mask, ids, centres, centreMask, transpose);
      for (int c = 0; c < 4; ++c)
        for (int p = 0; p < 2; ++p) {
          const Centre& e = (median ? medians : means)[c];
          EXPECT_DOUBLE_EQ(transpose ? centres[p][c] : centres[c][p], e.value[p]) << c << p;
          EXPECT_EQ(transpose ? centreMask[p][c] : centreMask[c][p], e.mask[p]) << c << p;
        }
    }
  }
}

TEST_F(Partitioning, RandomAssignmentDrawsEveryCluster) {
  // Four clusters over 1000 elements: the first four of the shuffled order
  // get 0 .. 3, the other 996 a uniform cluster, 249 each with a standard
  // deviation of 13.7.
  std::vector<int> ids(1000, -1);
  ASSERT_EQ(RandomClusterAssignment(4, 1000, ids.data()), 1);
  for (int c = 0; c < 4; ++c) {
    const auto count = std::count(ids.begin(), ids.end(), c);
    EXPECT_NEAR(count, 250.0, 4.0 * 13.7) << c;
  }
  EXPECT_EQ(std::count_if(ids.begin(), ids.end(), [](int id) { return id < 0 || id > 3; }), 0);
}

// One k-means run of three clusters over points on a line, from the given
// ids and in element order (keepStart), with squared distances.
std::vector<int> RunFromIds(const std::vector<double>& points, std::vector<int> ids) {
  const int n = static_cast<int>(points.size());
  std::vector<const double*> rows(n);
  std::vector<int> present(n, 1);
  std::vector<const int*> masks(n);
  for (int i = 0; i < n; ++i) rows[i] = &points[i], masks[i] = &present[i];
  const double weight[1] = {1.0};
  Metric metric;
  MetricForLetter('e', &metric);
  double centreValues[3][1];
  int centreMaskValues[3][1];
  double* centres[3] = {centreValues[0], centreValues[1], centreValues[2]};
  int* centreMask[3] = {centreMaskValues[0], centreMaskValues[1], centreMaskValues[2]};
  EXPECT_EQ(PartitionOnce(3, n, 1, rows.data(), masks.data(), weight, 0, 1, ClusterMeans, metric,
                          ids.data(), centres, centreMask),
            1);
  return ids;
}

TEST_F(PartitionOnceRule, AMoveComparesLaterClustersWithTheNewDistance) {
  // On a line: the points 1 and 4 start in cluster 1 (centre 2.5), 2 alone
  // in cluster 0, 0 alone in cluster 2. The point 1 moves to cluster 0
  // (squared distance 1 against 2.25) and stays there: cluster 2 is also 1
  // away, not closer. Compared with the old 2.25 it would have gone on to
  // cluster 2.
  EXPECT_EQ(RunFromIds({1.0, 0.0, 4.0, 2.0}, {1, 2, 1, 0}), (std::vector<int>{0, 2, 1, 0}));
}

TEST_F(Partitioning, RunsThatEndInOtherPartitionsAreNotCounted) {
  // Forty copies of one point: no element ever moves, so each run keeps its
  // random start, and two starts share a partition with a chance of about
  // 2^-38. Every run after the first differs from the best (all have error
  // 0, none is strictly better): found stays 1.
  std::vector<double> values(40, 3.0);
  std::vector<int> present(40, 1);
  std::vector<const double*> rows(40);
  std::vector<const int*> masks(40);
  for (int i = 0; i < 40; ++i) rows[i] = &values[i], masks[i] = &present[i];
  const double weight[1] = {1.0};
  std::vector<int> ids(40, 0);
  double centreValues[2][1];
  double* centres[2] = {centreValues[0], centreValues[1]};
  double error = -1.0;
  int found = 0;
  PartitionByCentres(2, 40, 1, rows.data(), masks.data(), weight, 0, 6, 'a', 'e', ids.data(),
                     centres, &error, &found);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(error, 0.0);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 0) + std::count(ids.begin(), ids.end(), 1), 40);
}

TEST_F(Partitioning, TransposedDataGivesTheSamePartition) {
  TwoGroups g;
  double columns[2][6];
  int present[2][6];
  for (int i = 0; i < 6; ++i)
    for (int p = 0; p < 2; ++p) columns[p][i] = g.values[i][p], present[p][i] = 1;
  const double* rows[2] = {columns[0], columns[1]};
  const int* masks[2] = {present[0], present[1]};
  int ids[6];
  double centreValues[2][2];
  double* centres[2] = {centreValues[0], centreValues[1]};
  double error = 0.0;
  int found = 0;
  PartitionByCentres(2, 2, 6, rows, masks, g.weight, 1, 10, 'a', 'e', ids, centres, &error, &found);
  ExpectGroups(ids);
  EXPECT_NEAR(error, 8.0 / 3.0, 1e-12);
}

TEST_F(Partitioning, OneElementPerClusterWhenKEqualsN) {
  TwoGroups g;
  setAllSeeds(1234567890, 123456789);
  int ids[6];
  RandomClusterAssignment(6, 6, ids);
  std::vector<int> sorted(ids, ids + 6);
  std::sort(sorted.begin(), sorted.end());
  for (int c = 0; c < 6; ++c) EXPECT_EQ(sorted[c], c);

  std::vector<double> centreValues(12);
  double* centres[6];
  for (int c = 0; c < 6; ++c) centres[c] = &centreValues[2 * c];
  double error = -1.0;
  int found = 0;
  PartitionByCentres(6, 6, 2, g.rows, g.masks, g.weight, 0, 3, 'a', 'e', ids, centres, &error,
                     &found);
  EXPECT_EQ(error, 0.0);
  sorted.assign(ids, ids + 6);
  std::sort(sorted.begin(), sorted.end());
  for (int c = 0; c < 6; ++c) EXPECT_EQ(sorted[c], c);
}

TEST_F(Partitioning, MoreClustersThanElementsFindsNone) {
  TwoGroups g;
  int ids[6] = {9, 9, 9, 9, 9, 9};
  double* centres[7] = {};
  double error = 0.0;
  int found = 5;
  PartitionByCentres(7, 6, 2, g.rows, g.masks, g.weight, 0, 3, 'a', 'e', ids, centres, &error,
                     &found);
  EXPECT_EQ(found, 0);
  found = 5;
  DistanceMatrix d(6);
  PartitionByMedoids(7, 6, d.rows(), 3, ids, &error, &found);
  EXPECT_EQ(found, 0);
  for (int id : ids) EXPECT_EQ(id, 9);
}

TEST_F(Partitioning, FixedSeedsReproduceTheAssignment) {
  TwoGroups g;
  Metric metric;
  MetricForLetter('e', &metric);
  std::vector<int> first, again;
  for (std::vector<int>* out : {&first, &again}) {
    setAllSeeds(424242, 171717);
    int start[40];
    RandomClusterAssignment(5, 40, start);
    out->assign(start, start + 40);
    int ids[6];
    double centreValues[2][2];
    int centreMaskValues[2][2];
    double* centres[2] = {centreValues[0], centreValues[1]};
    int* centreMask[2] = {centreMaskValues[0], centreMaskValues[1]};
    PartitionOnce(2, 6, 2, g.rows, g.masks, g.weight, 0, 0, ClusterMeans, metric, ids, centres,
                  centreMask);
    ExpectGroups(ids);
    out->insert(out->end(), ids, ids + 6);
  }
  EXPECT_EQ(first, again);
  for (int c = 0; c < 5; ++c) EXPECT_NE(std::find(first.begin(), first.begin() + 40, c),
                                        first.begin() + 40);
}

TEST_F(PartitionOnceRule, NeverMovesTheLastMemberOutOfACluster) {
  // On a line: A = 0 and B = 2 start in cluster 0 (centre 1), C = -0.5 and
  // D = 2.5 alone in clusters 1 and 2. A moves to C first; B, now the last
  // member of cluster 0, would be closer to D's centre but stays.
  EXPECT_EQ(RunFromIds({0.0, 2.0, -0.5, 2.5}, {0, 0, 1, 2}), (std::vector<int>{1, 0, 1, 2}));
}

// Distances of five elements: {0, 1, 2} close together, {3, 4} apart.
std::unique_ptr<DistanceMatrix> FiveElements() {
  auto d = std::make_unique<DistanceMatrix>(5);
  double** r = d->rows();
  r[1][0] = 1.0;
  r[2][0] = 2.0, r[2][1] = 1.5;
  r[3][0] = 9.0, r[3][1] = 9.5, r[3][2] = 8.0;
  r[4][0] = 9.0, r[4][1] = 10.0, r[4][2] = 9.0, r[4][3] = 0.5;
  return d;
}

TEST_F(Partitioning, KMedoidsGivesMedoidIndices) {
  const auto d = FiveElements();
  // Element 1 is the medoid of {0, 1, 2} (1 + 1.5 against 3 for element 0);
  // in {3, 4} the first element with the least sum, 3.
  const int expected[5] = {1, 1, 1, 3, 3};
  int ids[5] = {0, 0, 0, 1, 1};
  double error = 0.0;
  int found = 0;
  PartitionByMedoids(2, 5, d->rows(), 0, ids, &error, &found);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ids[i], expected[i]) << i;
  EXPECT_DOUBLE_EQ(error, 1.0 + 1.5 + 0.5);
  EXPECT_EQ(found, 1);

  PartitionByMedoids(2, 5, d->rows(), 8, ids, &error, &found);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ids[i], expected[i]) << i;
  EXPECT_DOUBLE_EQ(error, 3.0);
  EXPECT_GE(found, 1);
}

TEST_F(Partitioning, KMedoidsFromRandomStartsCountTheRunsThatAgree) {
  // Groups {0, 1, 2} and {3, 4} 100 apart: every random start (each of
  // 200000 seeded ones does) ends with the medoids 1 and 3, so all eight
  // runs agree; one pass (npass 1) also starts at random, not from the
  // caller's ids (here outside 0 .. 1).
  DistanceMatrix d(5);
  double** r = d.rows();
  r[1][0] = 1.0;
  r[2][0] = 2.0, r[2][1] = 1.5;
  r[3][0] = r[3][1] = r[3][2] = 100.0;
  r[4][0] = r[4][1] = r[4][2] = 100.0, r[4][3] = 0.5;
  const int expected[5] = {1, 1, 1, 3, 3};
  for (const int npass : {8, 1}) {
    SCOPED_TRACE(npass);
    int ids[5] = {7, 7, 7, 7, 7};
    double error = 0.0;
    int found = 0;
    PartitionByMedoids(2, 5, d.rows(), npass, ids, &error, &found);
    EXPECT_EQ(found, npass);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ids[i], expected[i]) << i;
    EXPECT_DOUBLE_EQ(error, 1.0 + 1.5 + 0.5);
  }
}

TEST_F(Partitioning, KMedoidsTieGoesToTheEarlierCluster) {
  // Element 2 lies 5 from both medoids (0 of {0, 1, 2}, 3 of {3, 4}): it
  // stays with the first cluster.
  DistanceMatrix d(5);
  double** r = d.rows();
  r[1][0] = 1.0;
  r[2][0] = r[2][1] = 5.0;
  r[3][0] = r[3][1] = 10.0, r[3][2] = 5.0;
  r[4][0] = r[4][1] = 10.0, r[4][2] = 5.0, r[4][3] = 1.0;
  int ids[5] = {0, 0, 0, 1, 1};
  double error = 0.0;
  int found = 0;
  PartitionByMedoids(2, 5, d.rows(), 0, ids, &error, &found);
  const int expected[5] = {0, 0, 0, 3, 3};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ids[i], expected[i]) << i;
  EXPECT_DOUBLE_EQ(error, 1.0 + 5.0 + 1.0);
}

TEST_F(Partitioning, KMedoidsToleratesAnEmptyStartingCluster) {
  const auto d = FiveElements();
  int ids[5] = {0, 0, 0, 0, 0};  // cluster 1 empty: it has no medoid
  double error = 0.0;
  int found = 0;
  PartitionByMedoids(2, 5, d->rows(), 0, ids, &error, &found);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ids[i], 2) << i;
}

TEST_F(Partitioning, DistanceBetweenClusters) {
  TwoGroups g;
  const int a[2] = {0, 1}, b[2] = {3, 4}, bad[1] = {6};
  auto distance = [&](char method, int n1, const int* m1, int n2, const int* m2) {
    return DistanceBetweenClusters(6, 2, g.rows, g.masks, g.weight, n1, n2, m1, m2, 'e', method, 0);
  };
  // Squared distances: (0,0)-(10,10) 200, (0,0)-(10,11) 221, (0,1)-(10,10) 181,
  // (0,1)-(10,11) 200.
  EXPECT_DOUBLE_EQ(distance('s', 2, a, 2, b), 181.0);
  EXPECT_DOUBLE_EQ(distance('x', 2, a, 2, b), 221.0);
  EXPECT_DOUBLE_EQ(distance('v', 2, a, 2, b), 200.5);
  // Means (0, 0.5) and (10, 10.5); medians of two values are their means.
  EXPECT_DOUBLE_EQ(distance('a', 2, a, 2, b), 200.0);
  EXPECT_DOUBLE_EQ(distance('m', 2, a, 2, b), 200.0);
  // Two members against one: the mean of 200 and 181.
  EXPECT_DOUBLE_EQ(distance('v', 2, a, 1, b), 190.5);
  // Three members: mean (1/3, 1/3), median (0, 0); against (10, 10.5):
  // (29/3)^2 + (61/6)^2 = 7085/36, and 10^2 + 10.5^2.
  const int three[3] = {0, 1, 2};
  EXPECT_NEAR(distance('a', 3, three, 2, b), 7085.0 / 36.0, 1e-12);
  EXPECT_DOUBLE_EQ(distance('m', 3, three, 2, b), 210.25);
  EXPECT_EQ(distance('q', 2, a, 2, b), 0.0);
  EXPECT_EQ(distance('s', 0, a, 2, b), 0.0);
  EXPECT_EQ(distance('s', 2, a, 1, bad), 0.0);
}

TEST_F(Partitioning, GroupCentresUseOnlyPresentValues) {
  // {(0, 0), (2, masked)} has the centre (1, 0), {(10, 10), (12, 12)} the
  // centre (11, 11), by means and by medians: 2 (10^2 + 11^2) / 2 apart.
  const double values[4][2] = {{0, 0}, {2, 99}, {10, 10}, {12, 12}};
  const int present[4][2] = {{1, 1}, {1, 0}, {1, 1}, {1, 1}};
  const double* rows[4] = {values[0], values[1], values[2], values[3]};
  const int* masks[4] = {present[0], present[1], present[2], present[3]};
  const double weight[2] = {1.0, 1.0};
  const int a[2] = {0, 1}, b[2] = {2, 3};
  for (const char method : {'a', 'm'}) {
    EXPECT_DOUBLE_EQ(
        DistanceBetweenClusters(4, 2, rows, masks, weight, 2, 2, a, b, 'e', method, 0), 221.0)
        << method;
  }
}

TEST_F(Partitioning, SelfOrganisingMapSeparatesTwoDirections) {
  // Eight vectors near the two axes; a 2 x 1 map must give each axis a cell.
  double values[8][2] = {{1, 0.05}, {2, 0},   {3, 0.1},  {1, -0.05},
                         {0, 1},    {0.1, 2}, {-0.05, 3}, {0.02, 1}};
  int present[8][2];
  const double* rows[8];
  const int* masks[8];
  for (int i = 0; i < 8; ++i) {
    present[i][0] = present[i][1] = 1;
    rows[i] = values[i];
    masks[i] = present[i];
  }
  const double weight[2] = {1.0, 1.0};
  double cellValues[2][1][2];
  double* column0[1] = {cellValues[0][0]};
  double* column1[1] = {cellValues[1][0]};
  double** cells[2] = {column0, column1};
  int cellOf[8][2];
  SelfOrganisingMap(8, 2, rows, masks, weight, 0, 2, 1, 0.5, 2000, 'e', cells, cellOf);
  for (int x = 0; x < 2; ++x)
    EXPECT_NEAR(std::hypot(cellValues[x][0][0], cellValues[x][0][1]), 1.0, 1e-12);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(cellOf[i][1], 0);
    EXPECT_EQ(cellOf[i][0], cellOf[i < 4 ? 0 : 4][0]) << i;
  }
  EXPECT_NE(cellOf[0][0], cellOf[4][0]);
  // Every element the same direction: the neighbourhood (grid distance 1
  // is within sqrt(2^2 + 1^2) f while f > 0.45) pulls both cells onto it,
  // not only the winner.
  double same[8][2];
  for (int i = 0; i < 8; ++i) {
    same[i][0] = 2.0 + i;
    same[i][1] = 0.0;
    rows[i] = same[i];
  }
  SelfOrganisingMap(8, 2, rows, masks, weight, 0, 2, 1, 0.5, 2000, 'e', cells, cellOf);
  for (int x = 0; x < 2; ++x) {
    EXPECT_NEAR(cellValues[x][0][0], 1.0, 1e-6) << x;
    EXPECT_NEAR(cellValues[x][0][1], 0.0, 1e-6) << x;
  }
  // One element: nothing happens.
  cellOf[0][0] = -7;
  SelfOrganisingMap(1, 2, rows, masks, weight, 0, 2, 1, 0.5, 10, 'e', cells, cellOf);
  EXPECT_EQ(cellOf[0][0], -7);
}

TEST_F(Partitioning, SingularValueDecompositionOfMatricesWithZeroBelowTheDiagonal) {
  // Already diagonal or upper triangular: each Householder column has a
  // single entry. diag(3, 1, 2) has the singular values 3, 2, 1; the upper
  // triangle {{2, 1}, {0, 1}} (rows) has sigma^2 = (6 +- sqrt(20)) / 2.
  struct Case {
    int m, n;
    std::vector<double> values;  // row-major
    std::vector<double> sigma;   // ascending
  };
  const Case cases[] = {
      {3, 3, {3, 0, 0, 0, 1, 0, 0, 0, 2}, {1, 2, 3}},
      {2, 2, {2, 1, 0, 1}, {std::sqrt((6 - std::sqrt(20.0)) / 2), std::sqrt((6 + std::sqrt(20.0)) / 2)}},
      {3, 2, {0, 0, 4, 0, 0, 0}, {0, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.m << " x " << c.n);
    std::vector<double> values = c.values, vValues(c.n * c.n), w(c.n);
    std::vector<double*> a(c.m), v(c.n);
    for (int i = 0; i < c.m; ++i) a[i] = &values[i * c.n];
    for (int j = 0; j < c.n; ++j) v[j] = &vValues[j * c.n];
    int error = -1;
    SingularValueDecomposition(c.m, c.n, a.data(), w.data(), v.data(), &error);
    EXPECT_EQ(error, 0);
    std::vector<double> sorted = w;
    std::sort(sorted.begin(), sorted.end());
    for (int k = 0; k < c.n; ++k) EXPECT_NEAR(sorted[k], c.sigma[k], 1e-12) << k;
    for (int i = 0; i < c.m; ++i)
      for (int j = 0; j < c.n; ++j) {
        double product = 0.0;
        for (int k = 0; k < c.n; ++k) product += a[i][k] * w[k] * v[j][k];
        EXPECT_NEAR(product, c.values[i * c.n + j], 1e-12) << i << "," << j;
      }
  }
}

TEST_F(Partitioning, SingularValueDecompositionRecoversKnownFactors) {
  // A = P diag(3, 2, 0.5) Q^T with P (4 x 3) and Q (3 x 3) orthonormal
  // columns made from plane rotations.
  const double c1 = std::cos(0.3), s1 = std::sin(0.3), c2 = std::cos(1.1), s2 = std::sin(1.1);
  const double P[4][3] = {{c1, -s1, 0}, {s1 * c2, c1 * c2, -s2}, {s1 * s2, c1 * s2, c2}, {0, 0, 0}};
  const double Q[3][3] = {{c2, 0, -s2}, {0, 1, 0}, {s2, 0, c2}};
  const double sigma[3] = {3.0, 2.0, 0.5};
  double values[4][3], vValues[3][3], w[3];
  double* a[4];
  double* v[3];
  for (int i = 0; i < 4; ++i) {
    a[i] = values[i];
    for (int j = 0; j < 3; ++j) {
      values[i][j] = 0.0;
      for (int k = 0; k < 3; ++k) values[i][j] += P[i][k] * sigma[k] * Q[j][k];
    }
  }
  for (int j = 0; j < 3; ++j) v[j] = vValues[j];
  double original[4][3];
  std::copy(&values[0][0], &values[0][0] + 12, &original[0][0]);
  int error = -1;
  SingularValueDecomposition(4, 3, a, w, v, &error);
  EXPECT_EQ(error, 0);
  std::vector<double> sorted(w, w + 3);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_NEAR(sorted[0], 0.5, 1e-12);
  EXPECT_NEAR(sorted[1], 2.0, 1e-12);
  EXPECT_NEAR(sorted[2], 3.0, 1e-12);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) {
      double product = 0.0;
      for (int k = 0; k < 3; ++k) product += a[i][k] * w[k] * v[j][k];
      EXPECT_NEAR(product, original[i][j], 1e-12) << i << "," << j;
    }
  for (int p = 0; p < 3; ++p)
    for (int q = 0; q < 3; ++q) {
      double uu = 0.0, vv = 0.0;
      for (int i = 0; i < 4; ++i) uu += a[i][p] * a[i][q];
      for (int i = 0; i < 3; ++i) vv += v[i][p] * v[i][q];
      EXPECT_NEAR(uu, p == q ? 1.0 : 0.0, 1e-12);
      EXPECT_NEAR(vv, p == q ? 1.0 : 0.0, 1e-12);
    }
}

TEST_F(SeededPartitioning, SeedsFromRandAreFoldedIntoTheSeedRangesOnlyWhenOutside) {
  // rand() can give 0, or more than the moduli allow; each would stop the
  // seeding in mltmod. Values already in range are used as they are.
  struct Case {
    long a, b;
    std::int32_t seed1, seed2;
  };
  for (const Case& c : {Case{0, 0, 1, 1}, Case{-1, -1, 2147483562, 2147483398},
                        Case{2147483562, 2147483398, 2147483562, 2147483398},
                        Case{2147483563, 2147483399, 2, 2}, Case{2147483647, 2147483647, 86, 250},
                        Case{5, 7, 5, 7}, Case{1, 1, 1, 1}}) {
    SeedClusterRandomFrom(c.a, c.b);
    std::int32_t s1 = 0, s2 = 0;
    GETSD(&s1, &s2);
    EXPECT_EQ(s1, c.seed1) << c.a;
    EXPECT_EQ(s2, c.seed2) << c.b;
  }
  double x = 4.0;
  EXPECT_EQ(MeanOfValues(1, &x), 4.0);
}

TEST_F(SeededPartitioning, NoClustersOrIdsOutsideThemPartitionNothing) {
  TwoGroups g;
  const auto d = FiveElements();
  double centreValues[2][2] = {};
  double* centres[2] = {centreValues[0], centreValues[1]};
  int centreMaskValues[2][2] = {};
  int* centreMask[2] = {centreMaskValues[0], centreMaskValues[1]};
  Metric metric;
  MetricForLetter('e', &metric);
  struct Case {
    const char* name;
    int k;
    std::vector<int> ids;
  };
  const Case cases[] = {{"k = 0", 0, {0, 0, 0, 0, 0, 0}},
                        {"k < 0", -2, {0, 0, 0, 0, 0, 0}},
                        {"id = k", 2, {0, 0, 2, 1, 1, 1}},
                        {"negative id", 2, {0, -1, 0, 1, 1, 1}},
                        {"id far past k", 2, {0, 0, 0, 1000000, 1, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int npass : {0, 1, 3}) {
      // Caller ids are read only by a run from them (npass 0); k < 1 fails
      // whatever npass.
      if (npass != 0 && c.k >= 1) continue;
      std::vector<int> ids = c.ids;
      double error = -7.0;
      int found = 5;
      PartitionByCentres(c.k, 6, 2, g.rows, g.masks, g.weight, 0, npass, 'a', 'e', ids.data(),
                         centres, &error, &found);
      EXPECT_EQ(found, 0) << npass;
      EXPECT_EQ(ids, c.ids) << npass;
      found = 5;
      ids.resize(5);
      PartitionByMedoids(c.k, 5, d->rows(), npass, ids.data(), &error, &found);
      EXPECT_EQ(found, 0) << npass;
      EXPECT_EQ(ids, std::vector<int>(c.ids.begin(), c.ids.begin() + 5)) << npass;
    }
    std::vector<int> ids = c.ids;
    EXPECT_EQ(PartitionOnce(c.k, 6, 2, g.rows, g.masks, g.weight, 0, 1, ClusterMeans, metric,
                            ids.data(), centres, centreMask),
              0);
    EXPECT_EQ(ids, c.ids);
    int medoid[2] = {-5, -5};
    double medoidError[2] = {-5.0, -5.0};
    EXPECT_EQ(FindMedoids(c.k, 6, d->rows(), c.ids.data(), medoid, medoidError), 0);
    EXPECT_EQ(medoid[0], -5);
    EXPECT_EQ(medoidError[1], -5.0);
  }
  // No clusters: nothing is drawn.
  std::int32_t before1, before2, after1, after2;
  GETSD(&before1, &before2);
  int ids[6] = {9, 9, 9, 9, 9, 9};
  EXPECT_EQ(RandomClusterAssignment(0, 6, ids), 0);
  EXPECT_EQ(PartitionOnce(0, 6, 2, g.rows, g.masks, g.weight, 0, 0, ClusterMeans, metric, ids,
                          centres, centreMask),
            0);
  GETSD(&after1, &after2);
  EXPECT_EQ(after1, before1);
  EXPECT_EQ(after2, before2);
  EXPECT_EQ(ids[0], 9);
}

}  // namespace
}  // namespace pelorvaine
