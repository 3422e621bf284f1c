// The side-chain packer's interaction graph, pair-energy caches and
// elementary graph operations.
#include "sidechain/packer_graph.h"

#include <algorithm>
#include <vector>

#include "pdb/chain.h"
#include "sidechain/clash_energy.h"
#include "sidechain/rotamer_library.h"
#include "sidechain/side_chain_placement.h"
#include "support/logger.h"

namespace pelorvaine {

// Holds the interaction graph that the packer reduces, and computes, caches and applies energies
// on it. A pair energy is asked for by node and state position, looked up under the states' ids,
// and on a miss summed from member candidates through a second cache keyed by chain residue and
// rotamer number. The graph functions share the one PackerGraph returned by Graph(), whose tables
// must be extended before a new node index is used. Fixing a node writes its candidates into the
// packed chain; RefreshNeighbourLists then drops the links that no longer matter.
void PairEnergyTable::Extend(uint32_t n) {
  while (rows_.size() <= n) rows_.emplace_back(rows_.size() + 1);
}

void PairEnergyTable::Clear() {
  for (auto& row : rows_) {
    for (auto& cell : row) cell.clear();
  }
}

// Needs high >= low and both rows present; neither is checked. A hit returns the cell's own value,
// so the caller can change it in place.
double* PairEnergyTable::Find(uint32_t high, uint32_t low, uint32_t highKey, uint32_t lowKey) {
  auto& cell = rows_[high][low];
  auto it = cell.find(Key(highKey, lowKey));
  return it == cell.end() ? nullptr : &it->second;
}

void PairEnergyTable::Insert(uint32_t high, uint32_t low, uint32_t highKey, uint32_t lowKey,
                             double e) {
  rows_[high][low][Key(highKey, lowKey)] = e;
}

Residue* NewCandidate(int16_t residueType) {
  Residue* candidate = new Residue();
  candidate->residueType = residueType;
  return candidate;
}

void AppendCandidateAtom(Residue* candidate, Atom* atom) {
  if (candidate->lastAtom == nullptr) {
    candidate->firstAtom = atom;
  } else {
    candidate->lastAtom->next = atom;
    atom->prev = candidate->lastAtom;
  }
  candidate->lastAtom = atom;
}

void FreeCandidate(Residue* candidate) {
  if (candidate == nullptr) return;
  Atom* atom = candidate->firstAtom;
  while (atom != nullptr) {
    // The walk ends at lastAtom even when that atom still has a next pointer, so atoms beyond the
    // candidate's range are not deleted.
    Atom* next = atom == candidate->lastAtom ? nullptr : atom->next;
    delete atom;
    atom = next;
  }
  delete candidate;
}

CandidateStore::~CandidateStore() { Reset(0); }

void CandidateStore::Reset(uint32_t n) {
  for (auto& slots : slots_) {
    for (Residue* candidate : slots) FreeCandidate(candidate);
    slots.clear();
  }
  if (slots_.size() < n) slots_.resize(n);
}

void CandidateStore::ResetSlots(uint32_t residueIndex, uint32_t n) {
  auto& slots = slots_[residueIndex];
  for (Residue* candidate : slots) FreeCandidate(candidate);
  slots.assign(n, nullptr);
}

PackerGraph& Graph() {
  static PackerGraph graph;
  return graph;
}

// CollectEntries sizes its array by activeRotamerCount, so the counts have to be refreshed after
// states or nodes change and before they are read.
void CountActive() {
  PackerGraph& g = Graph();
  g.activeResidueCount = 0;
  g.activeRotamerCount = 0;
  for (uint32_t i = g.superResidueCount; i-- > 0;) {
    const SuperResidue& node = g.superResidues[i];
    if (!node.Active()) continue;
    ++g.activeResidueCount;
    g.activeRotamerCount += static_cast<uint32_t>(node.rotamers.size());
  }
}

void ExtendPairEnergyTable(PairEnergyTable& table) { table.Extend(Graph().superResidueCount); }

void StoreSuperRotamerPairEnergy(uint32_t a, uint32_t ida, uint32_t b, uint32_t idb, double e,
                                 int add) {
  ++energyEvaluations;
  // The table holds only the lower triangle, so ids travel with their nodes: a = 7, b = 3 becomes
  // cell (7, 3) with the id from node 7 first in the key.
  if (a > b) {
    std::swap(a, b);
    std::swap(ida, idb);
  }
  PairEnergyTable& table = Graph().superPairEnergies;
  double* cached = table.Find(b, a, idb, ida);
  if (cached == nullptr) {
    // With add set, a pair that has no entry yet starts from e alone, as if its earlier energy
    // were 0.
    table.Insert(b, a, idb, ida, e);
  } else {
    *cached = add ? *cached + e : e;
  }
}

bool IsTerminalOxygen(const Atom* atom) {
  static const AtomFlags oxt = AtomNameFlags(" OXT");
  return HasAllFlags(atom->flags, oxt);
}

bool IsSideChainAtom(const Atom* atom) {
  return (atom->flags & kFlagBackboneGroup) == 0 && !IsTerminalOxygen(atom);
}

namespace {

bool HasClashElement(const Atom* atom) { return ElementClass(atom) >= 0; }

// The atoms of a residue's range, first to last.
template <typename F>
void ForEachAtom(const Residue* r, F f) {
  for (const Atom* a = r->firstAtom; a != nullptr; a = a->next) {
    f(a);
    if (a == r->lastAtom) break;
  }
}

uint32_t RotamerKey(const Residue* candidate) {
  return static_cast<uint32_t>(candidate->rotamerNumber);
}

// Pair energy of two candidates of different residues through the
// residue-level cache.
double MemberPairEnergy(const Residue* p, const Residue* q) {
  ++energyEvaluations;
  // The higher index picks the row, so both argument orders reach one entry. Candidates of one
  // residue must differ in rotamer number, or they would share a cached energy.
  if (p->index < q->index) std::swap(p, q);
  PairEnergyTable& table = Graph().rotamerPairEnergies;
  if (double* cached = table.Find(p->index, q->index, RotamerKey(p), RotamerKey(q))) {
    return *cached;
  }
  double e = CandidatePairEnergy(p, q);
  table.Insert(p->index, q->index, RotamerKey(p), RotamerKey(q), e);
  return e;
}

bool ValidPosition(uint32_t i, uint32_t r) {
  if (r < Graph().superResidues[i].rotamers.size()) return true;
  ErrorMsg(0, "Error locating super-rotamer %u at residue %u", r, i);
  return false;
}

void AppendUnique(std::vector<uint32_t>& list, uint32_t value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

}  // namespace

double CandidatePairEnergy(const Residue* p, const Residue* q) {
  double e = 0.0;
  ForEachAtom(p, [&](const Atom* a) {
    if (!IsSideChainAtom(a) || !HasClashElement(a)) return;
    ForEachAtom(q, [&](const Atom* b) {
      if (IsSideChainAtom(b) && HasClashElement(b)) e += AtomPairClash(a, b);
    });
  });
  return e;
}

double SuperRotamerPairEnergy(uint32_t a, uint32_t ra, uint32_t b, uint32_t rb) {
  ++energyEvaluations;
  PackerGraph& g = Graph();
  const SuperRotamer& sa = g.superResidues[a].rotamers[ra];
  const SuperRotamer& sb = g.superResidues[b].rotamers[rb];
  const SuperRotamer& high = a <= b ? sb : sa;
  const SuperRotamer& low = a <= b ? sa : sb;
  uint32_t h = std::max(a, b);
  uint32_t l = std::min(a, b);
  // After a degree-two elimination this entry holds more than the clash sum: the eliminated node's
  // best response was added to it. Such a value cannot be recomputed from the members, so the
  // entries have to last for the whole run.
  if (double* cached = g.superPairEnergies.Find(h, l, high.id, low.id)) return *cached;
  double e = 0.0;
  for (const Residue* p : sa.members) {
    for (const Residue* q : sb.members) e += MemberPairEnergy(p, q);
  }
  StoreSuperRotamerPairEnergy(h, high.id, l, low.id, e, 0);
  return e;
}

void WriteSideChain(Chain* chain, Residue* target, const Residue* candidate) {
  // Taken before any atom is removed: it marks where the next residue starts, and the residue's
  // own last atom may go below.
  Atom* after = target->lastAtom != nullptr ? target->lastAtom->next : nullptr;
  Atom* keptFirst = nullptr;
  // The C-terminal oxygen is taken out and put back after the new side
  // chain, where it stood.
  std::vector<Atom*> terminal;
  Atom* atom = target->firstAtom;
  while (atom != nullptr && atom != after) {
    Atom* next = atom->next;
    if (IsTerminalOxygen(atom)) {
      chain->UnlinkAtom(atom);
      terminal.push_back(atom);
    } else if (IsSideChainAtom(atom)) {
      chain->DeleteAtom(atom);
    } else if (keptFirst == nullptr) {
      keptFirst = atom;
    }
    atom = next;
  }
  Atom* last = after != nullptr ? after->prev : chain->lastAtom;
  // With nothing kept, the atom before the boundary belongs to the previous residue, so it must
  // not become this residue's last atom.
  if (keptFirst == nullptr) last = nullptr;
  target->firstAtom = keptFirst;
  target->lastAtom = last;
  auto place = [&](Atom* placed) {
    placed->residue = target;
    if (target->lastAtom != nullptr) {
      chain->InsertAtomAfter(placed, target->lastAtom);
    } else if (after != nullptr) {
      chain->InsertAtomBefore(placed, after);
      target->firstAtom = placed;
    } else {
      chain->AppendAtom(placed);
      target->firstAtom = placed;
    }
    target->lastAtom = placed;
  };
  ForEachAtom(candidate, [&](const Atom* source) { place(new Atom(*source)); });
  for (Atom* oxygen : terminal) place(oxygen);
  target->rotamerNumber = candidate->rotamerNumber;
  target->rotamerBbdep = candidate->rotamerBbdep;
  target->packerIndex = candidate->packerIndex;
  target->packerWeight = candidate->packerWeight;
}

int ApplySuperRotamer(uint32_t i, uint32_t r) {
  if (!ValidPosition(i, r)) return 0;
  PackerGraph& g = Graph();
  SuperResidue& node = g.superResidues[i];
  for (const Residue* p : node.rotamers[r].members) {
    if (p == nullptr) {
      ErrorMsg(0, "NULL rotamer pointer within super-rotamer %u at residue %u", r, i);
      return 0;
    }
    // A merged state has one member per chain residue it covers, and each member's index says
    // which residue it rewrites.
    WriteSideChain(g.packedChain, &g.packedChain->residues[p->index], p);
    ++energyEvaluations;
  }
  // The replay reads chosenId, not a position, since positions shift when states are removed. The
  // states themselves stay, so a resolved node can still be searched by id.
  node.chosenId = node.rotamers[r].id;
  node.resolved = 1;
  return 1;
}

void AbsorbFixedSuperRotamer(uint32_t i, uint32_t r) {
  if (!ValidPosition(i, r)) return;
  PackerGraph& g = Graph();
  // Copy: the neighbours' lists change below, and i's own stays as it is.
  const std::vector<uint32_t> neighbours = g.superResidues[i].neighbours;
  for (uint32_t n : neighbours) {
    SuperResidue& other = g.superResidues[n];
    for (uint32_t s = static_cast<uint32_t>(other.rotamers.size()); s-- > 0;) {
      // The fixed side chain's effect becomes part of each neighbour's self energy; after that the
      // link must go, or it would be counted twice.
      other.rotamers[s].energy += SuperRotamerPairEnergy(i, r, n, s);
    }
    auto& list = other.neighbours;
    list.erase(std::remove(list.begin(), list.end(), i), list.end());
  }
}

int KeepOnlySuperRotamer(uint32_t i, uint32_t r) {
  if (!ValidPosition(i, r)) return 0;
  auto& states = Graph().superResidues[i].rotamers;
  SuperRotamer kept = std::move(states[r]);
  states.clear();
  states.push_back(std::move(kept));
  return 1;
}

void LinkNeighbours(uint32_t i, uint32_t j) {
  PackerGraph& g = Graph();
  AppendUnique(g.superResidues[i].neighbours, j);
  AppendUnique(g.superResidues[j].neighbours, i);
}

namespace {

// True when some pair of current states of i and j has a non-zero pair
// energy; stops at the first.
bool Interacting(uint32_t i, uint32_t j) {
  PackerGraph& g = Graph();
  for (uint32_t u = static_cast<uint32_t>(g.superResidues[i].rotamers.size()); u-- > 0;) {
    for (uint32_t v = static_cast<uint32_t>(g.superResidues[j].rotamers.size()); v-- > 0;) {
      // The test is for exactly zero; a pair of nodes loses its link only when every state pair
      // gives 0.
      if (SuperRotamerPairEnergy(i, u, j, v) != 0.0) return true;
    }
  }
  return false;
}

}  // namespace

void RefreshNeighbourLists() {
  PackerGraph& g = Graph();
  auto& matrix = g.neighbourMatrix;
  while (matrix.size() < g.superResidueCount) matrix.emplace_back(matrix.size(), false);
  for (uint32_t i = g.superResidueCount; i-- > 0;) {
    SuperResidue& node = g.superResidues[i];
    if (node.Active()) {
      // Rows are visited from the highest down, so a bit that i sets in the row of a larger
      // neighbour n comes after that row was cleared and survives, even if n does not list i.
      std::fill(matrix[i].begin(), matrix[i].end(), false);
      for (uint32_t n : node.neighbours) {
        if (n != i) matrix[std::max(i, n)][std::min(i, n)] = true;
      }
    }
    node.neighbours.clear();
  }
  for (uint32_t i = g.superResidueCount; i-- > 0;) {
    if (!g.superResidues[i].Active()) continue;
    for (uint32_t j = i; j-- > 0;) {
      // Only pairs that were linked before are tested again, so links can vanish here but not
      // appear. Interacting comes last because it may compute energies for every state pair.
      if (g.superResidues[j].Active() && matrix[i][j] && Interacting(i, j)) LinkNeighbours(i, j);
    }
  }
}

}  // namespace pelorvaine
