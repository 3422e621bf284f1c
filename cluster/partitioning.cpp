// Partitioning routines: k-means, k-medians and k-medoids with random starts,
// group distances, the self-organising map, and the SVD.
#include "cluster/partitioning.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <numeric>
#include <vector>

#include "random/continuous.h"
#include "random/discrete.h"
#include "random/generators.h"

namespace pelorvaine {

namespace {

// A rows x columns array with row pointers, as the metrics read them.
template <typename T>
class RowArray {
 public:
  // The row pointers point into storage_, so storage_ must not be resized afterwards. Moving the
  // object is fine, since a moved vector keeps its buffer. All values start as T(), that is 0.
  RowArray(int rows, int columns)
      : storage_(static_cast<size_t>(rows) * columns, T()), rows_(rows) {
    for (int r = 0; r < rows; ++r) rows_[r] = storage_.data() + static_cast<size_t>(r) * columns;
  }
  T** rows() { return rows_.data(); }
  const T* const* rows() const { return rows_.data(); }

 private:
  std::vector<T> storage_;
  std::vector<T*> rows_;
};

// The shape of a data matrix: elements are rows, or columns when transposed.
struct Shape {
  // n is the number of elements to cluster and ndata the number of values each has. A 5 x 3 matrix
  // gives n 5 and ndata 3, or n 3 and ndata 5 when transposed.
  int n;
  int ndata;
  Shape(int nrows, int ncols, int transpose)
      : n(transpose ? ncols : nrows), ndata(transpose ? nrows : ncols) {}
};

double At(const double* const* data, int element, int p, int transpose) {
  return transpose ? data[p][element] : data[element][p];
}

int MaskAt(const int* const* mask, int element, int p, int transpose) {
  return transpose ? mask[p][element] : mask[element][p];
}

// Centre arrays shaped like the data: k rows of ndata, or ndata rows of k.
RowArray<double> CentreValues(int k, int ndata, int transpose) {
  return transpose ? RowArray<double>(ndata, k) : RowArray<double>(k, ndata);
}
RowArray<int> CentreMasks(int k, int ndata, int transpose) {
  return transpose ? RowArray<int>(ndata, k) : RowArray<int>(k, ndata);
}

// Centre c at position p from the present values of c's members, reduced by
// `reduce` (mean or median) over a scratch copy.
template <typename Reduce>
void ClusterCentres(int k, int nrows, int ncols, const double* const* data, const int* const* mask,
                    const int* ids, double** centres, int** centreMask, int transpose,
                    Reduce reduce) {
  const Shape shape(nrows, ncols, transpose);
  // Sized for the largest case, in which all elements belong to one cluster and have a value at p.
  std::vector<double> scratch(shape.n);
  for (int c = 0; c < k; ++c) {
    for (int p = 0; p < shape.ndata; ++p) {
      int count = 0;
      for (int i = 0; i < shape.n; ++i)
        if (ids[i] == c && MaskAt(mask, i, p, transpose))
          scratch[count++] = At(data, i, p, transpose);
      double& value = transpose ? centres[p][c] : centres[c][p];
      int& present = transpose ? centreMask[p][c] : centreMask[c][p];
      // A position where no member has a value, as in an empty cluster, gets the value 0.0 and
      // mask 0, so the mask tells it from a true centre of 0. Values 2 and 4 with a third one
      // missing give count 2 and a mean of 3.
      present = count > 0;
      value = count > 0 ? reduce(count, scratch.data()) : 0.0;
    }
  }
}

// Sum of the metric from every element to the centre of its cluster.
double CentreError(int n, int ndata, const double* const* data, const int* const* mask,
                   const double* weight, int transpose, Metric metric, const int* ids,
                   const double* const* centres, const int* const* centreMask) {
  double error = 0.0;
  // The cluster number ids[i] serves as the element index on the centre side, which works because
  // the centres have the same orientation as the data.
  for (int i = 0; i < n; ++i)
    error += metric(ndata, data, centres, mask, centreMask, weight, i, ids[i], transpose);
  return error;
}

// True when every cluster of `run` lies inside one cluster of `best`.
bool SamePartition(int n, int k, const int* run, const int* best) {
  // map[c] holds the cluster of best in which the first member of run's cluster c was found, and
  // later members must agree. Numbering does not matter: run {0,0,1} matches best {1,1,0}. Against
  // best {0,1,1} it fails at the second element, where cluster 0 is already tied to 0.
  std::vector<int> map(k, -1);
  for (int i = 0; i < n; ++i) {
    int& m = map[run[i]];
    if (m == -1)
      m = best[i];
    else if (m != best[i])
      return false;
  }
  return true;
}

// Saves the ids before passes 1, 21, 41, 81, 161, ... and tells when a pass
// came back to the ids saved last (a cycle).
class CycleCheck {
 public:
  explicit CycleCheck(int n) : saved_(n, -1) {}
  void BeforePass(const int* ids) {
    // The period doubles at each save: pass count 0 is a multiple of 10, then 20 of 20, 40 of 40,
    // 80 of 80. The growing gap lets longer cycles be caught, since ids must return to the saved
    // state before the next save replaces it.
    if (passes_ % period_ == 0) {
      std::copy(ids, ids + saved_.size(), saved_.begin());
      period_ *= 2;
    }
    ++passes_;
  }
  bool Repeats(const int* ids) const { return std::equal(saved_.begin(), saved_.end(), ids); }

 private:
  std::vector<int> saved_;
  int passes_ = 0;
  int period_ = 10;
};

void ShuffledOrder(std::vector<std::int32_t>& order) {
  randomPermutation(order.data(), static_cast<std::int32_t>(order.size()));
}

// Reads only the lower triangle, so row i needs just its first i entries. Equal indices would ask
// for the diagonal; MedoidRun handles that case before it calls.
double Distance(const double* const* d, int i, int j) { return i > j ? d[i][j] : d[j][i]; }

// One k-medoids run from cluster ids; the ids become medoid element indices
// and *error the summed distance of the other elements to them. False, with
// the ids untouched, when an id lies outside 0 .. k - 1.
bool MedoidRun(int k, int n, const double* const* distances, int* ids, double* error) {
  std::vector<int> medoid(k, -1);
  std::vector<double> errors(k);
  CycleCheck cycle(n);
  // The loop has no test for an unchanged pass of its own. Ids that settled after the last save go
  // on unchanged until the next save, and the pass after it ends the run: settled in pass 3, it
  // ends with pass 21.
  do {
    cycle.BeforePass(ids);
    if (FindMedoids(k, n, distances, ids, medoid.data(), errors.data()) == 0) return false;
    for (int i = 0; i < n; ++i) {
      double best = 1e99;
      for (int c = 0; c < k; ++c) {
        // A cluster the caller's start left empty has no medoid to offer.
        if (medoid[c] < 0) continue;
        // A medoid goes to its own cluster whatever its distance to the others. This keeps a tie
        // at distance 0 from moving it away, and it avoids reading the diagonal.
        if (i == medoid[c]) {
          ids[i] = c;
          break;
        }
        const double d = Distance(distances, i, medoid[c]);
        if (d < best) {
          best = d;
          ids[i] = c;
        }
      }
    }
  } while (!cycle.Repeats(ids));
  *error = 0.0;
  for (int i = 0; i < n; ++i) {
    // Up to here the ids are cluster numbers; now each becomes the element index of the medoid
    // that the last pass assigned it to. A medoid then holds its own index and adds nothing to the
    // error.
    ids[i] = medoid[ids[i]];
    if (ids[i] != i) *error += Distance(distances, i, ids[i]);
  }
  return true;
}

// Centres of two groups as elements 0 and 1 of a two-element array.
double CentreLinkage(const Shape& shape, const double* const* data, const int* const* mask,
                     const double* weight, int size1, int size2, const int* members1,
                     const int* members2, Metric metric, int transpose, bool median) {
  RowArray<double> centre = CentreValues(2, shape.ndata, transpose);
  RowArray<int> present = CentreMasks(2, shape.ndata, transpose);
  // The groups are reduced one after the other, so a scratch area for the larger one is enough.
  std::vector<double> scratch(std::max(size1, size2));
  const int sizes[2] = {size1, size2};
  const int* members[2] = {members1, members2};
  for (int g = 0; g < 2; ++g) {
    for (int p = 0; p < shape.ndata; ++p) {
      int count = 0;
      for (int m = 0; m < sizes[g]; ++m) {
        const int e = members[g][m];
        if (MaskAt(mask, e, p, transpose)) scratch[count++] = At(data, e, p, transpose);
      }
      double& value = transpose ? centre.rows()[p][g] : centre.rows()[g][p];
      int& flag = transpose ? present.rows()[p][g] : present.rows()[g][p];
      flag = count > 0;
      if (count == 0)
        value = 0.0;
      else
        value =
            median ? MedianOfValues(count, scratch.data()) : MeanOfValues(count, scratch.data());
    }
  }
  // The two centres are stored as elements 0 and 1 of one array, so the same array and mask are
  // passed for both sides of the metric. A position that a group lacks has mask 0 there.
  return metric(shape.ndata, centre.rows(), centre.rows(), present.rows(), present.rows(), weight,
                0, 1, transpose);
}

void ScaleToUnitLength(double* v, int ndata) {
  double length = 0.0;
  for (int p = 0; p < ndata; ++p) length += v[p] * v[p];
  length = std::sqrt(length);
  // A zero vector is left as it is, which avoids a division by zero; {3, 4} becomes {0.6, 0.8}.
  if (length > 0.0)
    for (int p = 0; p < ndata; ++p) v[p] /= length;
}

// One map cell seen as element 0 of a matrix in the data's orientation.
class CellView {
 public:
  CellView(int ndata, int transpose) : transpose_(transpose), rows_(transpose ? ndata : 1) {
    ones_.assign(ndata, 1);
    maskRows_.assign(transpose ? ndata : 1, ones_.data());
  }
  // In transposed data, element 0 at position p is rows[p][0], so row p has to start at cell + p;
  // otherwise the cell is simply row 0. The returned pointers are reused and change with the next
  // call.
  const double* const* Rows(const double* cell) {
    if (transpose_)
      for (size_t p = 0; p < rows_.size(); ++p) rows_[p] = cell + p;
    else
      rows_[0] = cell;
    return rows_.data();
  }
  // Every mask row is the same row of ones, as a map cell has no missing values. That serves both
  // orientations: row 0 is read along its length, or each row at index 0.
  const int* const* Mask() const { return maskRows_.data(); }

 private:
  int transpose_;
  std::vector<const double*> rows_;
  std::vector<int> ones_;
  std::vector<const int*> maskRows_;
};

struct Cell {
  int x;
  int y;
};

Cell ClosestCell(int element, int ndata, const double* const* data, const int* const* mask,
                 const double* weight, int transpose, int nx, int ny, double*** cells,
                 Metric metric, CellView& view) {
  Cell best{0, 0};
  double closest = DBL_MAX;
  for (int x = 0; x < nx; ++x) {
    for (int y = 0; y < ny; ++y) {
      const double d = metric(ndata, data, view.Rows(cells[x][y]), mask, view.Mask(), weight,
                              element, 0, transpose);
      // The strict comparison gives ties to the first cell in x, then y order. Cell 0, 0 is
      // returned when no distance is below DBL_MAX.
      if (d < closest) {
        closest = d;
        best = {x, y};
      }
    }
  }
  return best;
}

// Householder reduction of a to bidiagonal form: the diagonal goes to w, the
// superdiagonal to e (e[0] = 0); a keeps the left and right reflectors.
// Returns the norm bound used by the convergence tests.
double Bidiagonalise(int m, int n, double** a, double* w, double* e) {
  double g = 0.0, scale = 0.0, norm = 0.0;
  for (int i = 0; i < n; ++i) {
    const int l = i + 1;
    e[i] = scale * g;
    g = scale = 0.0;
    if (i < m) {
      // Dividing by the sum of magnitudes keeps the squares from overflowing or underflowing. A
      // column that is already zero needs no reflector and leaves w[i] at 0.
      for (int k = i; k < m; ++k) scale += std::fabs(a[k][i]);
      if (scale != 0.0) {
        double s = 0.0;
        for (int k = i; k < m; ++k) {
          a[k][i] /= scale;
          s += a[k][i] * a[k][i];
        }
        const double f = a[i][i];
        // The sign opposite to f makes f - g a sum of magnitudes, so no digits cancel. For the
        // column (3, 4) scale is 7, f is 3/7 and g is -5/7, which gives w[i] = -5, the column's
        // length with its sign turned.
        g = -std::copysign(std::sqrt(s), f);
        const double h = f * g - s;
        a[i][i] = f - g;
        for (int j = l; j < n; ++j) {
          double sum = 0.0;
          for (int k = i; k < m; ++k) sum += a[k][i] * a[k][j];
          const double factor = sum / h;
          for (int k = i; k < m; ++k) a[k][j] += factor * a[k][i];
        }
        for (int k = i; k < m; ++k) a[k][i] *= scale;
      }
    }
    w[i] = scale * g;
    g = scale = 0.0;
    if (i < m && i != n - 1) {
      for (int k = l; k < n; ++k) scale += std::fabs(a[i][k]);
      if (scale != 0.0) {
        double s = 0.0;
        for (int k = l; k < n; ++k) {
          a[i][k] /= scale;
          s += a[i][k] * a[i][k];
        }
        const double f = a[i][l];
        g = -std::copysign(std::sqrt(s), f);
        const double h = f * g - s;
        a[i][l] = f - g;
        // e beyond i serves as scratch space here. Each entry gets its final value when the outer
        // loop reaches its own index, so nothing is lost.
        for (int k = l; k < n; ++k) e[k] = a[i][k] / h;
        for (int j = l; j < m; ++j) {
          double sum = 0.0;
          for (int k = l; k < n; ++k) sum += a[j][k] * a[i][k];
          for (int k = l; k < n; ++k) a[j][k] += sum * e[k];
        }
        for (int k = l; k < n; ++k) a[i][k] *= scale;
      }
    }
    norm = std::max(norm, std::fabs(w[i]) + std::fabs(e[i]));
  }
  return norm;
}

// Right singular vectors from the row reflectors kept in a.
void AccumulateRight(int n, double** a, const double* e, double** v) {
  int l = n;
  double g = 0.0;
  for (int i = n - 1; i >= 0; --i) {
    if (i < n - 1) {
      // g is e[i + 1], set at the end of the round before. When it is 0, no row reflector was
      // made, and row and column i stay those of the identity.
      if (g != 0.0) {
        // Division in two steps guards against underflow.
        for (int j = l; j < n; ++j) v[j][i] = (a[i][j] / a[i][l]) / g;
        for (int j = l; j < n; ++j) {
          double s = 0.0;
          for (int k = l; k < n; ++k) s += a[i][k] * v[k][j];
          for (int k = l; k < n; ++k) v[k][j] += s * v[k][i];
        }
      }
      for (int j = l; j < n; ++j) v[i][j] = v[j][i] = 0.0;
    }
    v[i][i] = 1.0;
    g = e[i];
    l = i;
  }
}

// Left singular vectors in place of the column reflectors.
void AccumulateLeft(int m, int n, double** a, const double* w) {
  // Runs backwards, so each reflector in column i is still intact when it is applied to the
  // finished columns to its right; only then is it overwritten by the singular vector.
  for (int i = std::min(m, n) - 1; i >= 0; --i) {
    const int l = i + 1;
    double g = w[i];
    for (int j = l; j < n; ++j) a[i][j] = 0.0;
    if (g != 0.0) {
      g = 1.0 / g;
      for (int j = l; j < n; ++j) {
        double s = 0.0;
        for (int k = l; k < m; ++k) s += a[k][i] * a[k][j];
        const double f = (s / a[i][i]) * g;
        for (int k = i; k < m; ++k) a[k][j] += f * a[k][i];
      }
      for (int j = i; j < m; ++j) a[j][i] *= g;
    } else {
      // Without a reflector the column is cleared, and the 1.0 added below turns it into a unit
      // vector.
      for (int j = i; j < m; ++j) a[j][i] = 0.0;
    }
    a[i][i] += 1.0;
  }
}

// Plane rotation of columns p and q of the rows x rows matrix r.
void RotateColumns(int rows, double** r, int p, int q, double c, double s) {
  // Both old values are read before either is written. With c = 0 and s = 1, column p takes the
  // values of q, and q takes those of p with the sign turned.
  for (int j = 0; j < rows; ++j) {
    const double y = r[j][p], z = r[j][q];
    r[j][p] = y * c + z * s;
    r[j][q] = z * c - y * s;
  }
}

// Implicitly shifted QR on the bidiagonal (w, e), from the last value to the
// first; false when value k does not converge in 30 iterations.
bool DiagonaliseValue(int m, int n, int k, double norm, double** a, double* w, double* e,
                      double** v) {
  for (int iteration = 0; iteration < 30; ++iteration) {
    // The first negligible e[l] (e[0] always is) splits off the block l..k;
    // a negligible w[l - 1] first asks for e[l] to be rotated away.
    int l = k;
    bool cancel = true;
    for (; l > 0; --l) {
      // Negligible means too small to change norm when added to it. With norm 1, 1e-17 passes and
      // 1e-15 does not. The test depends on double rounding and must not be simplified
      // algebraically.
      if (std::fabs(e[l]) + norm == norm) {
        cancel = false;
        break;
      }
      if (std::fabs(w[l - 1]) + norm == norm) break;
    }
    if (l == 0) cancel = false;
    // Starting with c = 0 and s = 1 takes all of e[l] into f and leaves 0 behind; the rotations
    // then push the rest along the rows up to k. With e[l] = 3 and w[l] = 4, h is 5, so w[l]
    // becomes 5, c 0.8 and s -0.6.
    if (cancel) {
      const int nm = l - 1;
      double c = 0.0, s = 1.0;
      for (int i = l; i <= k; ++i) {
        const double f = s * e[i];
        e[i] = c * e[i];
        if (std::fabs(f) + norm == norm) break;
        const double g = w[i];
        const double h = std::hypot(f, g);
        w[i] = h;
        c = g / h;
        s = -f / h;
        RotateColumns(m, a, nm, i, c, s);
      }
    }
    const double z = w[k];
    // The block has shrunk to one value, so w[k] is final. Singular values are kept non-negative,
    // and turning the sign of column k of v makes up for the change.
    if (l == k) {
      if (z < 0.0) {
        w[k] = -z;
        for (int j = 0; j < n; ++j) v[j][k] = -v[j][k];
      }
      return true;
    }
    // Shift from the trailing 2 x 2 minor.
    double x = w[l];
    double y = w[k - 1], g = e[k - 1], h = e[k];
    // The divisors h and y are not zero here: a negligible e[k] or w[k - 1] stops the search at l
    // == k, and that case has already returned.
    double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
    g = std::hypot(f, 1.0);
    f = ((x - z) * (x + z) + h * ((y / (f + std::copysign(g, f))) - h)) / x;
    double c = 1.0, s = 1.0;
    // One sweep moves the unwanted entry down the block. Each step rotates columns j and i of v to
    // clear it on the right, then the same columns of a to clear it on the left.
    for (int j = l; j < k; ++j) {
      const int i = j + 1;
      g = e[i];
      y = w[i];
      h = s * g;
      g = c * g;
      double r = std::hypot(f, h);
      e[j] = r;
      c = f / r;
      s = h / r;
      f = x * c + g * s;
      g = g * c - x * s;
      h = y * s;
      y *= c;
      RotateColumns(n, v, j, i, c, s);
      r = std::hypot(f, h);
      w[j] = r;
      // With r at 0 there is nothing to rotate away. The c and s of the first rotation then stay
      // in use, which avoids dividing by zero.
      if (r != 0.0) {
        c = f / r;
        s = h / r;
      }
      f = c * g + s * y;
      x = c * y - s * g;
      RotateColumns(m, a, j, i, c, s);
    }
    e[l] = 0.0;
    e[k] = f;
    w[k] = x;
  }
  return false;
}

// rand() may give 0 or values the second modulus does not allow: those are
// folded into 1 .. modulus - 1; a value already there is kept as it is.
std::int32_t SeedInRange(long value, std::int32_t modulus) {
  // With a modulus of 10 the range is 1 .. 9: 0 becomes 1 and 10 becomes 2. The remainder of a
  // negative value is negative or 0, so -5 gives -4, which the last line lifts to 5.
  if (value >= 1 && value < modulus) return static_cast<std::int32_t>(value);
  const long folded = value % (modulus - 1L) + 1;
  return static_cast<std::int32_t>(folded < 1 ? folded + modulus - 1 : folded);
}

}  // namespace

void SeedClusterRandomFrom(long a, long b) {
  setAllSeeds(SeedInRange(a, modulus1), SeedInRange(b, modulus2));
}

void SeedClusterRandom() {
  // srand resets the process-wide rand() sequence. The clock's resolution is usually one second,
  // so calls within the same second start from the same seeds.
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  const long a = std::rand();
  const long b = std::rand();
  SeedClusterRandomFrom(a, b);
}

int RandomClusterAssignment(int k, int n, int* ids) {
  if (k < 1) return 0;
  std::vector<std::int32_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  ShuffledOrder(order);
  // The first k elements of the random order take clusters 0 .. k - 1, so no cluster is empty when
  // n >= k; the rest are drawn at random. With k = 2 and the order {3, 0, 1, 2}, element 3 gets 0,
  // element 0 gets 1, and elements 1 and 2 get either.
  for (int i = 0; i < n; ++i) ids[order[i]] = i < k ? i : ignuin(0, k - 1);
  return 1;
}

void ClusterMeans(int k, int nrows, int ncols, const double* const* data, const int* const* mask,
                  const int* ids, double** centres, int** centreMask, int transpose) {
  ClusterCentres(k, nrows, ncols, data, mask, ids, centres, centreMask, transpose,
                 [](int count, double* values) { return MeanOfValues(count, values); });
}

void ClusterMedians(int k, int nrows, int ncols, const double* const* data, const int* const* mask,
                    const int* ids, double** centres, int** centreMask, int transpose) {
  ClusterCentres(k, nrows, ncols, data, mask, ids, centres, centreMask, transpose,
                 [](int count, double* values) { return MedianOfValues(count, values); });
}

// Returns 1 when the ids have settled or come round in a cycle, and 0 for k < 1 or a kept start
// with an id outside 0 .. k - 1. A kept start also keeps the elements in index order, so only
// random starts use the shuffle.
int PartitionOnce(int k, int nrows, int ncols, const double* const* data, const int* const* mask,
                  const double* weight, int transpose, int keepStart, CentreFunction centres,
                  Metric metric, int* ids, double** centreValues, int** centreMask) {
  const Shape shape(nrows, ncols, transpose);
  const int n = shape.n;
  if (keepStart == 0) {
    if (RandomClusterAssignment(k, n, ids) == 0) return 0;
  } else if (k < 1 || !std::all_of(ids, ids + n, [k](int c) { return c >= 0 && c < k; })) {
    return 0;
  }
  std::vector<int> counts(k, 0);
  for (int i = 0; i < n; ++i) ++counts[ids[i]];
  std::vector<std::int32_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  CycleCheck cycle(n);
  bool changed;
  do {
    cycle.BeforePass(ids);
    // Centres are computed once per pass and stay fixed while elements move. A pass that moves
    // nothing therefore leaves centres that belong to the final ids.
    centres(k, nrows, ncols, data, mask, ids, centreValues, centreMask, transpose);
    if (keepStart == 0) ShuffledOrder(order);
    changed = false;
    for (int i : order) {
      const int c = ids[i];
      // The last member of a cluster may not leave it, so a cluster that starts with members never
      // becomes empty.
      if (counts[c] == 1) continue;
      double d = metric(shape.ndata, data, centreValues, mask, centreMask, weight, i, c, transpose);
      for (int j = 0; j < k; ++j) {
        if (j == c) continue;
        const double dj =
            metric(shape.ndata, data, centreValues, mask, centreMask, weight, i, j, transpose);
        if (dj < d) {
          d = dj;
          // An element can move more than once within this loop, so the count is taken from ids[i]
          // and not from c. Going from 0 to 2 and then to 3 leaves counts[2] as it was.
          --counts[ids[i]];
          ids[i] = j;
          ++counts[j];
          changed = true;
        }
      }
    }
  } while (changed && !cycle.Repeats(ids));
  return 1;
}

void PartitionByCentres(int k, int nrows, int ncols, const double* const* data,
                        const int* const* mask, const double* weight, int transpose, int npass,
                        char method, char distance, int* ids, double** centres, double* error,
                        int* found) {
  const Shape shape(nrows, ncols, transpose);
  *found = 0;
  // On this return and the one after a failed first run, *found stays 0 and *error is not set, so
  // callers have to check *found first.
  if (k < 1 || shape.n < k) return;
  SeedClusterRandom();
  const CentreFunction centreFunction = method == 'm' ? ClusterMedians : ClusterMeans;
  Metric metric;
  MetricForLetter(distance, &metric);
  RowArray<int> centreMask = CentreMasks(k, shape.ndata, transpose);
  // With npass 0 the caller's ids are the start; with any other value the first run starts at
  // random.
  if (PartitionOnce(k, nrows, ncols, data, mask, weight, transpose, npass == 0 ? 1 : 0,
                    centreFunction, metric, ids, centres, centreMask.rows()) == 0)
    return;
  *found = 1;
  *error = CentreError(shape.n, shape.ndata, data, mask, weight, transpose, metric, ids, centres,
                       centreMask.rows());
  if (npass < 2) return;
  std::vector<int> runIds(shape.n);
  RowArray<double> runCentres = CentreValues(k, shape.ndata, transpose);
  RowArray<int> runMask = CentreMasks(k, shape.ndata, transpose);
  const int centreRows = transpose ? shape.ndata : k;
  const int centreColumns = transpose ? k : shape.ndata;
  for (int pass = 1; pass < npass; ++pass) {
    PartitionOnce(k, nrows, ncols, data, mask, weight, transpose, 0, centreFunction, metric,
                  runIds.data(), runCentres.rows(), runMask.rows());
    const double runError = CentreError(shape.n, shape.ndata, data, mask, weight, transpose, metric,
                                        runIds.data(), runCentres.rows(), runMask.rows());
    // *found counts the runs that reached the best partition. The same partition adds one, a
    // better one starts again at 1, and a different one that is no better changes nothing.
    if (SamePartition(shape.n, k, runIds.data(), ids)) {
      ++*found;
    } else if (runError < *error) {
      *found = 1;
      *error = runError;
      std::copy(runIds.begin(), runIds.end(), ids);
      // Rows are copied into the caller's own row arrays, since runCentres is reused by the next
      // pass and freed on return.
      for (int r = 0; r < centreRows; ++r)
        std::copy(runCentres.rows()[r], runCentres.rows()[r] + centreColumns, centres[r]);
    }
  }
}

void PartitionByMedoids(int k, int n, const double* const* distances, int npass, int* ids,
                        double* error, int* found) {
  *found = 0;
  if (k < 1 || n < k) return;
  if (npass != 0) {
    SeedClusterRandom();
    RandomClusterAssignment(k, n, ids);
  }
  if (!MedoidRun(k, n, distances, ids, error)) return;
  *found = 1;
  std::vector<int> runIds(n);
  for (int pass = 1; pass < npass; ++pass) {
    RandomClusterAssignment(k, n, runIds.data());
    double runError = 0.0;
    // The result needs no check: random ids lie within 0 .. k - 1, the only condition under which
    // a run fails.
    MedoidRun(k, n, distances, runIds.data(), &runError);
    // A plain comparison is enough here, unlike in PartitionByCentres: the ids are now medoid
    // element indices, which do not depend on how the clusters were numbered.
    if (std::equal(runIds.begin(), runIds.end(), ids)) {
      ++*found;
    } else if (runError < *error) {
      *found = 1;
      *error = runError;
      std::copy(runIds.begin(), runIds.end(), ids);
    }
  }
}

// Methods: 'a' and 'm' compare the groups' mean or median centres, 's' takes the smallest pair
// distance, 'x' the largest and 'v' the average. An empty group, a member outside the data and an
// unknown method all give 0.0, the same value as identical groups.
double DistanceBetweenClusters(int nrows, int ncols, const double* const* data,
                               const int* const* mask, const double* weight, int size1, int size2,
                               const int* members1, const int* members2, char distance, char method,
                               int transpose) {
  const Shape shape(nrows, ncols, transpose);
  if (size1 < 1 || size2 < 1) return 0.0;
  auto outside = [&shape](int e) { return e < 0 || e >= shape.n; };
  if (std::any_of(members1, members1 + size1, outside) ||
      std::any_of(members2, members2 + size2, outside))
    return 0.0;
  Metric metric;
  MetricForLetter(distance, &metric);
  auto pair = [&](int i, int j) {
    return metric(shape.ndata, data, data, mask, mask, weight, members1[i], members2[j], transpose);
  };
  switch (method) {
    case 'a':
    case 'm':
      return CentreLinkage(shape, data, mask, weight, size1, size2, members1, members2, metric,
                           transpose, method == 'm');
    case 's': {
      double least = DBL_MAX;
      for (int i = 0; i < size1; ++i)
        for (int j = 0; j < size2; ++j) least = std::min(least, pair(i, j));
      return least;
    }
    case 'x': {
      double most = 0.0;
      for (int i = 0; i < size1; ++i)
        for (int j = 0; j < size2; ++j) most = std::max(most, pair(i, j));
      return most;
    }
    case 'v': {
      double sum = 0.0;
      for (int i = 0; i < size1; ++i)
        for (int j = 0; j < size2; ++j) sum += pair(i, j);
      // The product is formed as a double, so large groups cannot overflow an int; sizes 2 and 3
      // divide the sum by 6.
      return sum / (static_cast<double>(size1) * size2);
    }
    default:
      return 0.0;
  }
}

void SelfOrganisingMap(int nrows, int ncols, const double* const* data, const int* const* mask,
                       const double* weight, int transpose, int nx, int ny, double tau,
                       int iterations, char distance, double*** cells, int (*cellOfElement)[2]) {
  const Shape shape(nrows, ncols, transpose);
  const int n = shape.n, ndata = shape.ndata;
  // Fewer than two elements return at once, leaving cells and cellOfElement as they were.
  if (n <= 1) return;
  // A map of its own when the caller gives none.
  std::vector<double> ownValues;
  std::vector<double*> ownCells;
  std::vector<double**> ownColumns;
  if (cells == nullptr) {
    ownValues.assign(static_cast<size_t>(nx) * ny * ndata, 0.0);
    ownCells.resize(static_cast<size_t>(nx) * ny);
    ownColumns.resize(nx);
    for (int x = 0; x < nx; ++x) {
      // The three levels of pointers lead into one block: cell x, y starts at (x * ny + y) *
      // ndata. The vectors live to the end of the function, so cells stays valid for the final
      // assignment.
      ownColumns[x] = ownCells.data() + static_cast<size_t>(x) * ny;
      for (int y = 0; y < ny; ++y)
        ownColumns[x][y] = ownValues.data() + (static_cast<size_t>(x) * ny + y) * ndata;
    }
    cells = ownColumns.data();
  }
  SeedClusterRandom();
  for (int x = 0; x < nx; ++x)
    for (int y = 0; y < ny; ++y) {
      // A map supplied by the caller is overwritten here, so its contents serve as output only.
      for (int p = 0; p < ndata; ++p) cells[x][y][p] = GENUNF(-1.0f, 1.0f);
      ScaleToUnitLength(cells[x][y], ndata);
    }
  // Element lengths over their present values; 1 for a zero vector.
  std::vector<double> length(n, 0.0);
  for (int i = 0; i < n; ++i) {
    for (int p = 0; p < ndata; ++p)
      if (MaskAt(mask, i, p, transpose))
        length[i] += At(data, i, p, transpose) * At(data, i, p, transpose);
    length[i] = length[i] == 0.0 ? 1.0 : std::sqrt(length[i]);
  }
  Metric metric;
  MetricForLetter(distance, &metric);
  CellView view(ndata, transpose);
  std::vector<std::int32_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  ShuffledOrder(order);
  const double radius = std::sqrt(static_cast<double>(nx) * nx + static_cast<double>(ny) * ny);
  for (int t = 0; t < iterations; ++t) {
    // The elements are taken in one fixed random order that starts again after n steps.
    const int e = order[t % n];
    const double f = 1.0 - static_cast<double>(t) / iterations;
    const Cell best =
        ClosestCell(e, ndata, data, mask, weight, transpose, nx, ny, cells, metric, view);
    for (int x = 0; x < nx; ++x)
      for (int y = 0; y < ny; ++y) {
        const double dx = x - best.x, dy = y - best.y;
        // Both the neighbourhood and the step shrink with f. On a 3 x 4 map the radius is 5, so
        // halfway through only cells closer than 2.5 to the best one move. The best cell has
        // distance 0 and f stays above 0, so it is always updated.
        if (std::sqrt(dx * dx + dy * dy) >= radius * f) continue;
        double* cell = cells[x][y];
        for (int p = 0; p < ndata; ++p)
          if (MaskAt(mask, e, p, transpose))
            cell[p] += tau * f * (At(data, e, p, transpose) / length[e] - cell[p]);
        ScaleToUnitLength(cell, ndata);
      }
  }
  if (cellOfElement == nullptr) return;
  for (int i = 0; i < n; ++i) {
    const Cell c =
        ClosestCell(i, ndata, data, mask, weight, transpose, nx, ny, cells, metric, view);
    cellOfElement[i][0] = c.x;
    cellOfElement[i][1] = c.y;
  }
}

double MeanOfValues(int n, const double* x) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += x[i];
  // An n of 0 would divide zero by zero; the callers in this file substitute 0.0 for an empty set
  // instead of calling.
  return sum / n;
}

void SingularValueDecomposition(int m, int n, double** a, double* w, double** v, int* error) {
  *error = 0;
  std::vector<double> e(n);
  const double norm = Bidiagonalise(m, n, a, w, e.data());
  AccumulateRight(n, a, e.data(), v);
  AccumulateLeft(m, n, a, w);
  // Values are finished from the last to the first and are not sorted afterwards. On failure
  // *error is the index k, and only the values above k are final. Value 0 always converges at
  // once, because its block is already a single value, so an *error of 0 can only mean success.
  for (int k = n - 1; k >= 0; --k) {
    if (!DiagonaliseValue(m, n, k, norm, a, w, e.data(), v)) {
      *error = k;
      return;
    }
  }
}

}  // namespace pelorvaine
