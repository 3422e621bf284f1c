// MaxSub search: seeded subset growth by repeated least-squares fits, the
// MaxSub and TM-score kernels, and the multi-solution driver.
#include "compare/maxsub_search.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "compare/residue_mapping.h"
#include "support/superpose.h"

namespace pelorvaine {

namespace {

// Parameters of the running search, set at the start of every MaxSubSearch.
struct SearchState {
  unsigned tmNormLength = 1;
  double tmD0 = 0.5;
  double tmD02 = 0.25;
  double searchCutOff = 0.5;
  double searchCutOff2 = 0.25;
  unsigned maxSubNormLength = 1;
  unsigned iterationNumber = 0;
  unsigned optimisationPass = 0;
  std::vector<unsigned> order;  // ordering storage of the RMSD-bounded selection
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

void ResetSubsetToSeed(PositionRecord* p, unsigned n) {
  for (unsigned i = 0; i < n; ++i) p[i].subsetFlag = p[i].seedFlag;
}

void CopySubsetToSelected(PositionRecord* p, unsigned n) {
  for (unsigned i = 0; i < n; ++i) p[i].selectedFlag = p[i].subsetFlag;
}

void MarkWindow(PositionRecord* p, unsigned n, unsigned start, unsigned length) {
  for (unsigned i = 0; i < n; ++i) {
    const int in = (i >= start && i < start + length) ? 1 : 0;
    p[i].seedFlag = p[i].subsetFlag = in;
  }
}

// Stages the selected pairs, fits, and (with applyAll) moves every
// prediction record; `ok` reports the fit's success for the TM kernel.
double StageAndFit(const PositionRecord* e, PositionRecord* p, unsigned n, int applyAll, bool rotationOnly,
                   bool* ok) {
  EnsureWorkCapacity(n);
  EngineWorkArea& w = WorkArea();
  int k = 0;
  for (unsigned i = 0; i < n; ++i) {
    // A record without a partner has nothing to be fitted onto.
    if (p[i].subsetFlag == 0 || p[i].partner < 0) continue;
    const PositionRecord& q = e[p[i].partner];
    w.experimentX[k] = q.x, w.experimentY[k] = q.y, w.experimentZ[k] = q.z;
    w.predictionX[k] = p[i].x, w.predictionY[k] = p[i].y, w.predictionZ[k] = p[i].z;
    ++k;
  }
  CurrentSuperposition& s = Superposition();
  double r = 0.0;
  if (rotationOnly) {
    *ok = SuperposeRotation(&k, w.experimentX.get(), w.experimentY.get(), w.experimentZ.get(),
                            w.predictionX.get(), w.predictionY.get(), w.predictionZ.get(), s.currentRotation,
                            s.experimentCentre, s.predictionCentre) != 0;
  } else {
    r = SuperposeRmsd(k, w.experimentX.get(), w.experimentY.get(), w.experimentZ.get(), w.predictionX.get(),
                      w.predictionY.get(), w.predictionZ.get(), 1, s.currentRotation, s.experimentCentre,
                      s.predictionCentre);
    *ok = r >= 0.0;
  }
  if (!*ok || applyAll == 0) return r;
  const double* m = s.currentRotation;
  const double* pc = s.predictionCentre;
  const double* ec = s.experimentCentre;
  for (unsigned i = 0; i < n; ++i) {
    PositionRecord& q = p[i];
    const double dx = q.x - pc[0], dy = q.y - pc[1], dz = q.z - pc[2];
    q.x = m[0] * dx + m[1] * dy + m[2] * dz + ec[0];
    q.y = m[3] * dx + m[4] * dy + m[5] * dz + ec[1];
    q.z = m[6] * dx + m[7] * dy + m[8] * dz + ec[2];
    if (q.partner >= 0) {
      const PositionRecord& t = e[q.partner];
      const double ex = q.x - t.x, ey = q.y - t.y, ez = q.z - t.z;
      q.distance2 = ex * ex + ey * ey + ez * ez;
    }
  }
  return r;
}

}  // namespace

unsigned CurrentIterationNumber() { return Search().iterationNumber; }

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

double SimilarityDistanceLimit(unsigned n) { return 1.5 * std::pow(static_cast<double>(n), 0.3) + 3.5; }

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

void SelectWithinCutOff(PositionRecord* prediction, unsigned n, unsigned* count, double cutOff) {
  const double c2 = cutOff * cutOff;
  unsigned c = 0;
  for (unsigned i = 0; i < n; ++i) {
    const int in = prediction[i].distance2 <= c2 ? 1 : 0;
    prediction[i].subsetFlag = in;
    c += static_cast<unsigned>(in);
  }
  *count = c;
}

int SelectWithinBound(PositionRecord* prediction, unsigned n, unsigned* count, double cutOff, double* rms) {
  const double c2 = cutOff * cutOff;
  unsigned c = 0;
  double sum = 0.0;
  if (maxSubOptions.rmsdBoundSelection == 0) {
    for (unsigned i = 0; i < n; ++i) {
      const double d2 = prediction[i].distance2;
      const int in = d2 <= c2 ? 1 : 0;
      prediction[i].subsetFlag = in;
      if (in != 0) ++c, sum += d2;
    }
  } else {
    // Increasing distance; ties in any order, as near-equal distances may be.
    std::vector<unsigned>& order = Search().order;
    order.resize(n);
    for (unsigned i = 0; i < n; ++i) {
      order[i] = i;
      prediction[i].subsetFlag = 0;
    }
    std::sort(order.begin(), order.end(), [prediction](unsigned a, unsigned b) {
      if (prediction[a].distance2 != prediction[b].distance2) return prediction[a].distance2 < prediction[b].distance2;
      return a < b;
    });
    for (unsigned i : order) {
      const double d2 = prediction[i].distance2;
      if ((sum + d2) / static_cast<double>(c + 1) > c2) break;
      prediction[i].subsetFlag = 1;
      ++c, sum += d2;
    }
  }
  *count = c;
  if (c <= 2) {
    *rms = 0.0;
    return 0;
  }
  *rms = std::sqrt(sum / static_cast<double>(c));
  return 1;
}

double FitSubset(const PositionRecord* experiment, PositionRecord* prediction, unsigned n, int applyAll) {
  bool ok = false;
  return StageAndFit(experiment, prediction, n, applyAll, false, &ok);
}

int FitAndScoreTm(const PositionRecord* experiment, PositionRecord* prediction, unsigned n, double* score) {
  bool ok = false;
  StageAndFit(experiment, prediction, n, 1, true, &ok);
  if (!ok) {
    *score = 0.0;
    return 0;
  }
  const SearchState& s = Search();
  double t = 0.0;
  for (unsigned i = 0; i < n; ++i) t += 1.0 / (1.0 + prediction[i].distance2 / s.tmD02);
  *score = t / static_cast<double>(s.tmNormLength);
  return 1;
}

double SignificantMaxSub(double score, unsigned pairs) {
  if (maxSubOptions.scorePoorAlignments != 0) return score;
  if (pairs >= 40 || (pairs >= 25 && score >= 0.125)) return score;
  return 0.0;
}

namespace {

// Scores prediction records already moved onto their partners: pairs are
// the records within the search cut-off (strictly), marked in selectedFlag
// when setFlags is set. Records without a partner take no part.
double ScoreMovedRecords(PositionRecord* prediction, unsigned n, int setFlags, double* gRmsd, double* rmsd,
                         double* tm, unsigned* pairs) {
  const SearchState& s = Search();
  double a = 0.0, t = 0.0, b = 0.0, sum = 0.0;
  unsigned mapped = 0, count = 0;
  for (unsigned i = 0; i < n; ++i) {
    PositionRecord& q = prediction[i];
    if (q.partner == -1) continue;
    const double d2 = q.distance2;
    ++mapped;
    a += d2;
    t += 1.0 / (1.0 + d2 / s.tmD02);
    const bool pair = d2 < s.searchCutOff2;
    if (pair) {
      ++count;
      b += d2;
      sum += 1.0 / (1.0 + d2 / s.searchCutOff2);
    }
    if (setFlags != 0) q.selectedFlag = pair ? 1 : 0;
  }
  *pairs = count;
  *gRmsd = mapped > 0 ? std::sqrt(a / static_cast<double>(mapped)) : 0.0;
  double score = 0.0;
  if (count > 0) {
    *rmsd = std::sqrt(b / static_cast<double>(count));
    score = SignificantMaxSub(sum / static_cast<double>(s.maxSubNormLength), count);
  }
  *tm = t / static_cast<double>(s.tmNormLength);
  return score;
}

}  // namespace

double ScoreSubset(const PositionRecord* experiment, PositionRecord* prediction, unsigned n, double* gRmsd,
                   double* rmsd, double* tm, unsigned* pairs, int setFlags) {
  *gRmsd = *rmsd = *tm = 0.0;
  *pairs = 0;
  for (unsigned i = 0; i < n; ++i) prediction[i].subsetFlag = prediction[i].selectedFlag;
  if (FitSubset(experiment, prediction, n, 1) < 0.0) return 0.0;
  return ScoreMovedRecords(prediction, n, setFlags, gRmsd, rmsd, tm, pairs);
}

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
  double score = 0.0;
  unsigned pairs = 0;
  double rmsd = 0.0, gRmsd = 0.0, tm = 0.0;
};

PassResult MaxSubDrivenSearch(PositionRecord* e, PositionRecord* p, unsigned m) {
  const SearchState& s = Search();
  const double d = s.searchCutOff;
  PassResult best;
  EngineLevelPrint(4, "Opt  %u: Distance Cut-off %.3f\n", s.optimisationPass, d);
  ForEachSeedWindow(m, maxSubOptions.seedHalvings, [&](unsigned start, unsigned length) {
    MarkWindow(p, m, start, length);
    unsigned count = 0;
    double rms = 0.0;
    for (int k = 1; k <= 4; ++k) {
      if (FitSubset(e, p, m, 1) < 0.0) continue;
      const double t = d * k * 0.25;
      if (t < 0.5) continue;
      SelectWithinBound(p, m, &count, t, &rms);
      if (count <= 2) ResetSubsetToSeed(p, m);
    }
    for (int x = 0; x < kMaxExtensions; ++x) {
      const unsigned previous = count;
      if (FitSubset(e, p, m, 1) < 0.0) break;
      SelectWithinBound(p, m, &count, d, &rms);
      if (count <= 2) {
        ResetSubsetToSeed(p, m);
        break;
      }
      if (count <= previous) break;
    }
    if (FitSubset(e, p, m, 1) >= 0.0) SelectWithinBound(p, m, &count, d, &rms);
    if (count > 3 && (count > best.pairs || (count == best.pairs && rms < best.rmsd))) {
      best.pairs = count;
      best.rmsd = rms;
      CopySubsetToSelected(p, m);
      if (best.pairs == m) {
        EngineLevelPrint(4, "Complete maxsub found\n");
        return false;
      }
    }
    return true;
  });
  return best;
}

PassResult TmDrivenSearch(PositionRecord* e, PositionRecord* p, unsigned m) {
  const SearchState& s = Search();
  const double c = maxSubOptions.distanceCutOff != 0.0 ? maxSubOptions.distanceCutOff : AutomaticDistanceCutOff(m, 1);
  PassResult best;
  EngineLevelPrint(4, "Opt  %u: Distance Cut-off %.3f\n", s.optimisationPass, c);
  auto keep_if_better = [&](double score) {
    if (score <= best.tm) return;
    best.tm = score;
    unsigned n = 0;
    for (unsigned i = 0; i < m; ++i) n += p[i].subsetFlag != 0 ? 1u : 0u;
    best.pairs = n;
    CopySubsetToSelected(p, m);
  };
  ForEachSeedWindow(m, maxSubOptions.seedHalvings, [&](unsigned start, unsigned length) {
    MarkWindow(p, m, start, length);
    unsigned count = 0;
    double score = 0.0;
    for (int k = 1; k <= 4; ++k) {
      if (FitAndScoreTm(e, p, m, &score) == 0) continue;
      keep_if_better(score);
      SelectWithinCutOff(p, m, &count, c * k * 0.25);
      if (count <= 2) ResetSubsetToSeed(p, m);
    }
    for (int x = 0; x < kMaxExtensions; ++x) {
      const unsigned previous = count;
      if (FitAndScoreTm(e, p, m, &score) == 0) break;
      keep_if_better(score);
      SelectWithinCutOff(p, m, &count, c);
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
  PositionRecord* e = w.experimentSubset.get();
  PositionRecord* p = w.predictionSubset.get();

  // One pass: the re-mapping passes of the iterative optimisation need the
  // local aligner and are not run.
  ++s.optimisationPass;
  CompactMappedRecords(experiment, experimentCount, e, m, 0);
  CompactMappedRecords(prediction, predictionCount, p, m, 0);
  EngineLevelPrint(4, "Opt  %u: Experiment and Prediction share %d C-alpha atoms\n", s.optimisationPass,
                   static_cast<int>(m));
  const bool tmDriven = maxSubOptions.tmSearch != 0;
  const PassResult pass = tmDriven ? TmDrivenSearch(e, p, m) : MaxSubDrivenSearch(e, p, m);
  *pairs = pass.pairs;
  *rmsd = pass.rmsd;
  double score = 0.0;
  if (pass.pairs == 0) {
    *rmsd = 0.0;
    EngineLevelPrint(3, "Failed to find a subset!\n");
  } else {
    score = ScoreSubset(e, p, m, gRmsd, rmsd, tm, pairs, tmDriven ? 0 : 1);
  }
  if (*pairs <= 2) return 0.0;
  // The first pass is always better than none: save its mapping and subset.
  for (unsigned i = 0, k = 0; i < predictionCount; ++i) {
    w.savedPartner[i] = prediction[i].partner;
    w.savedSelected[i] = prediction[i].partner != -1 ? p[k++].selectedFlag : 0;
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
  // Refit from the coordinates as extracted: the search moved only its
  // compacted copies.
  if (FitSubset(experiment, prediction, predictionCount, 1) < 0.0) return 0.0;
  return ScoreMovedRecords(prediction, predictionCount, 1, gRmsd, rmsd, tm, pairs);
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
