// Kernels and staging of the MaxSub search: the pair arrays it works on,
// the fits, moves, selections and scores over them. Defined inline so that
// the growth searches and the drivers keep them in their loops.
#ifndef PELORVAINE_COMPARE_PAIR_KERNELS_H
#define PELORVAINE_COMPARE_PAIR_KERNELS_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "compare/engine_context.h"
#include "support/superpose.h"

namespace pelorvaine {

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
  std::vector<std::int32_t> fallbackPairs;  // the MaxSub-driven pairs of a TM-driven pass
  std::string failedSimilarityDump;   // the dump that failed; no more dumps in this run
  MaxSubRequest request;              // settings of the running search
  SearchEnd end;                      // the search that ended the latest iterations
};

namespace kernels {

// The MaxSub score, or 0.0 unless scoreAll or the pairs within the cut-off
// are enough to be significant.
inline double SignificantScore(double score, unsigned pairs, bool scoreAll) {
  if (scoreAll) return score;
  if (pairs >= 40 || (pairs >= 25 && score >= 0.125)) return score;
  return 0.0;
}

// The search state of the calling thread's engine.
inline SearchState& Search() { return Engine().search(); }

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
inline void StageSubset(PairArrays& a) {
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
inline bool FitStaged(const PairArrays& a, double* rmsd) {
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
inline unsigned SelectByDistance(const double* d2, std::int32_t* flags, unsigned n, double c2, double* sum,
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
inline int BoundedRms(unsigned count, double sum, double* rms) {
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
inline void MoveAll(PairArrays& a) {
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
inline bool FitAndMove(PairArrays& a, double* rmsd) {
  if (!FitStaged(a, rmsd)) return false;
  MoveAll(a);
  return true;
}

inline void ResetSubsetToSeed(PairArrays& a) {
  std::copy(a.seed.begin(), a.seed.begin() + a.m, a.subset.begin());
  StageSubset(a);
}

inline void CopySubsetToSelected(PairArrays& a) { std::copy(a.subset.begin(), a.subset.begin() + a.m, a.selected.begin()); }

inline void MarkWindow(PairArrays& a, unsigned start, unsigned length) {
  for (unsigned i = 0; i < a.m; ++i) {
    const std::int32_t in = (i >= start && i < start + length) ? 1 : 0;
    a.seed[i] = a.subset[i] = in;
  }
  StageSubset(a);
}

// Copies the mapped records of each side, in order, into the pair arrays:
// the k-th mapped experiment record pairs with the k-th mapped prediction.
inline void LoadMappedPairs(PairArrays& a, const PositionRecord* e, unsigned nE, const PositionRecord* p, unsigned nP,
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

// SelectWithinBound's rule; each selected pair goes to onSelected, in
// index order.
template <typename OnSelected>
inline int SelectWithinBoundThen(const double* distance2, std::int32_t* subsetFlag, unsigned n, unsigned* count,
                          double cutOff, double* rms, OnSelected&& onSelected) {
  const double c2 = cutOff * cutOff;
  unsigned c = 0;
  double sum = 0.0;
  if (!EngineOptions().rmsdBoundSelection) {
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


// Scores n pairs by their squared distances after a fit: pairs are those
// within the search cut-off (strictly), marked in selected when given.
inline double ScoreDistances(const double* d2, unsigned n, std::int32_t* selected, double* gRmsd, double* rmsd, double* tm,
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
    score = SignificantScore(sum / static_cast<double>(s.maxSubNormLength), count, s.request.scorePoorAlignments);
  }
  *tm = t / static_cast<double>(s.tmNormLength);
  return score;
}

// Fit, move and TM-score of all pairs; 0 (score 0.0) when the fit fails.
inline int FitAndScoreTm(PairArrays& a, double* score) {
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
inline double ScoreSubset(PairArrays& a, double* gRmsd, double* rmsd, double* tm, unsigned* pairs, bool setFlags) {
  *gRmsd = *rmsd = *tm = 0.0;
  *pairs = 0;
  std::copy(a.selected.begin(), a.selected.begin() + a.m, a.subset.begin());
  StageSubset(a);
  double r = 0.0;
  if (!FitAndMove(a, &r)) return 0.0;
  return ScoreDistances(a.d2.data(), a.m, setFlags ? a.selected.data() : nullptr, gRmsd, rmsd, tm, pairs);
}

}  // namespace kernels

}  // namespace pelorvaine

#endif
