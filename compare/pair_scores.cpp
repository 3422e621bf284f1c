// Scores of one structure against one other: RMSD, URMSD, GDT and MaxSub.
#include "compare/pair_scores.h"

#include <cmath>
#include <vector>

#include "compare/maxsub_search.h"
#include "compare/residue_mapping.h"
#include "pdb/chain.h"
#include "pdb/chain_stats.h"
#include "support/geometry.h"
#include "support/superpose.h"

namespace pelorvaine {

namespace {

// Turns two structures, or one structure and a reference held by the engine, into a single
// similarity number. The RMSD family extracts position records, pairs them and fits the pairs,
// while the MaxSub and GDT family hands the records to the multi-solution search and reads its
// result. Both work through per-thread engine storage: the compacted pairs, the current
// superposition and the last unit-vector rotation stay there until a later call overwrites them.
// Results must therefore be copied out before the next comparison. The energy variants also store
// their value in the chain's totals.
PairScoreState& State() { return Engine().pairScores(); }

// Sets the engine level for the lifetime of the guard.
class EngineLevelGuard {
 public:
  // saved_ is initialised before the body runs, so it holds the level from before the change.
  // Guards can nest, each restoring what it found.
  explicit EngineLevelGuard(int level) : saved_(EngineLevel()) { SetEngineLevel(level); }
  ~EngineLevelGuard() { SetEngineLevel(saved_); }
  // A copy would restore the level a second time, at the end of its own lifetime.
  EngineLevelGuard(const EngineLevelGuard&) = delete;
  EngineLevelGuard& operator=(const EngineLevelGuard&) = delete;

 private:
  int saved_;
};

// For callers that go straight to mapping or searching. Callers of PairChains use plain
// ExtractPositions, because PairChains stores the name codes itself.
PositionArray ExtractWithNameCodes(Chain& chain, bool backbone) {
  PositionArray records = ExtractPositions(chain, backbone);
  StoreResidueNameCodes(chain, records, backbone);
  return records;
}

// Records of both sides as fitted: pair k is (experiment[prediction[k].partner], prediction[k]).
struct Pairing {
  // Borrowed pointers: into the engine's subset arrays after MapAndCompact, or into the caller's
  // own arrays when PairChains pairs by position. The arrays must outlive the Pairing.
  PositionRecord* experiment = nullptr;
  PositionRecord* prediction = nullptr;
  unsigned count = 0;
};

// Maps prediction onto experiment and compacts the pairs into the engine's
// subset arrays.
Pairing MapAndCompact(PositionArray& experiment, PositionArray& prediction) {
  Pairing p;
  p.count = MapResidues(prediction.data(), prediction.count, experiment.data(), experiment.count);
  EngineWorkArea& w = WorkArea();
  p.experiment = w.experimentSubset.get();
  p.prediction = w.predictionSubset.get();
  CompactMappedRecords(experiment.data(), experiment.count, p.experiment, p.count, false);
  CompactMappedRecords(prediction.data(), prediction.count, p.prediction, p.count, false);
  return p;
}

// True when record k of one array stands for the same atom of the same
// residue as record k of the other, at every position: only then is pairing
// by position the same as mapping by residue number.
bool SameResiduesInOrder(const PositionArray& ra, const PositionArray& rb) {
  // Equal counts alone prove nothing: residues 5, 6, 7 against 6, 7, 8 have the same count, yet
  // pairing by position would match 5 with 6. Two empty arrays pass and give a Pairing of count 0.
  if (ra.count != rb.count) return false;
  for (unsigned k = 0; k < ra.count; ++k) {
    const PositionRecord& x = ra.records[k];
    const PositionRecord& y = rb.records[k];
    if (x.key != y.key || x.residueNameCode != y.residueNameCode) return false;
  }
  return true;
}

// Position by position when both arrays hold the same residues in the same
// order; by mapping otherwise, as the list modes do.
Pairing PairChains(Chain& a, PositionArray& ra, Chain& b, PositionArray& rb, bool backbone) {
  StoreResidueNameCodes(a, ra, backbone);
  StoreResidueNameCodes(b, rb, backbone);
  if (!SameResiduesInOrder(ra, rb)) return MapAndCompact(ra, rb);
  Pairing p;
  p.experiment = ra.data();
  p.prediction = rb.data();
  p.count = rb.count;
  for (unsigned k = 0; k < rb.count; ++k) {
    // Gives the records the form that compacted ones have, so later code can follow partner and
    // subsetFlag without knowing which way the pairs were made.
    rb.records[k].partner = static_cast<std::int32_t>(k);
    rb.records[k].subsetFlag = 1;
  }
  return p;
}

// C-alpha ordinal of every record of an array: the number of C-alpha
// records before it.
std::vector<int> CalphaOrdinals(const PositionArray& records) {
  std::vector<int> ordinal(records.count);
  int count = 0;
  for (unsigned i = 0; i < records.count; ++i) {
    // The ordinal is stored before counting, so a C-alpha does not count itself. Atom indices 0,
    // 1, 2, 0, 1 give ordinals 0, 0, 1, 1, 1, and the two C-alphas get 0 and 1.
    ordinal[i] = count;
    if (records.records[i].atomIndex == 1) ++count;
  }
  return ordinal;
}

// -sqrt(S / N): S sums t^2 - distance2 over the fitted pairs closer than t.
double ProximityEnergy(PositionArray& reference, Chain& chain, double threshold) {
  if (reference.count == 0) return 0.0;
  PositionArray records = ExtractWithNameCodes(chain, 0);
  const Pairing p = MapAndCompact(reference, records);
  // Two points leave the rotation undetermined. Failures return 0.0, the least favourable value
  // here, because every real result is zero or negative.
  if (p.count <= 2) return 0.0;
  if (FitSubset(p.experiment, p.prediction, p.count, true) < 0.0) return 0.0;
  const double t2 = threshold * threshold;
  double sum = 0.0;
  for (unsigned k = 0; k < p.count; ++k) {
    // With a threshold of 3, a pair at squared distance 4 adds 5, while one at 16 would give -7
    // and is skipped. Distant pairs thus add nothing instead of cancelling close ones.
    const double v = t2 - p.prediction[k].distance2;
    if (v >= 0.0) sum += v;
  }
  // Divides by all reference records, not just the fitted pairs, so a chain that covers little of
  // the reference scores weakly. A sum of 10 over 10 reference records gives -1.
  return -std::sqrt(sum / static_cast<double>(reference.count));
}

MaxSubResult RunSolutions(const MaxSubRequest& request, PositionArray& experiment, PositionArray& prediction) {
  return SearchSolutions(request, experiment.data(), experiment.count, prediction.data(), prediction.count);
}

MaxSubResult RunSolutions(PositionArray& experiment, PositionArray& prediction) {
  return RunSolutions(RequestFromOptions(EngineOptions()), experiment, prediction);
}

// The square makes good matches count more than proportionally: a score of 0.5 gives -0.25 and a
// score of 1 gives -1. With useTm the TM-score of the first solution is used, otherwise the sum
// over all accepted solutions.
double MaxSubEnergy(PositionArray& experiment, Chain& prediction, bool useTm) {
  PositionArray records = ExtractWithNameCodes(prediction, 0);
  const MaxSubResult r = RunSolutions(experiment, records);
  const double s = useTm ? r.tm : r.score;
  return -s * s;
}

// Moves every prediction record by the transform; a record with a partner
// gets its squared distance to it.
void MoveByTransform(const SuperpositionTransform& t, const PositionArray& a, PositionArray& b) {
  for (unsigned i = 0; i < b.count; ++i) {
    PositionRecord& q = b.records[i];
    double p[3] = {q.x, q.y, q.z};
    ApplyTransform(t, p, p);
    q.x = p[0], q.y = p[1], q.z = p[2];
    // Unpaired records are moved too, but have no partner to measure against; their distance2
    // keeps its old value, so readers must test partner first.
    if (q.partner == -1) continue;
    const PositionRecord& e = a.records[q.partner];
    q.distance2 = (q.x - e.x) * (q.x - e.x) + (q.y - e.y) * (q.y - e.y) + (q.z - e.z) * (q.z - e.z);
  }
}

// The GDT kernel: after the search, refits on the MaxSub set and averages
// the percentages of experiment residues within gdtBase / 4, / 2, x 1 and
// x 2; 0.0 when no solution was found or the fit fails. A TM-driven
// solution with fewer than 3 pairs within the cut-off has no set to refit
// on: its own superposition stands.
double GdtAfterSearch(const MaxSubResult& r, PositionArray& a, PositionArray& b) {
  if (r.accepted == 0) return 0.0;
  unsigned selected = 0;
  for (unsigned i = 0; i < b.count; ++i) {
    // The search leaves its MaxSub set in selectedFlag. Copying it to subsetFlag makes that set
    // the basis of the refit, so this function must follow a search on the same two arrays.
    b.records[i].subsetFlag = b.records[i].selectedFlag;
    if (b.records[i].selectedFlag != 0 && b.records[i].partner != -1) ++selected;
  }
  if (selected < 3) {
    MoveByTransform(r.transform, a, b);
  } else if (FitSubset(a.data(), b.data(), b.count, true) < 0.0) {
    return 0.0;
  }
  // The cut-off starts at a quarter of the base and doubles at the end of each round: a base of 4
  // gives 1, 2, 4 and 8.
  double cut = EngineOptions().gdtBase * 0.25;
  double sum = 0.0;
  for (int step = 0; step < 4; ++step) {
    const double cut2 = cut * cut;
    unsigned count = 0;
    for (unsigned i = 0; i < b.count; ++i) {
      if (b.records[i].partner != -1 && b.records[i].distance2 < cut2) ++count;
    }
    // The denominator is the full experiment count, so residues without a partner count as misses
    // at every cut-off. With 100 residues and 40, 60, 80 and 100 of them within the four cut-offs,
    // the result is 70.
    const double percent = count * 100.0 / static_cast<double>(a.count);
    EngineLevelPrint(2, "Percentage aligned at distance %.3f = %.2f\n", cut, percent);
    sum += percent;
    cut *= 2.0;
  }
  return sum * 0.25;
}

}  // namespace

// Points into the engine's state. The rotation changes whenever UnitVectorRmsd gets as far as its
// fit; an early return for too few C-alphas leaves the previous one in place.
const double* UrmsdRotation() { return State().urmsdRotation; }

// Compares chain directions instead of positions: the C-alpha pairs are copied out, turned into
// unit vectors between neighbours, and those vectors are superposed. The fit writes to its own
// rotation and local centres, so the current superposition survives for the caller to copy
// afterwards.
double UnitVectorRmsd(const PositionRecord* experiment, const PositionRecord* prediction, unsigned count) {
  EnsureWorkCapacity(count);
  EngineWorkArea& w = WorkArea();
  double* ex = w.experimentX.get();
  double* ey = w.experimentY.get();
  double* ez = w.experimentZ.get();
  double* px = w.predictionX.get();
  double* py = w.predictionY.get();
  double* pz = w.predictionZ.get();
  unsigned m = 0;
  for (unsigned k = 0; k < count; ++k) {
    const PositionRecord& p = prediction[k];
    // Backbone records hold other atoms as well; only C-alphas may form the trace whose directions
    // are compared.
    if (p.atomIndex != 1 || p.partner < 0) continue;
    const PositionRecord& e = experiment[p.partner];
    ex[m] = e.x, ey[m] = e.y, ez[m] = e.z;
    px[m] = p.x, py[m] = p.y, pz[m] = p.z;
    ++m;
  }
  // Four points make three vectors, the fewest accepted. The 0.0 returned here also means that no
  // rotation was computed.
  if (m <= 3) return 0.0;
  // Consecutive in the copied order; numbering and chain breaks are not consulted.
  auto to_unit_vectors = [m](double* x, double* y, double* z) {
    // Works in place: step k reads points k and k + 1 and overwrites only k, so the next step
    // still finds its points intact. The m points become m - 1 vectors.
    for (unsigned k = 0; k + 1 < m; ++k) {
      double d[3] = {x[k + 1] - x[k], y[k + 1] - y[k], z[k + 1] - z[k]};
      const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      // Coinciding neighbours would cause a division by zero, so such a tiny vector is left at its
      // own length.
      if (length > 1e-6) {
        for (double& v : d) v /= length;
      }
      x[k] = d[0], y[k] = d[1], z[k] = d[2];
    }
  };
  to_unit_vectors(ex, ey, ez);
  to_unit_vectors(px, py, pz);
  double c1[3], c2[3];
  return SuperposeRmsd(static_cast<int>(m - 1), ex, ey, ez, px, py, pz, true, State().urmsdRotation, c1, c2);
}

double RmsdVsReference(Chain& chain, unsigned* pairs, double* urmsd, bool backbone, unsigned urmsdWord,
                       SuperpositionTransform* transform) {
  *urmsd = 0.0;
  ReferenceSlot& slot = RmsdReferenceSlot();
  // Failures are negative, never 0.0, so that the list modes rank them last.
  if (slot.count == 0) return -1.0;
  // Set only after the empty-slot return; the destructor restores the old level on each of the
  // returns below.
  EngineLevelGuard level(0);
  PositionArray records = ExtractWithNameCodes(chain, backbone);
  const Pairing p = MapAndCompact(slot, records);
  *pairs = p.count;
  if (p.count <= 2) return -1.0;
  const double rmsd = FitSubset(p.experiment, p.prediction, p.count, false);
  if (rmsd < 0.0) return rmsd;
  if ((urmsdWord & kUrmsdCompute) != 0) *urmsd = UnitVectorRmsd(p.experiment, p.prediction, p.count);
  // The fit used all backbone atoms, but callers are told the number of residues, so only the
  // C-alpha pairs are counted.
  if (backbone) *pairs = CountCalphaRecords(p.prediction, p.count);
  if (transform != nullptr) CopyCurrentSuperposition(transform);
  return rmsd;
}

// Fits the paired records of two chains and, on request, lists the pairs, computes the URMSD and
// combines its rotation with the fitted one. When listPairs is set, pairList must be a valid,
// empty list: pairs are appended and its length becomes the reported count.
double RmsdOfChains(Chain& experiment, Chain& prediction, unsigned* pairs, SuperpositionTransform* transform,
                    SolutionPairList* pairList, double* urmsd, bool listPairs, bool backbone, unsigned urmsdWord) {
  *urmsd = 0.0;
  PositionArray a = ExtractPositions(experiment, backbone);
  PositionArray b = ExtractPositions(prediction, backbone);
  const Pairing p = PairChains(experiment, a, prediction, b, backbone);
  *pairs = p.count;
  if (p.count <= 2) {
    EngineLevelPrint(2, "RMSD failed, insufficient equivalent atoms in Chains (%d)\n", static_cast<int>(p.count));
    return -1.0;
  }
  const double rmsd = FitSubset(p.experiment, p.prediction, p.count, true);
  if (rmsd < 0.0) {
    EngineLevelPrint(2, "RMSD failed, unable to converge\n");
  } else if (listPairs) {
    // sourceIndex refers to the arrays before compaction, so the ordinals are built over a and b,
    // not over the paired records.
    const std::vector<int> aOrdinal = CalphaOrdinals(a);
    const std::vector<int> bOrdinal = CalphaOrdinals(b);
    for (unsigned k = 0; k < p.count; ++k) {
      const PositionRecord& q = p.prediction[k];
      if (backbone && q.atomIndex != 1) continue;
      const PositionRecord& e = p.experiment[q.partner];
      SolutionPair pair;
      pair.predictionIndex = bOrdinal[q.sourceIndex];
      pair.experimentIndex = aOrdinal[e.sourceIndex];
      pair.predictionResidue = q.residueIndex;
      pair.experimentResidue = e.residueIndex;
      pairList->append(pair);
    }
  }
  // Runs even when the fit failed, so *urmsd can be filled in although the function returns a
  // negative RMSD.
  if ((urmsdWord & kUrmsdCompute) != 0) *urmsd = UnitVectorRmsd(p.experiment, p.prediction, p.count);
  if (rmsd < 0.0) return rmsd;
  if (listPairs) {
    *pairs = pairList->count();
  } else if (backbone) {
    *pairs = CountCalphaRecords(p.prediction, p.count);
  }
  // Needs kUrmsdCompute as well: without it *urmsd is still 0.0 and the fitted rotation stays.
  // Both rotations are multiplied as quaternions and the product replaces the current rotation,
  // before it is printed and copied out.
  if ((urmsdWord & kUrmsdRotationAfter) != 0 && *urmsd != 0.0) {
    double* current = Superposition().currentRotation;
    double qu[4], qr[4], q[4];
    MatrixToQuaternion(State().urmsdRotation, qu);
    MatrixToQuaternion(current, qr);
    QuaternionProduct(qu, qr, q);
    QuaternionToMatrix(q, current);
  }
  PrintCurrentSuperposition(4);
  CopyCurrentSuperposition(transform);
  return rmsd;
}

double GdtOfRecords(PositionArray& experiment, PositionArray& prediction) {
  const MaxSubResult r = RunSolutions(experiment, prediction);
  // Must come after the search, whose flags and partners in the prediction records it reads. Those
  // records may also be moved on the way.
  return GdtAfterSearch(r, experiment, prediction);
}

double GdtOfChains(Chain& experiment, Chain& prediction) {
  PositionArray a = ExtractWithNameCodes(experiment, 0);
  PositionArray b = ExtractWithNameCodes(prediction, 0);
  return GdtOfRecords(a, b);
}

// Scores one model against the experiment stored in the engine. With an empty slot it returns
// before writing to its output arguments, so the caller must initialise them.
double MaxSubVsExperiment(Chain& chain, double* rmsd, unsigned* pairs, double* tmScore, unsigned* count1,
                          unsigned* count2, double* msi, SuperpositionTransform* transform) {
  EngineContext& engine = Engine();
  ReferenceSlot& slot = engine.experimentSlot;
  if (slot.count == 0) return 0.0;
  MaxSubRequest request = RequestFromOptions(engine.options());
  // The stored experiment brings its own cut-off and number of solutions, which take precedence
  // over those from the general options.
  request.distanceCutOff = engine.experimentCutOff;
  request.maxSolutions = engine.experimentSolutions;
  // Every model of a one-against-list run is scored.
  request.scorePoorAlignments = true;
  PositionArray records = ExtractWithNameCodes(chain, 0);
  const MaxSubResult r = RunSolutions(request, slot, records);
  *rmsd = r.rmsd;
  *pairs = r.totalPairs;
  *tmScore = r.tm;
  *msi = r.index;
  *count1 = *count2 = 0;
  if (transform != nullptr) *transform = r.transform;
  return r.score;
}

double MaxSubOfChains(Chain& experiment, Chain& prediction, PairwiseMaxSubResult* result) {
  MaxSubRequest request = RequestFromOptions(EngineOptions());
  request.keepPairLists = true;
  request.keepSolutions = true;
  // Makes room in the table for as many solutions as may be accepted, so that none is counted
  // without being kept.
  if (request.maxSolutions > 1) request.solutionCapacity = request.maxSolutions;
  result->pairList = std::make_unique<SolutionPairList>();
  PositionArray a = ExtractWithNameCodes(experiment, 0);
  PositionArray b = ExtractWithNameCodes(prediction, 0);
  MaxSubResult r = RunSolutions(request, a, b);
  result->maxSubScore = r.score;
  result->pairs = r.totalPairs;
  // Guards the front() below, since the solutions are empty when nothing was accepted. In that
  // case tmScore, msi, mappedCount and transform keep whatever the caller's result held.
  if (r.accepted != 0) {
    result->tmScore = r.tm;
    result->msi = r.index;
    result->mappedCount = r.solutions.front().mappedCount;
    if (request.maxSolutions > 1) {
      EngineLevelPrint(2, "Total: Pairs=%4d. MAXSUB=%5.3f. MSI=%5.3f\n", static_cast<int>(r.totalPairs), r.score,
                       r.index);
    }
    result->transform = std::make_unique<SuperpositionTransform>(r.transform);
  }
  // Moved last, because mappedCount is read from the first solution above. The matched pairs
  // travel inside these solutions; result->pairList stays empty.
  result->solutions = std::move(r.solutions);
  return r.score;
}

double ProximityEnergyVsTerm(Chain& chain, double threshold) {
  EngineLevelGuard level(0);
  const double value = ProximityEnergy(RmsdTermSlot(), chain, threshold);
  ChainTotals(chain).RMS = value;
  return value;
}

double ProximityEnergyOfChains(Chain& reference, Chain& chain, double threshold) {
  EngineLevelGuard level(0);
  PositionArray records = ExtractWithNameCodes(reference, 0);
  // The records of the reference are extracted once here, while ProximityEnergy extracts those of
  // the chain itself.
  const double value = ProximityEnergy(records, chain, threshold);
  ChainTotals(chain).RMS = value;
  return value;
}

double MaxSubEnergyOfChains(Chain& experiment, Chain& prediction, bool useTm) {
  EngineLevelGuard level(0);
  PositionArray a = ExtractWithNameCodes(experiment, 0);
  const double value = MaxSubEnergy(a, prediction, useTm);
  ChainTotals(prediction).MS = value;
  return value;
}

double MaxSubEnergyVsTerm(Chain& chain, bool useTm) {
  EngineLevelGuard level(0);
  ReferenceSlot& slot = MaxSubTermSlot();
  // An empty slot gives 0.0, which is still stored, so the chain's total does not keep the value
  // of an earlier evaluation.
  const double value = slot.count == 0 ? 0.0 : MaxSubEnergy(slot, chain, useTm);
  ChainTotals(chain).MS = value;
  return value;
}

// Measures the chains where they stand, without any fit, so a shift of one whole chain shows up in
// the result. Pairs at distances 1, 2 and 2 give sqrt(9 / 3), about 1.73.
double InPlaceRmsdOfChains(Chain& experiment, Chain& prediction, unsigned* pairs) {
  PositionArray a = ExtractPositions(experiment, 0);
  PositionArray b = ExtractPositions(prediction, 0);
  const Pairing p = PairChains(experiment, a, prediction, b, 0);
  *pairs = p.count;
  // Chains that coincide also give 0.0; only *pairs tells the two cases apart.
  if (p.count == 0) return 0.0;
  double sum = 0.0;
  for (unsigned k = 0; k < p.count; ++k) {
    const PositionRecord& q = p.prediction[k];
    const PositionRecord& e = p.experiment[q.partner];
    const double dx = q.x - e.x, dy = q.y - e.y, dz = q.z - e.z;
    sum += dx * dx + dy * dy + dz * dz;
  }
  return std::sqrt(sum / static_cast<double>(p.count));
}

double RmsdOfChainsSimple(Chain& experiment, Chain& prediction, unsigned* pairs, bool backbone) {
  SuperpositionTransform transform;
  SolutionPairList list;
  double urmsd = 0.0;
  // The zero flags turn off pair listing and URMSD, so list and urmsd only satisfy the signature.
  // Failures still come back as negative values.
  return RmsdOfChains(experiment, prediction, pairs, &transform, &list, &urmsd, 0, backbone, 0);
}

}  // namespace pelorvaine
