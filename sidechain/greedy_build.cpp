// Greedy rotamer build, residue after residue against the side chains
// already placed.
#include "sidechain/greedy_build.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "energy/torsions.h"
#include "pdb/chain.h"
#include "sidechain/clash_energy.h"
#include "sidechain/packer.h"
#include "sidechain/packer_candidates.h"
#include "sidechain/packer_graph.h"
#include "sidechain/rotamer_library.h"
#include "sidechain/side_chain_placement.h"
#include "support/logger.h"

namespace pelorvaine {

namespace {

constexpr double kAcceptBelow = 50.0;
constexpr double kProbabilityLimit = 0.7;
constexpr double kNoThreshold = FLT_MAX;
constexpr double kUndefinedPhi = -60.0 * M_PI / 180.0;
constexpr double kUndefinedPsi = 60.0 * M_PI / 180.0;

bool Defined(double angle) { return angle >= -M_PI && angle <= M_PI; }

// One candidate scored against the environment as it stands.
void Score(Residue* candidate, const CandidateSource& source, Residue* R, double threshold) {
  candidate->clashEnergy = RotamerClashEnergy(threshold, source.before, source.after, R, candidate);
  SetPackingEnergy(candidate);
}

// The reference chain's rotamer for R when the reference residue is of R's
// type, its number names a backbone-dependent record of that type, and its
// backbone falls in the same 10-degree bins; 0 when there is none. A
// reference of another sequence thus never puts another type's rotamer on R.
uint32_t ReferenceRotamer(Chain* reference, const Residue* R) {
  if (reference == nullptr || R->index >= reference->ResidueCount(false)) return 0;
  const Residue* ref = reference->GetResidue(R->index);
  if (ref->rotamerNumber == 0 || ref->residueType != R->residueType) return 0;
  const RotamerRecord* record = BbdepRotamer(static_cast<uint32_t>(ref->rotamerNumber));
  if (record == nullptr || record->type != R->residueType) return 0;
  if (AngleCell(ref->phi) != AngleCell(R->phi) || AngleCell(ref->psi) != AngleCell(R->psi)) {
    return 0;
  }
  return static_cast<uint32_t>(ref->rotamerNumber);
}

// Tries the library rotamers in order; the slot of the first accepted one,
// or -1 when none was.
int TryLibrary(Residue* R, const CandidateSource& source, uint32_t referenceNumber, bool hasRef,
               double sum, std::vector<Residue*>& slots) {
  uint32_t offset = hasRef ? 1 : 0;
  for (uint32_t p = 0; p < source.count; ++p) {
    uint32_t r = source.first + p;
    if (hasRef && r == referenceNumber) continue;
    uint32_t s = p + offset;
    Residue* c = BuildLibraryCandidate(R, r, source.bbdep, static_cast<int32_t>(s));
    if (c == nullptr) continue;
    slots[s] = c;
    Score(c, source, R, kAcceptBelow);
    if (c->clashEnergy < kAcceptBelow) return static_cast<int>(s);
    sum += c->packerWeight;
    if (sum > kProbabilityLimit) break;
  }
  return -1;
}

void FreeSlot(Residue*& slot) {
  FreeCandidate(slot);
  slot = nullptr;
}

// No rotamer accepted: every built candidate is scored in full and only the
// least bad stays.
void KeepLeastBad(Residue* R, const CandidateSource& source, std::vector<Residue*>& slots) {
  int best = -1;
  for (size_t k = slots.size(); k-- > 0;) {
    if (slots[k] == nullptr) continue;
    Score(slots[k], source, R, kNoThreshold);
    if (best < 0 || slots[k]->packerEnergy < slots[best]->packerEnergy) best = static_cast<int>(k);
  }
  if (best < 0) return;
  for (size_t k = 0; k < slots.size(); ++k) {
    if (static_cast<int>(k) != best) FreeSlot(slots[k]);
  }
  const Residue* c = slots[best];
  WarnMsg(2, "Sub-optimal rotamer for residue %s %4d : VDW %8.6f + RE %8.6f = %f", ResidueName(R),
          ResidueNumber(R), c->clashEnergy, c->rotamerEnergy, c->packerEnergy);
}

// The candidate of lowest packing energy, the highest slot among equals.
Residue* Lowest(const std::vector<Residue*>& slots) {
  Residue* best = nullptr;
  for (size_t k = slots.size(); k-- > 0;) {
    if (slots[k] != nullptr && (best == nullptr || slots[k]->packerEnergy < best->packerEnergy)) {
      best = slots[k];
    }
  }
  return best;
}

void BuildResidue(Chain* chain, Residue* R, Chain* reference) {
  CandidateSource source;
  if (!PackableType(R->residueType) || !PrepareCandidateSource(R, &source)) {
    ReportUnbuiltResidue(R);
    return;
  }
  uint32_t referenceNumber = source.bbdep ? ReferenceRotamer(reference, R) : 0;
  bool hasRef = referenceNumber != 0;
  Graph().candidates.ResetSlots(R->index, source.count + (hasRef ? 1 : 0));
  std::vector<Residue*>& slots = Graph().candidates.Slots(R->index);
  int accepted = -1;
  double sum = 0.0;
  if (hasRef) {
    slots[0] = BuildLibraryCandidate(R, referenceNumber, true, 0);
    if (slots[0] != nullptr) {
      Score(slots[0], source, R, kAcceptBelow);
      if (slots[0]->clashEnergy < kAcceptBelow) {
        accepted = 0;
      } else {
        sum = slots[0]->packerWeight;
      }
    }
  }
  if (accepted < 0) accepted = TryLibrary(R, source, referenceNumber, hasRef, sum, slots);
  if (accepted < 0) {
    KeepLeastBad(R, source, slots);
  } else {
    // A candidate at exactly the limit was not accepted either: free it too.
    for (Residue*& slot : slots) {
      if (slot != nullptr && slot->clashEnergy >= kAcceptBelow) FreeSlot(slot);
    }
  }
  std::qsort(slots.data(), slots.size(), sizeof(Residue*), rotamersByPackingEnergyAscending);
  ++energyEvaluations;
  Residue* best = Lowest(slots);
  if (best == nullptr) {
    WarnMsg(0, "No good rotamers within rotamer array");
    return;
  }
  WriteSideChain(chain, R, best);
  ++energyEvaluations;
}

void SetTorsions(const Chain* chain, Residue* R) {
  double omega = 0.0;
  ResidueBackboneTorsions(chain, ResidueNumber(R), &R->phi, &R->psi, &omega);
  R->omega = omega;
  if (!Defined(R->phi)) R->phi = kUndefinedPhi;
  if (!Defined(R->psi)) R->psi = kUndefinedPsi;
}

// True when some atom of the chain is numbered first to last.
bool RangeHoldsAResidue(const Chain* chain, short first, short last) {
  for (const Atom* atom = chain->firstAtom; atom != nullptr; atom = atom->next) {
    if (atom->resSeq >= first && atom->resSeq <= last) return true;
  }
  return false;
}

}  // namespace

uint32_t GreedyBuildRotamers(Chain* chain, short first, short last, Chain* reference) {
  bool whole = LowestResidueNumber(chain) >= first && HighestResidueNumber(chain) <= last;
  if (RotamerLibraryMissing(true)) {
    ErrorMsg(0, "No backbone-dependent rotamer library loaded: side chains not built");
    return 0;
  }
  if (chain->firstAtom != nullptr && !RangeHoldsAResidue(chain, first, last)) {
    ErrorMsg(0, "No residue numbered %d to %d: side chains not built", first, last);
    return 0;
  }
  if (!InitialisePacker(chain, whole ? 1 : 0)) {
    ErrorMsg(0, "Residue assignment failed: side chains not built");
    return energyEvaluations;
  }
  if (reference != nullptr) reference->AssignResidues(true, false);
  InfoMsg(1, "Building rotamers (%u residues)", Graph().superResidueCount);
  for (uint32_t i = 0; i < chain->residueCount; ++i) {
    Residue* R = &chain->residues[i];
    int number = ResidueNumber(R);
    if (number < first || number > last) continue;
    if (WithoutSideChain(R->residueType)) continue;
    if (!whole) SetTorsions(chain, R);
    BuildResidue(chain, R, reference);
  }
  ReportChosenRotamers(chain, first, last);
  return energyEvaluations;
}

}  // namespace pelorvaine
