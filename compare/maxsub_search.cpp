// MaxSub search drivers: one solution on the mapped pairs, and the
// multi-solution driver that repeats it on the residues left over.
#include "compare/maxsub_search.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "compare/residue_mapping.h"
#include "compare/structure_mapping.h"

namespace pelorvaine {

using namespace kernels;

namespace {

void PrintSeparator(int level) {
  EngineLevelPrint(level, "\n _______________________________________________________________________________\n\n");
}

// Derives two independent cut-offs. The TM-score's d0 comes from tmLength or, when that is 0, from
// experimentCount. The search cut-off comes from the request or, when that is 0.0, from the mapped
// count. SearchOnce calls this once, after the initial mapping, so re-mapped passes keep the same
// cut-offs even if their pair count changes. For a later solution experimentCount covers only the
// residues still free: with 50 of 120 taken, the MaxSub score is normalised by 70.
void SetSearchParameters(unsigned experimentCount, unsigned mapped) {
  SearchState& s = Search();
  s.tmNormLength = EngineOptions().tmLength != 0 ? EngineOptions().tmLength : experimentCount;
  s.tmD0 = AutomaticDistanceCutOff(s.tmNormLength, false);
  s.tmD02 = s.tmD0 * s.tmD0;
  s.searchCutOff = s.request.distanceCutOff != 0.0 ? s.request.distanceCutOff : AutomaticDistanceCutOff(mapped, false);
  s.searchCutOff2 = s.searchCutOff * s.searchCutOff;
  s.maxSubNormLength = experimentCount;
}


// The best pass of a search so far.
struct BestPass {
  // Tells a recorded pass from the zero starting values. While it is false, the saved arrays of
  // the work area hold nothing from this search and must not be restored.
  bool saved = false;
  unsigned pairs = 0;
  double tm = 0.0;
};

// The pairs within the cut-off that the MaxSub-driven search scores (left
// in `pairs`) and the TM-score of their fit from the coordinates as loaded,
// the TM-score that search would report; 0.0 when it scores nothing.
template <typename Load>
double MaxSubDrivenCandidate(PairArrays& a, Load&& load, std::vector<std::int32_t>& pairs) {
  if (MaxSubDrivenSearch(a).pairs == 0) return 0.0;
  unsigned count = 0;
  double gRmsd = 0.0, rmsd = 0.0, tm = 0.0;
  ScoreSubset(a, &gRmsd, &rmsd, &tm, &count, true);
  if (count <= 2) return 0.0;
  // The flags are kept in the caller's vector because the same arrays are reloaded and restaged
  // below, and because SearchSubset may need them after the TM-driven search has used those arrays
  // too.
  pairs.assign(a.selected.begin(), a.selected.begin() + a.m);
  load();
  // StageSubset takes its pairs from a.subset, so the flags must be in place before it runs. The
  // fit then starts from the reloaded coordinates.
  std::copy(pairs.begin(), pairs.end(), a.subset.begin());
  StageSubset(a);
  return FitAndScoreTm(a, &tm) != 0 ? tm : 0.0;
}

// The subset search of one pass. The TM-driven search keeps the subset of
// best TM-score, or the MaxSub-driven search's pairs when their fit scores
// higher, so that it never scores below the MaxSub-driven search.
template <typename Load>
PassResult SearchSubset(PairArrays& a, Load&& load) {
  if (!EngineOptions().tmSearch) return MaxSubDrivenSearch(a);
  SearchState& s = Search();
  const double fallbackTm = MaxSubDrivenCandidate(a, load, s.fallbackPairs);
  // The TM-driven growth starts from the coordinates as loaded, as alone.
  if (fallbackTm > 0.0) load();
  PassResult pass = TmDrivenSearch(a);
  // A fallbackTm of 0.0 means no usable candidate, and fallbackPairs may then still hold flags of
  // an earlier call, so it is tested first. With 0.64 for the fallback and 0.61 for the TM-driven
  // pass, the fallback's pairs replace the selection; on a tie the TM-driven result stays.
  if (fallbackTm > 0.0 && (pass.pairs == 0 || fallbackTm > pass.tm)) {
    std::copy(s.fallbackPairs.begin(), s.fallbackPairs.end(), a.selected.begin());
    pass.pairs = static_cast<unsigned>(std::count(s.fallbackPairs.begin(), s.fallbackPairs.end(), 1));
    pass.tm = fallbackTm;
  }
  return pass;
}

// One pass on the mapped pairs of experiment and prediction: the subset
// search and its score; pairs (within the cut-off), rmsd, gRmsd and tm as
// the pass left them, and fitted, the size of the subset it fitted.
double RunPass(PairArrays& a, PositionRecord* experiment, unsigned experimentCount, PositionRecord* prediction,
               unsigned predictionCount, unsigned m, unsigned* pairs, unsigned* fitted, double* gRmsd,
               double* rmsd, double* tm) {
  SearchState& s = Search();
  ++s.optimisationPass;
  // A closure, so that SearchSubset can put the loaded coordinates back between its two searches
  // without knowing the record arrays.
  auto load = [&] {
    LoadMappedPairs(a, experiment, experimentCount, prediction, predictionCount, m);
  };
  load();
  EngineLevelPrint(4, "Opt  %u: Experiment and Prediction share %d C-alpha atoms\n", s.optimisationPass,
                   static_cast<int>(m));
  const PassResult pass = SearchSubset(a, load);
  *pairs = *fitted = pass.pairs;
  *rmsd = pass.rmsd;
  // Both counts are already 0 here, so the caller's test for more than 2 pairs ends the
  // optimisation loop in either search mode.
  if (pass.pairs == 0) {
    *tm = *rmsd = *gRmsd = 0.0;
    EngineLevelPrint(3, "Failed to find a subset!\n");
    return 0.0;
  }
  // ScoreSubset replaces the pair count with the pairs within the cut-off, while fitted keeps the
  // size of the subset found. A TM-driven pass may thus report fitted 40 and pairs 1, and
  // SearchOnce still accepts it by fitted.
  return ScoreSubset(a, gRmsd, rmsd, tm, pairs, !EngineOptions().tmSearch);
}

// Spreads the selection, which has one flag per mapped pair, over all prediction records; k
// advances on mapped records only. Partners {3, -1, 5} with selected {1, 0} are saved as flags {1,
// 0, 0}. The prediction must still carry the mapping the pass was loaded from, or the flags land
// on the wrong residues.
void SavePass(const PairArrays& a, const PositionRecord* prediction, unsigned predictionCount) {
  EngineWorkArea& w = WorkArea();
  for (unsigned i = 0, k = 0; i < predictionCount; ++i) {
    w.savedPartner[i] = prediction[i].partner;
    w.savedSelected[i] = prediction[i].partner != -1 ? a.selected[k++] : 0;
  }
}

// Re-maps the optimisation copy on the coordinates superposed by the pass's
// best subset; returns the new pair count (partners set in copy and
// experiment).
unsigned RemapOnSuperposition(const PairArrays& a, PositionRecord* experiment, unsigned experimentCount,
                              PositionRecord* copy, unsigned predictionCount) {
  // The copy's partners must equal those of the pass just run, since a.selected is indexed by
  // mapped pair. SearchOnce ensures this by copying the prediction after the first mapping and by
  // carrying each new mapping back to it.
  for (unsigned i = 0, k = 0; i < predictionCount; ++i)
    copy[i].subsetFlag = copy[i].partner != -1 ? a.selected[k++] : 0;
  // Moves the copy only; the prediction keeps its extracted coordinates. The fit reads the copy's
  // partners and subset flags, so it has to come before the two loops that clear them.
  FitSubset(experiment, copy, predictionCount, true);
  for (unsigned i = 0; i < experimentCount; ++i) experiment[i].partner = -1, experiment[i].subsetFlag = 0;
  for (unsigned i = 0; i < predictionCount; ++i) copy[i].partner = -1, copy[i].subsetFlag = 0;
  const SearchState& s = Search();
  return RemapBySuperposition(copy, predictionCount, experiment, experimentCount, s.iterationNumber,
                              s.optimisationPass);
}

// Compares the mapping alone; coordinates differ between the superposed copy and the prediction
// and play no part in convergence.
bool SamePartners(const PositionRecord* a, const PositionRecord* b, unsigned n) {
  for (unsigned i = 0; i < n; ++i)
    if (a[i].partner != b[i].partner) return false;
  return true;
}

// The saved pass's mapping back in both arrays and its subset on the
// prediction side (experiment records outside the mapping unmapped, none
// selected until the final scoring); returns the mapped count.
unsigned RestoreSavedPass(PositionRecord* experiment, unsigned experimentCount, PositionRecord* prediction,
                          unsigned predictionCount) {
  const EngineWorkArea& w = WorkArea();
  // The experiment may hold the partners of a later re-mapping that was not the best or was never
  // searched, so all of them are cleared before the saved ones are entered.
  for (unsigned i = 0; i < experimentCount; ++i) experiment[i].partner = -1, experiment[i].selectedFlag = 0;
  unsigned restored = 0;
  for (unsigned i = 0; i < predictionCount; ++i) {
    PositionRecord& q = prediction[i];
    q.partner = w.savedPartner[i];
    // subsetFlag chooses the pairs that the final fit is made on. selectedFlag starts with the
    // same value and is replaced for mapped records once the restored mapping is scored.
    q.subsetFlag = q.selectedFlag = w.savedSelected[i];
    if (q.partner != -1) {
      experiment[q.partner].partner = static_cast<std::int32_t>(i);
      ++restored;
    }
  }
  return restored;
}

// Scores the restored mapping from the coordinates as extracted (the passes
// moved only their own copies). The pairs within the cut-off are selected
// on both sides, so that a later solution finds the same residues taken in
// the experiment as in the prediction.
double ScoreRestoredMapping(PositionRecord* experiment, PositionRecord* prediction, unsigned predictionCount,
                            unsigned* pairs, double* gRmsd, double* rmsd, double* tm) {
  SearchState& s = Search();
  *pairs = 0;
  *gRmsd = *rmsd = *tm = 0.0;
  // A negative RMSD means the fit failed. The outputs are zero by then, and the 0.0 returned
  // counts as no score.
  if (FitSubset(experiment, prediction, predictionCount, true) < 0.0) return 0.0;
  std::vector<double>& d2 = s.distances;
  std::vector<std::int32_t>& flags = s.flags;
  d2.clear();
  for (unsigned i = 0; i < predictionCount; ++i) {
    // Only records with a partner get a distance from the fit, so they are packed together. The
    // loop after the scoring walks the records in the same order to hand flag k back to the k-th
    // mapped record.
    if (prediction[i].partner != -1) d2.push_back(prediction[i].distance2);
  }
  flags.resize(d2.size());
  const double result = ScoreDistances(d2.data(), static_cast<unsigned>(d2.size()), flags.data(), gRmsd, rmsd, tm, pairs);
  for (unsigned i = 0, k = 0; i < predictionCount; ++i) {
    PositionRecord& q = prediction[i];
    if (q.partner == -1) continue;
    q.selectedFlag = flags[k++];
    experiment[q.partner].selectedFlag = q.selectedFlag;
  }
  return result;
}

// One solution under the request in the search state: the first pass on the
// initial mapping, then, up to maxOptimisations passes, re-mappings on the
// superposed coordinates while the mapping and the TM-score still change.
double SearchOnce(PositionRecord* experiment, unsigned experimentCount, PositionRecord* prediction,
                  unsigned predictionCount, unsigned* mapped, unsigned* pairs, double* gRmsd, double* rmsd,
                  double* tm) {
  SearchState& s = Search();
  *mapped = *pairs = 0;
  *gRmsd = *rmsd = *tm = 0.0;
  // RunPass increments this before it prints or searches, so the first pass is number 1.
  s.optimisationPass = 0;
  EngineLevelPrint(3, "Iter %u: Prediction size=%4d\n", s.iterationNumber, static_cast<int>(predictionCount));
  EngineLevelPrint(3, "Iter %u: Experiment size=%4d\n", s.iterationNumber, static_cast<int>(experimentCount));

  unsigned m = MapResidues(prediction, predictionCount, experiment, experimentCount);
  *mapped = m;
  if (m < kMinMappedResidues) {
    EngineLevelPrint(3, "Iter %u: Less than %d mapped residues - NOTHING DONE!\n", s.iterationNumber,
                     static_cast<int>(kMinMappedResidues));
    return 0.0;
  }
  EnsureWorkCapacity(std::max(experimentCount, predictionCount));
  PositionRecord* copy = WorkArea().optimisationCopy.get();
  const unsigned maxPasses = EngineOptions().maxOptimisations;
  // The copy is needed only for re-mapping. With maxOptimisations 0 the loop ends after its first
  // pass, before anything reads the copy.
  if (maxPasses != 0) std::copy(prediction, prediction + predictionCount, copy);
  SetSearchParameters(experimentCount, m);

  const bool tmDriven = EngineOptions().tmSearch;
  BestPass best;
  double previousTm = 0.0;
  PairArrays& a = s.search;
  for (;;) {
    unsigned fitted = 0;
    const double score = RunPass(a, experiment, experimentCount, prediction, predictionCount, m, pairs, &fitted,
                                 gRmsd, rmsd, tm);
    // A TM-driven pass counts by its TM-score, even when few of its pairs
    // lie within the MaxSub cut-off.
    if ((tmDriven ? fitted : *pairs) <= 2) break;
    // The comparison is strict, so of two equally good passes the earlier is kept. The
    // MaxSub-driven search ranks passes by pairs within the cut-off, the TM-driven one by
    // TM-score.
    if (tmDriven ? *tm > best.tm : *pairs > best.pairs) {
      SavePass(a, prediction, predictionCount);
      best = {true, *pairs, *tm};
    }
    EngineLevelPrint(4, "Opt  %u: Pairs=%4d, RMSD=%6.3f, MAXSUB=%5.3f. Len=%4d. gRMSD=%6.3f, TM=%5.3f\n",
                     s.optimisationPass, static_cast<int>(*pairs), *rmsd, score, static_cast<int>(*mapped),
                     *gRmsd, *tm);
    // The limit counts the first pass too: 0 and 1 both give a single pass, and re-mapping starts
    // with a limit of 2.
    if (s.optimisationPass >= maxPasses) break;
    // previousTm starts at 0.0, so a first pass with a TM-score of 0.001 or more goes on. Later, a
    // step from 0.5123 to 0.5129 changes by 0.0006 and ends the loop.
    if (std::fabs(previousTm - *tm) < 0.001) {
      EngineLevelPrint(5, "Opt  %u: Mapping has converged\n", s.optimisationPass);
      break;
    }
    *mapped = RemapOnSuperposition(a, experiment, experimentCount, copy, predictionCount);
    if (*mapped < kMinMappedResidues) {
      EngineLevelPrint(4, "Opt  %u: Less than %d mapped residues\n", s.optimisationPass,
                       static_cast<int>(kMinMappedResidues));
      break;
    }
    if (SamePartners(copy, prediction, predictionCount)) {
      EngineLevelPrint(5, "Opt  %u: Mapping has converged\n", s.optimisationPass);
      break;
    }
    // Only the partners are taken over. The next pass loads the prediction's extracted
    // coordinates, with the new mapping, and m must follow that mapping because the load closure
    // uses it.
    for (unsigned i = 0; i < predictionCount; ++i) prediction[i].partner = copy[i].partner;
    m = *mapped;
    previousTm = *tm;
  }
  // The loop can end on a pass worse than an earlier one, or after a re-mapping has already
  // changed the partners, so the result is rebuilt from the saved pass and not read from the last
  // one.
  if (!best.saved) return 0.0;
  *mapped = RestoreSavedPass(experiment, experimentCount, prediction, predictionCount);
  return ScoreRestoredMapping(experiment, prediction, predictionCount, pairs, gRmsd, rmsd, tm);
}

}  // namespace

void SelectWithinCutOff(const double* distance2, std::int32_t* subsetFlag, unsigned n, unsigned* count,
                        double cutOff) {
  // SelectByDistance also accumulates a sum, which this rule has no use for. It compares squared
  // values, so a cut-off of 3.5 is passed as 12.25.
  double sum = 0.0;
  *count = SelectByDistance(distance2, subsetFlag, n, cutOff * cutOff, &sum, [](unsigned) {});
}


int SelectWithinBound(const double* distance2, std::int32_t* subsetFlag, unsigned n, unsigned* count,
                      double cutOff, double* rms) {
  return SelectWithinBoundThen(distance2, subsetFlag, n, count, cutOff, rms, [](unsigned) {});
}

double FitSubset(const PositionRecord* experiment, PositionRecord* prediction, unsigned n, bool applyAll) {
  // A record without a partner has nothing to be fitted onto: it is moved
  // but not staged.
  PairArrays& a = Search().records;
  // These arrays are separate from the ones a pass searches in, so a fit made here leaves the
  // pass's selection intact.
  a.Resize(n);
  for (unsigned i = 0; i < n; ++i) {
    const PositionRecord& q = prediction[i];
    a.px[i] = q.x, a.py[i] = q.y, a.pz[i] = q.z;
    if (q.partner >= 0) {
      const PositionRecord& t = experiment[q.partner];
      a.ex[i] = t.x, a.ey[i] = t.y, a.ez[i] = t.z;
    } else {
      // Its own position serves as a placeholder, which keeps array index and record index equal.
      // Its subset entry is 0, so it has no influence on the fit.
      a.ex[i] = q.x, a.ey[i] = q.y, a.ez[i] = q.z;
    }
    a.subset[i] = (q.subsetFlag != 0 && q.partner >= 0) ? 1 : 0;
  }
  StageSubset(a);
  double rmsd = 0.0;
  // Leaves before any record is written: after a failed fit, or without applyAll, the prediction's
  // coordinates and distances are unchanged.
  if (!FitStaged(a, &rmsd) || !applyAll) return rmsd;
  MoveAll(a);
  for (unsigned i = 0; i < n; ++i) {
    PositionRecord& q = prediction[i];
    q.x = a.px[i], q.y = a.py[i], q.z = a.pz[i];
    // For a record without a partner, a.d2 would relate to the placeholder and not to an
    // experiment residue, so its distance2 is left alone.
    if (q.partner >= 0) q.distance2 = a.d2[i];
  }
  return rmsd;
}

double SignificantMaxSub(double score, unsigned pairs) {
  return SignificantScore(score, pairs, EngineOptions().scorePoorAlignments);
}


unsigned CompactMappedRecords(const PositionRecord* records, unsigned n, PositionRecord* destination,
                              unsigned reserve, bool centre) {
  unsigned k = 0;
  for (unsigned i = 0; i < n && k < reserve; ++i) {
    if (records[i].partner == -1) continue;
    PositionRecord& d = destination[k];
    // The assignment below overwrites the whole record. The destination's own distance, seed flag
    // and selected flag are held here and put back, so they survive the copy.
    const double distance2 = d.distance2;
    const int seed = d.seedFlag, selected = d.selectedFlag;
    d = records[i];
    d.distance2 = distance2;
    d.seedFlag = seed, d.selectedFlag = selected;
    // Partners {7, -1, 2} give two copies with partners 0 and 1. Both sides of a mapping must
    // therefore be compacted in corresponding order for the new indices to match.
    d.partner = static_cast<std::int32_t>(k);
    d.subsetFlag = 1;
    ++k;
  }
  // The test on k keeps the centroid from being divided by zero when no record has a partner.
  if (centre && k > 0) {
    double c[3] = {0.0, 0.0, 0.0};
    for (unsigned i = 0; i < k; ++i) c[0] += destination[i].x, c[1] += destination[i].y, c[2] += destination[i].z;
    for (double& v : c) v /= k;
    for (unsigned i = 0; i < k; ++i) destination[i].x -= c[0], destination[i].y -= c[1], destination[i].z -= c[2];
  }
  return k;
}

double MaxSubSearch(PositionRecord* experiment, unsigned experimentCount, PositionRecord* prediction,
                    unsigned predictionCount, unsigned* mapped, unsigned* pairs, double* gRmsd, double* rmsd,
                    double* tm) {
  // SearchOnce takes its distance cut-off from the stored request, so a request left by an earlier
  // SearchSolutions call has to be replaced first.
  Search().request = RequestFromOptions(EngineOptions());
  return SearchOnce(experiment, experimentCount, prediction, predictionCount, mapped, pairs, gRmsd, rmsd, tm);
}

MaxSubResult SearchSolutions(const MaxSubRequest& request, PositionRecord* experiment, unsigned experimentCount,
                             PositionRecord* prediction, unsigned predictionCount) {
  EngineContext& engine = Engine();
  SearchState& s = engine.search();
  s.request = request;
  MaxSubResult out;
  // Each search writes this, including a last one that is rejected, so the result holds the mapped
  // count of the final search. Each accepted solution's own count is in its table entry.
  unsigned* mapped = &out.mapped;
  unsigned* totalPairs = &out.totalPairs;
  double* index = &out.index;
  s.iterationNumber = 1;
  // In the caller's arrays selectedFlag marks a residue as taken by a solution of this call. Marks
  // left from an earlier call would keep those residues out of the first search.
  for (unsigned i = 0; i < experimentCount; ++i) experiment[i].selectedFlag = 0;
  for (unsigned i = 0; i < predictionCount; ++i) prediction[i].selectedFlag = 0;
  // At least one entry is needed because the first solution is read back after the loop to fill
  // the result.
  engine.solutions.Reset(request.solutionCapacity != 0 ? request.solutionCapacity : 1);
  EnsureWorkCapacity(std::max(experimentCount, predictionCount));
  const MaxSubOptions& options = engine.options();
  EngineWorkArea& w = engine.work;
  PositionRecord* ew = w.experimentWork.get();
  PositionRecord* pw = w.predictionWork.get();

  double sum = 0.0;
  for (;;) {
    // Work copies of the residues not yet taken.
    auto copy_free = [](const PositionRecord* from, unsigned n, PositionRecord* to) {
      unsigned k = 0;
      for (unsigned i = 0; i < n; ++i) {
        // If records 1 and 2 of five are taken, the copies 0, 1 and 2 have sourceIndex 0, 3 and 4.
        // Partners found in a search index the work copies and must go through sourceIndex to
        // reach the caller's records.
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
    const double score = SearchOnce(ew, nE, pw, nP, mapped, &pairs, &iterGRmsd, &iterRmsd, &iterTm);

    // A TM-driven search accepts a solution by its TM-score.
    const double measure = options.tmSearch ? iterTm : score;
    // Stored before the acceptance test, so LastSearchEnd also describes a search whose solution
    // was turned down.
    s.end = {*mapped, pairs, measure};
    // A solution is rejected only when it misses both minimums, or when its measure is exactly
    // 0.0. With minimums of 0.2 and 4 pairs, a score of 0.15 passes with 5 pairs and fails with 3.
    if ((measure < options.minSolutionScore && pairs < options.minSolutionPairs) || measure == 0.0) {
      EngineLevelPrint(3, "\n");
      EngineLevelPrint(3, "Exiting iterations at %u / %u - Insignificant MAXSUB scores\n", s.iterationNumber,
                       request.maxSolutions);
      PrintSeparator(3);
      break;
    }
    // The index adds up the running sums and is divided by the number accepted at the end. Scores
    // 0.5 and 0.3 give a sum of 0.8 and an index of (0.5 + 0.8) / 2 = 0.65.
    sum += score;
    *index += sum;
    *totalPairs += pairs;
    ++out.accepted;

    for (unsigned i = 0; i < nE; ++i) {
      if (ew[i].selectedFlag != 0) experiment[ew[i].sourceIndex].selectedFlag = 1;
    }
    for (unsigned i = 0; i < nP; ++i) {
      if (pw[i].selectedFlag != 0) prediction[pw[i].sourceIndex].selectedFlag = 1;
    }
    // The caller's arrays receive the mapping of the first solution only. Later solutions add
    // their selected flags there, and their pairs are found only in the solution table.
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

    MaxSubSolution* solution = engine.solutions.Append(engine.superposition, request.keepPairLists);
    // A solution without a table entry still counts: its score, pairs and taken residues have been
    // recorded above, and only its details are dropped.
    if (solution != nullptr) {
      if (solution->pairs) {
        for (unsigned i = 0; i < nP; ++i) {
          // The list holds the pairs within the cut-off, not the whole mapping, and stores indices
          // into the caller's arrays next to the residue indices.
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

    // A solution that took no residue leaves the same ones to search again.
    if (pairs == 0 || predictionCount <= *totalPairs + 2) {
      // At most two prediction residues are left, too few for a further solution: with 100
      // residues, 98 matched pairs end the run.
      EngineLevelPrint(3, "\n");
      EngineLevelPrint(3, "Exiting iterations at %u / %u - No more subsets (%u / %u matched)\n", s.iterationNumber,
                       request.maxSolutions, *totalPairs, predictionCount);
      PrintSeparator(3);
      break;
    }
    // Tested after a solution has been accepted, so one search is made even when maxSolutions is
    // 0.
    if (s.iterationNumber >= request.maxSolutions) break;
    ++s.iterationNumber;
  }

  out.score = sum;
  if (out.accepted != 0) {
    // An accepted first solution always has an entry, as the table was reset with room for at
    // least one. Later searches have changed the current superposition, so the first one's is put
    // back from here.
    const MaxSubSolution* first = engine.solutions.Get(1);
    CopySuperposition(*first->transform, &engine.superposition);
    out.transform = *first->transform;
    out.tm = first->tmScore;
    out.gRmsd = first->globalRmsd;
    out.rmsd = first->rmsd;
    *index /= out.accepted;
  }
  if (request.firstPairs != nullptr) {
    // Cleared even when nothing was accepted, so a reused list does not keep pairs of the previous
    // call.
    request.firstPairs->clear();
    const MaxSubSolution* first = engine.solutions.Get(1);
    if (first != nullptr && first->pairs) request.firstPairs->pairs = first->pairs->pairs;
  }
  // Comes last because Take hands the table's contents over, and the first solution's transform
  // and pairs are read from the table above.
  if (request.keepSolutions) out.solutions = engine.solutions.Take();
  return out;
}

SearchEnd LastSearchEnd() { return Search().end; }

// The request built from the options leaves keepSolutions false, so the solutions stay in the
// engine's table, where they can be read until the next search resets it.
double MaxSubSolutions(PositionRecord* experiment, unsigned experimentCount, PositionRecord* prediction,
                       unsigned predictionCount, unsigned* mapped, double* gRmsd, double* rmsd,
                       unsigned* totalPairs, double* tm, double* index) {
  const MaxSubResult r =
      SearchSolutions(RequestFromOptions(EngineOptions()), experiment, experimentCount, prediction, predictionCount);
  *mapped = r.mapped;
  *totalPairs = r.totalPairs;
  *gRmsd = r.gRmsd;
  *rmsd = r.rmsd;
  *tm = r.tm;
  *index = r.index;
  return r.score;
}

}  // namespace pelorvaine
