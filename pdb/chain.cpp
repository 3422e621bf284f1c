// Chain and Residue: the atom list, residue records, sequence, hydrogen-bond
// and ladder lists.
#include "pdb/chain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "support/logger.h"

namespace pelorvaine {
namespace {

// Caches that depend on the atoms beyond the backbone.
constexpr uint16_t kCacheSideChainDependent =
    kCacheBox | kCacheSolvation | kCacheSideChainDirs | kCacheCentroidDirs;

// Residues are told apart by number and insertion code together, so 10 and 10A are two residues
// even though their numbers match.
bool SameResidue(const Atom* a, const Atom* b) {
  return a->resSeq == b->resSeq && a->iCode == b->iCode;
}

// Distinct for every (residue number, insertion code) pair.
int ResidueKey(const Atom* atom) {
  // The signed code lies in -128 to 127, so the keys of one number cannot run into those of the
  // next. Number 10 gives 2592 with a blank code and 2625 with 'A', and at most 2687, while the
  // keys of number 11 start at 2688.
  return atom->resSeq * 256 + static_cast<signed char>(atom->iCode);
}

// Clears just the list and atom links. Energies, torsions, bond slots and the grid link survive,
// which lets AssignResidues reuse a record without losing results. The null firstAtom also marks
// the record as not yet reached by its assignment loop.
void ResetLinks(Residue& record) {
  record.next = record.prev = nullptr;
  record.firstAtom = record.lastAtom = nullptr;
  record.n = record.ca = record.c = record.o = record.sideChainRef = nullptr;
}

// Only the pointers are dropped; the records they lead to belong to the chain's lists.
void ResetHBondSlots(Residue& record) {
  record.acceptorHBonds[0] = record.acceptorHBonds[1] = nullptr;
  record.donorHBonds[0] = record.donorHBonds[1] = nullptr;
  record.bridgePartners[0] = record.bridgePartners[1] = nullptr;
  record.ladders[0] = record.ladders[1] = nullptr;
}

// One shared bit is enough here, whereas FirstWithMask wants the whole mask.
Atom* FirstWithBit(Atom* first, Atom* last, AtomFlags bit) {
  for (Atom* atom = first; atom != nullptr; atom = atom->next) {
    if ((atom->flags & bit) != 0) return atom;
    // The test comes after the atom has been examined, so last itself is included and the walk
    // does not run on into the next residue.
    if (atom == last) break;
  }
  return nullptr;
}

Atom* FindByResSeq(Atom* start, int resSeq) {
  for (Atom* atom = start; atom != nullptr; atom = atom->next) {
    if (atom->resSeq == resSeq) return atom;
  }
  return nullptr;
}

// Search from the cursor's atom (or from first) that leaves the cursor on
// the atom found.
Atom* FindWithCursor(Atom* first, Atom** cursor, int resSeq) {
  // The search only goes forward from the cursor. With the cursor on residue 8 of a sorted chain,
  // asking for 5 finds nothing and sets the cursor to null; the next call then starts from the
  // first atom again.
  Atom* start = cursor != nullptr && *cursor != nullptr ? *cursor : first;
  Atom* found = FindByResSeq(start, resSeq);
  if (cursor != nullptr) *cursor = found;
  return found;
}

}  // namespace

ChainStats& ChainTotals(Chain& chain) {
  if (!chain.stats) chain.stats = std::make_unique<ChainStats>();
  return *chain.stats;
}

Atom* FirstWithMask(Atom* first, Atom* last, AtomFlags mask) {
  for (Atom* atom = first; atom != nullptr; atom = atom->next) {
    if (HasAllFlags(atom->flags, mask)) return atom;
    if (atom == last) break;
  }
  return nullptr;
}

// Fields other than these links, next and energy keep their values. The hydrogen is stored as a
// pointer, so donorH must outlive the record.
void InitHBondRecord(HBondRecord* record, Atom* acceptorCA, Atom* acceptorC, Atom* acceptorO,
                     const double* donorH, Atom* donorN) {
  record->acceptorCA = acceptorCA;
  record->acceptorC = acceptorC;
  record->acceptor = acceptorO;
  record->hydrogen = donorH;
  record->donor = donorN;
  record->next = nullptr;
  record->energy = 0.0;
}

// The energy must be final before the call, because it decides the slot. With -2.0 and -1.0 held,
// a record of -1.5 replaces -1.0, whose flag is cleared; one of -3.0 also replaces -1.0 and is
// then swapped to the front. A record that only equals the second one is turned away.
void RegisterHBond(Residue* residue, HBondRecord* record, bool donorSide) {
  HBondRecord** slots = donorSide ? residue->donorHBonds : residue->acceptorHBonds;
  auto flagOf = [donorSide](HBondRecord* r) -> int32_t& {
    return donorSide ? r->bestForDonor : r->bestForAcceptor;
  };
  if (slots[0] == nullptr) {
    slots[0] = record;
    return;
  }
  if (slots[1] == nullptr) {
    slots[1] = record;
  } else if (record->energy < slots[1]->energy) {
    flagOf(slots[1]) = 0;
    slots[1] = record;
  } else {
    flagOf(record) = 0;
  }
  // A new record always enters through the second slot, so one comparison is enough to restore
  // lowest first.
  if (slots[1]->energy < slots[0]->energy) std::swap(slots[0], slots[1]);
}

const char* FormatCoordinate(double v) {
  static char text[9];
  char wide[64];
  // The width is a minimum, so at least eight characters are there to copy, but large values are
  // longer: -1234.5678 prints as "-1234.568" and is cut to "-1234.56". The wide buffer takes the
  // full print, and snprintf bounds it.
  std::snprintf(wide, sizeof wide, "%8.3f", v);
  std::memcpy(text, wide, 8);
  text[8] = '\0';
  return text;
}

Chain::Chain() = default;

Chain::~Chain() {
  for (Atom* atom = firstAtom; atom != nullptr;) {
    Atom* next = atom->next;
    delete atom;
    atom = next;
  }
  // The residue records are still alive here, since members are destroyed after this body;
  // ClearHBonds writes to their slots.
  ClearHBonds();
  ClearLadders();
  delete[] fileName;
  delete[] ssString;
  delete[] sequence;
}

// Marks derived data as out of date without freeing it. The residue records and residueCapacity
// stay, so the next AssignResidues can carry their contents over.
void Chain::ClearCaches() {
  cacheFlags = 0;
  calphaCountValid = false;
  bboxAllValid = false;
}

void Chain::ClearBoxes() {
  cacheFlags &= static_cast<uint16_t>(~kCacheBox);
  bboxAllValid = false;
}

// The chain takes ownership of the atom, and the destructor deletes it. Links the atom had before
// are overwritten, so it must not still be in another list.
void Chain::AppendAtom(Atom* atom) {
  atom->next = nullptr;
  atom->prev = lastAtom;
  if (lastAtom != nullptr) {
    lastAtom->next = atom;
  } else {
    firstAtom = atom;
  }
  lastAtom = atom;
  ++atomCount;
  ClearCaches();
}

// The atom after must be in this chain, because a null next there is taken to mean the chain's end
// and moves lastAtom.
Chain* Chain::InsertAtomAfter(Atom* atom, Atom* after) {
  atom->prev = after;
  atom->next = after->next;
  if (after->next != nullptr) {
    after->next->prev = atom;
  } else {
    lastAtom = atom;
  }
  after->next = atom;
  ++atomCount;
  ClearCaches();
  return this;
}

void Chain::InsertAtomBefore(Atom* atom, Atom* before) {
  atom->next = before;
  atom->prev = before->prev;
  if (before->prev != nullptr) {
    before->prev->next = atom;
  } else {
    firstAtom = atom;
  }
  before->prev = atom;
  ++atomCount;
  ClearCaches();
}

void Chain::UnlinkAtom(Atom* atom) {
  if (atom->prev != nullptr) {
    atom->prev->next = atom->next;
  } else {
    firstAtom = atom->next;
  }
  if (atom->next != nullptr) {
    atom->next->prev = atom->prev;
  } else {
    lastAtom = atom->prev;
  }
  --atomCount;
  ClearCaches();
}

// Residue records may still point at the deleted atom. UnlinkAtom has cleared the caches, so the
// next AssignResidues sets those pointers again.
Chain* Chain::DeleteAtom(Atom* atom) {
  UnlinkAtom(atom);
  delete atom;
  return this;
}

void Chain::RecountAtoms() {
  atomCount = 0;
  Atom* last = nullptr;
  for (Atom* atom = firstAtom; atom != nullptr; atom = atom->next) {
    ++atomCount;
    last = atom;
  }
  lastAtom = last;
  // The residue count and residue bits stay set, so AssignResidues will not walk the new atoms;
  // that is why each must already carry its residue link.
  cacheFlags &= static_cast<uint16_t>(~kCacheSideChainDependent);
  bboxAllValid = false;
}

void Chain::DeleteAtoms(Atom* first, Atom* last) {
  Atom* before = first->prev;
  // Both neighbours are read before anything is deleted, and after serves as the end mark of the
  // loop, since last itself is gone by then.
  Atom* after = last->next;
  if (before != nullptr) {
    before->next = after;
  } else {
    firstAtom = after;
  }
  if (after != nullptr) {
    after->prev = before;
  } else {
    lastAtom = before;
  }
  for (Atom* atom = first; atom != after;) {
    Atom* next = atom->next;
    delete atom;
    --atomCount;
    atom = next;
  }
  ClearCaches();
}

// Works on an array of pointers and relinks the list from it, so atoms keep their addresses and
// pointers to them remain good. The relinking also runs when the order was already right, which
// rebuilds prev and lastAtom from the next links.
void Chain::SortAtoms() {
  std::vector<Atom*> atoms;
  atoms.reserve(atomCount);
  bool sorted = true;
  for (Atom* atom = firstAtom; atom != nullptr; atom = atom->next) {
    if (!atoms.empty() && CompareAtoms(atoms.back(), atom) > 0) sorted = false;
    atoms.push_back(atom);
  }
  if (!sorted) {
    // Stability keeps atoms that compare equal in their list order.
    std::stable_sort(atoms.begin(), atoms.end(),
                     [](const Atom* a, const Atom* b) { return CompareAtoms(a, b) < 0; });
  }
  Atom* previous = nullptr;
  for (Atom* atom : atoms) {
    atom->prev = previous;
    if (previous != nullptr) previous->next = atom;
    previous = atom;
  }
  if (previous != nullptr) previous->next = nullptr;
  firstAtom = atoms.empty() ? nullptr : atoms.front();
  lastAtom = previous;
}

Atom* Chain::AtomAt(unsigned i) const {
  if (i == 0 || i > atomCount) return nullptr;
  Atom* atom = firstAtom;
  for (unsigned k = 1; k < i && atom != nullptr; ++k) atom = atom->next;
  return atom;
}

// The search starts at the end whose residue number is nearer: in a chain of 1 to 100, 20 is
// sought from the front and 90 from the back. Insertion codes are ignored, so the run found can
// span 10 and 10A together.
Atom* Chain::FindAtom(int resSeq, bool lastOfRun) const {
  if (firstAtom == nullptr) return nullptr;
  int fromFirst = resSeq - firstAtom->resSeq;
  int fromLast = lastAtom->resSeq - resSeq;
  Atom* found = nullptr;
  if (fromLast > fromFirst) {
    found = FindByResSeq(firstAtom, resSeq);
  } else {
    for (Atom* atom = lastAtom; atom != nullptr && found == nullptr; atom = atom->prev) {
      if (atom->resSeq == resSeq) found = atom;
    }
  }
  if (found == nullptr) return nullptr;
  if (lastOfRun) {
    while (found->next != nullptr && found->next->resSeq == resSeq) found = found->next;
  } else {
    while (found->prev != nullptr && found->prev->resSeq == resSeq) found = found->prev;
  }
  return found;
}

double Chain::Distance(const Atom* a, const Atom* b) {
  double dx = a->coord[0] - b->coord[0];
  double dy = a->coord[1] - b->coord[1];
  double dz = a->coord[2] - b->coord[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

unsigned Chain::CountCalpha() const {
  unsigned count = 0;
  for (const Atom* atom = firstAtom; atom != nullptr; atom = atom->next) {
    if (HasAllFlags(atom->flags, kMaskCA)) ++count;
  }
  return count;
}

int Chain::MaxResSeq() const {
  int max = -10000;
  for (const Atom* atom = firstAtom; atom != nullptr; atom = atom->next) {
    max = std::max(max, static_cast<int>(atom->resSeq));
  }
  return max;
}

int Chain::MinResSeq() const {
  int min = 10000;
  for (const Atom* atom = firstAtom; atom != nullptr; atom = atom->next) {
    min = std::min(min, static_cast<int>(atom->resSeq));
  }
  return min;
}

int Chain::ResSeqRange(int* max, int* min) const {
  if (firstAtom == nullptr) return 0;
  *max = MaxResSeq();
  *min = MinResSeq();
  return 1;
}

const char* Chain::ResNameOf(int resSeq, Atom** cursor) const {
  Atom* found = FindWithCursor(firstAtom, cursor, resSeq);
  return found != nullptr ? found->resName : nullptr;
}

ResidueType Chain::ResidueTypeOf(int resSeq, Atom** cursor) const {
  Atom* found = FindWithCursor(firstAtom, cursor, resSeq);
  return found != nullptr ? found->residueType : kUnknownResidueType;
}

int Chain::CoordinatesValid() const {
  for (const Atom* atom = firstAtom; atom != nullptr; atom = atom->next) {
    for (double v : atom->coord) {
      if (std::isnan(v)) return 0;
    }
  }
  return 1;
}

// Gaps survive: numbers 5, 5, 7 with start 1 become 1, 1, 3. The step is taken from the old
// numbers, so each must be saved before it is overwritten. Insertion codes stay as they are and no
// cache is cleared.
void Chain::Renumber(short start) {
  int previousOld = -10000;
  int current = start;
  for (Atom* atom = firstAtom; atom != nullptr; atom = atom->next) {
    int old = atom->resSeq;
    if (atom == firstAtom) {
      current = start;
    } else if (old != previousOld) {
      current += old - previousOld;
    }
    atom->resSeq = static_cast<int16_t>(current);
    previousOld = old;
  }
}

void Chain::CopyHeader(const Chain& source) {
  chainNumber = source.chainNumber;
  iterations = source.iterations;
  refine = source.refine;
  temperature = source.temperature;
}

unsigned Chain::ResidueCount(bool byCalpha) {
  if (byCalpha) {
    if (!calphaCountValid) {
      calphaCount = CountCalpha();
      calphaCountValid = true;
    }
    return calphaCount;
  }
  if ((cacheFlags & kCacheResidueCount) == 0) {
    std::vector<int> keys;
    keys.reserve(atomCount);
    for (const Atom* atom = firstAtom; atom != nullptr; atom = atom->next) {
      keys.push_back(ResidueKey(atom));
    }
    // Sorting brings equal keys together wherever their atoms stand in the list, so a residue
    // split into several runs still counts once. AssignResidues relies on this to notice such a
    // split.
    std::sort(keys.begin(), keys.end());
    residueCount = static_cast<uint32_t>(std::unique(keys.begin(), keys.end()) - keys.begin());
    cacheFlags |= kCacheResidueCount;
  }
  return residueCount;
}

// Backbone pointers of records assigned earlier without them: the first
// matching atom of each run.
void Chain::SetBackbonePointers() {
  // Runs over the records, not the atoms, so it depends on firstAtom and lastAtom having been set
  // by an earlier assignment.
  for (uint32_t i = residueCapacity; i-- > 0;) {
    Residue& record = residues[i];
    if (record.firstAtom == nullptr) continue;
    record.n = FirstWithMask(record.firstAtom, record.lastAtom, kMaskN);
    record.ca = FirstWithMask(record.firstAtom, record.lastAtom, kMaskCA);
    record.c = FirstWithMask(record.firstAtom, record.lastAtom, kMaskC);
    record.o = FirstWithMask(record.firstAtom, record.lastAtom, kMaskO);
    record.sideChainRef = FirstWithBit(record.firstAtom, record.lastAtom, kFlagSideChainRef);
  }
}

// Index of a link into this chain's records, or -1 (null, or a link that
// is not into them, as a new atom's).
int32_t Chain::EarlierRecordOf(const Residue* record) const {
  // The built-in < gives no dependable order for pointers into different arrays, and a link may
  // lead anywhere; std::less orders all pointers.
  const std::less<const Residue*> before;
  const Residue* first = residues.get();
  if (record == nullptr || before(record, first) || !before(record, first + residueCapacity)) {
    return -1;
  }
  return static_cast<int32_t>(record - first);
}

// The records are about to be reused for the runs of the atom list. When a
// sort or an edit has changed the order of the runs, each record's fields
// (rotamer number, energies, torsions...) move to the record of the run that
// holds its residue's atoms, found through the residue links the atoms
// kept; a run none of whose atoms had a record starts from a cleared one.
// Links between records follow them.
void Chain::MoveRecordsWithResidues() {
  const uint32_t n = residueCapacity;
  if (n == 0 || firstAtom == nullptr) return;
  std::vector<int32_t> from(n, -1);
  std::vector<bool> taken(n, false);
  uint32_t i = 0;
  for (Atom* atom = firstAtom; atom != nullptr; atom = atom->next) {
    if (atom != firstAtom && !SameResidue(atom, atom->prev)) ++i;
    // More runs than records: the assignment reports it, nothing moves.
    if (i >= n) return;
    const int32_t earlier = EarlierRecordOf(atom->residue);
    // The first atom of a run whose old record is still free decides, and each record is given out
    // once. If a residue has been split in two, the earlier run keeps the record and the later one
    // starts cleared.
    if (from[i] < 0 && earlier >= 0 && !taken[earlier]) {
      from[i] = earlier;
      taken[earlier] = true;
    }
  }
  bool moved = false;
  // Any run without an old record also counts as moved, since its record has to be cleared.
  for (uint32_t k = 0; k < n; ++k) moved = moved || from[k] != static_cast<int32_t>(k);
  if (!moved) return;
  // A full copy is needed because records are overwritten in place and a later run may still need
  // the old contents.
  const std::vector<Residue> earlier(residues.get(), residues.get() + n);
  // The inverse of from. If old record 2 now serves run 0, then from[0] is 2 and to[2] is 0, so a
  // link to record 2 is turned to record 0. Links to a record that no run took over become null.
  std::vector<int32_t> to(n, -1);
  for (uint32_t k = 0; k < n; ++k) {
    if (from[k] >= 0) to[from[k]] = static_cast<int32_t>(k);
  }
  auto follow = [&](Residue*& link) {
    const int32_t j = EarlierRecordOf(link);
    if (j >= 0) link = to[j] >= 0 ? &residues[to[j]] : nullptr;
  };
  for (uint32_t k = 0; k < n; ++k) {
    Residue& record = residues[k];
    record = from[k] >= 0 ? earlier[from[k]] : Residue();
    follow(record.gridNext);
    follow(record.bridgePartners[0]);
    follow(record.bridgePartners[1]);
  }
}

// A valid assignment is returned as it stands, without sorting, whatever sortAtoms says; at most
// the missing backbone pointers are added. Otherwise the records are sized by the count of
// distinct residues and filled in one walk over the runs.
int Chain::AssignResidues(bool sortAtoms, bool backbonePointers) {
  if ((cacheFlags & kCacheResidues) != 0) {
    if ((cacheFlags & kCacheBackbone) != 0 || !backbonePointers) return 1;
    cacheFlags |= kCacheBackbone;
    SetBackbonePointers();
    return 1;
  }
  cacheFlags |= kCacheResidues;
  if (backbonePointers) cacheFlags |= kCacheBackbone;
  // Sorting has to come before the records are moved or filled, as both follow list order.
  if (sortAtoms) SortAtoms();

  uint32_t n = ResidueCount(false);
  if (residueCapacity != n) {
    // A changed count discards the old records and everything stored in them. Old residue links in
    // the atoms then lead nowhere and are replaced in the walk below.
    residues.reset(n > 0 ? new Residue[n]() : nullptr);
    residueCapacity = n;
  } else {
    // Must run before ResetLinks and before the walk, while the atoms still hold their links to
    // the old records.
    MoveRecordsWithResidues();
    for (uint32_t i = 0; i < n; ++i) ResetLinks(residues[i]);
  }
  firstResidue = lastResidue = nullptr;
  if (firstAtom == nullptr) return 1;

  uint32_t i = 0;
  if (n > 0) {
    residues[0].index = 0;
    residues[0].prev = nullptr;
    firstResidue = &residues[0];
  }
  for (Atom* atom = firstAtom; atom != nullptr; atom = atom->next) {
    if (atom != firstAtom && !SameResidue(atom, atom->prev)) ++i;
    // There are at least as many runs as distinct residues, so going past n means some residue
    // occurs in two runs. The runs 1, 2, 1 give n = 2, and the third run lands here.
    if (i >= n) {
      // More runs than distinct residues: the atoms of a residue are not
      // contiguous. The records are left invalid so that the next call
      // assigns them afresh.
      ErrorMsg(0, "Residue assignment error");
      if (i > 0) {
        residues[i - 1].next = nullptr;
        lastResidue = &residues[i - 1];
      }
      // These atoms may still link to old records, and null keeps them from passing for members of
      // the current ones.
      for (Atom* rest = atom; rest != nullptr; rest = rest->next) rest->residue = nullptr;
      // The complement is an int after promotion, hence the cast back to 16 bits.
      cacheFlags &= static_cast<uint16_t>(~(kCacheResidues | kCacheBackbone));
      return 0;
    }
    Residue& record = residues[i];
    if (record.firstAtom == nullptr) {
      if (i > 0) {
        record.index = static_cast<uint16_t>(i);
        record.prev = &residues[i - 1];
        residues[i - 1].next = &record;
      }
      record.firstAtom = atom;
    }
    // Overwritten for each atom of the run, so it ends on the last one; residueType likewise comes
    // from the last atom.
    record.lastAtom = atom;
    record.residueType = atom->residueType;
    atom->residue = &record;
    if (backbonePointers) {
      if (HasAllFlags(atom->flags, kMaskN)) {
        record.n = atom;
      } else if (HasAllFlags(atom->flags, kMaskCA)) {
        record.ca = atom;
      } else if (HasAllFlags(atom->flags, kMaskC)) {
        record.c = atom;
      } else if (HasAllFlags(atom->flags, kMaskO)) {
        record.o = atom;
      }
      if ((atom->flags & kFlagSideChainRef) != 0) record.sideChainRef = atom;
    }
  }
  residues[i].next = nullptr;
  lastResidue = &residues[i];
  return 1;
}

Residue* Chain::GetResidue(unsigned i) {
  AssignResidues(true, true);
  return &residues[i];
}

// Compares the number alone, so among 10 and 10A the one standing first in the chain is returned.
// May sort and assign first.
Residue* Chain::FindResidue(int resSeq) {
  AssignResidues(true, true);
  for (uint32_t i = 0; i < residueCapacity; ++i) {
    const Atom* first = residues[i].firstAtom;
    if (first != nullptr && first->resSeq == resSeq) return &residues[i];
  }
  return nullptr;
}

const char* Chain::Sequence() {
  if ((cacheFlags & kCacheSequence) == 0) {
    cacheFlags |= kCacheSequence;
    // Not cached when the records could not be assigned.
    if (!AssignResidues(true, false)) cacheFlags &= static_cast<uint16_t>(~kCacheSequence);
    // A pointer returned by an earlier call dies with this rebuild; the chain owns the text.
    delete[] sequence;
    sequence = new char[residueCount + 1];
    for (uint32_t i = 0; i < residueCount; ++i) {
      sequence[i] = i < residueCapacity && residues[i].firstAtom != nullptr
                        ? OneLetterFromType(residues[i].residueType)
                        : 'x';
    }
    sequence[residueCount] = '\0';
  }
  return sequence;
}

// The chain takes ownership. The energy must already be set, since RegisterHBond ranks by it, and
// the donor and acceptor atoms need their residue links.
void Chain::AppendHBond(HBondRecord* record) {
  record->next = nullptr;
  if (hbondHead == nullptr) {
    hbondHead = record;
  } else {
    hbondTail->next = record;
  }
  hbondTail = record;
  ++hbondCount;
  RegisterHBond(record->donor->residue, record, true);
  RegisterHBond(record->acceptor->residue, record, false);
}

// Besides the bond slots this empties the bridge partners and ladder slots of each residue, while
// the ladder list itself is untouched. The stale hbondTail does no harm, as AppendHBond ignores it
// while the head is null.
void Chain::ClearHBonds() {
  for (HBondRecord* record = hbondHead; record != nullptr;) {
    HBondRecord* next = record->next;
    delete record;
    record = next;
  }
  hbondHead = nullptr;
  hbondCount = 0;
  for (uint32_t i = 0; i < residueCapacity; ++i) ResetHBondSlots(residues[i]);
}

void Chain::AppendLadder(LadderRecord* ladder) {
  ladder->next = nullptr;
  if (ladderHead == nullptr) {
    ladder->prev = nullptr;
    ladderHead = ladder;
  } else {
    ladder->prev = ladderTail;
    ladderTail->next = ladder;
  }
  ladderTail = ladder;
}

// The ladder is not deleted, so ownership passes to the caller. Only the chain's list is mended;
// the links across a bulge and the residues' ladder slots keep their values.
void Chain::UnlinkLadder(LadderRecord* ladder) {
  if (ladder->prev != nullptr) {
    ladder->prev->next = ladder->next;
  } else {
    ladderHead = ladder->next;
  }
  if (ladder->next != nullptr) {
    ladder->next->prev = ladder->prev;
  } else {
    ladderTail = ladder->prev;
  }
}

void Chain::ClearLadders() {
  for (LadderRecord* ladder = ladderHead; ladder != nullptr;) {
    LadderRecord* next = ladder->next;
    delete ladder;
    ladder = next;
  }
  ladderHead = nullptr;
}

}  // namespace pelorvaine
