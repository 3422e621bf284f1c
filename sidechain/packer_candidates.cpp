// Candidate side chains of one residue: library range, environment and
// placement of one library record.
#include "sidechain/packer_candidates.h"

#include <cmath>

#include "pdb/chain.h"
#include "pdb/names.h"
#include "sidechain/clash_energy.h"
#include "sidechain/packer_graph.h"
#include "sidechain/rotamer_library.h"
#include "sidechain/side_chain_placement.h"
#include "support/logger.h"

namespace pelorvaine {

namespace {

// Chooses which rotamer library records serve one residue and turns such a record into a placed
// candidate side chain. PrepareCandidateSource fills a CandidateSource and points the process-wide
// sideChainPlacement at the residue's atoms; BuildLibraryCandidate then places one record and
// reads it back from that same shared state, so preparation has to come first and for the same
// residue. SetPackingEnergy completes a candidate once its clash energy is known. The remaining
// functions supply names, numbers and report lines for messages.
constexpr uint32_t kEmptyLast = 0xFFFFFFFFu;

// Angles are in radians. A NaN fails both comparisons and so counts as undefined, as does any
// value outside the range.
bool Defined(double angle) { return angle >= -M_PI && angle <= M_PI; }

// The range is inclusive: first 10 and last 18 give 9 records. The empty mark is tested on its own
// because, as the largest unsigned value, it would pass the order test and, with first 10, give
// over four billion records.
uint32_t RangeCount(uint32_t first, uint32_t last) {
  if (last == kEmptyLast || last < first) return 0;
  return last - first + 1;
}

Residue* Outward(Residue* r, bool twoSteps, bool previous) {
  Residue* next = r == nullptr ? nullptr : (previous ? r->prev : r->next);
  // At a chain end the walk stops with null, so the second step is taken only from a residue that
  // exists.
  if (twoSteps && next != nullptr) next = previous ? next->prev : next->next;
  return next;
}

}  // namespace

bool WithoutSideChain(int type) { return type == kGlycine || type == kAlanine; }

bool PackableType(int type) {
  return type >= 0 && type < kAminoAcidCount && !WithoutSideChain(type);
}

const char* ResidueName(const Residue* R) { return ResidueNameFromTypeStatic(R->residueType); }

int ResidueNumber(const Residue* R) { return R->firstAtom != nullptr ? R->firstAtom->resSeq : 0; }

void ReportUnbuiltResidue(const Residue* R) {
  WarnMsg(1, "  Unable to build rotamers for residue %s %4d", ResidueName(R), ResidueNumber(R));
}

bool PrepareCandidateSource(Residue* R, CandidateSource* source) {
  SideChainPlacement& placement = sideChainPlacement;
  placement.nAtom = R->n;
  placement.caAtom = R->ca;
  placement.cbAtom = FirstWithMask(R->firstAtom, R->lastAtom, kMaskCB);
  const char* missing = placement.nAtom == nullptr    ? "N"
                        : placement.caAtom == nullptr ? "CA"
                        : placement.cbAtom == nullptr ? "CB"
                                                      : nullptr;
  if (missing != nullptr) {
    ErrorMsg(0, "Missing %s from residue %s %4d", missing, ResidueName(R), ResidueNumber(R));
    return false;
  }
  // Both angles are needed for the backbone-dependent library; with either one undefined the
  // residue falls back to the independent ranges.
  source->bbdep = Defined(R->phi) && Defined(R->psi);
  if (RotamerLibraryMissing(source->bbdep)) {
    if (source->bbdep) {
      ErrorMsg(0, "No rotamers for residue %s %4d (%5.1f,%5.1f)", ResidueName(R), ResidueNumber(R),
               R->phi, R->psi);
    } else {
      ErrorMsg(0, "No rotamers for residue %s %4d", ResidueName(R), ResidueNumber(R));
    }
    return false;
  }
  if (source->bbdep) {
    source->first = BbdepFirstRotamer(R->residueType, R->phi, R->psi);
    source->count = RangeCount(source->first, BbdepLastRotamer(R->residueType, R->phi, R->psi));
  } else {
    source->first = BbindFirstRotamer(R->residueType);
    source->count = RangeCount(source->first, BbindLastRotamer(R->residueType));
  }
  // With the dependent library the direct chain neighbours are left out.
  source->before = Outward(R, source->bbdep, true);
  source->after = Outward(R, source->bbdep, false);
  return true;
}

Residue* BuildLibraryCandidate(const Residue* R, uint32_t record, bool bbdep, int32_t position) {
  Residue* candidate = NewCandidate(R->residueType);
  if (!PlaceRotamer(candidate, record, bbdep ? 1 : 0)) {
    FreeCandidate(candidate);
    return nullptr;
  }
  // Read straight after placing, since the next placement may change the shared slot.
  const RotamerRecord* placed = sideChainPlacement.rotamer;
  // The pair-energy cache in the graph is keyed by this number and by index, so together they have
  // to identify the candidate.
  candidate->rotamerNumber = static_cast<int32_t>(placed->index);
  candidate->index = R->index;
  candidate->packerIndex = position;
  candidate->packerWeight = placed->probability;
  candidate->rotamerEnergy = placed->relativeEnergy;
  return candidate;
}

void SetPackingEnergy(Residue* candidate) {
  candidate->packerEnergy = candidate->clashEnergy + candidate->rotamerEnergy;
}

uint32_t LibraryRotamerCount(int type) {
  return type >= 0 && type < kAminoAcidCount ? LibraryRotamersOfType(type) : 0;
}

void ReportChosenRotamers(Chain* chain, short first, short last) {
  if (verbosityLevel <= 3) return;
  for (uint32_t i = 0; i < chain->residueCount; ++i) {
    const Residue* R = &chain->residues[i];
    int number = ResidueNumber(R);
    if (number < first || number > last) continue;
    if (WithoutSideChain(R->residueType)) {
      InfoMsg(0, "  %s %4u", ResidueName(R), static_cast<unsigned>(number));
      continue;
    }
    // packerIndex counts from 0, so position 4 of 9 is shown as 5 / 9.
    InfoMsg(0, "  %s %4u  %2u / %2u == %6u (%8.6f)", ResidueName(R), static_cast<unsigned>(number),
            static_cast<unsigned>(R->packerIndex + 1), LibraryRotamerCount(R->residueType),
            static_cast<unsigned>(R->rotamerNumber), R->packerWeight);
  }
}

short LowestResidueNumber(const Chain* chain) {
  return static_cast<short>(chain->firstAtom != nullptr ? chain->MinResSeq() : 0);
}

short HighestResidueNumber(const Chain* chain) {
  return static_cast<short>(chain->firstAtom != nullptr ? chain->MaxResSeq() : 0);
}

}  // namespace pelorvaine
