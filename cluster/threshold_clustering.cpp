// Threshold clustering of score matrices: hierarchical and nearest-neighbour.
#include "cluster/threshold_clustering.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cluster/tree.h"
#include "pdb/chain.h"
#include "pdb/containers.h"
#include "support/list_sort.h"
#include "support/logger.h"

namespace pelorvaine {

namespace {

const char kRule[] = "======================================";

// File names of the models by identifier, and the widest of them.
class ModelNames {
 public:
  // The chain list is kept by pointer, not copied, so it has to outlive this object. A null list
  // leaves the width at 0.
  explicit ModelNames(const ChainList* models) : models_(models) {
    if (models == nullptr) return;
    for (const Chain* c = models->firstChain; c != nullptr; c = c->next)
      if (c->fileName != nullptr)
        width_ = std::max(width_, static_cast<int>(std::strlen(c->fileName)));
  }
  bool present() const { return models_ != nullptr; }
  int width() const { return width_; }
  // Empty when no chain carries the identifier.
  const char* Name(long id) const {
    // The list is dereferenced for any id of 0 or more, so callers check present() first. Negative
    // ids, which the tree listing passes for joined nodes, skip the lookup and give an empty name.
    const Chain* c = id >= 0 ? models_->FindByNumber(static_cast<unsigned long>(id)) : nullptr;
    return c != nullptr && c->fileName != nullptr ? c->fileName : "";
  }

 private:
  const ChainList* models_;
  int width_ = 0;
};

// More thresholds than any run needs: a tiny step or a huge upper
// threshold would keep the scan going for ever.
constexpr double kMaxThresholdSteps = 1e6;

// A scan that has to move from T towards Tm needs a positive step, or it
// never ends, and a step that gets there in a bounded number of thresholds.
void RequireThresholdStep(double T, double Tm, double step) {
  // When T is not below Tm the scan stops at its first threshold, so any step is accepted. Writing
  // the test as a negated comparison also catches a NaN step.
  if (T < Tm && !(step > 0.0))
    AbendMsg("Clustering threshold adjustment must be positive to go from %g to %g (-a %g)", T, Tm,
             step);
  // From 0.2 to 1.0 a step of 0.1 needs about 8 thresholds and passes; a step of 1e-7 needs about
  // 8 million and is refused.
  if (T < Tm && !((Tm - T) / step <= kMaxThresholdSteps))
    AbendMsg("Clustering threshold scan from %g (-T) to %g (-Tm) in steps of %g (-a) needs more "
             "than %g steps",
             T, Tm, step, kMaxThresholdSteps);
}

// Copies the leading four bytes instead of casting the pointer, so one comparison function can
// serve any record that starts with a 32-bit unsigned key.
std::uint32_t FirstWord(const void* record) {
  std::uint32_t word;
  std::memcpy(&word, record, sizeof word);
  return word;
}

// The sort key has to stay the first member, because the pairsByFirst comparisons read only the
// leading word. RankByRowCounts reuses this record with a row sum in the cluster field.
struct ItemRecord {
  std::uint32_t cluster;
  std::uint32_t index;
};

// The item table: every model with its cluster number, grouped by cluster.
void PrintItemTable(const IdList& ids, const std::vector<int>& clusterNumbers,
                    const ModelNames& names) {
  const std::size_t n = clusterNumbers.size();
  std::vector<ItemRecord> items(n);
  for (std::size_t k = 0; k < n; ++k)
    items[k] = {static_cast<std::uint32_t>(clusterNumbers[k]), static_cast<std::uint32_t>(k)};
  // Only the cluster number is compared and qsort is not stable, so the order of models within one
  // cluster is not guaranteed.
  if (n > 1) std::qsort(items.data(), n, sizeof(ItemRecord), pairsByFirstAscending);
  InfoMsg(0, "%-5s    %-7s", "Item", "Cluster");
  for (const ItemRecord& item : items) {
    const int id = ids[item.index];
    if (names.present())
      InfoMsg(0, "%5d :  %7d                        %-s", id, static_cast<int>(item.cluster),
              names.Name(id));
    else
      InfoMsg(0, "%5d :  %7d", id, static_cast<int>(item.cluster));
  }
  InfoMsg(0, "%s", kRule);
}

void PrintCentroidHeader() {
  InfoMsg(0, "Centroids");
  InfoMsg(0, "%s", kRule);
  InfoMsg(0, "%-7s  %-7s  %-7s     %s", "Cluster", "Centroid", "Size", "Spread");
}

void PrintCentroidLine(int cluster, int id, unsigned size, double spread, const ModelNames& names) {
  if (names.present())
    InfoMsg(0, "%5d :  %7d  %7d       %6.3f  %-s", cluster, id, static_cast<int>(size), spread,
            names.Name(id));
  else
    InfoMsg(0, "%5d :  %7d  %7d       %6.3f", cluster, id, static_cast<int>(size), spread);
}

// Copies only the entries below the diagonal, so row 0 contributes nothing and the upper half of
// the score matrix has no influence on the hierarchical result.
void FillFromScores(DistanceMatrix* d, const ScoreMatrix& scores) {
  double** rows = d->rows();
  for (int i = 1; i < d->size(); ++i)
    for (int j = 0; j < i; ++j) rows[i][j] = scores.at(i, j);
}

}  // namespace

int pairsByFirstAscending(const void* a, const void* b) {
  const std::uint32_t x = FirstWord(a), y = FirstWord(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

int pairsByFirstDescending(const void* a, const void* b) {
  const std::uint32_t x = FirstWord(a), y = FirstWord(b);
  return y < x ? -1 : (y > x ? 1 : 0);
}

// Works on b minus a: for values 5 and 3 the difference is -2, the result is -1 and the 5 sorts
// first. Sums that differ by no more than 1e-8 count as equal.
int sumsByValueDescending(const void* a, const void* b) {
  const double d = static_cast<const RowSum*>(b)->value - static_cast<const RowSum*>(a)->value;
  return d < -1e-8 ? -1 : (d > 1e-8 ? 1 : 0);
}

// Swapping the arguments reverses the order while keeping the same tolerance for ties.
int sumsByValueAscending(const void* a, const void* b) {
  return sumsByValueDescending(b, a);
}

// Orders nearest first: distances 0.2 and 0.5 give -0.3 and so -1. Differences up to 1e-8 count as
// ties.
int candidatesByDistanceAscending(void* a, void* b, void*) {
  const double d =
      static_cast<NeighbourCandidate*>(a)->distance - static_cast<NeighbourCandidate*>(b)->distance;
  return d < -1e-8 ? -1 : (d > 1e-8 ? 1 : 0);
}

// Numbers outside 0 to 5 fall back to single linkage rather than being cast to a value the
// enumeration does not name.
ClusterMethod ClusterMethodFromNumber(long number) {
  if (number < 0 || number > 5) return ClusterMethod::kSingleLinkage;
  return static_cast<ClusterMethod>(number);
}

void ClusterScores(ScoreMatrix* scores, const IdList* ids, std::vector<int>* clusterIds, double T,
                   double Tm, double step, unsigned initialSize, unsigned minSize,
                   int* clusterCount, ClusterMethod method, double maxValue, const ChainList* models) {
  // A non-zero maxValue turns similarities into distances: with maxValue 1, a score of 0.75
  // becomes 0.25. The caller's matrix is rewritten in place, so a second call with the same matrix
  // and maxValue would turn the values back.
  if (maxValue != 0.0) {
    const std::size_t count = static_cast<std::size_t>(scores->rows) * scores->cols;
    for (std::size_t k = 0; k < count; ++k)
      scores->data[k] = static_cast<float>(maxValue - scores->data[k]);
  }
  // An upper limit below the start is raised to it, which reduces the scan to the single threshold
  // T.
  if (T > Tm) Tm = T;
  // Only the two neighbour methods use minSize; every other method goes to the hierarchical
  // branch, where initialSize alone can end the scan early.
  if (method == ClusterMethod::kNeighbourPairs || method == ClusterMethod::kNeighbourPairsCapped)
    NearestNeighbourClustering(scores, ids, clusterIds, T, Tm, step, initialSize, minSize,
                               clusterCount, method == ClusterMethod::kNeighbourPairsCapped,
                               models);
  else
    HierarchicalClustering(scores, ids, clusterIds, method, T, Tm, step, initialSize, clusterCount,
                           models);
}

void HierarchicalClustering(const ScoreMatrix* scores, const IdList* ids,
                            std::vector<int>* clusterIds, ClusterMethod method, double T, double Tm,
                            double step, unsigned initialSize, int* clusterCount,
                            const ChainList* models) {
  RequireThresholdStep(T, Tm, step);
  const int n = static_cast<int>(scores->rows);
  const ModelNames names(models);
  // Single linkage is the default for any method other than average or maximum.
  char letter = 's';
  const char* linkageName = "single";
  if (method == ClusterMethod::kAverageLinkage) {
    letter = 'a';
    linkageName = "average";
  } else if (method == ClusterMethod::kMaximumLinkage) {
    letter = 'm';
    linkageName = "maximum";
  }

  std::vector<int>& cluster = *clusterIds;
  // The ids are reset before the empty case returns, so a matrix without rows leaves an empty
  // vector and a count of 0.
  cluster.assign(n, 0);
  *clusterCount = 0;
  if (n == 0) return;
  // Joining n models pairwise takes n - 1 steps, so a single model has neither nodes nor linkage
  // distances.
  std::vector<TreeNode> tree(n > 1 ? n - 1 : 0);
  std::vector<double> linkage(tree.size(), 0.0);
  DistanceMatrix distances(n);
  FillFromScores(&distances, *scores);
  BuildClusterTree(n, n, nullptr, nullptr, nullptr, 0, 0, 'e', letter, tree.data(), linkage.data(),
                   distances.rows());

  InfoMsg(0, "%s", kRule);
  InfoMsg(0, "Pairwise %s linkage clustering", linkageName);
  InfoMsg(0, "%s", kRule);
  InfoMsg(0, "Hierarchical Tree");
  InfoMsg(0, "%s", kRule);
  InfoMsg(1, "The two columns contain the numbers of the nodes that were");
  InfoMsg(1, "joined. Original elements are numbered by ID, ");
  InfoMsg(1, "nodes are numbered { 0,  ...,  -(nelements-1) }. The distance");
  InfoMsg(1, "between the two subnodes that were joined is shown.");
  InfoMsg(1, "%s", kRule);
  InfoMsg(0, "%-5s    %-7s  %-7s     %s", "Node", "Item 1", "Item 2", "Distance");
  // Converts a tree member to its printed number. Non-negative members are row indices and become
  // model identifiers. Joined nodes are stored as -1, -2 and so on, and are shifted to 0, -1 and
  // so on to match the Node column, which prints -k for node k.
  auto memberValue = [ids](int member) -> long {
    return member >= 0 ? (*ids)[member] : static_cast<long>(member) + 1;
  };
  for (std::size_t k = 0; k < tree.size(); ++k) {
    const long first = memberValue(tree[k].first);
    const long second = memberValue(tree[k].second);
    const int node = -static_cast<int>(k);
    if (names.present())
      InfoMsg(0, "%5d :  %7ld  %7ld       %6.3f  %-*s  %-*s", node, first, second, linkage[k],
              names.width(), names.Name(first), names.width(), names.Name(second));
    else
      InfoMsg(0, "%5d :  %7ld  %7ld       %6.3f", node, first, second, linkage[k]);
  }
  InfoMsg(0, "%s", kRule);
  InfoMsg(2, "Processing threshold %g -> %g (interval %g)", T, Tm, step);

  double t = T;
  int count = 0;
  std::vector<unsigned> sizes;
  for (;;) {
    // Cutting every join longer than t leaves one cluster more than the number of cuts. With
    // linkage distances 0.1, 0.4 and 0.9 and t = 0.3, two joins are cut and the four models form 3
    // clusters.
    count = 1;
    for (double distance : linkage)
      if (distance > t) ++count;
    // A single model makes no tree; it is its own cluster.
    if (n == 1)
      cluster[0] = 0;
    else
      TreeToClusters(n, tree.data(), count, cluster.data());
    sizes.assign(count, 0);
    for (int id : cluster)
      if (id >= 0 && id < count) ++sizes[id];
    const unsigned largest = sizes.empty() ? 0 : *std::max_element(sizes.begin(), sizes.end());
    InfoMsg(2, "Threshold = %6.3f, clusters = %d, largest cluster = %d", t, count,
            static_cast<int>(largest));
    // The scan ends once the largest cluster has initialSize members or t has reached Tm. The
    // limit is tested before stepping, so the last threshold can lie above Tm: from 0 to 1 in
    // steps of 0.4 the values are 0, 0.4, 0.8 and 1.2.
    if (initialSize <= largest || Tm <= t) break;
    t += step;
  }
  *clusterCount = count;

  InfoMsg(0, "%d Clusters @ Threshold %6.3f (%g)", count, t, t);
  InfoMsg(0, "%s", kRule);
  // The caller's ids stay 0-based, as FindMedoids below needs them; only this copy is shifted so
  // that printed clusters start at 1.
  std::vector<int> numbers(cluster);
  for (int& number : numbers) number += 1;
  PrintItemTable(*ids, numbers, names);

  // The tree building overwrote its matrix; the medoids need the distances.
  FillFromScores(&distances, *scores);
  std::vector<int> medoid(count, 0);
  std::vector<double> error(count, 0.0);
  FindMedoids(count, n, distances.rows(), cluster.data(), medoid.data(), error.data());
  PrintCentroidHeader();
  for (int c = 0; c < count; ++c) {
    // The error is averaged over all members of the cluster, and the size test avoids dividing by
    // zero. The medoid is a row index, so it goes through ids before it is printed.
    const double spread = sizes[c] > 0 ? error[c] / sizes[c] : 0.0;
    PrintCentroidLine(c + 1, (*ids)[medoid[c]], sizes[c], spread, names);
  }
  InfoMsg(0, "%s", kRule);
}

// Forms one cluster around the centre from models that are still unassigned and lie within t.
// Without absoluteSize all of them join; with it only the nearest join, until the cluster holds
// sizeLimit models, centre included. The size is added to the running total of assigned models, so
// the centre must be unassigned on entry or it would be counted twice.
void AssignNeighbourCluster(const ScoreMatrix* scores, int* assignment, double t, int centre,
                            int* clusterCounter, unsigned* assignedTotal, unsigned sizeLimit,
                            bool absoluteSize, unsigned* size, double* spread) {
  const int n = static_cast<int>(scores->rows);
  // The counter is raised first, so numbers start at 1 and 0 keeps its meaning of unassigned.
  const int number = ++*clusterCounter;
  // Labelling the centre before the loop makes the loop skip it, so it cannot be counted as its
  // own neighbour.
  assignment[centre] = number;
  *size = 1;
  *spread = 0.0;
  std::vector<NeighbourCandidate> candidates;
  for (int j = 0; j < n; ++j) {
    if (assignment[j] != 0) continue;
    const double d = scores->at(centre, j);
    // The negated test also turns away a NaN distance.
    if (!(d <= t)) continue;
    *size += 1;
    if (!absoluteSize) {
      assignment[j] = number;
      *spread += d;
    } else {
      candidates.push_back({nullptr, d, j});
    }
  }
  if (absoluteSize) {
    // The links are set only after the vector is complete, because growing it could move the
    // records and leave earlier pointers dangling.
    for (std::size_t k = 0; k + 1 < candidates.size(); ++k) candidates[k].next = &candidates[k + 1];
    auto* head = static_cast<NeighbourCandidate*>(
        SortLinkedList(candidates.empty() ? nullptr : &candidates[0], 0,
                       candidatesByDistanceAscending, nullptr, nullptr));
    *size = 1;
    *spread = 0.0;
    // Size restarts at 1 for the centre. With sizeLimit 3 and candidates at 0.3, 0.1 and 0.2,
    // those at 0.1 and 0.2 join, giving size 3 and a spread total of 0.3; the third stays
    // unassigned for a later cluster.
    for (NeighbourCandidate* c = head; c != nullptr && sizeLimit > *size; c = c->next) {
      assignment[c->index] = number;
      *spread += c->distance;
      *size += 1;
    }
  }
  *assignedTotal += *size;
}

void NearestNeighbourClustering(const ScoreMatrix* scores, const IdList* ids,
                                std::vector<int>* clusterIds, double T, double Tm, double step,
                                unsigned initialSize, unsigned minSize, int* clusterCount,
                                bool absoluteSize, const ChainList* models) {
  // A step pointing away from Tm returns here with the ids and the count untouched. A zero step
  // gives an infinity or NaN, which is not below 0, and is left to RequireThresholdStep; it is
  // accepted when T equals Tm.
  if ((Tm - T) / step < 0) {
    ErrorMsg(0, "Unable to converge %f to %f using adjustment %f", T, Tm, step);
    return;
  }
  RequireThresholdStep(T, Tm, step);
  const int n = static_cast<int>(scores->rows);
  const ModelNames names(models);
  InfoMsg(0, "%s", kRule);
  InfoMsg(0, "Nearest Neighbour clustering");
  InfoMsg(0, "%s", kRule);
  *clusterCount = 0;
  // Unlike the hierarchical method, the ids handed back are 1-based, and 0 marks a model that
  // joined no cluster.
  std::vector<int>& assignment = *clusterIds;
  assignment.assign(n, 0);
  InfoMsg(2, "Processing threshold %g -> %g (interval %g)", T, Tm, step);

  int counter = 0;
  unsigned assigned = 0;
  bool headerPrinted = false;
  double t = T;

  // The model with the most neighbours within t (unassigned ones only, when
  // asked), ties to the lowest index; -1 when no model has a neighbour.
  auto findCentre = [&](bool unassignedOnly, unsigned* best) {
    int centre = -1;
    *best = 0;
    for (int i = 0; i < n; ++i) {
      if (unassignedOnly && assignment[i] != 0) continue;
      unsigned neighbours = 0;
      for (int j = 0; j < n; ++j)
        if (j != i && (!unassignedOnly || assignment[j] == 0) && scores->at(i, j) <= t)
          ++neighbours;
      // The strict comparison gives ties to the lowest index and keeps -1 when every count is 0.
      // The count leaves out the model itself, so the cluster size is best + 1.
      if (neighbours > *best) {
        *best = neighbours;
        centre = i;
      }
    }
    return centre;
  };
  auto formCluster = [&](int centre) {
    unsigned size = 0;
    double spread = 0.0;
    AssignNeighbourCluster(scores, assignment.data(), t, centre, &counter, &assigned, initialSize,
                           absoluteSize, &size, &spread);
    // The heading waits for the first cluster, so a run that forms none prints no empty table.
    if (!headerPrinted) {
      PrintCentroidHeader();
      headerPrinted = true;
    }
    // The counter was raised while the cluster was formed, so it is this cluster's number. Size
    // includes the centre and is at least 1, which keeps the division valid.
    PrintCentroidLine(counter, (*ids)[centre], size, spread / size, names);
    return size;
  };
  // Further clusters at the current threshold while they stay large enough.
  auto moreClusters = [&](unsigned lastSize) {
    // Each round takes the best centre among the models still free, counting only free neighbours.
    // It ends when the last cluster or the next candidate falls below minSize, when all models are
    // assigned, or when no free model has a free neighbour. Isolated models therefore stay at 0
    // even when minSize is 0 or 1.
    while (lastSize >= minSize && assigned < static_cast<unsigned>(n)) {
      unsigned best = 0;
      const int centre = findCentre(true, &best);
      if (centre < 0 || best + 1 < minSize) break;
      lastSize = formCluster(centre);
    }
  };

  // Nothing is assigned while the threshold is rising: each pass only measures the largest
  // possible cluster. The first threshold where it reaches initialSize forms that cluster, adds
  // the further ones and ends the scan, so all clusters share one threshold.
  for (;;) {
    unsigned best = 0;
    const int centre = findCentre(false, &best);
    unsigned lastSize = 0;
    if (centre >= 0) {
      InfoMsg(2, "Threshold = %6.3f, largest cluster = %d", t, static_cast<int>(best + 1));
      lastSize = best + 1;
      if (best + 1 >= initialSize) {
        moreClusters(formCluster(centre));
        break;
      }
    }
    if (Tm <= t) {
      // At the upper limit no cluster reached initialSize, so minSize alone decides: with
      // initialSize 10, minSize 3 and a best size of 6, clusters are still formed. Without any
      // centre lastSize is 0 and nothing is formed.
      moreClusters(lastSize);
      break;
    }
    t += step;
  }

  // The count was set to 0 at the start and all ids are still 0, so the caller sees a consistent
  // empty result.
  if (counter == 0) {
    InfoMsg(0, "No clusters assigned at upper threshold %.3f", t);
    return;
  }
  *clusterCount = counter;
  InfoMsg(0, "%s", kRule);
  InfoMsg(0, "%d Clusters @ Threshold %6.3f (Assigned %d / %d)", counter, t,
          static_cast<int>(assigned), n);
  InfoMsg(0, "%s", kRule);
  PrintItemTable(*ids, assignment, names);
}

// Writes row indices, not model identifiers, in rank order: sums 3, 7 and 5 ranked descending give
// 1, 2, 0. The row count bounds both loops, so the matrix needs at least as many columns as rows,
// and the diagonal is part of each sum.
void RankByRowSums(const ScoreMatrix* m, IdList* order, bool ascending) {
  const std::uint32_t n = m->rows;
  std::vector<RowSum> sums(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    double sum = 0.0;
    for (std::uint32_t j = 0; j < n; ++j) sum += m->at(i, j);
    sums[i] = {sum, static_cast<std::int32_t>(i)};
  }
  if (n > 1)
    std::qsort(sums.data(), n, sizeof(RowSum),
               ascending ? sumsByValueAscending : sumsByValueDescending);
  order->Resize(n, 0);
  for (std::uint32_t r = 0; r < n; ++r) (*order)[r] = sums[r].index;
}

// Integer counterpart of RankByRowSums. The sum sits in the leading field, where the pairsByFirst
// comparisons read it as an unsigned value, so ties are exact with no tolerance. Sums are kept in
// 32 bits and wrap beyond that.
void RankByRowCounts(const PairMatrix* m, IdList* order, bool ascending) {
  const std::uint32_t n = m->rows;
  std::vector<ItemRecord> sums(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint32_t sum = 0;
    for (std::uint32_t j = 0; j < n; ++j) sum += static_cast<std::uint32_t>(m->at(i, j));
    sums[i] = {sum, i};
  }
  if (n > 1)
    std::qsort(sums.data(), n, sizeof(ItemRecord),
               ascending ? pairsByFirstAscending : pairsByFirstDescending);
  order->Resize(n, 0);
  for (std::uint32_t r = 0; r < n; ++r) (*order)[r] = static_cast<std::int32_t>(sums[r].index);
}

}  // namespace pelorvaine
