// Agglomerative tree clustering over distance matrices: nine pairwise metrics
// with masks and weights, single/maximum/average/centroid linkage, the cut of
// a tree into k clusters, cluster medoids and three order statistics.
#ifndef PELORVAINE_CLUSTER_TREE_H
#define PELORVAINE_CLUSTER_TREE_H

#include <memory>
#include <vector>

namespace pelorvaine {

// Distance between element index1 of data1 and element index2 of data2; the
// elements are rows (transpose 0) or columns (transpose non-zero). A position
// takes part only where both mask entries are non-zero.
using Metric = double (*)(int ndata, const double* const* data1, const double* const* data2,
                          const int* const* mask1, const int* const* mask2, const double* weight,
                          int index1, int index2, int transpose);

double EuclideanMetric(int ndata, const double* const* data1, const double* const* data2,
                       const int* const* mask1, const int* const* mask2, const double* weight,
                       int index1, int index2, int transpose);
double HarmonicMetric(int ndata, const double* const* data1, const double* const* data2,
                      const int* const* mask1, const int* const* mask2, const double* weight,
                      int index1, int index2, int transpose);
double CityBlockMetric(int ndata, const double* const* data1, const double* const* data2,
                       const int* const* mask1, const int* const* mask2, const double* weight,
                       int index1, int index2, int transpose);
double PearsonMetric(int ndata, const double* const* data1, const double* const* data2,
                     const int* const* mask1, const int* const* mask2, const double* weight,
                     int index1, int index2, int transpose);
double AbsPearsonMetric(int ndata, const double* const* data1, const double* const* data2,
                        const int* const* mask1, const int* const* mask2, const double* weight,
                        int index1, int index2, int transpose);
double UncentredMetric(int ndata, const double* const* data1, const double* const* data2,
                       const int* const* mask1, const int* const* mask2, const double* weight,
                       int index1, int index2, int transpose);
double AbsUncentredMetric(int ndata, const double* const* data1, const double* const* data2,
                          const int* const* mask1, const int* const* mask2, const double* weight,
                          int index1, int index2, int transpose);
double SpearmanMetric(int ndata, const double* const* data1, const double* const* data2,
                      const int* const* mask1, const int* const* mask2, const double* weight,
                      int index1, int index2, int transpose);
double KendallMetric(int ndata, const double* const* data1, const double* const* data2,
                     const int* const* mask1, const int* const* mask2, const double* weight,
                     int index1, int index2, int transpose);

// 'a', 'b', 'c', 'h', 'k', 's', 'u', 'x'; any other letter selects Euclidean.
void MetricForLetter(char letter, Metric* out);

// Lower-triangular matrix of doubles: rows[0] is null, rows[i] (0 < i < n)
// holds i entries, entry j being the distance of elements i and j.
class DistanceMatrix {
 public:
  explicit DistanceMatrix(int n);
  DistanceMatrix(const DistanceMatrix&) = delete;
  DistanceMatrix& operator=(const DistanceMatrix&) = delete;

  int size() const { return n_; }
  double** rows() { return rows_.data(); }
  // Distance of i and j in either order (i != j).
  double at(int i, int j) const { return i > j ? rows_[i][j] : rows_[j][i]; }

 private:
  int n_;
  std::vector<double> storage_;
  std::vector<double*> rows_;
};

// A merge of the tree: a member >= 0 is an element, -(k + 1) is node k.
struct TreeNode {
  int first;
  int second;
};

// Null when there are fewer than two elements.
std::unique_ptr<DistanceMatrix> BuildDistanceMatrix(int nrows, int ncols, const double* const* data,
                                                    const int* const* mask, const double* weight,
                                                    char letter, int transpose);

// Fills n - 1 nodes and their linkage distances. A supplied distance matrix
// (row pointers as DistanceMatrix::rows gives them) is overwritten.
void BuildClusterTree(int nrows, int ncols, const double* const* data, const int* const* mask,
                      const double* weight, int applyScale, int transpose, char distanceLetter,
                      char methodLetter, TreeNode* tree, double* linkage, double** distances);

// Cuts the tree into k clusters numbered 0 .. k - 1; an invalid tree or k
// sets every id to -1.
void TreeToClusters(int n, const TreeNode* tree, int k, int* ids);

// Medoid and summed distance to the other members of each of the k clusters;
// 1, or 0 without touching the outputs when k < 1 or an id lies outside
// 0 .. k - 1.
int FindMedoids(int k, int n, const double* const* distances, const int* ids, int* medoid,
                double* error);

// Reorders the values.
double MedianOfValues(int n, double* x);
void AscendingOrder(int n, const double* x, int* order);
void RankValues(int n, const double* x, double* rank);
int valuePointersAscending(const void* a, const void* b);

}  // namespace pelorvaine

#endif
