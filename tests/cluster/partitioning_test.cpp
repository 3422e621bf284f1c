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
    EXPECT_GE(found, 1);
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
  double values[4][1] = {{0.0}, {2.0}, {-0.5}, {2.5}};
  int present[4][1] = {{1}, {1}, {1}, {1}};
  const double* rows[4];
  const int* masks[4];
  for (int i = 0; i < 4; ++i) rows[i] = values[i], masks[i] = present[i];
  const double weight[1] = {1.0};
  Metric metric;
  MetricForLetter('e', &metric);
  int ids[4] = {0, 0, 1, 2};
  double centreValues[3][1];
  int centreMaskValues[3][1];
  double* centres[3] = {centreValues[0], centreValues[1], centreValues[2]};
  int* centreMask[3] = {centreMaskValues[0], centreMaskValues[1], centreMaskValues[2]};
  PartitionOnce(3, 4, 1, rows, masks, weight, 0, 1, ClusterMeans, metric, ids, centres,
                centreMask);
  const int expected[4] = {1, 0, 1, 2};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ids[i], expected[i]) << i;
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
  EXPECT_EQ(distance('q', 2, a, 2, b), 0.0);
  EXPECT_EQ(distance('s', 0, a, 2, b), 0.0);
  EXPECT_EQ(distance('s', 2, a, 1, bad), 0.0);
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
  // One element: nothing happens.
  cellOf[0][0] = -7;
  SelfOrganisingMap(1, 2, rows, masks, weight, 0, 2, 1, 0.5, 10, 'e', cells, cellOf);
  EXPECT_EQ(cellOf[0][0], -7);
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
    for (int npass : {0, 3}) {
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
