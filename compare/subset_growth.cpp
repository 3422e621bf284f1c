// Growth of seed windows into the largest subset within the cut-off, by
// MaxSub (pairs within the cut-off) or by TM-score.
#include "compare/subset_growth.h"

#include <cmath>

namespace pelorvaine {

// Grows seed windows of mapped pairs into the subset that superposes best. Both searches mark a
// window as the subset, then repeat one cycle: fit on the subset, move the points, select pairs
// again by their new distances, and stage that selection for the next fit. The cut-off first
// widens in quarters and then stays at full width. The best subset over all windows is copied to
// `selected`, while the returned PassResult holds its size and its RMS or TM-score.
double AutomaticDistanceCutOff(unsigned n, bool clamp) {
  double v = 0.5;
  if (n > 14) v = EngineOptions().tmScaleFactor * (1.24 * std::pow(static_cast<double>(n - 15), 0.33333) - 1.8);
  if (v < 0.5) v = 0.5;
  if (clamp) {
    if (v < 3.5) v = 3.5;
    if (v > 8.0) v = 8.0;
  }
  return v;
}

// Lengths are truncated, so m = 20 with halvings = 3 gives 20, 10, 5 and then 2, which is replaced
// by 4 and ends the list. A negative halvings leaves only the length 4.
unsigned SeedLengths(unsigned m, int halvings, unsigned lengths[kMaxSeedLengths]) {
  if (halvings < 0) {
    lengths[0] = 4;
    return 1;
  }
  unsigned count = 0;
  for (int k = 0; k <= halvings; ++k) {
    const unsigned length = static_cast<unsigned>(static_cast<double>(m) / std::pow(2.0, k));
    // Holding back the last slot guarantees room for the closing 4.
    if (length <= 3 || count + 1 == kMaxSeedLengths) {
      lengths[count++] = 4;
      return count;
    }
    lengths[count++] = length;
  }
  lengths[count++] = 4;
  return count;
}

namespace {

using namespace kernels;

// The TM growth may shrink as well as grow a subset, so its stop tests alone would not bound the
// loop.
constexpr int kMaxExtensions = 21;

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

}  // namespace

using namespace kernels;

PassResult MaxSubDrivenSearch(PairArrays& a) {
  const SearchState& s = Search();
  const unsigned m = a.m;
  const double d = s.searchCutOff;
  PassResult best;
  EngineLevelPrint(4, "Opt  %u: Distance Cut-off %.3f\n", s.optimisationPass, d);
  ForEachSeedWindow(m, EngineOptions().seedHalvings, [&](unsigned start, unsigned length) {
    MarkWindow(a, start, length);
    unsigned count = 0;
    double rms = 0.0, r = 0.0;
    for (int k = 1; k <= 4; ++k) {
      const double t = d * k * 0.25;
      // With d = 1.6 the first quarter is 0.4: the seed is only refitted, and count keeps its
      // value.
      if (t < 0.5) {
        // The points move, so the unchanged subset is staged afresh.
        if (FitAndMove(a, &r)) StageSubset(a);
        continue;
      }
      if (!GrowStep(a, t, &count, &rms)) continue;
      // Two points cannot fix a rotation, so the next fit starts from the seed again.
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
    // Refits on the last selection, so count and rms describe the final subset. If the fit fails,
    // both keep their previous values.
    GrowStep(a, d, &count, &rms);
    // Size decides before RMS: 41 pairs at 3.0 beat 40 at 2.1, and 40 at 2.1 beat 40 at 2.3.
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
  const double c = s.request.distanceCutOff != 0.0 ? s.request.distanceCutOff : AutomaticDistanceCutOff(m, true);
  PassResult best;
  EngineLevelPrint(4, "Opt  %u: Distance Cut-off %.3f\n", s.optimisationPass, c);
  auto keep_if_better = [&](double score) {
    // The score belongs to the subset just fitted, so this must run before select_and_stage
    // replaces it.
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
  ForEachSeedWindow(m, EngineOptions().seedHalvings, [&](unsigned start, unsigned length) {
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

}  // namespace pelorvaine
