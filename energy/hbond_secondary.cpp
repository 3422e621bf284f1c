// Secondary structure from backbone hydrogen bonds: bond matrix, turns and
// helices, bridges, ladders and sheets, bends, letters.
#include "energy/hbond_secondary.h"

#include <algorithm>
#include <string>

#include "energy/chain_breaks.h"
#include "energy/hbonds.h"
#include "energy/secondary_structure.h"
#include "pdb/chain.h"
#include "support/placement.h"

namespace pelorvaine {

namespace {

// A straight CA trace has 180 degrees here, so a smaller angle than 110 means that the chain turns
// by more than 70.
constexpr double kBendAngle = 1.9198621771937625;  // 110 degrees at CA(i)
constexpr double kMinus20Degrees = -0.3490658503988659;
constexpr double kPlus20Degrees = 0.3490658503988659;
constexpr double kMinus170Degrees = -2.9670597283903604;
// Largest index step allowed between linked ladders on one strand; the other strand must then stay
// within kShortBulgeGap.
constexpr unsigned kMaxBulgeGap = 5;
constexpr unsigned kShortBulgeGap = 2;
constexpr uint32_t kTurnInsideBits = kTurnInside3 | kTurnInside4 | kTurnInside5;
constexpr uint32_t kHelixBits = kHelix3 | kHelix4 | kHelix5;

// Process-wide state of this module.
struct HBondSecondaryState {
  // Set by FindStructure and read by RegisterBridge and BuildSheets, so calling those directly
  // follows the options of the last run that got that far.
  unsigned optionsInUse = 0;
};
HBondSecondaryState state;

// The residue records in force (AssignResidues sizes the array to the count).
unsigned ResidueTotal(const Chain* chain) { return chain->residueCapacity; }

// M indexes without bounds checks, so code that reads the matrix must first know that it was built
// for the present residue count. A chain without residues has a null matrix and fails here.
bool MatrixFits(const Chain* chain) {
  const unsigned n = ResidueTotal(chain);
  return (chain->cacheFlags & kCacheHBondMatrix) != 0 && chain->hbondMatrix != nullptr &&
         chain->hbondMatrixRows == n && chain->hbondMatrixCols == n;
}

// Nonzero when residue a donates a hydrogen bond to residue b: rows are donors, columns acceptors.
uint32_t M(const Chain* chain, unsigned a, unsigned b) {
  return chain->hbondMatrix[static_cast<std::size_t>(a) * chain->hbondMatrixCols + b];
}

Residue& ResidueAt(Chain* chain, unsigned i) { return chain->residues[i]; }

// The first value stays; once both slots are taken, a further value replaces the second.
void AddSlot(Residue*& first, Residue*& second, Residue* value) {
  if (first == nullptr) {
    first = value;
  } else {
    second = value;
  }
}

void AddLadderSlot(Residue& residue, LadderRecord* ladder) {
  if (residue.ladders[0] == nullptr) {
    residue.ladders[0] = ladder;
  } else {
    residue.ladders[1] = ladder;
  }
}

// Both ends are included and must be valid indices.
void SetFlags(Chain* chain, unsigned from, unsigned to, uint32_t bits) {
  for (unsigned k = from; k <= to; ++k) ResidueAt(chain, k).flags |= bits;
}

// Bridge pattern of (i, j), 0 when none.
unsigned BridgeType(const Chain* chain, unsigned i, unsigned j) {
  const unsigned n = ResidueTotal(chain);
  // Here i + 1 donates to j and j donates to i - 1; for i = 5 and j = 12 these are the bonds 6 to
  // 12 and 12 to 4. The next line is the same pattern with i and j exchanged. The end tests keep i
  // - 1 and i + 1 inside the matrix, and the parallel patterns win because they are tried first.
  if (i > 0 && i < n - 1 && M(chain, i + 1, j) && M(chain, j, i - 1)) return kBridgeParallel;
  if (j > 0 && j < n - 1 && M(chain, j + 1, i) && M(chain, i, j - 1)) return kBridgeParallel;
  // Antiparallel residues either bond each other both ways or, in the next test, lie between two
  // bonds joining their neighbours.
  if (M(chain, j, i) && M(chain, i, j)) return kBridgeAntiparallel;
  if (i > 0 && i < n - 1 && j > 0 && j < n - 1 && M(chain, i + 1, j - 1) && M(chain, j + 1, i - 1))
    return kBridgeAntiparallel;
  return 0;
}

// A ladder grows by one residue on each strand: upwards on the first, and on the second upwards if
// parallel, downwards if antiparallel. A ladder ending at 5 opposite 20 takes (6, 21) when
// parallel and (6, 19) when antiparallel.
bool ExtendLadder(Chain* chain, unsigned i, unsigned j, unsigned type) {
  for (LadderRecord* l = chain->ladderHead; l != nullptr; l = l->next) {
    if (l->type != static_cast<int32_t>(type) || i != l->firstEnd + 1u) continue;
    if (type == kBridgeParallel && j == l->secondHigh + 1u) {
      l->firstEnd = static_cast<uint16_t>(i);
      l->secondHigh = static_cast<uint16_t>(j);
      return true;
    }
    if (type == kBridgeAntiparallel && j + 1u == l->secondLow) {
      l->firstEnd = static_cast<uint16_t>(i);
      l->secondLow = static_cast<uint16_t>(j);
      return true;
    }
  }
  return false;
}

// Residue strands without ladder records: neighbours with bridges of one type.
void StrandsFromAdjacentBridges(Chain* chain) {
  // Needs at least one residue, as the count minus one would wrap around; BuildSheets checks this.
  for (unsigned k = ResidueTotal(chain) - 1; k >= 1; --k) {
    const uint32_t a = ResidueAt(chain, k).flags, b = ResidueAt(chain, k - 1).flags;
    if (((a & b) & (kBridgeParallel | kBridgeAntiparallel)) != 0) {
      ResidueAt(chain, k).flags |= kStrand;
      ResidueAt(chain, k - 1).flags |= kStrand;
    }
  }
}

// Decides whether b continues a across a bulge. b must be of the same type, have no predecessor
// yet and start 1 to 5 residues after a ends on the first strand, with no chain break between.
bool ShouldLink(const Chain* chain, const LadderRecord* a, const LadderRecord* b) {
  if (b->prevInSheet != nullptr || b->type != a->type) return false;
  const int d1 = static_cast<int>(b->firstStart) - a->firstEnd;
  if (d1 < 1 || d1 > static_cast<int>(kMaxBulgeGap)) return false;
  if (!NoChainBreakBetween(chain, b->firstStart, a->firstEnd)) return false;
  const bool parallel = a->type == static_cast<int32_t>(kBridgeParallel);
  const int d2 = parallel ? static_cast<int>(b->secondLow) - a->secondHigh
                          : static_cast<int>(a->secondLow) - b->secondHigh;
  if (d2 >= 0) {
    // One strand may step by up to 5 only if the other steps by at most 2: steps of 2 and 5 link,
    // steps of 3 and 5 do not.
    return d2 <= static_cast<int>(kMaxBulgeGap) &&
           (d1 <= static_cast<int>(kShortBulgeGap) || d2 <= static_cast<int>(kShortBulgeGap));
  }
  return parallel ? !NoChainBreakBetween(chain, b->secondLow, a->secondHigh)
                  : !NoChainBreakBetween(chain, b->secondHigh, a->secondLow);
}

// Each ladder gets at most one successor, the first later one that fits, and at most one
// predecessor. Links always point forward in the list, so they cannot form a cycle.
void LinkBulges(Chain* chain) {
  for (LadderRecord* a = chain->ladderHead; a != nullptr; a = a->next) {
    for (LadderRecord* b = a->next; b != nullptr && a->nextInSheet == nullptr; b = b->next) {
      if (!ShouldLink(chain, a, b)) continue;
      a->nextInSheet = b;
      b->prevInSheet = a;
    }
  }
}

// Residues from .. to (none when to < from, as across a break).
void MarkBulgeGap(Chain* chain, int from, int to) {
  for (int k = std::max(from, 0); k <= to && k < static_cast<int>(ResidueTotal(chain)); ++k)
    ResidueAt(chain, static_cast<unsigned>(k)).flags |= kBulge | kStrand;
}

// Relies on list order: LinkBulges links only to later ladders, so a predecessor already has its
// letter when its successor copies it.
void LetterSheets(Chain* chain) {
  unsigned counter = 0;
  for (LadderRecord* l = chain->ladderHead; l != nullptr; l = l->next) {
    const bool parallel = l->type == static_cast<int32_t>(kBridgeParallel);
    uint32_t mark = kStrand;
    if (const LadderRecord* p = l->prevInSheet) {
      l->sheetLetter = p->sheetLetter;
      // Only the residues strictly between the ladders are marked: an end at 10 and a start at 12
      // mark residue 11, and adjacent ladders mark none.
      MarkBulgeGap(chain, p->firstEnd + 1, l->firstStart - 1);
      if (parallel) {
        MarkBulgeGap(chain, p->secondHigh + 1, l->secondLow - 1);
      } else {
        MarkBulgeGap(chain, l->secondHigh + 1, p->secondLow - 1);
      }
    } else {
      // A lone bridge, one residue long and linked to nothing, gets no strand flag, so its
      // residues come out as 'B' instead of 'E'.
      mark = (l->firstEnd > l->firstStart || l->nextInSheet != nullptr) ? kStrand : 0;
      // Computed, not looked up: GCC 12 with -fsanitize=undefined miscompiles a
      // subscript of a conditional between two arrays (one arm reads an index
      // that it never computes).
      l->sheetLetter = static_cast<char>((parallel ? 'a' : 'A') + counter % 26);
      // Both types share one counter: a parallel ladder followed by an unlinked antiparallel one
      // gives 'a' and 'B'. After 26 the letters repeat.
      ++counter;
    }
    for (unsigned k = l->firstStart; k <= l->firstEnd; ++k) {
      ResidueAt(chain, k).flags |= mark;
      AddLadderSlot(ResidueAt(chain, k), l);
    }
    for (unsigned k = l->secondLow; k <= l->secondHigh; ++k) {
      ResidueAt(chain, k).flags |= mark;
      AddLadderSlot(ResidueAt(chain, k), l);
    }
  }
}

// Adds 'e' beside strands and extended residues, working from left to right. Residues lettered E,
// B, G or H are never changed; the other letters, turns and bends included, can be.
void MarkExtendedResidues(Chain* chain, std::string& letters) {
  chain->ComputeTorsions();
  auto isHelix = [](char c) { return c == 'G' || c == 'H'; };
  for (unsigned i = 0; i < letters.size(); ++i) {
    const char c = letters[i];
    if (c == 'E' || c == 'B' || isHelix(c)) continue;
    Residue& here = ResidueAt(chain, i);
    // The psi range wraps through 180 degrees, hence the two tests. The flag is set before the
    // neighbour checks below because the next residue reads it from this one.
    if (here.phi < kMinus20Degrees && (here.psi > kPlus20Degrees || here.psi < kMinus170Degrees))
      here.flags |= kExtendedWindow;
    if (i == 0 || isHelix(letters[i - 1])) continue;
    Residue& before = ResidueAt(chain, i - 1);
    // Tests the strand flag, not the letter, so an 'e' given here does not by itself spread along
    // the chain.
    if ((before.flags & kStrand) != 0) {
      here.flags |= kStrandMark;
      before.flags |= kStrandMark;
      letters[i] = 'e';
    } else if ((before.flags & kExtendedWindow) != 0) {
      here.flags |= kStrandMark;
      before.flags |= kStrandMark;
      letters[i - 1] = letters[i] = 'e';
    }
  }
}

char ResidueClassOf(const Atom* atom) {
  return atom->residue != nullptr ? ThreeStateLetter(atom->residue->ssCode) : 'C';
}

// Both energies may be requested, and the potential is then evaluated first. The table energy
// depends on the ssCode of both residues, so this runs after the letters are stored.
void ScoreBonds(Chain* chain, unsigned options) {
  for (HBondRecord* r = chain->hbondHead; r != nullptr; r = r->next) {
    if ((options & kSsPotentialEnergy) != 0) HBondPotentialEnergy(r);
    if ((options & kSsTableEnergy) != 0)
      HBondTableEnergy(r, ResidueClassOf(r->donor), ResidueClassOf(r->acceptor));
  }
}

// The order sets the precedence. Four-turn helices are marked first, and the later passes fill
// only residues that are in no helix yet. Trimming comes last because that filling can leave
// fragments. The short option stops before five-turn helices and bends.
void FindStructure(Chain* chain, unsigned options) {
  state.optionsInUse = options & 0xFF;
  // Breaks must be known before turns and bridges, which are refused across them.
  if ((options & kSsDetectBreaks) != 0) {
    chain->AssignResidues(true, true);
    DetectChainBreaks(chain);
  }
  BuildHBondMatrix(chain);
  MarkTurnsAndHelices(chain, 4, kTurnEnd4, kTurnStart4, kTurnInside4, 3, kHelix4);
  BuildBridgesAndLadders(chain);
  MarkTurnsAndHelices(chain, 3, kTurnEnd3, kTurnStart3, kTurnInside3, 2, kHelix3);
  if ((options & kSsHBondShort) != 0) {
    DropShortHelixRuns(chain, 2, kHelix3);
    return;
  }
  MarkTurnsAndHelices(chain, 5, kTurnEnd5, kTurnStart5, kTurnInside5, 4, kHelix5);
  // A complete three-turn helix covers at least 3 residues and a five-turn one at least 5, so the
  // limits 2 and 4 remove only the remnants.
  DropShortHelixRuns(chain, 2, kHelix3);
  DropShortHelixRuns(chain, 4, kHelix5);
  if ((options & kSsThreeState) == 0) MarkBends(chain);
}

}  // namespace

// Returns 0 only when no bonds were found and kSsCalpha is set; the flags are then cleared but no
// letters stored. Without that option a chain with no bonds is lettered all 'C' and the result is
// 1.
int HBondSecondaryStructure(Chain* chain, unsigned options) {
  // Bridges and ladders are built afresh with the flags, so that a forced
  // run keeps its strands.
  chain->ClearLadders();
  chain->cacheFlags &= static_cast<uint16_t>(~kCacheLadders);
  BuildBackboneHBonds(chain, 1);
  const unsigned n = ResidueTotal(chain);
  for (unsigned i = 0; i < n; ++i) {
    Residue& r = ResidueAt(chain, i);
    // Later steps only add most flags, so old ones must go; the break marks are kept because the
    // turn and bridge searches need them.
    r.flags &= kResidueBreakAfter;
    r.bridgePartners[0] = r.bridgePartners[1] = nullptr;
    r.ladders[0] = r.ladders[1] = nullptr;
  }
  if (chain->hbondCount == 0 && (options & kSsCalpha) != 0) return 0;
  if (chain->hbondCount != 0) FindStructure(chain, options);
  std::string letters(n, 'C');
  for (unsigned i = 0; i < n; ++i) letters[i] = LetterFromFlags(ResidueAt(chain, i).flags);
  if ((options & kSsExtendedMarks) != 0) MarkExtendedResidues(chain, letters);
  StoreSecondaryStructure(chain, letters);
  if ((options & (kSsPotentialEnergy | kSsTableEnergy)) != 0) ScoreBonds(chain, options);
  return 1;
}

// A matrix of the right size is reused without looking at the bonds, so code that changes them
// must clear kCacheHBondMatrix. Storage grows with the square of the length: 1000 residues take 4
// MB.
void BuildHBondMatrix(Chain* chain) {
  const unsigned n = ResidueTotal(chain);
  if ((chain->cacheFlags & kCacheHBondMatrix) != 0 && chain->hbondMatrixRows == n &&
      chain->hbondMatrixCols == n)
    return;
  chain->cacheFlags |= kCacheHBondMatrix;
  const std::size_t cells = static_cast<std::size_t>(n) * n;
  // The trailing parentheses zero the cells; only bonded pairs are written below.
  chain->hbondMatrix.reset(cells > 0 ? new uint32_t[cells]() : nullptr);
  chain->hbondMatrixRows = chain->hbondMatrixCols = n;
  for (unsigned a = 0; a < n; ++a) {
    for (const HBondRecord* r : ResidueAt(chain, a).donorHBonds) {
      // Leaves out empty slots, bonds not flagged electrostatic and acceptors that belong to no
      // residue.
      if (r == nullptr || r->isElectrostaticBond == 0 || r->acceptor->residue == nullptr) continue;
      chain->hbondMatrix[static_cast<std::size_t>(a) * n + r->acceptor->residue->index] = 1;
    }
  }
}

// An n-turn is a bond from residue i + n back to i. Two turns starting at successive residues make
// a helix: with n = 4 and span 3, turns at 9 and 10 mark residues 10 to 13.
void MarkTurnsAndHelices(Chain* chain, unsigned n, unsigned endFlag, unsigned startFlag,
                         unsigned insideFlag, unsigned span, unsigned helixFlag) {
  if (!MatrixFits(chain)) return;
  const unsigned count = ResidueTotal(chain);
  bool previous = false;
  for (unsigned i = 0; i + n < count; ++i) {
    if (!NoChainBreakBetween(chain, i, i + n)) {
      // A turn across a break must not pair with one after it.
      previous = false;
      continue;
    }
    if (M(chain, i + n, i) == 0) {
      previous = false;
      continue;
    }
    ResidueAt(chain, i).flags |= startFlag;
    ResidueAt(chain, i + n).flags |= endFlag;
    SetFlags(chain, i + 1, i + n - 1, insideFlag);
    if (previous) {
      for (unsigned k = i; k <= i + span && k < count; ++k) {
        Residue& r = ResidueAt(chain, k);
        // A residue already in a helix keeps its kind, which is why the order of the calls
        // matters.
        if ((r.flags & kHelixBits) == 0) r.flags |= helixFlag;
      }
    }
    previous = true;
  }
}

void BuildBridgesAndLadders(Chain* chain) {
  // The cache flag makes a second call do nothing; HBondSecondaryStructure clears it to force a
  // rebuild.
  if ((chain->cacheFlags & kCacheLadders) != 0 || !MatrixFits(chain)) return;
  chain->cacheFlags |= kCacheLadders;
  chain->ClearLadders();
  const unsigned n = ResidueTotal(chain);
  // i must ascend, because ExtendLadder only compares a new bridge with the current end of each
  // ladder.
  for (unsigned i = 0; i < n; ++i)
    for (unsigned j = i + 2; j < n; ++j)
      if (NoChainBreakBetween(chain, j - 1, j + 1)) TestBridge(chain, i, j);
  BuildSheets(chain);
}

void TestBridge(Chain* chain, unsigned i, unsigned j) {
  const unsigned type = BridgeType(chain, i, j);
  if (type != 0) RegisterBridge(chain, i, j, type);
}

void RegisterBridge(Chain* chain, unsigned i, unsigned j, unsigned type) {
  Residue& a = ResidueAt(chain, i);
  Residue& b = ResidueAt(chain, j);
  a.flags |= type;
  b.flags |= type;
  AddSlot(a.bridgePartners[0], a.bridgePartners[1], &b);
  AddSlot(b.bridgePartners[0], b.bridgePartners[1], &a);
  // The short option needs only the bridge flags set above; BuildSheets then derives strands from
  // neighbouring residues.
  if ((state.optionsInUse & kSsHBondShort) != 0) return;
  if (ExtendLadder(chain, i, j, type)) return;
  auto* ladder = new LadderRecord;
  ladder->firstStart = ladder->firstEnd = static_cast<uint16_t>(i);
  ladder->secondLow = ladder->secondHigh = static_cast<uint16_t>(j);
  ladder->type = static_cast<int32_t>(type);
  chain->AppendLadder(ladder);
}

// Linking must come before lettering, which copies letters along the links.
void BuildSheets(Chain* chain) {
  if (ResidueTotal(chain) == 0) return;
  if ((state.optionsInUse & kSsHBondShort) != 0) {
    StrandsFromAdjacentBridges(chain);
    return;
  }
  LinkBulges(chain);
  LetterSheets(chain);
}

int IsBridgePair(const Chain* chain, unsigned i, unsigned j) {
  // Without a matching matrix the answer is 1 for any pair, so a 1 proves a bridge only when the
  // matrix is current.
  if (!MatrixFits(chain)) return 1;
  return BridgeType(chain, i, j) != 0 ? 1 : 0;
}

// i is the last of five residues and the bend goes to the middle one, so the first two and last
// two residues never get it.
void MarkBends(Chain* chain) {
  const unsigned n = ResidueTotal(chain);
  for (unsigned i = 4; i < n; ++i) {
    const Atom* a = ResidueAt(chain, i - 4).ca;
    const Atom* b = ResidueAt(chain, i - 2).ca;
    const Atom* c = ResidueAt(chain, i).ca;
    if (a == nullptr || b == nullptr || c == nullptr || !NoChainBreakBetween(chain, i - 4, i))
      continue;
    double u[3], v[3];
    for (int k = 0; k < 3; ++k) {
      u[k] = a->coord[k] - b->coord[k];
      v[k] = c->coord[k] - b->coord[k];
    }
    if (AngleBetween(u, v) < kBendAngle) ResidueAt(chain, i - 2).flags |= kBend;
  }
}

// Clears runs of up to and including maxLength: with a limit of 2, a run 10 to 11 goes and 10 to
// 12 stays. Turn flags are untouched, so a cleared residue can still be lettered 'T'.
void DropShortHelixRuns(Chain* chain, unsigned maxLength, unsigned flag) {
  const unsigned n = ResidueTotal(chain);
  unsigned i = 0;
  while (i < n) {
    if ((ResidueAt(chain, i).flags & flag) == 0) {
      ++i;
      continue;
    }
    unsigned end = i;
    while (end < n && (ResidueAt(chain, end).flags & flag) != 0) ++end;
    if (end - i <= maxLength)
      for (unsigned k = i; k < end; ++k) ResidueAt(chain, k).flags &= ~flag;
    i = end;
  }
}

// The first match wins, so the order is the precedence: a residue flagged both as strand and as
// three-turn helix becomes 'E'.
char LetterFromFlags(uint32_t flags) {
  if (flags & kHelix4) return 'H';
  if (flags & kStrand) return 'E';
  if (flags & (kBridgeParallel | kBridgeAntiparallel)) return 'B';
  if (flags & kHelix3) return 'G';
  if (flags & kHelix5) return 'I';
  if (flags & kTurnInsideBits) return 'T';
  if (flags & kBend) return 'S';
  return 'C';
}

// Holds just the low eight bits of the options, and is left unchanged by a run that found no
// bonds.
unsigned SsOptionsInUse() { return state.optionsInUse; }

}  // namespace pelorvaine
