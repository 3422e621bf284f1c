// The residue-rotamer-reduction side-chain packer: candidate side chains from
// the rotamer library, screened against the backbone, linked where they can
// touch, reduced exactly until every residue is fixed, within a
// processor-time limit past which the greedy build finishes the job.
#ifndef PELORVAINE_SIDECHAIN_PACKER_H
#define PELORVAINE_SIDECHAIN_PACKER_H

#include <cstdint>

namespace pelorvaine {

class Chain;

// The processor-time limit of the exact search (seconds) and the clock it
// is measured with; both settable so that tests can force the fall-back.
struct PackerClock {
  double packingTimeLimit = 30.0;
  // Processor seconds; null reads the C library's processor clock.
  double (*read)() = nullptr;
};
PackerClock& PackingClock();
double ProcessorSeconds();

// Processor time of each phase and the counts of the timing table.
struct PackingReport {
  double initialisation = 0.0;
  double buildRotamers = 0.0;
  double countInteractions = 0.0;
  double residueReduction = 0.0;
  double rotamerReduction = 0.0;
  double unification = 0.0;
  double stackResolution = 0.0;
  uint32_t candidatesKept = 0;
  uint32_t linkedPairs = 0;
  uint32_t operationsResolved = 0;
  // Nodes fixed or eliminated by the reduction phases before stack
  // resolution; whether the exact search finished.
  uint32_t residuesReduced = 0;
  bool exact = false;
};
// The report of the last PackSideChains run: all zero for a greedy run,
// exact false after the fall-back.
const PackingReport& LastPackingReport();

// Rebuilds the side chains of every residue, in chain order whatever the
// residue numbers (greedily when greedy is set); keepExisting offers each
// complete side chain as its residue's only candidate. The number of energy
// evaluations, or the greedy build's result when it did the work; 0 with an
// ERROR when nothing could be packed.
uint32_t PackSideChains(Chain* chain, int greedy, int keepExisting);

// Prepares the packer's process-wide state for a run on chain; with
// clampTorsions, undefined phi and psi become -60 and 60 degrees. 1, or 0
// when the residues cannot be assigned.
int InitialisePacker(Chain* chain, int clampTorsions);

// Appends one state per filled slot of the residue's candidate list (up to
// the first empty slot) to its node.
void AppendCandidateStates(uint32_t residueIndex);

// Runs the reduction phases until no node is active, the time limit (from
// t0) is passed or unification fails; true when every node was resolved.
bool RunReductionPhases(double t0, PackingReport* report);

}  // namespace pelorvaine

#endif
