// Agglomerative tree clustering: metrics, distance matrix, linkage, tree cut,
// medoids and order statistics.
#include "cluster/tree.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pelorvaine {

namespace {

// Position k of two elements, present only where both masks are set.
struct ElementPair {
  // The two operands carry their own value and mask arrays, so a centroid can be compared with a
  // data element. With transpose 0 an element is a row and k a column; otherwise an element is a
  // column and k a row.
  const double* const* data1;
  const double* const* data2;
  const int* const* mask1;
  const int* const* mask2;
  int index1;
  int index2;
  int transpose;

  bool Present(int k) const {
    return transpose == 0 ? mask1[index1][k] && mask2[index2][k]
                          : mask1[k][index1] && mask2[k][index2];
  }
  double X(int k) const { return transpose == 0 ? data1[index1][k] : data1[k][index1]; }
  double Y(int k) const { return transpose == 0 ? data2[index2][k] : data2[k][index2]; }
};

// Weighted sums shared by the two Pearson metrics.
double PearsonDistance(int ndata, const ElementPair& e, const double* weight, bool absolute) {
  double w = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, syy = 0.0, sxy = 0.0;
  for (int k = 0; k < ndata; ++k) {
    if (!e.Present(k)) continue;
    const double x = e.X(k), y = e.Y(k), wk = weight[k];
    w += wk;
    sx += wk * x;
    sy += wk * y;
    sxx += wk * x * x;
    syy += wk * y * y;
    sxy += wk * x * y;
  }
  // No shared weight gives distance 0, and returning here also protects the divisions by w below.
  if (w == 0.0) return 0.0;
  // Centred sums without a second pass over the data. For x = (1, 2), y = (2, 1) with unit
  // weights: cxy = 4 - 9/2 = -0.5 and cxx = cyy = 0.5, so the distance is 2, or 0 with absolute.
  double cxy = sxy - sx * sy / w;
  const double cxx = sxx - sx * sx / w;
  const double cyy = syy - sy * sy / w;
  // A constant vector has no correlation and counts as uncorrelated, distance 1. The test is <=
  // because rounding can leave the difference slightly below zero, which would break the square
  // root.
  if (cxx <= 0.0 || cyy <= 0.0) return 1.0;
  if (absolute) cxy = std::fabs(cxy);
  return 1.0 - cxy / std::sqrt(cxx * cyy);
}

// Like PearsonDistance but without subtracting the means, so an offset between the vectors
// matters: x = (1, 2), y = (2, 1) gives 1 - 4/5 = 0.2 where the centred form gives 2.
double UncentredDistance(int ndata, const ElementPair& e, const double* weight, bool absolute) {
  double sxx = 0.0, syy = 0.0, sxy = 0.0;
  bool any = false;
  for (int k = 0; k < ndata; ++k) {
    if (!e.Present(k)) continue;
    const double x = e.X(k), y = e.Y(k), wk = weight[k];
    any = true;
    sxx += wk * x * x;
    syy += wk * y * y;
    sxy += wk * x * y;
  }
  // Tests for a shared position rather than for a zero weight sum: shared positions whose weights
  // are all zero reach the next test and give 1, not 0.
  if (!any) return 0.0;
  if (sxx == 0.0 || syy == 0.0) return 1.0;
  if (absolute) sxy = std::fabs(sxy);
  return 1.0 - sxy / std::sqrt(sxx * syy);
}

}  // namespace

// Weighted squared differences, with no square root taken. The sum over the shared positions is
// scaled up to ndata positions so that elements with gaps stay comparable: with ndata 4 and two
// shared positions of weight 1 differing by 1 and 3, the result is 4 * 10 / 2 = 20.
double EuclideanMetric(int ndata, const double* const* data1, const double* const* data2,
                       const int* const* mask1, const int* const* mask2, const double* weight,
                       int index1, int index2, int transpose) {
  if (ndata < 1) return 0.0;
  const ElementPair e{data1, data2, mask1, mask2, index1, index2, transpose};
  double w = 0.0, s = 0.0;
  for (int k = 0; k < ndata; ++k) {
    if (!e.Present(k)) continue;
    const double d = e.X(k) - e.Y(k);
    w += weight[k];
    s += weight[k] * d * d;
  }
  return w == 0.0 ? 0.0 : ndata * s / w;
}

double HarmonicMetric(int ndata, const double* const* data1, const double* const* data2,
                      const int* const* mask1, const int* const* mask2, const double* weight,
                      int index1, int index2, int transpose) {
  if (ndata < 1) return 0.0;
  const ElementPair e{data1, data2, mask1, mask2, index1, index2, transpose};
  double w = 0.0, s = 0.0;
  for (int k = 0; k < ndata; ++k) {
    if (!e.Present(k)) continue;
    const double d = e.X(k) - e.Y(k);
    // One equal position would make the inverse sum infinite and hence the distance 0; returning
    // that limit avoids dividing by zero.
    if (d == 0.0) return 0.0;
    w += weight[k];
    s += weight[k] / (d * d);
  }
  return w == 0.0 ? 0.0 : 1.0 / (ndata * s / w);
}

// Uses the same scaling for gaps as EuclideanMetric: ndata 4 and two shared unit-weight positions
// differing by 1 and 3 give 4 * 4 / 2 = 8.
double CityBlockMetric(int ndata, const double* const* data1, const double* const* data2,
                       const int* const* mask1, const int* const* mask2, const double* weight,
                       int index1, int index2, int transpose) {
  if (ndata < 1) return 0.0;
  const ElementPair e{data1, data2, mask1, mask2, index1, index2, transpose};
  double w = 0.0, s = 0.0;
  for (int k = 0; k < ndata; ++k) {
    if (!e.Present(k)) continue;
    w += weight[k];
    s += weight[k] * std::fabs(e.X(k) - e.Y(k));
  }
  return w == 0.0 ? 0.0 : ndata * s / w;
}

double PearsonMetric(int ndata, const double* const* data1, const double* const* data2,
                     const int* const* mask1, const int* const* mask2, const double* weight,
                     int index1, int index2, int transpose) {
  if (ndata < 1) return 0.0;
  return PearsonDistance(ndata, {data1, data2, mask1, mask2, index1, index2, transpose}, weight,
                         false);
}

double AbsPearsonMetric(int ndata, const double* const* data1, const double* const* data2,
                        const int* const* mask1, const int* const* mask2, const double* weight,
                        int index1, int index2, int transpose) {
  if (ndata < 1) return 0.0;
  return PearsonDistance(ndata, {data1, data2, mask1, mask2, index1, index2, transpose}, weight,
                         true);
}

double UncentredMetric(int ndata, const double* const* data1, const double* const* data2,
                       const int* const* mask1, const int* const* mask2, const double* weight,
                       int index1, int index2, int transpose) {
  if (ndata < 1) return 0.0;
  return UncentredDistance(ndata, {data1, data2, mask1, mask2, index1, index2, transpose}, weight,
                           false);
}

double AbsUncentredMetric(int ndata, const double* const* data1, const double* const* data2,
                          const int* const* mask1, const int* const* mask2, const double* weight,
                          int index1, int index2, int transpose) {
  if (ndata < 1) return 0.0;
  return UncentredDistance(ndata, {data1, data2, mask1, mask2, index1, index2, transpose}, weight,
                           true);
}

// Correlates ranks instead of values. The weight parameter is unnamed because every shared
// position counts equally.
double SpearmanMetric(int ndata, const double* const* data1, const double* const* data2,
                      const int* const* mask1, const int* const* mask2, const double*, int index1,
                      int index2, int transpose) {
  if (ndata < 1) return 0.0;
  const ElementPair e{data1, data2, mask1, mask2, index1, index2, transpose};
  // The shared positions are packed first, so that ranks run over these alone; ranking whole
  // vectors would let values missing from the other element shift them.
  std::vector<double> xs, ys;
  xs.reserve(ndata);
  ys.reserve(ndata);
  for (int k = 0; k < ndata; ++k) {
    if (!e.Present(k)) continue;
    xs.push_back(e.X(k));
    ys.push_back(e.Y(k));
  }
  const int m = static_cast<int>(xs.size());
  if (m == 0) return 0.0;
  std::vector<double> r(m), t(m);
  RankValues(m, xs.data(), r.data());
  RankValues(m, ys.data(), t.data());
  double srt = 0.0, srr = 0.0, stt = 0.0;
  for (int k = 0; k < m; ++k) {
    srt += r[k] * t[k];
    srr += r[k] * r[k];
    stt += t[k] * t[k];
  }
  // Mean of the ranks 0 .. m - 1, for example 1.5 for m = 4. Tied values get averaged ranks, which
  // keeps the rank sum and so this mean the same for both vectors. It relies on RankValues
  // counting from 0.
  const double a = (m - 1) / 2.0;
  return 1.0 - (srt / m - a * a) / std::sqrt((srr / m - a * a) * (stt / m - a * a));
}

// Compares the order of every pair of shared positions in both elements, so the work grows with
// the square of ndata. Weights are ignored.
double KendallMetric(int ndata, const double* const* data1, const double* const* data2,
                     const int* const* mask1, const int* const* mask2, const double*, int index1,
                     int index2, int transpose) {
  if (ndata < 1) return 0.0;
  const ElementPair e{data1, data2, mask1, mask2, index1, index2, transpose};
  double concordant = 0.0, discordant = 0.0, tiesX = 0.0, tiesY = 0.0;
  bool anyPair = false;
  for (int i = 0; i < ndata; ++i) {
    if (!e.Present(i)) continue;
    const double xi = e.X(i), yi = e.Y(i);
    for (int j = 0; j < i; ++j) {
      if (!e.Present(j)) continue;
      anyPair = true;
      const double xj = e.X(j), yj = e.Y(j);
      if ((xi < xj && yi < yj) || (xi > xj && yi > yj)) {
        concordant += 1.0;
      } else if ((xi < xj && yi > yj) || (xi > xj && yi < yj)) {
        discordant += 1.0;
      } else if (xi == xj && yi != yj) {
        tiesX += 1.0;
      } else if (xi != xj && yi == yj) {
        tiesY += 1.0;
      }
    }
  }
  // Fewer than two shared positions leave no pair to compare, which gives distance 0 as for the
  // other metrics without data.
  if (!anyPair) return 0.0;
  // nx is the number of pairs that differ in y, ny of those that differ in x. For x = (1, 2, 3), y
  // = (1, 3, 3) there are 2 concordant pairs and 1 in tiesY, so nx = 2, ny = 3 and the distance is
  // 1 - 2 / sqrt(6), about 0.18. If either is zero, one element is constant and the distance is 1.
  const double nx = concordant + discordant + tiesX;
  const double ny = concordant + discordant + tiesY;
  if (nx == 0.0 || ny == 0.0) return 1.0;
  return 1.0 - (concordant - discordant) / std::sqrt(nx * ny);
}

// Any letter without a case of its own, 'e' included, selects the Euclidean metric, so there is no
// error result.
void MetricForLetter(char letter, Metric* out) {
  switch (letter) {
    case 'a':
      *out = AbsPearsonMetric;
      break;
    case 'b':
      *out = CityBlockMetric;
      break;
    case 'c':
      *out = PearsonMetric;
      break;
    case 'h':
      *out = HarmonicMetric;
      break;
    case 'k':
      *out = KendallMetric;
      break;
    case 's':
      *out = SpearmanMetric;
      break;
    case 'u':
      *out = UncentredMetric;
      break;
    case 'x':
      *out = AbsUncentredMetric;
      break;
    default:
      *out = EuclideanMetric;
      break;
  }
}

DistanceMatrix::DistanceMatrix(int n)
    : n_(n),
      storage_(n > 1 ? static_cast<size_t>(n) * (n - 1) / 2 : 0, 0.0),
      rows_(n > 0 ? n : 0, nullptr) {
  // Row i holds the i distances to elements 0 .. i - 1, packed one after another: for n = 4 rows
  // 1, 2 and 3 start at offsets 0, 1 and 3 of 6 values. Row 0 stays null, and d[i][j] is valid for
  // j < i alone.
  size_t offset = 0;
  for (int i = 1; i < n; ++i) {
    rows_[i] = storage_.data() + offset;
    offset += i;
  }
}

// Returns null for fewer than two elements. The caller owns the result, and the row pointers from
// rows() live no longer than it does.
std::unique_ptr<DistanceMatrix> BuildDistanceMatrix(int nrows, int ncols, const double* const* data,
                                                    const int* const* mask, const double* weight,
                                                    char letter, int transpose) {
  const int n = transpose ? ncols : nrows;
  const int ndata = transpose ? nrows : ncols;
  if (n < 2) return nullptr;
  Metric metric;
  MetricForLetter(letter, &metric);
  auto matrix = std::make_unique<DistanceMatrix>(n);
  double** d = matrix->rows();
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j)
      d[i][j] = metric(ndata, data, data, mask, mask, weight, i, j, transpose);
  return matrix;
}

namespace {

// Centroid vectors of the nodes made so far, shaped like the data: node k is
// row k (transpose 0) or column k (transpose non-zero).
class Centroids {
 public:
  // The layout follows transpose so that a metric can read centroids and data with the same flag.
  // The row pointers lead into values_ and counts_, which must therefore keep their size after
  // construction.
  Centroids(int nodes, int ndata, int transpose)
      : transpose_(transpose),
        values_(static_cast<size_t>(nodes) * ndata, 0.0),
        counts_(static_cast<size_t>(nodes) * ndata, 0) {
    const int rowCount = transpose ? ndata : nodes;
    const int rowLength = transpose ? nodes : ndata;
    valueRows_.resize(rowCount);
    countRows_.resize(rowCount);
    for (int r = 0; r < rowCount; ++r) {
      valueRows_[r] = values_.data() + static_cast<size_t>(r) * rowLength;
      countRows_[r] = counts_.data() + static_cast<size_t>(r) * rowLength;
    }
  }
  double& Value(int node, int p) { return transpose_ ? valueRows_[p][node] : valueRows_[node][p]; }
  // Number of original values behind the mean in Value. It doubles as the mask passed to the
  // metrics: a count of zero marks the position as missing.
  int& Count(int node, int p) { return transpose_ ? countRows_[p][node] : countRows_[node][p]; }
  const double* const* ValueRows() const { return valueRows_.data(); }
  const int* const* CountRows() const { return countRows_.data(); }

 private:
  int transpose_;
  std::vector<double> values_;
  std::vector<int> counts_;
  std::vector<double*> valueRows_;
  std::vector<int*> countRows_;
};

double DataValue(const double* const* data, int element, int p, int transpose) {
  return transpose ? data[p][element] : data[element][p];
}

int MaskValue(const int* const* mask, int element, int p, int transpose) {
  return transpose ? mask[p][element] : mask[element][p];
}

}  // namespace

// Repeatedly joins the two closest active clusters, writing n - 1 nodes to tree and their
// distances to linkage. A member >= 0 is an element and -(k + 1) is node k. A matrix passed in
// distances is used as working space and overwritten. With fewer than two elements or an unknown
// method letter, tree and linkage are left untouched.
void BuildClusterTree(int nrows, int ncols, const double* const* data, const int* const* mask,
                      const double* weight, int applyScale, int transpose, char distanceLetter,
                      char methodLetter, TreeNode* tree, double* linkage, double** distances) {
  const int n = transpose ? ncols : nrows;
  const int ndata = transpose ? nrows : ncols;
  if (n < 2) return;
  std::unique_ptr<DistanceMatrix> own;
  if (distances == nullptr) {
    own = BuildDistanceMatrix(nrows, ncols, data, mask, weight, distanceLetter, transpose);
    distances = own->rows();
  }
  if (methodLetter != 's' && methodLetter != 'm' && methodLetter != 'a' && methodLetter != 'c')
    return;
  double** d = distances;
  // Slots 0 .. active - 1 hold the current clusters: id names the element or node in a slot. size
  // is kept up to date for average linkage alone, the one method that reads it.
  std::vector<int> id(n), size(n, 1);
  for (int s = 0; s < n; ++s) id[s] = s;
  std::unique_ptr<Centroids> centroids;
  Metric metric = nullptr;
  if (methodLetter == 'c') {
    centroids = std::make_unique<Centroids>(n - 1, ndata, transpose);
    MetricForLetter(distanceLetter, &metric);
  }

  int active = n;
  for (int k = 0; k < n - 1; ++k) {
    // Each step has at least two active slots, so d[1][0] exists. The strict comparison lets the
    // first pair in row order win a tie. js < is holds throughout, which the updates below rely
    // on.
    double best = d[1][0];
    int is = 1, js = 0;
    for (int i = 1; i < active; ++i)
      for (int j = 0; j < i; ++j)
        if (d[i][j] < best) {
          best = d[i][j];
          is = i;
          js = j;
        }
    linkage[k] = best;

    if (methodLetter == 'c') {
      // The members are stored in the opposite order from the other methods; TreeToClusters
      // numbers the first member before the second, so the order shows in the cluster numbers.
      tree[k] = {id[js], id[is]};
      for (int p = 0; p < ndata; ++p) {
        double value = 0.0;
        int count = 0;
        for (int member : {id[is], id[js]}) {
          if (member < 0) {
            const int m = -member - 1;
            count += centroids->Count(m, p);
            // Multiplying a node's mean by its count restores the sum, so each original value
            // weighs the same. A node of mean 2 over 3 values joined with an element of value 6
            // gives (6 + 6) / 4 = 3.
            value += centroids->Value(m, p) * centroids->Count(m, p);
          } else if (MaskValue(mask, member, p, transpose)) {
            count += 1;
            value += DataValue(data, member, p, transpose);
          }
        }
        centroids->Value(k, p) = count > 0 ? value / count : value;
        centroids->Count(k, p) = count;
      }
    } else {
      tree[k] = {id[is], id[js]};
      auto merge = [&](double a, double b) {
        if (methodLetter == 's') return std::min(a, b);
        if (methodLetter == 'm') return std::max(a, b);
        // Average linkage weighs each side by its number of elements: distances 4 (size 2) and 1
        // (size 1) merge to 9 / 3 = 3.
        return (a * size[is] + b * size[js]) / (size[is] + size[js]);
      };
      // The merged cluster takes over slot js. Three loops are needed because only the lower
      // triangle exists: whether the distance to j is in row j or column j depends on where j lies
      // relative to js and is.
      for (int j = 0; j < js; ++j) d[js][j] = merge(d[is][j], d[js][j]);
      for (int j = js + 1; j < is; ++j) d[j][js] = merge(d[is][j], d[j][js]);
      for (int j = is + 1; j < active; ++j) d[j][js] = merge(d[j][is], d[j][js]);
    }

    // The last slot moves into the freed slot is.
    const int last = active - 1;
    // Runs after the merge, so the copied entry for js already holds the merged distance. When is
    // equals last, the copies change nothing.
    for (int j = 0; j < is; ++j) d[is][j] = d[last][j];
    for (int j = is + 1; j < last; ++j) d[j][is] = d[last][j];
    id[is] = id[last];
    if (methodLetter == 'a') {
      // The sum must be taken before size[is] is overwritten with the size of the moved cluster.
      const int merged = size[is] + size[js];
      size[is] = size[last];
      size[js] = merged;
    }
    id[js] = -(k + 1);
    active -= 1;

    if (methodLetter == 'c') {
      // Distance from the new node k to the cluster in another slot. These are computed after the
      // slots are compacted, so that id[other] names the cluster now there, and after the centroid
      // of node k is filled in.
      auto centroidDistance = [&](int other) {
        if (id[other] < 0) {
          return metric(ndata, centroids->ValueRows(), centroids->ValueRows(),
                        centroids->CountRows(), centroids->CountRows(), weight, k, -id[other] - 1,
                        transpose);
        }
        return metric(ndata, centroids->ValueRows(), data, centroids->CountRows(), mask, weight, k,
                      id[other], transpose);
      };
      for (int j = 0; j < js; ++j) d[js][j] = centroidDistance(j);
      for (int j = js + 1; j < active; ++j) d[j][js] = centroidDistance(j);
    }
  }

  if (applyScale) {
    double factor = 1.0;
    if (distanceLetter == 'a' || distanceLetter == 'x') {
      // These distances lie between 0 and 1, so halving the unit stretches them to 0 to 2: a
      // linkage of 0.3 becomes 0.6.
      factor = 0.5;
    } else if (distanceLetter == 'e' || distanceLetter == 'h') {
      double largest = 0.0;
      for (int i = 1; i < n; ++i)
        for (int j = 0; j < i; ++j) largest = std::max(largest, d[i][j]);
      // Half the largest matrix entry becomes the unit: with a largest entry of 8 the factor is 4,
      // and a linkage of 6 becomes 1.5.
      factor = largest / 2.0;
    }
    // An all-zero matrix leaves the distances as they are rather than 0 / 0.
    if (factor > 0.0)
      for (int k = 0; k < n - 1; ++k) linkage[k] /= factor;
  }
}

// Cuts the tree into k clusters by undoing its last k - 1 joins, with ids from 0. An impossible k
// or a malformed tree sets every id to -1.
void TreeToClusters(int n, const TreeNode* tree, int k, int* ids) {
  auto invalid = [&] {
    for (int i = 0; i < n; ++i) ids[i] = -1;
  };
  if (k < 1 || k > n) return invalid();
  if (n >= 2) {
    // Node i may refer to elements below n and to nodes made before it, so its lowest member is
    // -i. Checking this first keeps the indexing below in bounds and ensures that parents have
    // higher indices than their children.
    auto inRange = [n](int member, int lowest) { return member >= lowest && member < n; };
    if (!inRange(tree[0].first, 0) || !inRange(tree[0].second, 0)) return invalid();
    for (int i = 1; i <= n - 2; ++i)
      if (!inRange(tree[i].first, -i) || !inRange(tree[i].second, -i)) return invalid();
  }
  if (n < 2) return;

  // Cluster numbers of the nodes, -1 while unnumbered.
  std::vector<int> nodeCluster(n - 1, -1);
  int next = 0;
  // The undone joins. An element hanging directly on one becomes a cluster of its own; a node
  // below the cut gets its number in the next loop.
  for (int i = n - 2; i >= n - k; --i) {
    if (tree[i].first >= 0) ids[tree[i].first] = next++;
    if (tree[i].second >= 0) ids[tree[i].second] = next++;
  }
  // Going downwards visits a parent before its children, so each subtree inherits one number. For
  // nodes {0, 1}, {-1, 2}, {-2, 3} and k = 2, the loop above gives element 3 cluster 0; here node
  // 1 takes cluster 1 and passes it to element 2 and, through node 0, to elements 0 and 1.
  for (int i = n - k - 1; i >= 0; --i) {
    if (nodeCluster[i] < 0) nodeCluster[i] = next++;
    for (int member : {tree[i].first, tree[i].second}) {
      if (member >= 0)
        ids[member] = nodeCluster[i];
      else
        nodeCluster[-member - 1] = nodeCluster[i];
    }
  }
}

// Finds for each cluster the element with the smallest sum of distances to its fellow members and
// stores that sum in error. Returns 0, with nothing written, when k < 1 or an id is outside 0 .. k
// - 1. A cluster without elements keeps error 1e99 and its medoid entry is not written.
int FindMedoids(int k, int n, const double* const* distances, const int* ids, int* medoid,
                double* error) {
  if (k < 1 || !std::all_of(ids, ids + n, [k](int c) { return c >= 0 && c < k; })) return 0;
  for (int c = 0; c < k; ++c) error[c] = 1e99;
  for (int i = 0; i < n; ++i) {
    const int c = ids[i];
    double sum = 0.0;
    bool beaten = false;
    for (int j = 0; j < n; ++j) {
      if (j == i || ids[j] != c) continue;
      sum += i > j ? distances[i][j] : distances[j][i];
      // Distances are taken as non-negative, so a partial sum above the best can no longer win.
      if (sum > error[c]) {
        beaten = true;
        break;
      }
    }
    // A tie keeps the earlier element. An element alone in its cluster has sum 0 and becomes its
    // medoid. With distances d01 = 1, d02 = 4 and d12 = 2 the sums are 5, 3 and 6, so element 1
    // wins.
    if (!beaten && sum < error[c]) {
      error[c] = sum;
      medoid[c] = i;
    }
  }
  return 1;
}

// Reorders x when n is 3 or more, so a caller that needs the original order must pass a copy. No
// values give 0.
double MedianOfValues(int n, double* x) {
  if (n <= 0) return 0.0;
  if (n == 1) return x[0];
  if (n == 2) return (x[0] + x[1]) / 2.0;
  const int middle = n / 2;
  // A partial sort suffices: it puts the right value at the middle without ordering the rest. For
  // 4, 1, 3, 2 it places 3 at index 2; the largest value before it is 2, giving 2.5.
  std::nth_element(x, x + middle, x + n);
  if (n % 2 == 1) return x[middle];
  // Every value before the middle one is now at most it; the largest of them
  // is the lower middle value.
  const double lower = *std::max_element(x, x + middle);
  return (lower + x[middle]) / 2.0;
}

// qsort passes pointers to the array entries, which are themselves pointers to doubles, hence the
// double dereference.
int valuePointersAscending(const void* a, const void* b) {
  const double x = **static_cast<const double* const*>(a);
  const double y = **static_cast<const double* const*>(b);
  if (x < y) return -1;
  if (x > y) return 1;
  return 0;
}

// Sorts pointers into x instead of the values, so x stays unchanged and subtracting x recovers
// each index. qsort promises no order among equal values.
void AscendingOrder(int n, const double* x, int* order) {
  if (n <= 0) return;
  std::vector<const double*> pointers(n);
  for (int i = 0; i < n; ++i) pointers[i] = x + i;
  std::qsort(pointers.data(), n, sizeof(const double*), valuePointersAscending);
  for (int r = 0; r < n; ++r) order[r] = static_cast<int>(pointers[r] - x);
}

// Ranks count from 0 and equal values share the mean of their positions: 5, 7, 5, 9 get 0.5, 2,
// 0.5, 3. Sharing also makes the result independent of how the sort ordered the ties.
void RankValues(int n, const double* x, double* rank) {
  if (n <= 0) return;
  std::vector<int> order(n);
  AscendingOrder(n, x, order.data());
  for (int r = 0; r < n; ++r) rank[order[r]] = r;
  int r0 = 0;
  while (r0 < n) {
    int r1 = r0;
    while (r1 + 1 < n && x[order[r1 + 1]] == x[order[r0]]) ++r1;
    if (r1 > r0)
      for (int r = r0; r <= r1; ++r) rank[order[r]] = (r0 + r1) / 2.0;
    // Continues after the whole run r0 .. r1 of equal values, so each run is averaged once.
    r0 = r1 + 1;
  }
}

}  // namespace pelorvaine
