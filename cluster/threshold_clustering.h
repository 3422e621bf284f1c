// Clustering of models from a square matrix of pairwise scores: hierarchical
// (single, average or maximum linkage) or nearest-neighbour clustering, each
// scanning a distance threshold upwards until the clusters are large enough.
#ifndef PELORVAINE_CLUSTER_THRESHOLD_CLUSTERING_H
#define PELORVAINE_CLUSTER_THRESHOLD_CLUSTERING_H

#include <vector>

#include "compare/all_against_all.h"

namespace pelorvaine {

class ChainList;

// The clustering methods of -C.
enum class ClusterMethod : int {
  kNone = 0,
  kSingleLinkage = 1,
  kAverageLinkage = 2,
  kMaximumLinkage = 3,
  kNeighbourPairs = 4,        // nearest-neighbour clusters of at least the minimum size
  kNeighbourPairsCapped = 5,  // the same with clusters capped at the initial size
};

// The method of a -C value: 0 to 5 as numbered, any other value single
// linkage.
ClusterMethod ClusterMethodFromNumber(long number);

// Turns similarity scores into distances (every entry becomes maxValue -
// value unless maxValue is 0.0; the caller's matrix keeps the distances),
// then clusters by the method (kNone clusters by single linkage).
// models, when not null, gives the file names printed beside the models.
void ClusterScores(ScoreMatrix* scores, const IdList* ids, std::vector<int>* clusterIds, double T,
                   double Tm, double step, unsigned initialSize, unsigned minSize,
                   int* clusterCount, ClusterMethod method, double maxValue, const ChainList* models);

// Cluster ids 0 .. count - 1.
void HierarchicalClustering(const ScoreMatrix* scores, const IdList* ids,
                            std::vector<int>* clusterIds, ClusterMethod method, double T, double Tm,
                            double step, unsigned initialSize, int* clusterCount,
                            const ChainList* models);

// Cluster ids 1 .. count, 0 for a model in no cluster. No ids at all when
// the threshold cannot move from T to Tm by the step.
void NearestNeighbourClustering(const ScoreMatrix* scores, const IdList* ids,
                                std::vector<int>* clusterIds, double T, double Tm, double step,
                                unsigned initialSize, unsigned minSize, int* clusterCount,
                                bool absoluteSize, const ChainList* models);

// Forms one cluster around `centre` from the unassigned models within t of
// it: all of them (without absoluteSize), or the closest until the cluster holds
// sizeLimit models (with absoluteSize).
void AssignNeighbourCluster(const ScoreMatrix* scores, int* assignment, double t, int centre,
                            int* clusterCounter, unsigned* assignedTotal, unsigned sizeLimit,
                            bool absoluteSize, unsigned* size, double* spread);

// Row order by summed scores or pair counts; the clustering library offers
// them beside the clustering, the tool does not use them.
void RankByRowSums(const ScoreMatrix* m, IdList* order, bool ascending);
void RankByRowCounts(const PairMatrix* m, IdList* order, bool ascending);

// qsort comparators over records of two 32-bit words, by the first word.
int pairsByFirstAscending(const void* a, const void* b);
int pairsByFirstDescending(const void* a, const void* b);

// qsort comparators over (double value, 32-bit index) records; values within
// 1e-8 compare equal.
struct RowSum {
  double value;
  std::int32_t index;
};
int sumsByValueDescending(const void* a, const void* b);
int sumsByValueAscending(const void* a, const void* b);

// Candidate of a size-capped nearest-neighbour cluster, linked for
// SortLinkedList through its first word.
struct NeighbourCandidate {
  NeighbourCandidate* next;
  double distance;
  int index;
};
int candidatesByDistanceAscending(void* a, void* b, void* context);

}  // namespace pelorvaine

#endif
