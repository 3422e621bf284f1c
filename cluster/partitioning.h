// Partitioning of the rows (or columns) of a data matrix into k clusters by
// means, medians or medoids with repeated random starts, the distance between
// two groups of elements, a self-organising map (Kohonen), and the mean and
// singular value decomposition (Golub and Reinsch, 1970) they rest on.
#ifndef PELORVAINE_CLUSTER_PARTITIONING_H
#define PELORVAINE_CLUSTER_PARTITIONING_H

#include "cluster/tree.h"

namespace pelorvaine {

// Fills the k centres (k rows of ndata values, or ndata rows of k values
// when transposed) and their masks from the elements' cluster ids.
using CentreFunction = void (*)(int k, int nrows, int ncols, const double* const* data,
                                const int* const* mask, const int* ids, double** centres,
                                int** centreMask, int transpose);

// Seeds the random library from two draws of the C generator after seeding
// that with the clock.
void SeedClusterRandom();
// Seeds the random library from two values of the C generator; a value
// outside its seed range 1 .. modulus - 1 (rand() may give 0 or values above
// it) is folded into it, one inside is used as it is.
void SeedClusterRandomFrom(long a, long b);

// Random ids 0 .. k - 1 with every cluster non-empty; requires k <= n. 0,
// drawing nothing, when k < 1.
int RandomClusterAssignment(int k, int n, int* ids);

void ClusterMeans(int k, int nrows, int ncols, const double* const* data, const int* const* mask,
                  const int* ids, double** centres, int** centreMask, int transpose);
void ClusterMedians(int k, int nrows, int ncols, const double* const* data, const int* const* mask,
                    const int* ids, double** centres, int** centreMask, int transpose);

// One iterated run from the given ids (keepStart non-zero) or a random start;
// never empties a cluster. 1, or 0 with the ids untouched when k < 1 or a
// given id lies outside 0 .. k - 1.
int PartitionOnce(int k, int nrows, int ncols, const double* const* data, const int* const* mask,
                   const double* weight, int transpose, int keepStart, CentreFunction centres,
                   Metric metric, int* ids, double** centreValues, int** centreMask);

// k-medians for method 'm', k-means otherwise; npass runs (npass 0: one run
// from the given ids). *found counts the runs that reached the best partition;
// 0, with the ids untouched, when nothing can be partitioned: k < 1, fewer
// elements than clusters, or (npass 0) a given id outside 0 .. k - 1.
void PartitionByCentres(int k, int nrows, int ncols, const double* const* data,
                        const int* const* mask, const double* weight, int transpose, int npass,
                        char method, char distance, int* ids, double** centres, double* error,
                        int* found);

// k-medoids over a lower-triangular distance matrix; the ids become the
// element index of each element's medoid. *found as for PartitionByCentres.
void PartitionByMedoids(int k, int n, const double* const* distances, int npass, int* ids,
                        double* error, int* found);

// Linkage distance of two groups: 'a' centres by means, 'm' by medians,
// 's' closest pair, 'x' farthest pair, 'v' mean over pairs; 0.0 for an
// unknown method, an empty group or a member outside the elements.
double DistanceBetweenClusters(int nrows, int ncols, const double* const* data,
                               const int* const* mask, const double* weight, int size1, int size2,
                               const int* members1, const int* members2, char distance,
                               char method, int transpose);

// Trains an nx x ny map (cells[x][y] holds ndata values; null: a map of its
// own) and, when cellOfElement is given, stores each element's closest cell.
void SelfOrganisingMap(int nrows, int ncols, const double* const* data, const int* const* mask,
                       const double* weight, int transpose, int nx, int ny, double tau,
                       int iterations, char distance, double*** cells, int (*cellOfElement)[2]);

double MeanOfValues(int n, const double* x);

// a (m x n, m >= n) becomes the left singular vectors, w the n singular
// values, v (n x n) the right singular vectors: a = U diag(w) V^T. *error is
// 0, or the index of the value that did not converge in 30 iterations (the
// first value, 0, always converges once the others have).
void SingularValueDecomposition(int m, int n, double** a, double* w, double** v, int* error);

}  // namespace pelorvaine

#endif
