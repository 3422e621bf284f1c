// The packing driver: initialisation, candidate building and scoring,
// interaction counting with disulphides, the phase loop under the time
// limit, stack resolution and the report.
#include "sidechain/packer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "energy/disulphide.h"
#include "energy/residue_prescreens.h"
#include "pdb/chain.h"
#include "pdb/completion.h"
#include "sidechain/clash_energy.h"
#include "sidechain/greedy_build.h"
#include "sidechain/packer_candidates.h"
#include "sidechain/packer_graph.h"
#include "sidechain/packer_reduction.h"
#include "sidechain/rotamer_library.h"
#include "sidechain/side_chain_placement.h"
#include "support/logger.h"

namespace pelorvaine {

namespace {

// Chooses side chains for a whole chain by reducing a graph of residues and their candidate
// rotamers. Candidates come from the library or from the residue's own atoms, are screened against
// the backbone, and become states of graph nodes that are linked where residues come within range.
// Reduction phases then run until no residue is active, and the operation stack is resolved. If
// active residues remain, the whole chain goes to the greedy build instead. Graph and reduction
// state are shared through accessors, so InitialisePacker must run before candidates are built or
// phases called.
constexpr double kUndefinedPhi = -60.0 * M_PI / 180.0;
constexpr double kUndefinedPsi = 60.0 * M_PI / 180.0;

PackingReport& Report() {
  static PackingReport report;
  return report;
}

// NaN fails both comparisons and so counts as undefined, like an angle outside -pi to pi.
bool Defined(double angle) { return angle >= -M_PI && angle <= M_PI; }

}  // namespace

// The one clock lives for the whole program, so a time limit or read function set here stays in
// force for later runs.
PackerClock& PackingClock() {
  static PackerClock clock;
  return clock;
}

// Without a supplied read function this is processor time, not wall time, so the packing limit
// does not count time spent waiting.
double ProcessorSeconds() {
  const PackerClock& clock = PackingClock();
  if (clock.read != nullptr) return clock.read();
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// Refers to the shared report, which the next PackSideChains call overwrites; copy it to keep the
// figures.
const PackingReport& LastPackingReport() { return Report(); }

int InitialisePacker(Chain* chain, int clampTorsions) {
  ResetReduction();
  // The greedy fall-back initialises again, so the count returned after it covers the greedy build
  // alone.
  energyEvaluations = 0;
  PackerGraph& g = Graph();
  g.packedChain = chain;
  // The disulphide search later needs a CB on both cysteines and gives up on a pair without one.
  AddMissingCBetas(chain);
  if (!chain->AssignResidues(true, true)) return 0;
  g.superResidueCount = chain->ResidueCount(false);
  // A greedy build of part of a chain passes 0 here and sets the torsions of each residue itself.
  if (clampTorsions) {
    chain->ComputeTorsions();
    for (uint32_t i = 0; i < chain->residueCount; ++i) {
      Residue& r = chain->residues[i];
      // The first residue of a chain has no phi and the last no psi; such angles get -60 and 60
      // degrees, in radians.
      if (!Defined(r.phi)) r.phi = kUndefinedPhi;
      if (!Defined(r.psi)) r.psi = kUndefinedPsi;
    }
  }
  g.rotamerPairEnergies.Clear();
  g.superPairEnergies.Clear();
  ExtendPairEnergyTable(g.rotamerPairEnergies);
  ExtendPairEnergyTable(g.superPairEnergies);
  g.candidates.Reset(g.superResidueCount);
  g.superResidues.assign(g.superResidueCount, SuperResidue());
  // A node can be linked to every other one, so this room suffices for CountInteractions without
  // reallocation. It grows with the square of the length: 500 residues reserve 250,000 entries.
  for (SuperResidue& node : g.superResidues) node.neighbours.reserve(g.superResidueCount);
  return 1;
}

// Makes one single-member state per candidate, in slot order, so state k stands for slot k until
// states are removed. SettleDisulphides relies on this when it passes slot numbers as state
// numbers.
void AppendCandidateStates(uint32_t residueIndex) {
  PackerGraph& g = Graph();
  SuperResidue& node = g.superResidues[residueIndex];
  for (Residue* candidate : g.candidates.Slots(residueIndex)) {
    // The slots are sorted with empty ones last, so the first null ends the list.
    if (candidate == nullptr) break;
    SuperRotamer state;
    state.id = g.nextSuperRotamerId++;
    state.members.push_back(candidate);
    state.energy = candidate->packerEnergy;
    node.rotamers.push_back(std::move(state));
  }
}

namespace {

bool LimitPassed(double t0) {
  CountActive();
  // The recount comes first so that a run that has just finished is not reported as late.
  if (Graph().activeResidueCount == 0) return false;
  double limit = PackingClock().packingTimeLimit;
  // A run exactly at the limit may go on.
  if (!(ProcessorSeconds() - t0 > limit)) return false;
  WarnMsg(0, "Time limit exceeded (>%.1f)", limit);
  return true;
}

bool NoneActive() {
  CountActive();
  return Graph().activeResidueCount == 0;
}

// Calls a reduction phase until it changes nothing; true when it changed
// something.
template <typename Phase>
bool RepeatPhase(Phase phase, const char* label, const uint32_t& passes, double t0, double* total) {
  bool changed = false;
  for (;;) {
    CountActive();
    double start = ProcessorSeconds();
    uint32_t count = phase();
    if (count == 0) return changed;
    double spent = ProcessorSeconds() - start;
    // passes is a reference, so the message shows the counter as it stands after the pass, not as
    // it was when the loop began.
    ProgressMsg(2, "%s %u = %.2fs", label, passes, spent);
    EndProgressLine();
    *total += spent;
    changed = true;
    // Ends only this repetition. The caller goes on alternating the phases and stops the run at
    // its own limit test, after a unification.
    if (LimitPassed(t0)) return changed;
  }
}

}  // namespace

// Alternates the two reductions and turns to unification only when a full round of both changed
// nothing. Returns true when no residue is active, false when unification fails or the time limit
// has passed after one.
bool RunReductionPhases(double t0, PackingReport* report) {
  const ReductionState& passes = Reduction();
  for (;;) {
    if (NoneActive()) return true;
    bool changed = RepeatPhase(ResidueReduction, "Residue reduction", passes.residueReductionPasses,
                               t0, &report->residueReduction);
    if (NoneActive()) return true;
    // The |= runs this phase even when the first one changed something; || would skip it.
    changed |= RepeatPhase(RotamerReduction, "Rotamer reduction", passes.rotamerReductionPasses, t0,
                           &report->rotamerReduction);
    if (NoneActive()) return true;
    if (changed) continue;
    double start = ProcessorSeconds();
    if (!ResidueUnification()) return false;
    report->unification += ProcessorSeconds() - start;
    if (LimitPassed(t0)) return false;
  }
}

namespace {

constexpr double kScreenThreshold = 50.0;
constexpr double kNoThreshold = FLT_MAX;

// Side-chain atoms a residue must hold to keep its own side chain.
const std::vector<const char*>& RequiredAtoms(ResidueType type) {
  // Indexed by residue type, so the rows must keep the order of the enumeration. An empty row
  // requires nothing, which makes such a residue complete. CB is not listed because
  // InitialisePacker calls AddMissingCBetas beforehand.
  static const std::vector<const char*> table[kAminoAcidCount] = {
      {},
      {" SG "},
      {" CG ", " OD1", " OD2"},
      {" CG ", " CD ", " OE1", " OE2"},
      {" CG ", " CD1", " CD2", " CE1", " CE2", " CZ "},
      {},
      {" CG ", " CD2", " ND1", " CE1", " NE2"},
      {" CG1", " CG2", " CD1"},
      {" CG ", " CD ", " CE ", " NZ "},
      {" CG ", " CD1", " CD2"},
      {" CG ", " SD ", " CE "},
      {" CG ", " OD1", " ND2"},
      {" CG ", " CD "},
      {" CG ", " CD ", " OE1", " NE2"},
      {" CG ", " CD ", " NE ", " CZ ", " NH1", " NH2"},
      {" OG "},
      {" OG1", " CG2"},
      {" CG1", " CG2"},
      {" CG ", " CD2", " CE2", " CD1", " NE1", " CE3", " CZ2", " CZ3", " CH2"},
      {" CG ", " CD1", " CE1", " CD2", " CE2", " CZ ", " OH "},
  };
  return table[type];
}

// True when R holds every required atom; each missing one is reported.
bool SideChainComplete(const Residue* R) {
  bool complete = true;
  const auto& names = RequiredAtoms(R->residueType);
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    AtomFlags flags = AtomNameFlags(*name);
    if (FirstWithMask(R->firstAtom, R->lastAtom, flags) != nullptr) continue;
    complete = false;
    WarnMsg(2, "Residue %3s %4d%c is missing side chain atoms %s", R->firstAtom->resName,
            R->firstAtom->resSeq, R->firstAtom->iCode, AtomNameFromFlags(flags));
  }
  return complete;
}

// A candidate holding copies of R's own side-chain atoms, in chain order.
Residue* CopyOwnSideChain(const Residue* R) {
  Residue* candidate = NewCandidate(R->residueType);
  for (const Atom* a = R->firstAtom; a != nullptr; a = a->next) {
    // Copies the atom so that the candidate holds atoms of its own and the chain's list stays as
    // it is.
    if (IsSideChainAtom(a)) AppendCandidateAtom(candidate, new Atom(*a));
    // Tested after the copy, so the last atom is included before the walk would run into the next
    // residue.
    if (a == R->lastAtom) break;
  }
  candidate->index = R->index;
  candidate->rotamerNumber = static_cast<int32_t>(kKeptRotamerNumber);
  return candidate;
}

void KeepOwnSideChain(Residue* R, const CandidateSource& source) {
  std::vector<Residue*>& slots = Graph().candidates.Slots(R->index);
  // Its own slot, whatever the library range holds.
  Graph().candidates.ResetSlots(R->index, 1);
  slots[0] = CopyOwnSideChain(R);
  // With no effective threshold the one candidate is summed in full and stays, however badly it
  // clashes with the backbone.
  ScreenRotamersByBackboneClash(kNoThreshold, source.before, source.after, R, slots.data(), 1);
  // The clash energy stands alone here: these atoms are the residue's own, not a library rotamer,
  // so no rotamer energy is added.
  slots[0]->packerEnergy = slots[0]->clashEnergy;
  InfoMsg(2, "Maintain rotamer for residue %s %4d : VDW %8.6f", ResidueName(R), ResidueNumber(R),
          slots[0]->clashEnergy);
}

void FreeSlot(Residue*& slot) {
  FreeCandidate(slot);
  // Later loops and the sort recognise an empty slot by null, so a freed pointer must not stay
  // behind.
  slot = nullptr;
}

// The slot of lowest packing energy (last to first, the first minimum
// kept); -1 when no candidate's energy is below the limit.
int LowestSlot(const std::vector<Residue*>& slots, double limit) {
  int best = -1;
  double bestEnergy = limit;
  for (size_t k = slots.size(); k-- > 0;) {
    // The strict comparison leaves ties to the higher slot: energies 3, 1, 1 give slot 2. A NaN
    // energy compares false and is not chosen.
    if (slots[k] != nullptr && slots[k]->packerEnergy < bestEnergy) {
      best = static_cast<int>(k);
      bestEnergy = slots[k]->packerEnergy;
    }
  }
  return best;
}

// Scores the library candidates against the backbone and keeps those
// below the screen, or the least bad one when none is.
void ScoreLibraryCandidates(Residue* R, const CandidateSource& source,
                            std::vector<Residue*>& slots) {
  uint32_t kept = ScreenRotamersByBackboneClash(kScreenThreshold, source.before, source.after, R,
                                                slots.data(), slots.size());
  if (kept > 0) {
    for (Residue*& slot : slots) {
      if (slot == nullptr) continue;
      // The same strict test as in the screen, so exactly the marked candidates go: a sum of 50.0
      // stays, 50.1 is freed.
      if (slot->clashEnergy > kScreenThreshold) {
        FreeSlot(slot);
      } else {
        SetPackingEnergy(slot);
      }
    }
  } else {
    // The first screen stopped each sum at a different point, so those values cannot be ranked.
    // This second pass starts again from 0 and sums every candidate in full.
    ScreenRotamersByBackboneClash(kNoThreshold, source.before, source.after, R, slots.data(),
                                  slots.size());
    for (Residue* slot : slots) {
      if (slot != nullptr) SetPackingEnergy(slot);
    }
    // No candidate was built at all; the count stays 0 and BuildRotamers reports the residue.
    if (std::none_of(slots.begin(), slots.end(), [](Residue* s) { return s != nullptr; })) return;
    int best = LowestSlot(slots, kNoThreshold);
    for (size_t k = 0; k < slots.size(); ++k) {
      // When best is -1 no slot matches it, so every candidate is freed before the warning below.
      if (static_cast<int>(k) != best) FreeSlot(slots[k]);
    }
    if (best < 0) {
      WarnMsg(2, "No sub-optimal rotamers for residue %s %4d", ResidueName(R), ResidueNumber(R));
      return;
    }
    const Residue* c = slots[best];
    WarnMsg(2, "Sub-optimal rotamer for residue %s %4d : VDW %8.6f + RE %8.6f = %f", ResidueName(R),
            ResidueNumber(R), c->clashEnergy, c->rotamerEnergy, c->packerEnergy);
  }
  // Puts the lowest energy in slot 0 and the empty slots last. CandidateCount,
  // AppendCandidateStates and BestDisulphide all stop at the first null and would lose candidates
  // behind a gap.
  std::qsort(slots.data(), slots.size(), sizeof(Residue*), rotamersByPackingEnergyAscending);
}

uint32_t CandidateCount(uint32_t residueIndex) {
  uint32_t n = 0;
  for (Residue* c : Graph().candidates.Slots(residueIndex)) {
    if (c == nullptr) break;
    ++n;
  }
  return n;
}

// Counts over the whole chain: residues left with exactly one candidate, and candidates kept in
// total.
struct BuildCounts {
  uint32_t single = 0;
  uint32_t kept = 0;
};

// Candidates of one residue into the store; their number.
uint32_t BuildResidueCandidates(Residue* R, int keepExisting) {
  CandidateSource source;
  if (!PrepareCandidateSource(R, &source)) return 0;
  // A residue with an incomplete side chain falls through to the library even when existing ones
  // are to be kept.
  if (keepExisting && SideChainComplete(R)) {
    KeepOwnSideChain(R, source);
    return 1;
  }
  Graph().candidates.ResetSlots(R->index, source.count);
  std::vector<Residue*>& slots = Graph().candidates.Slots(R->index);
  for (uint32_t p = 0; p < source.count; ++p) {
    // The slot may stay null when no candidate can be built; the screen passes over it and the
    // sort moves it to the end.
    slots[p] = BuildLibraryCandidate(R, source.first + p, source.bbdep, static_cast<int32_t>(p));
  }
  ScoreLibraryCandidates(R, source, slots);
  return CandidateCount(R->index);
}

BuildCounts BuildRotamers(Chain* chain, int keepExisting) {
  BuildCounts counts;
  for (uint32_t i = 0; i < chain->residueCount; ++i) {
    Residue* R = &chain->residues[i];
    if (WithoutSideChain(R->residueType)) continue;
    uint32_t n = PackableType(R->residueType) ? BuildResidueCandidates(R, keepExisting) : 0;
    // Such a residue gets no states, so its graph node stays empty and its side chain is not
    // packed.
    if (n == 0) {
      ReportUnbuiltResidue(R);
      continue;
    }
    counts.single += n == 1;
    counts.kept += n;
    // Must follow the scoring and sorting, because each state takes over its candidate's packing
    // energy and position.
    AppendCandidateStates(R->index);
  }
  return counts;
}

Atom* CandidateSG(const Residue* candidate) {
  return FirstWithMask(candidate->firstAtom, candidate->lastAtom, kMaskSG);
}

// The best-scoring pair of candidates of two cysteines; false when none
// scores below the limit.
bool BestDisulphide(Residue* R, Residue* S, DisulphideCandidate* best) {
  // CA and CB are taken from the chain because they are the same for all candidates of a residue;
  // only SG moves with the rotamer.
  Atom* caR = FirstWithMask(R->firstAtom, R->lastAtom, kMaskCA);
  Atom* cbR = FirstWithMask(R->firstAtom, R->lastAtom, kMaskCB);
  Atom* caS = FirstWithMask(S->firstAtom, S->lastAtom, kMaskCA);
  Atom* cbS = FirstWithMask(S->firstAtom, S->lastAtom, kMaskCB);
  if (!caR || !cbR || !caS || !cbS) return false;
  const auto& slotsR = Graph().candidates.Slots(R->index);
  const auto& slotsS = Graph().candidates.Slots(S->index);
  bool found = false;
  for (uint32_t u = 0; u < slotsR.size() && slotsR[u] != nullptr; ++u) {
    Atom* sgU = CandidateSG(slotsR[u]);
    for (uint32_t v = 0; v < slotsS.size() && slotsS[v] != nullptr; ++v) {
      Atom* sgV = CandidateSG(slotsS[v]);
      if (sgU == nullptr || sgV == nullptr) continue;
      ++energyEvaluations;
      double s = DisulphideScore(caR, cbR, sgU, caS, cbS, sgV, slotsR[u]->packerEnergy,
                                 slotsS[v]->packerEnergy);
      // The found test comes first because best->score holds nothing usable before the first pair
      // is stored.
      if (!found || s < best->score) {
        *best = {R->index, S->index, u, v, s};
        found = true;
      }
    }
  }
  // The limit is applied only to the overall minimum, so *best may be filled even when the result
  // is false.
  return found && best->score < kDisulphideScoreLimit;
}

// Keeps the two states of each disulphide, best scores first, each
// cysteine in at most one bond.
void SettleDisulphides(Chain* chain, std::vector<DisulphideCandidate>& bonds) {
  // A stable sort leaves bonds of equal score in chain order, so the same input settles the same
  // way each time.
  std::stable_sort(bonds.begin(), bonds.end(),
                   [](const DisulphideCandidate& a, const DisulphideCandidate& b) {
                     return ThirdValueLess(&a, &b);
                   });
  std::vector<bool> bonded(chain->residueCount, false);
  for (const DisulphideCandidate& c : bonds) {
    // Greedy choice: with bonds A-B, B-C and C-D in order of score, A-B is kept, B-C is dropped
    // because B is taken, and C-D is kept.
    if (bonded[c.first] || bonded[c.second]) continue;
    InfoMsg(1, "Disulphide bond     %4hd - %4hd",
            static_cast<short>(ResidueNumber(&chain->residues[c.first])),
            static_cast<short>(ResidueNumber(&chain->residues[c.second])));
    KeepOnlySuperRotamer(c.first, c.firstState);
    KeepOnlySuperRotamer(c.second, c.secondState);
    bonded[c.first] = bonded[c.second] = true;
  }
}

// Links residues whose side chains can touch and settles disulphides; the
// number of linked pairs.
uint32_t CountInteractions(Chain* chain) {
  PackerGraph& g = Graph();
  std::vector<DisulphideCandidate> bonds;
  uint32_t pairs = 0;
  for (uint32_t i = 0; i < chain->residueCount; ++i) {
    Residue* R = &chain->residues[i];
    // Visits each pair once and links it in both directions. Every neighbour list comes out in
    // ascending order: with four residues all in range, node 2 receives 0, 1, 3.
    for (uint32_t j = i + 1; j < chain->residueCount; ++j) {
      Residue* S = &chain->residues[j];
      if (ResiduePairOutOfRangeCB(R, S)) continue;
      g.superResidues[i].neighbours.push_back(j);
      g.superResidues[j].neighbours.push_back(i);
      ++pairs;
      DisulphideCandidate bond;
      if (R->residueType == kCysteine && S->residueType == kCysteine &&
          BestDisulphide(R, S, &bond)) {
        bonds.push_back(bond);
      }
    }
  }
  // Settling waits until all pairs are scored, since a later pair may offer a cysteine a better
  // bond than the first one found.
  if (!bonds.empty()) SettleDisulphides(chain, bonds);
  return pairs;
}

void ReportCandidates(Chain* chain) {
  // Tested here because the lines below are logged at level 0 and would otherwise appear in every
  // run.
  if (verbosityLevel <= 3) return;
  for (uint32_t i = 0; i < chain->residueCount; ++i) {
    const Residue* R = &chain->residues[i];
    unsigned number = static_cast<unsigned>(ResidueNumber(R));
    if (WithoutSideChain(R->residueType)) {
      InfoMsg(0, "  %s %4u", ResidueName(R), number);
      continue;
    }
    InfoMsg(0, "  %s %4u  %2u / %2u : %3u", ResidueName(R), number, CandidateCount(i),
            LibraryRotamerCount(R->residueType),
            static_cast<unsigned>(Graph().superResidues[i].neighbours.size()));
  }
}

void ReportTimes(const PackingReport& r, double total) {
  if (verbosityLevel <= 1) return;
  const ReductionState& passes = Reduction();
  InfoMsg(0, "Initialisation      %8.2fs", r.initialisation);
  InfoMsg(0, "BuildRotamers       %8.2fs  (%8u)", r.buildRotamers, r.candidatesKept);
  InfoMsg(0, "CountInteractions   %8.2fs  (%8u)", r.countInteractions, r.linkedPairs);
  InfoMsg(0, "ResidueReduction    %8.2fs  (%8u)", r.residueReduction,
          passes.residueReductionPasses);
  InfoMsg(0, "RotamerReduction    %8.2fs  (%8u)", r.rotamerReduction,
          passes.rotamerReductionPasses);
  InfoMsg(0, "ResidueUnification  %8.2fs  (%8u)", r.unification, passes.unificationPasses);
  InfoMsg(0, "StackResolution     %8.2fs  (%8u)", r.stackResolution, r.operationsResolved);
  // Held at 0 in case the clock reads lower at the end than at the start.
  InfoMsg(0, "Total               %8.2fs  (%8u)", std::max(total, 0.0), energyEvaluations);
}

uint32_t FixedChainResidues(const Chain* chain) {
  uint32_t n = 0;
  // A non-zero chosenId means the node's state has been settled; the comparison adds 1 or 0.
  for (uint32_t i = 0; i < chain->residueCount; ++i) n += Graph().superResidues[i].chosenId != 0;
  return n;
}

// Every residue, whatever the order of the numbers.
uint32_t GreedyFallBack(Chain* chain) {
  // Only this flag changes; figures gathered before a late fall-back stay in the report, while the
  // greedy build initialises the graph and candidates afresh.
  Report().exact = false;
  return GreedyBuildRotamers(chain, LowestResidueNumber(chain), HighestResidueNumber(chain),
                             nullptr);
}

}  // namespace

uint32_t PackSideChains(Chain* chain, int greedy, int keepExisting) {
  PackingReport& report = Report();
  report = PackingReport();
  if (greedy) return GreedyFallBack(chain);
  // Taken before initialisation, so candidate building and interaction counting also use up the
  // time limit.
  double t0 = ProcessorSeconds();
  // With keepExisting a missing library does not stop the run, since complete side chains can be
  // kept without library rotamers.
  if (!keepExisting && RotamerLibraryMissing(true)) {
    ErrorMsg(0, "No backbone-dependent rotamer library loaded: side chains not packed");
    return 0;
  }
  if (!InitialisePacker(chain, 1)) {
    ErrorMsg(0, "Residue assignment failed: side chains not packed");
    return energyEvaluations;
  }
  double now = ProcessorSeconds();
  report.initialisation = now - t0;
  InfoMsg(1, "Building rotamers (%u residues)", Graph().superResidueCount);
  BuildCounts counts = BuildRotamers(chain, keepExisting);
  report.candidatesKept = counts.kept;
  InfoMsg(1, "Single rotamers          %6u", counts.single);
  report.buildRotamers = ProcessorSeconds() - now;
  now = ProcessorSeconds();
  report.linkedPairs = CountInteractions(chain);
  report.countInteractions = ProcessorSeconds() - now;
  CountActive();
  InfoMsg(1, "Active residues          %6u", Graph().activeResidueCount);
  InfoMsg(1, "Active rotamers          %6u", Graph().activeRotamerCount);
  InfoMsg(1, "Potential interactions   %6u", report.linkedPairs);
  ReportCandidates(chain);
  InfoMsg(1, "Entering Residue-Rotamer-Reduction Algorithm");
  // The result is not needed: whichever way the phases ended, the recount below shows whether
  // active residues remain.
  RunReductionPhases(t0, &report);
  CountActive();
  if (Graph().activeResidueCount > 0) return GreedyFallBack(chain);
  report.exact = true;
  report.residuesReduced = FixedChainResidues(chain);
  // Both figures are read before StackResolution works on the stack, so they describe what the
  // phases left behind.
  report.operationsResolved = static_cast<uint32_t>(Reduction().operationStack.size());
  now = ProcessorSeconds();
  StackResolution();
  report.stackResolution = ProcessorSeconds() - now;
  ReportChosenRotamers(chain, LowestResidueNumber(chain), HighestResidueNumber(chain));
  ReportTimes(report, ProcessorSeconds() - t0);
  return energyEvaluations;
}

}  // namespace pelorvaine
