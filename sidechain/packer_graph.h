// The side-chain packer's interaction graph: nodes (super residues) whose
// states (super rotamers) place one or more side chains, the two lazy caches
// of pair energies, the candidate store, and the elementary graph operations.
#ifndef PELORVAINE_SIDECHAIN_PACKER_GRAPH_H
#define PELORVAINE_SIDECHAIN_PACKER_GRAPH_H

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace pelorvaine {

class Atom;
class Chain;
struct Residue;

// Rotamer number of a candidate that keeps the residue's own side chain.
constexpr uint32_t kKeptRotamerNumber = 0xFFFFFFFFu;

// One state of a node: the candidate side chains it places (one per chain
// residue the node covers), its self energy and its run-wide identity.
struct SuperRotamer {
  std::vector<Residue*> members;
  double energy = 0.0;
  uint32_t id = 0;
};

// One node. Active while it has states and resolved is 0.
struct SuperResidue {
  uint32_t resolved = 0;
  std::vector<uint32_t> neighbours;
  std::vector<SuperRotamer> rotamers;
  uint32_t chosenId = 0;

  bool Active() const { return resolved == 0 && !rotamers.empty(); }
};

// A lower-triangular table of pair-energy caches: row h holds h + 1 cells,
// cell (h, l) the energies between elements of h and l (h >= l), keyed by
// (key of the h element, key of the l element).
class PairEnergyTable {
 public:
  uint32_t RowCount() const { return static_cast<uint32_t>(rows_.size()); }
  // Appends rows until there is one for every index up to and including n.
  void Extend(uint32_t n);
  // Forgets every cached energy; the rows stay.
  void Clear();
  // The cached energy, or null.
  double* Find(uint32_t high, uint32_t low, uint32_t highKey, uint32_t lowKey);
  void Insert(uint32_t high, uint32_t low, uint32_t highKey, uint32_t lowKey, double e);

 private:
  static uint64_t Key(uint32_t highKey, uint32_t lowKey) {
    return (static_cast<uint64_t>(highKey) << 32) | lowKey;
  }
  std::vector<std::vector<std::unordered_map<uint64_t, double>>> rows_;
};

// Candidate side chains per chain residue index. The store owns the records
// and the atoms of their lists; empty slots are null.
class CandidateStore {
 public:
  CandidateStore() = default;
  CandidateStore(const CandidateStore&) = delete;
  CandidateStore& operator=(const CandidateStore&) = delete;
  ~CandidateStore();

  // Frees every candidate and empties every slot array; keeps at least n
  // entries.
  void Reset(uint32_t n);
  std::vector<Residue*>& Slots(uint32_t residueIndex) { return slots_[residueIndex]; }
  uint32_t Size() const { return static_cast<uint32_t>(slots_.size()); }
  // Replaces the residue's slot array by n empty slots (freeing the old).
  void ResetSlots(uint32_t residueIndex, uint32_t n);

 private:
  std::vector<std::vector<Residue*>> slots_;
};

// A fresh, zeroed candidate record of the given residue type.
Residue* NewCandidate(int16_t residueType);
// Links atom after the candidate's last atom (as its first when it has none).
void AppendCandidateAtom(Residue* candidate, Atom* atom);
// Frees a candidate record with every atom of its list; null is ignored.
void FreeCandidate(Residue* candidate);

// The packer's process-wide graph state, built on first use.
struct PackerGraph {
  std::vector<SuperResidue> superResidues;
  uint32_t superResidueCount = 0;
  Chain* packedChain = nullptr;
  PairEnergyTable superPairEnergies;
  PairEnergyTable rotamerPairEnergies;
  uint32_t nextSuperRotamerId = 1;
  CandidateStore candidates;
  uint32_t activeResidueCount = 0;
  uint32_t activeRotamerCount = 0;
  // Lower-triangular bit matrix of RefreshNeighbourLists: row k, column j < k.
  std::vector<std::vector<bool>> neighbourMatrix;
};

PackerGraph& Graph();

void CountActive();
void ExtendPairEnergyTable(PairEnergyTable& table);
void StoreSuperRotamerPairEnergy(uint32_t a, uint32_t ida, uint32_t b, uint32_t idb, double e,
                                 int add);
// Pair energy of state ra of a and state rb of b (positions), from the
// caches or computed atom by atom and cached.
double SuperRotamerPairEnergy(uint32_t a, uint32_t ra, uint32_t b, uint32_t rb);
// Side-chain clash energy of two candidates of different residues: every
// pair of their side-chain heavy atoms, no threshold.
double CandidatePairEnergy(const Residue* p, const Residue* q);
int ApplySuperRotamer(uint32_t i, uint32_t r);
void AbsorbFixedSuperRotamer(uint32_t i, uint32_t r);
int KeepOnlySuperRotamer(uint32_t i, uint32_t r);
void LinkNeighbours(uint32_t i, uint32_t j);
void RefreshNeighbourLists();

// The C-terminal oxygen (" OXT"): outside the backbone-or-CB group by its
// name, yet part of the backbone.
bool IsTerminalOxygen(const Atom* atom);
// An atom that a rebuilt side chain replaces: outside the backbone-or-CB
// group and not the C-terminal oxygen.
bool IsSideChainAtom(const Atom* atom);

// Writes the candidate's side chain into the chain residue R: every side-
// chain atom of R is deleted, copies of the candidate's atoms follow R's
// remaining atoms (a C-terminal oxygen stays R's last atom), and R takes the
// candidate's rotamer number (with the library it numbers), library
// position and probability.
void WriteSideChain(Chain* chain, Residue* target, const Residue* candidate);

}  // namespace pelorvaine

#endif
