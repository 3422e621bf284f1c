// Structure containers: PDB (the chains of one structure file), PdbList (the
// files of a model list) and ChainList (the working collection of chains).
#ifndef PELORVAINE_PDB_CONTAINERS_H
#define PELORVAINE_PDB_CONTAINERS_H

#include <cstdint>
#include <optional>
#include <vector>

namespace pelorvaine {

class Chain;
struct ChainStats;

// The chains read from one structure file. Owns its chains, its file name
// and its ChainStats. The two link words come first, as in a Chain.
class PDB {
 public:
  PDB() = default;
  ~PDB();
  PDB(const PDB&) = delete;
  PDB& operator=(const PDB&) = delete;

  // Links the chain at the tail; the chain's owning-list pointer is left
  // alone.
  void AppendChain(Chain* chain);
  // Unlinks and destroys the chain; returns the chain that followed it.
  Chain* RemoveChain(Chain* chain);
  // Unlinks the chain without destroying it and hands it to the caller.
  Chain* DetachChain(Chain* chain);
  // Orders the chains by chain identifier, then atom count.
  void SortChains(bool sortAtoms);

  PDB* next = nullptr;
  PDB* prev = nullptr;
  Chain* firstChain = nullptr;
  Chain* lastChain = nullptr;
  uint32_t chainCount = 0;
  uint32_t id = 0;  // index given by the model list reader; 0 for a file read alone
  char* fileName = nullptr;
  ChainStats* stats = nullptr;
};

// The PDB objects of a model list; owns them.
class PdbList {
 public:
  PdbList() = default;
  ~PdbList();
  PdbList(const PdbList&) = delete;
  PdbList& operator=(const PdbList&) = delete;

  void Append(PDB* pdb);
  // Unlinks and destroys the PDB; returns the one that followed it.
  PDB* Remove(PDB* pdb);

  PDB* first = nullptr;
  PDB* last = nullptr;
  uint32_t count = 0;
};

// An ordered list of chains with lookup by chain number, two cached modes,
// per-residue-number indices of the chains that start or end there, and
// random picks from a random state of its own. Owns its chains.
class ChainList {
 public:
  // Empty, with the random state seeded from the clock.
  ChainList();
  ~ChainList();
  ChainList(const ChainList&) = delete;
  ChainList& operator=(const ChainList&) = delete;

  void Append(Chain* chain);
  void InsertAfter(Chain* chain, Chain* after);
  // Unlinks and destroys the chain; returns the chain that followed it.
  Chain* Remove(Chain* chain);
  // First chain in list order with this chain number, else null.
  Chain* FindByNumber(unsigned long number) const;
  // Orders the chains by first residue number, then atom count.
  void Sort(bool sortAtoms);
  // Orders the chains with a SortLinkedList comparator (no context).
  void SortBy(int (*compare)(void* a, void* b, void* context));

  // Most frequent residue count, and most frequent residue-number span.
  unsigned long ModalResidueCount();
  unsigned long ModalLength();

  void SetSeed(long* seed);

  unsigned long CountStartingAt(int residue);
  unsigned long CountEndingAt(int residue);
  // k-th chain (from 0, list order) starting or ending at the residue number.
  Chain* ChainStartingAt(int residue, unsigned long k);
  Chain* ChainEndingAt(int residue, unsigned long k);

  // Random picks; null when there is nothing to pick (the random state then
  // does not move).
  Chain* RandomChain();
  Chain* RandomChainStartingAt(int residue);
  Chain* RandomChainEndingAt(int residue);
  // A chain lying within residues first..last (needs last - first >= 2).
  Chain* RandomChainWithin(int first, int last);
  // One of n candidates, drawn with the list's random state.
  Chain* PickRandom(Chain* const* candidates, unsigned long n);

  Chain* firstChain = nullptr;
  Chain* lastChain = nullptr;
  uint32_t count = 0;
  uint32_t modalResidueCount = 0;  // cache; 0 = not computed
  uint32_t modalLength = 0;        // cache; 0 = not computed
  // Largest last-atom residue number of any chain appended or inserted;
  // only ever raised.
  int32_t highestResidueNumber = 0;
  long randomState = 0;

 private:
  // Entry i: the chains whose first (last) atom carries residue number i;
  // an empty optional is an entry not built yet, an empty vector of entries
  // an index not built yet.
  using ResidueIndex = std::vector<std::optional<std::vector<Chain*>>>;

  void ResetIndices(Chain* chain);
  int BuildIndex(ResidueIndex& index, int residue, bool atStart);
  void BuildChainArray();
  void FreeIndices();

  ResidueIndex startIndex_;
  ResidueIndex endIndex_;
  std::vector<Chain*> chainArray_;  // the chains in list order; empty = not built
};

// Index trunc(u * n) of one of n candidates, formed in single precision,
// for a uniform draw u in [0, 1]; a draw of exactly 1.0 gives the last
// candidate. n must not be 0.
unsigned long RandomPickIndex(double u, unsigned long n);

// Comparators for SortLinkedList: two chains and an unused context.
int CompareChainsByStart(void* a, void* b, void* context);
int CompareChainsByIdAndSize(void* a, void* b, void* context);

// Chain::ComputeTorsions for every chain of the PDB.
void ComputeTorsionsOfPdb(PDB& pdb);

// The structure file's own ChainStats, made (all zero) when it has none.
ChainStats& PdbTotals(PDB& pdb);

}  // namespace pelorvaine

#endif
