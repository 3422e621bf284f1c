// Secondary-structure assignment: method choice, the C-alpha distance and
// torsion-window methods, the three-state reduction and the loop classes.
#include "energy/secondary_structure.h"

#include <cstring>
#include <vector>

#include "energy/hbond_secondary.h"
#include "energy/hbonds.h"
#include "pdb/chain.h"
#include "support/logger.h"

namespace pelorvaine {

namespace {

// Gives the residues of a chain their structure letters and derives loop classes from them.
// AssignSecondaryStructure picks a method unless the cached result still stands; the C-alpha and
// torsion methods clear the residue flags, work out their letters and hand them to
// StoreSecondaryStructure, which keeps them in the chain. The three-state reduction then rewrites
// that stored result in place. ClassifyStrandConnections starts from the same letters but writes
// to a buffer of its own, and it needs the bond matrix before the ladders and the strand loops
// before the hairpins.
constexpr double kNoDistance = 99.0;  // outside every window of CaDistanceClass
constexpr double kMinus20Degrees = -0.3490658503988659;
constexpr double kMinus170Degrees = -2.9670597283903604;
constexpr double kMinus90Degrees = -1.5707963267948966;
constexpr double kMinus10Degrees = -0.17453292519943295;
constexpr double kPlus20Degrees = 0.3490658503988659;
constexpr unsigned kShortConnection = 15;

bool Between(double low, double value, double high) { return low < value && value < high; }

double CalphaDistance2(const Atom* a, const Atom* b) {
  double d2 = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double d = a->coord[k] - b->coord[k];
    d2 += d * d;
  }
  return d2;
}

// Squared CA distances of residue i to i + 2, i + 3 and i + 4 (99.0 where a
// CA is missing and for the last four residues).
struct CalphaSpans {
  std::vector<double> d2, d3, d4;
};

// A residue is measured only where i + 4 exists, even if i + 2 does: with n = 10, entries 0 to 5
// are filled and 6 to 9 keep 99.
CalphaSpans MeasureCalphaSpans(Chain* chain, unsigned n) {
  CalphaSpans s{std::vector<double>(n, kNoDistance), std::vector<double>(n, kNoDistance),
                std::vector<double>(n, kNoDistance)};
  for (unsigned i = 0; i + 4 < n; ++i) {
    const Atom* ca = chain->residues[i].ca;
    if (ca == nullptr) continue;
    std::vector<double>* spans[5] = {nullptr, nullptr, &s.d2, &s.d3, &s.d4};
    for (unsigned k = 4; k >= 2; --k)
      if (const Atom* other = chain->residues[i + k].ca) (*spans[k])[i] = CalphaDistance2(ca, other);
  }
  return s;
}

// Looks two places to each side, so in HCH neither H is isolated and the gap is left for the
// closing pass. Signed arithmetic lets i - 2 fall below zero at the start.
bool Isolated(const std::string& l, unsigned i) {
  const char c = l[i];
  for (int d : {-2, -1, 1, 2}) {
    const long k = static_cast<long>(i) + d;
    if (k >= 0 && k < static_cast<long>(l.size()) && l[static_cast<std::size_t>(k)] == c)
      return false;
  }
  return true;
}

// Reads up to l[i + 5], so the caller must keep i + 6 within the length. The test is lopsided: one
// differing letter before the pair, two after it.
bool IsolatedPair(const std::string& l, std::size_t i, char c) {
  return l[i + 1] != c && l[i + 2] == c && l[i + 3] == c && l[i + 4] != c && l[i + 5] != c;
}

}  // namespace

// CCHHCC becomes all C. HCHHCC becomes HHHHCC: the H at place 0 turns the pair test to E, so the
// pair survives and the last pass fills place 1.
void SmoothCalphaLetters(std::string& l) {
  const std::size_t n = l.size();
  for (std::size_t i = 0; i < n; ++i)
    if ((l[i] == 'H' || l[i] == 'E') && Isolated(l, static_cast<unsigned>(i))) l[i] = 'C';
  // Clears pairs starting at places 2 to n - 4 only, so a pair at the very start or end stays.
  for (std::size_t i = 0; i + 6 <= n; ++i) {
    // The strand pair test runs only after a helix residue.
    const char c = l[i] != 'H' ? 'H' : 'E';
    if (IsolatedPair(l, i, c)) l[i + 2] = l[i + 3] = 'C';
  }
  for (std::size_t i = 0; i + 3 <= n; ++i) {
    if (l[i] == 'H' && l[i + 1] != 'H' && l[i + 2] == 'H') {
      l[i + 1] = 'H';
    } else if (l[i] == 'E' && l[i + 1] != 'E' && l[i + 2] == 'E') {
      l[i + 1] = 'E';
    }
  }
}

namespace {

// Every flag is rebuilt by a method; the break marks stay valid as long as
// the chain's breaks-known bit does.
void ResetMethodFlags(Chain* chain, unsigned n) {
  for (unsigned i = 0; i < n; ++i) chain->residues[i].flags &= kResidueBreakAfter;
}

void CalphaMethod(Chain* chain, unsigned n) {
  chain->AssignResidues(true, true);
  ResetMethodFlags(chain, n);
  const CalphaSpans s = MeasureCalphaSpans(chain, n);
  std::string letters(n, 'C');
  // Residue i is the middle of the five residues i - 2 to i + 2. As d2[i] stays 99 for the last
  // four residues, H and E can come out only for i from 2 to n - 5. A count below 2 would wrap n -
  // 2; the caller handles chains of up to three residues itself.
  for (unsigned i = n - 2; i >= 2; --i) {
    letters[i] = CaDistanceClass(s.d2[i - 2], s.d3[i - 2], s.d4[i - 2], s.d2[i - 1], s.d3[i - 1],
                                 s.d2[i]);
  }
  SmoothCalphaLetters(letters);
  StoreSecondaryStructure(chain, letters);
  // Marks follow the smoothed letters, so a closed gap is marked and a removed E is not.
  for (unsigned i = 0; i < n; ++i)
    if (letters[i] == 'E') chain->residues[i].flags |= kStrandMark;
}

uint32_t TorsionWindow(const Residue& r) {
  if (!(r.phi < kMinus20Degrees)) return 0;
  if (Between(kMinus90Degrees, r.psi, kMinus10Degrees)) return kHelicalWindow;
  // Psi wraps at 180 degrees, so the extended region has two pieces: with phi at -120, psi 150 and
  // psi -175 are both extended, while psi 0 belongs to no window.
  if (r.psi > kPlus20Degrees || r.psi < kMinus170Degrees) return kExtendedWindow;
  return 0;
}

void TorsionWindowMethod(Chain* chain, unsigned n) {
  chain->ComputeTorsions();
  // Must precede the window bits, or leftovers of an earlier run would enter the whole-word
  // comparison below. The kept break marks do enter it, so two residues that differ in them never
  // pair.
  ResetMethodFlags(chain, n);
  std::string letters(n, 'C');
  // With four helical residues and equal break marks, 0 and 1 match and gain the helix mark; 2
  // lacks that mark and differs from 1; 3 matches 2 and pairs with it. In a run of three the last
  // stays C.
  for (unsigned i = 0; i < n; ++i) {
    Residue& here = chain->residues[i];
    here.flags |= TorsionWindow(here);
    if (i == 0) continue;
    Residue& before = chain->residues[i - 1];
    // Marks of a pair enter the compared words: a run is labelled two by two.
    if (before.flags != here.flags || (here.flags & (kHelicalWindow | kExtendedWindow)) == 0)
      continue;
    const bool helix = (here.flags & kHelicalWindow) != 0;
    letters[i - 1] = letters[i] = helix ? 'H' : 'E';
    before.flags |= helix ? kHelixMark : kStrandMark;
    here.flags |= helix ? kHelixMark : kStrandMark;
  }
  StoreSecondaryStructure(chain, letters);
}

void ReduceToThreeStates(Chain* chain) {
  chain->cacheFlags |= kCacheThreeState;
  for (char* c = chain->ssString; c != nullptr && *c != '\0'; ++c) *c = ThreeStateLetter(*c);
  for (uint32_t i = 0; i < chain->residueCapacity; ++i)
    chain->residues[i].ssCode = ThreeStateLetter(chain->residues[i].ssCode);
}

// Walks back from each strand start i to the nearest earlier E at p. The mark depends on i - p,
// not on the loop length: E at 10 and 25 gives 15 and D on the 14 residues between, E at 10 and 26
// gives d.
void MarkStrandConnections(const char* ss, unsigned n, char* out) {
  for (unsigned i = n - 1; i >= 1; --i) {
    if (ss[i] != 'E' || ss[i - 1] == 'E' || i - 1 == 0) continue;
    unsigned p = i - 2;
    while (p >= 1 && ss[p] != 'E') --p;
    if (p < 1) continue;
    const char mark = i - p <= kShortConnection ? 'D' : 'd';
    for (unsigned k = p + 1; k < i; ++k)
      if (out[k] != 'H') out[k] = mark;
  }
}

// Hairpin loops of the antiparallel ladder runs; returns the run's last ladder.
const LadderRecord* MarkHairpin(const LadderRecord* a, unsigned n, char* out) {
  const LadderRecord* z = a;
  while (z->nextInSheet != nullptr) z = z->nextInSheet;
  long s = z->firstEnd, t = z->secondLow;
  InfoMsg(2, "Ladder pairing %d - %d : %d - %d", a->firstStart, static_cast<int>(s),
          static_cast<int>(t), a->secondHigh);
  // Taken before the strand ends are trimmed, so the choice between P and p does not depend on how
  // many residues end up marked.
  const long len = t - s;
  while (s < static_cast<long>(n) && out[s] == 'E') ++s;
  while (t >= 0 && out[t] == 'E') --t;
  if (s > t) return z;
  // An E inside means that another strand lies in the loop, so it is not marked as a hairpin.
  for (long k = s + 1; k < t; ++k)
    if (out[k] == 'E') return z;
  const char mark = len <= static_cast<long>(kShortConnection) ? 'P' : 'p';
  for (long k = s; k <= t; ++k)
    if (out[k] != 'H') out[k] = mark;
  return z;
}

void MarkHairpins(const Chain* chain, unsigned n, char* out) {
  for (const LadderRecord* l = chain->ladderHead; l != nullptr; l = l->next) {
    if (l->firstEnd == l->firstStart && l->nextInSheet == nullptr) continue;
    if (l->type == static_cast<int32_t>(kBridgeParallel)) continue;
    // Going on from the run's last ladder keeps its later members from being taken as starts of
    // runs of their own.
    l = MarkHairpin(l, n, out);
  }
}

// The bond records and matrix of this chain, for bridges asked for outside
// an assignment run; false when the chain has no hydrogen bonds.
bool PrepareBridgeMatrix(Chain* chain) {
  chain->AssignResidues(true, true);
  if (BuildBackboneHBonds(chain, 1) == 0) return false;
  BuildHBondMatrix(chain);
  return true;
}

}  // namespace

char ThreeStateLetter(char letter) {
  switch (letter) {
    case 'B':
    case 'E':
    case 'e':
      return 'E';
    case 'G':
    case 'H':
      return 'H';
    default:
      return 'C';
  }
}

// Frees the old string, so a pointer returned earlier by AssignSecondaryStructure is no longer
// valid after this.
void StoreSecondaryStructure(Chain* chain, const std::string& letters) {
  delete[] chain->ssString;
  chain->ssString = new char[letters.size() + 1];
  std::memcpy(chain->ssString, letters.c_str(), letters.size() + 1);
  for (std::size_t i = 0; i < letters.size() && i < chain->residueCapacity; ++i)
    chain->residues[i].ssCode = letters[i];
  chain->cacheFlags &= static_cast<uint16_t>(~kCacheThreeState);
}

const char* AssignSecondaryStructure(Chain* chain, SecondaryStructureOptions options, int force) {
  if ((chain->cacheFlags & kCacheSecondary) == 0 || force != 0) {
    chain->cacheFlags |= kCacheSecondary;
    chain->AssignResidues(true, false);
    const unsigned n = chain->ResidueCount(false);
    if (n <= 3) {
      StoreSecondaryStructure(chain, std::string(n, 'C'));
    } else if ((options & (kSsHBondShort | kSsHBondFull)) != 0) {
      // A result of 0 falls back to the C-alpha method, so a hydrogen-bond request can end in
      // C-alpha letters.
      if (HBondSecondaryStructure(chain, options) == 0) CalphaMethod(chain, n);
    } else if ((options & kSsCalpha) != 0) {
      CalphaMethod(chain, n);
    } else {
      TorsionWindowMethod(chain, n);
    }
  }
  // Also applies to a cached assignment. The finer letters are then gone: a later call without
  // this option gets them back only with a nonzero force.
  if ((options & kSsThreeState) != 0 && (chain->cacheFlags & kCacheThreeState) == 0)
    ReduceToThreeStates(chain);
  return chain->ssString;
}

// The limits are squares, so no root is needed: 18.2329 and 71.7409 are 4.27 and 8.47 squared. H
// is tested before S because a helix can also have d15 below 64.
char CaDistanceClass(double d13, double d14, double d15, double d24, double d25, double d35) {
  if (Between(18.2329, d15, 71.7409) && Between(9.4864, d14, 52.9984) &&
      Between(9.4864, d25, 52.9984) && Between(11.2225, d13, 57.0025) &&
      Between(11.2225, d24, 57.0025) && Between(11.2225, d35, 57.0025))
    return 'H';
  if (Between(134.0964, d15, 207.9364) && Between(80.6404, d14, 139.7124) &&
      Between(80.6404, d25, 139.7124) && Between(21.9024, d13, 56.5504) &&
      Between(21.9024, d24, 56.5504) && Between(21.9024, d35, 56.5504))
    return 'E';
  if (d15 < 64.0) return 'S';
  return 'C';
}

char* ClassifyStrandConnections(Chain* chain) {
  const char* ss = AssignSecondaryStructure(chain, kSsHBondFull, 0);
  const unsigned n = chain->ResidueCount(false);
  char* out = new char[n + 1];
  for (unsigned i = 0; i < n; ++i) {
    // G joins H here, but B and e become C, unlike in ThreeStateLetter.
    const bool helix = ThreeStateLetter(ss[i]) == 'H';
    out[i] = helix ? 'H' : ss[i] == 'E' ? 'E' : 'C';
  }
  out[n] = '\0';
  // Also protects MarkStrandConnections, whose n - 1 would wrap for an empty chain.
  if (n <= 3) return out;
  const bool bridges = PrepareBridgeMatrix(chain);
  if (bridges) BuildBridgesAndLadders(chain);
  // Runs before the hairpins, which overwrite D and d with P or p; in the reverse order the
  // hairpin marks would be lost.
  MarkStrandConnections(ss, n, out);
  if (bridges) MarkHairpins(chain, n, out);
  return out;
}

}  // namespace pelorvaine
