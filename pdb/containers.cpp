// Structure containers: PDB (the chains of one structure file), PdbList (the
// files of a model list) and ChainList (the working collection of chains).
#include "pdb/containers.h"

#include <algorithm>

#include "pdb/chain.h"
#include "support/list_sort.h"
#include "support/utility.h"

namespace pelorvaine {

namespace {

// Unlinks a node (a chain or a PDB) from a list given by its two ends.
template <typename Node>
void Unlink(Node* node, Node*& first, Node*& last) {
  // A missing neighbour is taken to mean that the node is an end of this list, so the node must
  // really be in it: a loose node with two null links would empty the list. Removing A from A-B-C
  // sets first to B and B's prev to null.
  if (node->prev != nullptr) {
    node->prev->next = node->next;
  } else {
    first = node->next;
  }
  if (node->next != nullptr) {
    node->next->prev = node->prev;
  } else {
    last = node->prev;
  }
  // RemoveChain and the other callers must read next before this call, as it is lost here.
  node->next = nullptr;
  node->prev = nullptr;
}

// Both links are overwritten, so the node must not be in another list at the time.
template <typename Node>
void LinkAtTail(Node* node, Node*& first, Node*& last) {
  node->next = nullptr;
  node->prev = last;
  if (last != nullptr) {
    last->next = node;
  } else {
    first = node;
  }
  last = node;
}

// The successor is read before the node is deleted. Counts are left to the caller.
template <typename Node>
void DestroyAll(Node*& first, Node*& last) {
  while (first != nullptr) {
    Node* node = first;
    first = node->next;
    delete node;
  }
  last = nullptr;
}

// Sorts a chain list with SortLinkedList (word 0 of a chain is its next
// link), then rebuilds the previous links and the tail.
void SortChainList(Chain*& first, Chain*& last, uint32_t count, bool sortAtoms,
                   int (*compare)(void*, void*, void*)) {
  // Atoms are sorted first because a chain comparator may read the first atom's residue number.
  // This happens for a single chain too, before the early return below.
  if (sortAtoms) {
    for (Chain* chain = first; chain != nullptr; chain = chain->next) chain->SortAtoms();
  }
  if (count <= 1) return;
  first = static_cast<Chain*>(SortLinkedList(first, 0, compare, nullptr, nullptr));
  Chain* previous = nullptr;
  for (Chain* chain = first; chain != nullptr; chain = chain->next) {
    chain->prev = previous;
    previous = chain;
  }
  last = previous;
}

}  // namespace

// --- PDB --------------------------------------------------------------------

PDB::~PDB() {
  // The destructor frees what the PDB owns; fileName must come from new[], as it is released with
  // delete[].
  DestroyAll(firstChain, lastChain);
  delete[] fileName;
  delete stats;
}

void PDB::AppendChain(Chain* chain) {
  LinkAtTail(chain, firstChain, lastChain);
  ++chainCount;
}

Chain* PDB::RemoveChain(Chain* chain) {
  Chain* following = chain->next;
  delete DetachChain(chain);
  return following;
}

// The caller owns the chain from here on and must delete it or link it elsewhere.
Chain* PDB::DetachChain(Chain* chain) {
  Unlink(chain, firstChain, lastChain);
  --chainCount;
  return chain;
}

void PDB::SortChains(bool sortAtoms) {
  SortChainList(firstChain, lastChain, chainCount, sortAtoms, CompareChainsByIdAndSize);
}

// --- PdbList ----------------------------------------------------------------

PdbList::~PdbList() {
  DestroyAll(first, last);
  count = 0;
}

void PdbList::Append(PDB* pdb) {
  LinkAtTail(pdb, first, last);
  ++count;
}

PDB* PdbList::Remove(PDB* pdb) {
  PDB* following = pdb->next;
  Unlink(pdb, first, last);
  delete pdb;
  --count;
  return following;
}

// --- ChainList --------------------------------------------------------------

ChainList::ChainList() { SeedFromClock(&randomState); }

ChainList::~ChainList() {
  DestroyAll(firstChain, lastChain);
  count = 0;
  FreeIndices();
}

// The list takes ownership. The chain should already have its atoms, because ResetIndices reads
// the last atom's residue number now to raise highestResidueNumber, which sizes the indices.
void ChainList::Append(Chain* chain) {
  LinkAtTail(chain, firstChain, lastChain);
  ++count;
  ResetIndices(chain);
  chain->owner = this;
}

// `after` must be a chain of this list and not null, so this cannot insert at the head.
void ChainList::InsertAfter(Chain* chain, Chain* after) {
  chain->prev = after;
  chain->next = after->next;
  if (after->next != nullptr) {
    after->next->prev = chain;
  } else {
    lastChain = chain;
  }
  after->next = chain;
  ++count;
  ResetIndices(chain);
  chain->owner = this;
}

Chain* ChainList::Remove(Chain* chain) {
  Chain* following = chain->next;
  Unlink(chain, firstChain, lastChain);
  // The caches may hold a pointer to this chain and must go before it is deleted; ResetIndices
  // also still reads its last atom. highestResidueNumber does not drop when its chain leaves,
  // which costs only empty index entries.
  ResetIndices(chain);
  delete chain;
  --count;
  return following;
}

Chain* ChainList::FindByNumber(unsigned long number) const {
  for (Chain* chain = firstChain; chain != nullptr; chain = chain->next) {
    if (chain->chainNumber == number) return chain;
  }
  return nullptr;
}

void ChainList::Sort(bool sortAtoms) {
  SortChainList(firstChain, lastChain, count, sortAtoms, CompareChainsByStart);
}

void ChainList::SortBy(int (*compare)(void* a, void* b, void* context)) {
  SortChainList(firstChain, lastChain, count, false, compare);
}

// Drops the cached chain pointers but keeps the two modes, which ResetIndices clears as well.
void ChainList::FreeIndices() {
  startIndex_.clear();
  endIndex_.clear();
  chainArray_.clear();
}

void ChainList::ResetIndices(Chain* chain) {
  FreeIndices();
  modalResidueCount = 0;
  modalLength = 0;
  if (chain->lastAtom != nullptr && chain->lastAtom->resSeq > highestResidueNumber) {
    highestResidueNumber = chain->lastAtom->resSeq;
  }
}

// Builds entry `residue` of the start (or end) index. A residue number below
// 0 or above the highest one has no entry: 0.
int ChainList::BuildIndex(ResidueIndex& index, int residue, bool atStart) {
  // One slot for each number from 0 to the highest, so a highest number of 120 gives 121 slots.
  // Since that number starts at 0, a sized index is not empty, and empty can mean not built.
  if (index.empty()) index.resize(static_cast<std::size_t>(highestResidueNumber) + 1);
  if (residue < 0 || residue > highestResidueNumber) return 0;
  std::optional<std::vector<Chain*>>& entry = index[static_cast<std::size_t>(residue)];
  // An entry with no chains still counts as built, so a residue number where nothing starts is
  // scanned for only once.
  if (entry) return 1;
  entry.emplace();
  for (Chain* chain = firstChain; chain != nullptr; chain = chain->next) {
    // Walking the list in order gives each entry list order, which the k-th chain lookups rely on.
    const Atom* end = atStart ? chain->firstAtom : chain->lastAtom;
    if (end != nullptr && end->resSeq == residue) entry->push_back(chain);
  }
  return 1;
}

void ChainList::BuildChainArray() {
  if (!chainArray_.empty()) return;
  chainArray_.reserve(count);
  for (Chain* chain = firstChain; chain != nullptr; chain = chain->next) {
    chainArray_.push_back(chain);
  }
}

// BuildIndex must succeed before the entry is dereferenced, since only then are the slot and its
// vector known to exist. The other index lookups follow the same pattern.
unsigned long ChainList::CountStartingAt(int residue) {
  if (!BuildIndex(startIndex_, residue, true)) return 0;
  return startIndex_[static_cast<std::size_t>(residue)]->size();
}

unsigned long ChainList::CountEndingAt(int residue) {
  if (!BuildIndex(endIndex_, residue, false)) return 0;
  return endIndex_[static_cast<std::size_t>(residue)]->size();
}

Chain* ChainList::ChainStartingAt(int residue, unsigned long k) {
  if (!BuildIndex(startIndex_, residue, true)) return nullptr;
  const std::vector<Chain*>& entry = *startIndex_[static_cast<std::size_t>(residue)];
  return k < entry.size() ? entry[k] : nullptr;
}

Chain* ChainList::ChainEndingAt(int residue, unsigned long k) {
  if (!BuildIndex(endIndex_, residue, false)) return nullptr;
  const std::vector<Chain*>& entry = *endIndex_[static_cast<std::size_t>(residue)];
  return k < entry.size() ? entry[k] : nullptr;
}

Chain* ChainList::PickRandom(Chain* const* candidates, unsigned long n) {
  if (n == 0) return nullptr;
  return candidates[RandomPickIndex(UniformRandom(&randomState), n)];
}

// The array is kept between picks, so only the first pick after a change to the list walks all the
// chains.
Chain* ChainList::RandomChain() {
  if (count == 0) return nullptr;
  BuildChainArray();
  return PickRandom(chainArray_.data(), chainArray_.size());
}

Chain* ChainList::RandomChainStartingAt(int residue) {
  if (!BuildIndex(startIndex_, residue, true)) return nullptr;
  const std::vector<Chain*>& entry = *startIndex_[static_cast<std::size_t>(residue)];
  return PickRandom(entry.data(), entry.size());
}

Chain* ChainList::RandomChainEndingAt(int residue) {
  if (!BuildIndex(endIndex_, residue, false)) return nullptr;
  const std::vector<Chain*>& entry = *endIndex_[static_cast<std::size_t>(residue)];
  return PickRandom(entry.data(), entry.size());
}

Chain* ChainList::RandomChainWithin(int first, int last) {
  // The range must cover at least three residue numbers: 5..7 is accepted, 5..6 is not.
  if (last - first < 2) return nullptr;
  std::vector<Chain*> candidates;
  candidates.reserve(count);
  for (Chain* chain = firstChain; chain != nullptr; chain = chain->next) {
    if (chain->firstAtom == nullptr) continue;
    if (chain->firstAtom->resSeq >= first && chain->lastAtom->resSeq <= last) {
      candidates.push_back(chain);
    }
  }
  return PickRandom(candidates.data(), candidates.size());
}

namespace {

// candidate := 0; from the largest value down, a strictly more frequent
// value replaces it: the largest of the most frequent values, except that 0
// wins when nothing is strictly more frequent than 0.
unsigned long ModeOfHistogram(const std::vector<unsigned long>& histogram) {
  std::size_t candidate = 0;
  // Going down with a strict comparison keeps the larger value on a tie. Counts {0, 0, 3, 5, 5}
  // give 4, while {2, 1, 2} give 0 because nothing beats the starting candidate.
  for (std::size_t v = histogram.size(); v-- > 0;) {
    if (histogram[candidate] < histogram[v]) candidate = v;
  }
  return candidate;
}

// The mode (as ModeOfHistogram) of value(chain) over the chains that have
// a value (value >= 0).
template <typename Value>
unsigned long ModeOverChains(Chain* first, Value value) {
  // Starting from 0 gives the histogram at least one slot, so an empty list yields a mode of 0.
  long largest = 0;
  for (Chain* chain = first; chain != nullptr; chain = chain->next) {
    largest = std::max(largest, value(chain));
  }
  std::vector<unsigned long> histogram(static_cast<std::size_t>(largest) + 1, 0);
  for (Chain* chain = first; chain != nullptr; chain = chain->next) {
    const long v = value(chain);
    if (v >= 0) ++histogram[static_cast<std::size_t>(v)];
  }
  return ModeOfHistogram(histogram);
}

}  // namespace

unsigned long ChainList::ModalResidueCount() {
  // A mode of 0 looks the same as an empty cache and is worked out again on each call.
  if (modalResidueCount != 0) return modalResidueCount;
  modalResidueCount = static_cast<uint32_t>(ModeOverChains(
      firstChain, [](Chain* chain) { return static_cast<long>(chain->ResidueCount(false)); }));
  return modalResidueCount;
}

// Spans of any residue numbering count, those of chains numbered from 0 or
// below too; a chain without atoms, or whose last atom's number precedes
// its first, has no span.
unsigned long ChainList::ModalLength() {
  if (modalLength != 0) return modalLength;
  modalLength = static_cast<uint32_t>(ModeOverChains(firstChain, [](Chain* chain) {
    if (chain->firstAtom == nullptr) return -1L;
    // Both ends count: residues 5 to 12 span 8, and -3 to 10 span 14.
    const long span = static_cast<long>(chain->lastAtom->resSeq) - chain->firstAtom->resSeq + 1;
    return span >= 1 ? span : -1L;
  }));
  return modalLength;
}

// Drops the pointer indices as well; the modes stay, since they do not depend on the random state.
void ChainList::SetSeed(long* seed) {
  SetRandomSeed(&randomState, seed);
  FreeIndices();
}

unsigned long RandomPickIndex(double u, unsigned long n) {
  // For u = 0.55 and n = 4 the product 2.2 gives index 2. Rounding to float can turn a draw just
  // below 1 into 1.0: 0.99999999 with n = 10 gives 10, which the next line brings back to 9.
  const unsigned long k =
      static_cast<unsigned long>(static_cast<float>(u) * static_cast<float>(n));
  return k < n ? k : n - 1;
}

// --- Comparators ------------------------------------------------------------

int CompareChainsByStart(void* a, void* b, void* /*context*/) {
  const Chain* first = static_cast<const Chain*>(a);
  const Chain* second = static_cast<const Chain*>(b);
  // Chains without atoms go to the end, and the test also guards the reads of firstAtom below.
  if (first->firstAtom == nullptr) return 1;
  if (second->firstAtom == nullptr) return -1;
  const int difference = first->firstAtom->resSeq - second->firstAtom->resSeq;
  if (difference != 0) return difference;
  return static_cast<int>(first->atomCount) - static_cast<int>(second->atomCount);
}

int CompareChainsByIdAndSize(void* a, void* b, void* /*context*/) {
  const Chain* first = static_cast<const Chain*>(a);
  const Chain* second = static_cast<const Chain*>(b);
  // The cast fixes the order whatever the platform's char signedness; identifiers with the high
  // bit set come before the ASCII ones.
  const int difference =
      static_cast<signed char>(first->chainID) - static_cast<signed char>(second->chainID);
  if (difference != 0) return difference;
  return static_cast<int>(first->atomCount) - static_cast<int>(second->atomCount);
}

void ComputeTorsionsOfPdb(PDB& pdb) {
  for (Chain* chain = pdb.firstChain; chain != nullptr; chain = chain->next) {
    chain->ComputeTorsions();
  }
}

// The PDB keeps ownership and its destructor deletes the object, so the reference must not outlive
// the PDB.
ChainStats& PdbTotals(PDB& pdb) {
  if (pdb.stats == nullptr) pdb.stats = new ChainStats();
  return *pdb.stats;
}

}  // namespace pelorvaine
