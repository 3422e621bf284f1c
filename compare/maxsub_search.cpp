// MaxSub search: seeded subset growth by repeated least-squares fits, the
// MaxSub and TM-score kernels, and the multi-solution driver.
#include "compare/maxsub_search.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "compare/residue_mapping.h"
#include "support/superpose.h"

namespace pelorvaine {

namespace {

// The compacted pairs of a search, one contiguous array per field, so that
// the kernels that run several hundred times per comparison stream over
// plain doubles. Pair k is experiment point k and prediction point k.
struct PairArrays {
  std::vector<double> px, py, pz;  // prediction: moved by every fit
  std::vector<double> ex, ey, ez;  // experiment
  std::vector<double> d2;          // squared distance after the latest move
  std::vector<std::int32_t> seed, subset, selected;
  unsigned m = 0;
  int staged = 0;  // pairs staged in the work area for the next fit
  // Coordinate sums of the staged experiment and prediction points, taken
  // in staging order: the centres of the next fit.
  double experimentSum[3] = {0.0, 0.0, 0.0};
  double predictionSum[3] = {0.0, 0.0, 0.0};

  // Grows (never shrinks) the arrays to n pairs, plus one pad pair so that
  // the kernels can always take pairs two at a time.
  void Resize(unsigned n) {
    const std::size_t size = static_cast<std::size_t>(n) + 1;
    if (px.size() < size) {
      for (std::vector<double>* v : {&px, &py, &pz, &ex, &ey, &ez, &d2}) v->resize(size);
      for (std::vector<std::int32_t>* v : {&seed, &subset, &selected}) v->resize(size);
    }
    m = n;
  }
};

// Parameters of the running search, set at the start of every MaxSubSearch,
// and the storage its kernels reuse.
struct SearchState {
  unsigned tmNormLength = 1;
  double tmD0 = 0.5;
  double tmD02 = 0.25;
  double searchCutOff = 0.5;
  double searchCutOff2 = 0.25;
  unsigned maxSubNormLength = 1;
  unsigned iterationNumber = 0;
  unsigned optimisationPass = 0;
  PairArrays search;                  // the pairs being searched
  PairArrays records;                 // record fits (FitSubset)
  std::vector<unsigned> order;        // ordering storage of the RMSD-bounded selection
  std::vector<double> distances;      // distances of the final scoring
  std::vector<std::int32_t> flags;
  bool optimisationNoticeGiven = false;
};

SearchState& Search() {
  static SearchState state;
  return state;
}

constexpr unsigned kMinMappedResidues = 5;
constexpr int kMaxExtensions = 21;

void PrintSeparator(int level) {
  EngineLevelPrint(level, "\n _______________________________________________________________________________\n\n");
}

// Stages pairs for the next fit: Add(i) appends pair i to the work area's
// staging arrays (experiment as the first set of the fit) and to the
// coordinate sums; Commit() records the count and sums in the pair arrays.
// Everything is held in locals so that the per-pair loops stay in registers.
class Stager {
 public:
  explicit Stager(PairArrays& a) : a_(a) {
    EnsureWorkCapacity(a.m);
    EngineWorkArea& w = WorkArea();
    sx_ = w.experimentX.get(), sy_ = w.experimentY.get(), sz_ = w.experimentZ.get();
    tx_ = w.predictionX.get(), ty_ = w.predictionY.get(), tz_ = w.predictionZ.get();
    ex_ = a.ex.data(), ey_ = a.ey.data(), ez_ = a.ez.data();
    px_ = a.px.data(), py_ = a.py.data(), pz_ = a.pz.data();
  }

  void Add(unsigned i) {
    const double ex = ex_[i], ey = ey_[i], ez = ez_[i], px = px_[i], py = py_[i], pz = pz_[i];
    sx_[k_] = ex, sy_[k_] = ey, sz_[k_] = ez;
    tx_[k_] = px, ty_[k_] = py, tz_[k_] = pz;
    ++k_;
    e0_ += ex, e1_ += ey, e2_ += ez;
    p0_ += px, p1_ += py, p2_ += pz;
  }

  void Commit() {
    a_.staged = k_;
    a_.experimentSum[0] = e0_, a_.experimentSum[1] = e1_, a_.experimentSum[2] = e2_;
    a_.predictionSum[0] = p0_, a_.predictionSum[1] = p1_, a_.predictionSum[2] = p2_;
  }

 private:
  PairArrays& a_;
  double *sx_, *sy_, *sz_, *tx_, *ty_, *tz_;
  const double *ex_, *ey_, *ez_, *px_, *py_, *pz_;
  int k_ = 0;
  double e0_ = 0.0, e1_ = 0.0, e2_ = 0.0, p0_ = 0.0, p1_ = 0.0, p2_ = 0.0;
};

// Stages the pairs whose subset flag is set.
void StageSubset(PairArrays& a) {
  Stager stage(a);
  const std::int32_t* subset = a.subset.data();
  for (unsigned i = 0; i < a.m; ++i) {
    if (subset[i] != 0) stage.Add(i);
  }
  stage.Commit();
}

// Fits the staged pairs into the current superposition; false when it
// fails. The rotation-only fit of the TM search is the same fit without
// its RMSD.
bool FitStaged(const PairArrays& a, double* rmsd) {
  EngineWorkArea& w = WorkArea();
  CurrentSuperposition& s = Superposition();
  *rmsd = SuperposeRmsdFromSums(a.staged, w.experimentX.get(), w.experimentY.get(), w.experimentZ.get(),
                                w.predictionX.get(), w.predictionY.get(), w.predictionZ.get(), a.experimentSum,
                                a.predictionSum, s.currentRotation, s.experimentCentre, s.predictionCentre);
  return *rmsd >= 0.0;
}

// The distance rule of the selections, pair by pair: flag 1 exactly where
// d2 <= c2; the selected pairs are counted and their d2 summed.
class DistanceSelection {
 public:
  DistanceSelection(std::int32_t* flags, double c2) : flags_(flags), c2_(c2) {}

  bool Take(unsigned i, double d2) {
    const std::int32_t in = d2 <= c2_ ? 1 : 0;
    flags_[i] = in;
    if (in != 0) {
      ++count_;
      sum_ += d2;
    }
    return in != 0;
  }

  unsigned count() const { return count_; }
  double sum() const { return sum_; }

 private:
  std::int32_t* flags_;
  double c2_;
  unsigned count_ = 0;
  double sum_ = 0.0;
};

// The distance rule over n pairs; each selected pair goes to onSelected.
// Returns the count and the sum of the selected d2.
template <typename OnSelected>
unsigned SelectByDistance(const double* d2, std::int32_t* flags, unsigned n, double c2, double* sum,
                          OnSelected&& onSelected) {
  DistanceSelection selection(flags, c2);
  for (unsigned i = 0; i < n; ++i) {
    if (selection.Take(i, d2[i])) onSelected(i);
  }
  *sum = selection.sum();
  return selection.count();
}

// Result of a bounded selection: 1 and the RMS when more than 2 pairs are
// selected, else 0 with rms 0.0.
int BoundedRms(unsigned count, double sum, double* rms) {
  if (count <= 2) {
    *rms = 0.0;
    return 0;
  }
  *rms = std::sqrt(sum / static_cast<double>(count));
  return 1;
}

// Two doubles handled as one value by the compiler's vector extension. Each
// lane does exactly the arithmetic of the scalar code (no fused operations),
// so results are the same to the last bit, only about twice as fast.
using Double2 = double __attribute__((vector_size(16)));

inline Double2 Load2(const double* p) {
  Double2 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void Store2(double* p, Double2 v) { std::memcpy(p, &v, sizeof v); }

inline Double2 Splat2(double x) { return Double2{x, x}; }

// Moves every prediction point by the current superposition and updates its
// squared distance to its partner (the pad pair moves along harmlessly).
void MoveAll(PairArrays& a) {
  const CurrentSuperposition& s = Superposition();
  const double* rot = s.currentRotation;
  Double2 r[9];
  for (int k = 0; k < 9; ++k) r[k] = Splat2(rot[k]);
  const Double2 pc0 = Splat2(s.predictionCentre[0]), pc1 = Splat2(s.predictionCentre[1]),
                pc2 = Splat2(s.predictionCentre[2]);
  const Double2 ec0 = Splat2(s.experimentCentre[0]), ec1 = Splat2(s.experimentCentre[1]),
                ec2 = Splat2(s.experimentCentre[2]);
  double* px = a.px.data();
  double* py = a.py.data();
  double* pz = a.pz.data();
  const double* ex = a.ex.data();
  const double* ey = a.ey.data();
  const double* ez = a.ez.data();
  double* d2 = a.d2.data();
  const unsigned m = a.m;
  for (unsigned i = 0; i < m; i += 2) {
    const Double2 dx = Load2(px + i) - pc0, dy = Load2(py + i) - pc1, dz = Load2(pz + i) - pc2;
    const Double2 x = r[0] * dx + r[1] * dy + r[2] * dz + ec0;
    const Double2 y = r[3] * dx + r[4] * dy + r[5] * dz + ec1;
    const Double2 z = r[6] * dx + r[7] * dy + r[8] * dz + ec2;
    Store2(px + i, x), Store2(py + i, y), Store2(pz + i, z);
    const Double2 qx = x - Load2(ex + i), qy = y - Load2(ey + i), qz = z - Load2(ez + i);
    Store2(d2 + i, qx * qx + qy * qy + qz * qz);
  }
}

// One fit of the staged pairs, then every prediction point moved; the
// points stay where they were when the fit fails.
bool FitAndMove(PairArrays& a, double* rmsd) {
  if (!FitStaged(a, rmsd)) return false;
  MoveAll(a);
  return true;
}

void ResetSubsetToSeed(PairArrays& a) {
  std::copy(a.seed.begin(), a.seed.begin() + a.m, a.subset.begin());
  StageSubset(a);
}

void CopySubsetToSelected(PairArrays& a) { std::copy(a.subset.begin(), a.subset.begin() + a.m, a.selected.begin()); }

void MarkWindow(PairArrays& a, unsigned start, unsigned length) {
  for (unsigned i = 0; i < a.m; ++i) {
    const std::int32_t in = (i >= start && i < start + length) ? 1 : 0;
    a.seed[i] = a.subset[i] = in;
  }
  StageSubset(a);
}

// Copies the mapped records of each side, in order, into the pair arrays:
// the k-th mapped experiment record pairs with the k-th mapped prediction.
void LoadMappedPairs(PairArrays& a, const PositionRecord* e, unsigned nE, const PositionRecord* p, unsigned nP,
                     unsigned m) {
  a.Resize(m);
  unsigned k = 0;
  for (unsigned i = 0; i < nE && k < m; ++i) {
    if (e[i].partner == -1) continue;
    a.ex[k] = e[i].x, a.ey[k] = e[i].y, a.ez[k] = e[i].z;
    ++k;
  }
  k = 0;
  for (unsigned i = 0; i < nP && k < m; ++i) {
    if (p[i].partner == -1) continue;
    a.px[k] = p[i].x, a.py[k] = p[i].y, a.pz[k] = p[i].z;
    a.d2[k] = 0.0;
    a.seed[k] = a.subset[k] = a.selected[k] = 0;
    ++k;
  }
}

}  // namespace

double AutomaticDistanceCutOff(unsigned n, int clamp) {
  double v = 0.5;
  if (n > 14) v = maxSubOptions.tmScaleFactor * (1.24 * std::pow(static_cast<double>(n - 15), 0.33333) - 1.8);
  if (v < 0.5) v = 0.5;
  if (clamp != 0) {
    if (v < 3.5) v = 3.5;
    if (v > 8.0) v = 8.0;
  }
  return v;
}

unsigned SeedLengths(unsigned m, int halvings, unsigned lengths[kMaxSeedLengths]) {
  if (halvings < 0) {
    lengths[0] = 4;
    return 1;
  }
  unsigned count = 0;
  for (int k = 0; k <= halvings; ++k) {
    const unsigned length = static_cast<unsigned>(static_cast<double>(m) / std::pow(2.0, k));
    if (length <= 3 || count + 1 == kMaxSeedLengths) {
      lengths[count++] = 4;
      return count;
    }
    lengths[count++] = length;
  }
  lengths[count++] = 4;
  return count;
}

void SelectWithinCutOff(const double* distance2, std::int32_t* subsetFlag, unsigned n, unsigned* count,
                        double cutOff) {
  double sum = 0.0;
  *count = SelectByDistance(distance2, subsetFlag, n, cutOff * cutOff, &sum, [](unsigned) {});
}

namespace {

// SelectWithinBound's rule; each selected pair goes to onSelected, in
// index order.
template <typename OnSelected>
int SelectWithinBoundThen(const double* distance2, std::int32_t* subsetFlag, unsigned n, unsigned* count,
                          double cutOff, double* rms, OnSelected&& onSelected) {
  const double c2 = cutOff * cutOff;
  unsigned c = 0;
  double sum = 0.0;
  if (maxSubOptions.rmsdBoundSelection == 0) {
    c = SelectByDistance(distance2, subsetFlag, n, c2, &sum, onSelected);
  } else {
    // Increasing distance; near-equal distances may come in either order.
    std::vector<unsigned>& order = Search().order;
    order.resize(n);
    for (unsigned i = 0; i < n; ++i) {
      order[i] = i;
      subsetFlag[i] = 0;
    }
    std::sort(order.begin(), order.end(), [distance2](unsigned a, unsigned b) {
      if (distance2[a] != distance2[b]) return distance2[a] < distance2[b];
      return a < b;
    });
    for (unsigned i : order) {
      const double d2 = distance2[i];
      if ((sum + d2) / static_cast<double>(c + 1) > c2) break;
      subsetFlag[i] = 1;
      ++c, sum += d2;
    }
    for (unsigned i = 0; i < n; ++i) {
      if (subsetFlag[i] != 0) onSelected(i);
    }
  }
  *count = c;
  return BoundedRms(c, sum, rms);
}

}  // namespace

int SelectWithinBound(const double* distance2, std::int32_t* subsetFlag, unsigned n, unsigned* count,
                      double cutOff, double* rms) {
  return SelectWithinBoundThen(distance2, subsetFlag, n, count, cutOff, rms, [](unsigned) {});
}

double FitSubset(const PositionRecord* experiment, PositionRecord* prediction, unsigned n, int applyAll) {
  // A record without a partner has nothing to be fitted onto: it is moved
  // but not staged.
  PairArrays& a = Search().records;
  a.Resize(n);
  for (unsigned i = 0; i < n; ++i) {
    const PositionRecord& q = prediction[i];
    a.px[i] = q.x, a.py[i] = q.y, a.pz[i] = q.z;
    if (q.partner >= 0) {
      const PositionRecord& t = experiment[q.partner];
      a.ex[i] = t.x, a.ey[i] = t.y, a.ez[i] = t.z;
    } else {
      a.ex[i] = q.x, a.ey[i] = q.y, a.ez[i] = q.z;
    }
    a.subset[i] = (q.subsetFlag != 0 && q.partner >= 0) ? 1 : 0;
  }
  StageSubset(a);
  double rmsd = 0.0;
  if (!FitStaged(a, &rmsd) || applyAll == 0) return rmsd;
  MoveAll(a);
  for (unsigned i = 0; i < n; ++i) {
    PositionRecord& q = prediction[i];
    q.x = a.px[i], q.y = a.py[i], q.z = a.pz[i];
    if (q.partner >= 0) q.distance2 = a.d2[i];
  }
  return rmsd;
}

double SignificantMaxSub(double score, unsigned pairs) {
  if (maxSubOptions.scorePoorAlignments != 0) return score;
  if (pairs >= 40 || (pairs >= 25 && score >= 0.125)) return score;
  return 0.0;
}

namespace {

// Scores n pairs by their squared distances after a fit: pairs are those
// within the search cut-off (strictly), marked in selected when given.
double ScoreDistances(const double* d2, unsigned n, std::int32_t* selected, double* gRmsd, double* rmsd, double* tm,
                      unsigned* pairs) {
  const SearchState& s = Search();
  double a = 0.0, t = 0.0, b = 0.0, sum = 0.0;
  unsigned count = 0;
  for (unsigned i = 0; i < n; ++i) {
    a += d2[i];
    t += 1.0 / (1.0 + d2[i] / s.tmD02);
    const bool pair = d2[i] < s.searchCutOff2;
    if (pair) {
      ++count;
      b += d2[i];
      sum += 1.0 / (1.0 + d2[i] / s.searchCutOff2);
    }
    if (selected != nullptr) selected[i] = pair ? 1 : 0;
  }
  *pairs = count;
  *gRmsd = n > 0 ? std::sqrt(a / static_cast<double>(n)) : 0.0;
  *rmsd = 0.0;
  double score = 0.0;
  if (count > 0) {
    *rmsd = std::sqrt(b / static_cast<double>(count));
    score = SignificantMaxSub(sum / static_cast<double>(s.maxSubNormLength), count);
  }
  *tm = t / static_cast<double>(s.tmNormLength);
  return score;
}

// Fit, move and TM-score of all pairs; 0 (score 0.0) when the fit fails.
int FitAndScoreTm(PairArrays& a, double* score) {
  double unused = 0.0;
  if (!FitAndMove(a, &unused)) {
    *score = 0.0;
    return 0;
  }
  const SearchState& s = Search();
  double t = 0.0;
  for (unsigned i = 0; i < a.m; ++i) t += 1.0 / (1.0 + a.d2[i] / s.tmD02);
  *score = t / static_cast<double>(s.tmNormLength);
  return 1;
}

// Refits on the selected pairs and scores them all; returns the MaxSub score.
double ScoreSubset(PairArrays& a, double* gRmsd, double* rmsd, double* tm, unsigned* pairs, int setFlags) {
  *gRmsd = *rmsd = *tm = 0.0;
  *pairs = 0;
  std::copy(a.selected.begin(), a.selected.begin() + a.m, a.subset.begin());
  StageSubset(a);
  double r = 0.0;
  if (!FitAndMove(a, &r)) return 0.0;
  return ScoreDistances(a.d2.data(), a.m, setFlags != 0 ? a.selected.data() : nullptr, gRmsd, rmsd, tm, pairs);
}

}  // namespace

unsigned CompactMappedRecords(const PositionRecord* records, unsigned n, PositionRecord* destination,
                              unsigned reserve, int centre) {
  unsigned k = 0;
  for (unsigned i = 0; i < n && k < reserve; ++i) {
    if (records[i].partner == -1) continue;
    PositionRecord& d = destination[k];
    const double distance2 = d.distance2;
    const int seed = d.seedFlag, selected = d.selectedFlag;
    d = records[i];
    d.distance2 = distance2;
    d.seedFlag = seed, d.selectedFlag = selected;
    d.partner = static_cast<std::int32_t>(k);
    d.subsetFlag = 1;
    ++k;
  }
  if (centre != 0 && k > 0) {
    double c[3] = {0.0, 0.0, 0.0};
    for (unsigned i = 0; i < k; ++i) c[0] += destination[i].x, c[1] += destination[i].y, c[2] += destination[i].z;
    for (double& v : c) v /= k;
    for (unsigned i = 0; i < k; ++i) destination[i].x -= c[0], destination[i].y -= c[1], destination[i].z -= c[2];
  }
  return k;
}

namespace {

struct PassResult {
  unsigned pairs = 0;
  double rmsd = 0.0, tm = 0.0;
};

// Selection by the search's rule, the new subset staged on the way.
void SelectAndStage(PairArrays& a, double cutOff, unsigned* count, double* rms) {
  Stager stage(a);
  SelectWithinBoundThen(a.d2.data(), a.subset.data(), a.m, count, cutOff, rms, [&stage](unsigned i) { stage.Add(i); });
  stage.Commit();
}

// One step of the seed growth: fit, move, select within the cut-off and
// stage the selection; false (nothing moved) when the fit fails.
bool GrowStep(PairArrays& a, double cutOff, unsigned* count, double* rms) {
  double r = 0.0;
  if (!FitAndMove(a, &r)) return false;
  SelectAndStage(a, cutOff, count, rms);
  return true;
}

PassResult MaxSubDrivenSearch(PairArrays& a) {
  const SearchState& s = Search();
  const unsigned m = a.m;
  const double d = s.searchCutOff;
  PassResult best;
  EngineLevelPrint(4, "Opt  %u: Distance Cut-off %.3f\n", s.optimisationPass, d);
  ForEachSeedWindow(m, maxSubOptions.seedHalvings, [&](unsigned start, unsigned length) {
    MarkWindow(a, start, length);
    unsigned count = 0;
    double rms = 0.0, r = 0.0;
    for (int k = 1; k <= 4; ++k) {
      const double t = d * k * 0.25;
      if (t < 0.5) {
        // The points move, so the unchanged subset is staged afresh.
        if (FitAndMove(a, &r)) StageSubset(a);
        continue;
      }
      if (!GrowStep(a, t, &count, &rms)) continue;
      if (count <= 2) ResetSubsetToSeed(a);
    }
    for (int x = 0; x < kMaxExtensions; ++x) {
      const unsigned previous = count;
      if (!GrowStep(a, d, &count, &rms)) break;
      if (count <= 2) {
        ResetSubsetToSeed(a);
        break;
      }
      if (count <= previous) break;
    }
    GrowStep(a, d, &count, &rms);
    if (count > 3 && (count > best.pairs || (count == best.pairs && rms < best.rmsd))) {
      best.pairs = count;
      best.rmsd = rms;
      CopySubsetToSelected(a);
      if (best.pairs == m) {
        EngineLevelPrint(4, "Complete maxsub found\n");
        return false;
      }
    }
    return true;
  });
  return best;
}

PassResult TmDrivenSearch(PairArrays& a) {
  const SearchState& s = Search();
  const unsigned m = a.m;
  const double c = maxSubOptions.distanceCutOff != 0.0 ? maxSubOptions.distanceCutOff : AutomaticDistanceCutOff(m, 1);
  PassResult best;
  EngineLevelPrint(4, "Opt  %u: Distance Cut-off %.3f\n", s.optimisationPass, c);
  auto keep_if_better = [&](double score) {
    if (score <= best.tm) return;
    best.tm = score;
    best.pairs = static_cast<unsigned>(std::count(a.subset.begin(), a.subset.begin() + m, 1));
    CopySubsetToSelected(a);
  };
  auto select_and_stage = [&](double cut, unsigned* count) {
    Stager stage(a);
    double sum = 0.0;
    *count = SelectByDistance(a.d2.data(), a.subset.data(), m, cut * cut, &sum, [&stage](unsigned i) { stage.Add(i); });
    stage.Commit();
  };
  ForEachSeedWindow(m, maxSubOptions.seedHalvings, [&](unsigned start, unsigned length) {
    MarkWindow(a, start, length);
    unsigned count = 0;
    double score = 0.0;
    for (int k = 1; k <= 4; ++k) {
      if (FitAndScoreTm(a, &score) == 0) continue;
      keep_if_better(score);
      select_and_stage(c * k * 0.25, &count);
      if (count <= 2) ResetSubsetToSeed(a);
    }
    for (int x = 0; x < kMaxExtensions; ++x) {
      const unsigned previous = count;
      if (FitAndScoreTm(a, &score) == 0) break;
      keep_if_better(score);
      select_and_stage(c, &count);
      if (count <= 2 || count == previous) break;
    }
    return true;
  });
  return best;
}

void SetSearchParameters(unsigned experimentCount, unsigned mapped) {
  SearchState& s = Search();
  s.tmNormLength = maxSubOptions.tmLength != 0 ? maxSubOptions.tmLength : experimentCount;
  s.tmD0 = AutomaticDistanceCutOff(s.tmNormLength, 0);
  s.tmD02 = s.tmD0 * s.tmD0;
  s.searchCutOff = maxSubOptions.distanceCutOff != 0.0 ? maxSubOptions.distanceCutOff : AutomaticDistanceCutOff(mapped, 0);
  s.searchCutOff2 = s.searchCutOff * s.searchCutOff;
  s.maxSubNormLength = experimentCount;
}

}  // namespace

double MaxSubSearch(PositionRecord* experiment, unsigned experimentCount, PositionRecord* prediction,
                    unsigned predictionCount, unsigned* mapped, unsigned* pairs, double* gRmsd, double* rmsd,
                    double* tm) {
  SearchState& s = Search();
  *mapped = *pairs = 0;
  *gRmsd = *rmsd = *tm = 0.0;
  s.optimisationPass = 0;
  EngineLevelPrint(3, "Iter %u: Prediction size=%4d\n", s.iterationNumber, static_cast<int>(predictionCount));
  EngineLevelPrint(3, "Iter %u: Experiment size=%4d\n", s.iterationNumber, static_cast<int>(experimentCount));

  const unsigned m = MapResidues(prediction, predictionCount, experiment, experimentCount);
  *mapped = m;
  if (m < kMinMappedResidues) {
    EngineLevelPrint(3, "Iter %u: Less than %d mapped residues - NOTHING DONE!\n", s.iterationNumber,
                     static_cast<int>(kMinMappedResidues));
    return 0.0;
  }
  SetSearchParameters(experimentCount, m);
  EnsureWorkCapacity(std::max(experimentCount, predictionCount));
  EngineWorkArea& w = WorkArea();

  // One pass: the re-mapping passes of the iterative optimisation need the
  // local aligner and are not run.
  ++s.optimisationPass;
  PairArrays& a = s.search;
  LoadMappedPairs(a, experiment, experimentCount, prediction, predictionCount, m);
  EngineLevelPrint(4, "Opt  %u: Experiment and Prediction share %d C-alpha atoms\n", s.optimisationPass,
                   static_cast<int>(m));
  const bool tmDriven = maxSubOptions.tmSearch != 0;
  const PassResult pass = tmDriven ? TmDrivenSearch(a) : MaxSubDrivenSearch(a);
  *pairs = pass.pairs;
  *rmsd = pass.rmsd;
  double score = 0.0;
  if (pass.pairs == 0) {
    *rmsd = 0.0;
    EngineLevelPrint(3, "Failed to find a subset!\n");
  } else {
    score = ScoreSubset(a, gRmsd, rmsd, tm, pairs, tmDriven ? 0 : 1);
  }
  if (*pairs <= 2) return 0.0;
  // The first pass is always better than none: save its mapping and subset.
  for (unsigned i = 0, k = 0; i < predictionCount; ++i) {
    w.savedPartner[i] = prediction[i].partner;
    w.savedSelected[i] = prediction[i].partner != -1 ? a.selected[k++] : 0;
  }
  EngineLevelPrint(4, "Opt  %u: Pairs=%4d, RMSD=%6.3f, MAXSUB=%5.3f. Len=%4d. gRMSD=%6.3f, TM=%5.3f\n",
                   s.optimisationPass, static_cast<int>(*pairs), *rmsd, score, static_cast<int>(*mapped), *gRmsd,
                   *tm);
  const double previousTm = 0.0;
  if (s.optimisationPass < maxSubOptions.maxOptimisations) {
    if (std::fabs(previousTm - *tm) < 0.001) {
      EngineLevelPrint(5, "Opt  %u: Mapping has converged\n", s.optimisationPass);
    } else if (!s.optimisationNoticeGiven) {
      s.optimisationNoticeGiven = true;
      WarnMsg(1, "Iterative optimisation of the mapping (-opt) is not available in this version: "
                 "only the first pass is run");
    }
  }

  unsigned restored = 0;
  for (unsigned i = 0; i < predictionCount; ++i) {
    PositionRecord& q = prediction[i];
    q.partner = w.savedPartner[i];
    q.subsetFlag = q.selectedFlag = w.savedSelected[i];
    if (q.partner != -1) {
      experiment[q.partner].partner = static_cast<std::int32_t>(i);
      experiment[q.partner].selectedFlag = w.savedSelected[i];
      ++restored;
    }
  }
  *mapped = restored;
  *pairs = 0;
  *gRmsd = *rmsd = *tm = 0.0;
  // Refit from the coordinates as extracted: the search moved only its own
  // copies of the pairs.
  if (FitSubset(experiment, prediction, predictionCount, 1) < 0.0) return 0.0;
  std::vector<double>& d2 = s.distances;
  std::vector<std::int32_t>& flags = s.flags;
  d2.clear();
  for (unsigned i = 0; i < predictionCount; ++i) {
    if (prediction[i].partner != -1) d2.push_back(prediction[i].distance2);
  }
  flags.resize(d2.size());
  const double result = ScoreDistances(d2.data(), static_cast<unsigned>(d2.size()), flags.data(), gRmsd, rmsd, tm, pairs);
  for (unsigned i = 0, k = 0; i < predictionCount; ++i) {
    if (prediction[i].partner != -1) prediction[i].selectedFlag = flags[k++];
  }
  return result;
}

double MaxSubSolutions(PositionRecord* experiment, unsigned experimentCount, PositionRecord* prediction,
                       unsigned predictionCount, unsigned* mapped, double* gRmsd, double* rmsd,
                       unsigned* totalPairs, double* tm, double* index) {
  SearchState& s = Search();
  *mapped = *totalPairs = 0;
  *gRmsd = *rmsd = *tm = *index = 0.0;
  s.iterationNumber = 1;
  for (unsigned i = 0; i < experimentCount; ++i) experiment[i].selectedFlag = 0;
  for (unsigned i = 0; i < predictionCount; ++i) prediction[i].selectedFlag = 0;
  if (maxSubOptions.solutionCapacity == 0) maxSubOptions.solutionCapacity = 1;
  ResetSolutionTable(maxSubOptions.solutionCapacity);
  EnsureWorkCapacity(std::max(experimentCount, predictionCount));
  EngineWorkArea& w = WorkArea();
  PositionRecord* ew = w.experimentWork.get();
  PositionRecord* pw = w.predictionWork.get();

  double sum = 0.0;
  unsigned accepted = 0;
  for (;;) {
    // Work copies of the residues not yet taken.
    auto copy_free = [](const PositionRecord* from, unsigned n, PositionRecord* to) {
      unsigned k = 0;
      for (unsigned i = 0; i < n; ++i) {
        if (from[i].selectedFlag != 0) continue;
        PositionRecord& c = to[k++];
        c = from[i];
        c.sourceIndex = static_cast<std::int32_t>(i);
        c.partner = -1;
        c.seedFlag = c.selectedFlag = c.subsetFlag = 0;
      }
      return k;
    };
    const unsigned nE = copy_free(experiment, experimentCount, ew);
    const unsigned nP = copy_free(prediction, predictionCount, pw);

    unsigned pairs = 0;
    double iterGRmsd = 0.0, iterRmsd = 0.0, iterTm = 0.0;
    const double score = MaxSubSearch(ew, nE, pw, nP, mapped, &pairs, &iterGRmsd, &iterRmsd, &iterTm);

    if ((score < maxSubOptions.minSolutionScore && pairs < maxSubOptions.minSolutionPairs) || score == 0.0) {
      EngineLevelPrint(3, "\n");
      EngineLevelPrint(3, "Exiting iterations at %u / %u - Insignificant MAXSUB scores\n", s.iterationNumber,
                       maxSubOptions.maxSolutions);
      PrintSeparator(3);
      break;
    }
    sum += score;
    *index += sum;
    *totalPairs += pairs;
    ++accepted;

    for (unsigned i = 0; i < nE; ++i) {
      if (ew[i].selectedFlag != 0) experiment[ew[i].sourceIndex].selectedFlag = 1;
    }
    for (unsigned i = 0; i < nP; ++i) {
      if (pw[i].selectedFlag != 0) prediction[pw[i].sourceIndex].selectedFlag = 1;
    }
    if (s.iterationNumber == 1) {
      for (unsigned i = 0; i < nP; ++i) {
        PositionRecord& target = prediction[pw[i].sourceIndex];
        if (pw[i].partner == -1) {
          target.partner = -1;
        } else {
          target.partner = ew[pw[i].partner].sourceIndex;
          target.distance2 = pw[i].distance2;
        }
      }
      for (unsigned i = 0; i < nE; ++i) {
        experiment[ew[i].sourceIndex].partner = ew[i].partner == -1 ? -1 : pw[ew[i].partner].sourceIndex;
      }
    }

    MaxSubSolution* solution = AppendSolution(maxSubOptions.keepPairLists != 0);
    if (solution != nullptr) {
      if (solution->pairs) {
        for (unsigned i = 0; i < nP; ++i) {
          if (pw[i].selectedFlag == 0 || pw[i].partner == -1) continue;
          const PositionRecord& pe = ew[pw[i].partner];
          SolutionPair pair;
          pair.predictionIndex = pw[i].sourceIndex;
          pair.experimentIndex = pe.sourceIndex;
          pair.predictionResidue = pw[i].residueIndex;
          pair.experimentResidue = pe.residueIndex;
          solution->pairs->append(pair);
        }
      }
      solution->tmScore = iterTm;
      solution->maxSubScore = score;
      solution->rmsd = iterRmsd;
      solution->globalRmsd = iterGRmsd;
      solution->pairCount = pairs;
      solution->mappedCount = *mapped;
    }

    EngineLevelPrint(2, "Iter %u: Pairs=%4d, RMSD=%6.3f, MAXSUB=%5.3f. Len=%4d. gRMSD=%6.3f, TM=%5.3f\n",
                     s.iterationNumber, static_cast<int>(pairs), iterRmsd, score, static_cast<int>(*mapped),
                     iterGRmsd, iterTm);
    PrintCurrentSuperposition(4);
    EngineLevelPrint(3, "\n");
    PrintAlignment(ew, nE, pw, nP);
    PrintSeparator(3);

    if (predictionCount <= *totalPairs + 2) {
      EngineLevelPrint(3, "\n");
      EngineLevelPrint(3, "Exiting iterations at %u / %u - No more subsets (%u / %u matched)\n", s.iterationNumber,
                       maxSubOptions.maxSolutions, *totalPairs, predictionCount);
      PrintSeparator(3);
      break;
    }
    if (s.iterationNumber >= maxSubOptions.maxSolutions) break;
    ++s.iterationNumber;
  }

  if (*totalPairs == 0) {
    *tm = *rmsd = *gRmsd = 0.0;
  } else {
    const MaxSubSolution* first = GetSolution(1);
    SetCurrentSuperposition(*first->transform);
    *tm = first->tmScore;
    *gRmsd = first->globalRmsd;
    *rmsd = first->rmsd;
    *index /= accepted;
  }
  return sum;
}

}  // namespace pelorvaine
