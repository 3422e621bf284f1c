// Scores of one structure against one other: RMSD, URMSD (unit-vector RMSD),
// GDT and MaxSub, pairwise and against the reference slots, and the energy
// forms that store a score in the chain's ChainStats.
#ifndef PELORVAINE_COMPARE_PAIR_SCORES_H
#define PELORVAINE_COMPARE_PAIR_SCORES_H

#include <memory>
#include <vector>

#include "compare/engine_context.h"

namespace pelorvaine {

class Chain;

// Bits of the URMSD switch word.
constexpr unsigned kUrmsdCompute = 1;        // compute the URMSD
constexpr unsigned kUrmsdRotationAfter = 2;  // compose the URMSD rotation after the RMSD one

// The pair-score state of an engine context: the rotation of the latest
// URMSD fit.
struct PairScoreState {
  double urmsdRotation[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
};

// What MaxSubOfChains hands to the pairwise mode; owned by the caller.
struct PairwiseMaxSubResult {
  std::unique_ptr<SuperpositionTransform> transform;  // first solution; set only when one was found
  std::unique_ptr<SolutionPairList> pairList;         // always allocated, always empty
  double tmScore = 0.0;                               // of the first solution
  double maxSubScore = 0.0;                           // sum over the solutions
  double msi = 0.0;                                   // summed-score index
  unsigned pairs = 0;                                 // total pairs of all solutions
  unsigned mappedCount = 0;                           // of the first solution
  std::vector<MaxSubSolution> solutions;              // every accepted solution, with its pairs
};

// URMSD of the C-alpha records among the count prediction records, each
// paired with experiment[partner]: the RMSD of the best fit of the unit
// vectors between consecutive paired C-alphas. 0.0 with 3 or fewer pairs.
double UnitVectorRmsd(const PositionRecord* experiment, const PositionRecord* prediction, unsigned count);
// Rotation (row-major) of the latest URMSD fit.
const double* UrmsdRotation();

// RMSD of the chain against the RMSD reference slot; negative when it
// fails (no reference, 2 or fewer pairs, or a failed fit).
double RmsdVsReference(Chain& chain, unsigned* pairs, double* urmsd, bool backbone, unsigned urmsdWord,
                       SuperpositionTransform* transform);

// RMSD of prediction against experiment; -1.0 (or the failed fit's negative
// value) on failure, the transform then not written. With listPairs the
// compared residue pairs are appended to pairList.
double RmsdOfChains(Chain& experiment, Chain& prediction, unsigned* pairs, SuperpositionTransform* transform,
                    SolutionPairList* pairList, double* urmsd, bool listPairs, bool backbone, unsigned urmsdWord);

// GDT in percent: the mean, over cut-offs gdtBase / 4, / 2, x 1 and x 2, of
// the share of experiment residues within the cut-off after the MaxSub fit.
double GdtOfChains(Chain& experiment, Chain& prediction);
// The same over records extracted with their residue-name codes.
double GdtOfRecords(PositionArray& experiment, PositionArray& prediction);

// MaxSub score of the chain against the experiment slot (0.0 when empty).
double MaxSubVsExperiment(Chain& chain, double* rmsd, unsigned* pairs, double* tmScore, unsigned* count1,
                          unsigned* count2, double* msi, SuperpositionTransform* transform);

// MaxSub score (sum over the solutions) of prediction against experiment;
// the result holds the solutions with their pair lists.
double MaxSubOfChains(Chain& experiment, Chain& prediction, PairwiseMaxSubResult* result);

// Energy forms: the value is stored in the chain's RMS (proximity) or MS
// (MaxSub) term, a ChainStats being attached when the chain has none.
double ProximityEnergyVsTerm(Chain& chain, double threshold);
double ProximityEnergyOfChains(Chain& reference, Chain& chain, double threshold);
double MaxSubEnergyOfChains(Chain& experiment, Chain& prediction, bool useTm);
double MaxSubEnergyVsTerm(Chain& chain, bool useTm);

// RMSD of the paired C-alphas as they stand, without superposition.
double InPlaceRmsdOfChains(Chain& experiment, Chain& prediction, unsigned* pairs);
// RmsdOfChains without transform, pair list or URMSD.
double RmsdOfChainsSimple(Chain& experiment, Chain& prediction, unsigned* pairs, bool backbone);

}  // namespace pelorvaine

#endif
