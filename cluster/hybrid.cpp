// Hybrid model builder and its listing.
#include "cluster/hybrid.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "pdb/atom.h"
#include "pdb/chain.h"
#include "pdb/containers.h"
#include "pdb/model_files.h"
#include "support/list_sort.h"
#include "support/logger.h"

namespace pelorvaine {

namespace {

// Flags per residue (by index) of the two models of a pair: whether the
// residue takes part in the pair's matched positions.
struct PairFlags {
  std::vector<std::uint8_t> higher;  // model max(k, l)
  std::vector<std::uint8_t> lower;   // model min(k, l)
};

// A residue as a position: number and insertion code in the order atom
// sorting gives them, so that models starting at different residues (partial
// models) still exchange the same residue at a position.
unsigned ResidueCode(const Atom& atom) {
  const unsigned number = static_cast<unsigned>(atom.resSeq + 32768);
  const unsigned code = static_cast<unsigned>(static_cast<signed char>(atom.iCode) + 128);
  return number << 8 | code;
}

int ResidueNumberOf(unsigned code) { return static_cast<int>(code >> 8) - 32768; }

constexpr unsigned kNoResidue = ~0u;

// Everything one build reads and the work data it keeps.
class HybridBuild {
 public:
  HybridBuild(ChainList& models, const ComparisonTables& tables,
              const std::vector<JuryRecord>& jury, double s, unsigned P)
      : tables_(tables), ids_(tables.ids), s_(s), P_(P), n_(tables.ids.count) {
    chains_.resize(n_, nullptr);
    calphaResidue_.resize(n_);
    residueIndex_.resize(n_);
    hasCalpha_.resize(n_);
    support_.resize(n_);
    for (std::uint32_t i = 0; i < n_; ++i) Prepare(models, i);
    juryScore_.assign(n_, -1);
    for (const JuryRecord& r : jury)
      if (r.index < n_) juryScore_[r.index] = r.score;
  }

  std::unique_ptr<Chain> Hybrid(std::uint32_t base);

 private:
  void Prepare(ChainList& models, std::uint32_t i);
  bool Neighbours(std::uint32_t i, std::uint32_t j) const {
    return tables_.scores.at(i, j) > s_ && static_cast<std::int64_t>(tables_.pairs.at(i, j)) > P_;
  }
  // Index of the residue of model k at a position; kNoResidue when k has none.
  unsigned IndexIn(std::uint32_t k, unsigned code) const {
    const auto found = residueIndex_[k].find(code);
    return found == residueIndex_[k].end() ? kNoResidue : found->second;
  }
  bool HasCalpha(std::uint32_t k, unsigned index) const {
    return index != kNoResidue && hasCalpha_[k][index] != 0;
  }
  std::vector<unsigned> Positions(std::uint32_t base) const;
  unsigned Support(std::uint32_t k, unsigned code);
  const PairFlags& Flags(std::uint32_t a, std::uint32_t b);
  std::uint32_t BreakTie(std::uint32_t base, const std::vector<std::uint32_t>& candidates,
                         int number) const;
  void CopyResidue(Chain& hybrid, std::uint32_t base, std::uint32_t chosen, unsigned code,
                   unsigned best);

  const ComparisonTables& tables_;
  const IdList& ids_;
  double s_;
  std::int64_t P_;
  std::uint32_t n_;
  std::vector<Chain*> chains_;
  // Residue index of every C-alpha ordinal of each model.
  std::vector<std::vector<unsigned>> calphaResidue_;
  // Residue index of each position of each model, and whether it has a
  // C-alpha.
  std::vector<std::unordered_map<unsigned, unsigned>> residueIndex_;
  std::vector<std::vector<std::uint8_t>> hasCalpha_;
  // Support of each residue of a model, counted on first use: it depends on
  // the model and its own neighbours, not on the base.
  std::vector<std::vector<unsigned>> support_;
  std::vector<std::int64_t> juryScore_;  // -1: no record
  std::unordered_map<std::size_t, PairFlags> flags_;
};

void HybridBuild::Prepare(ChainList& models, std::uint32_t i) {
  Chain* chain = models.FindByNumber(static_cast<unsigned long>(ids_[i]));
  chains_[i] = chain;
  if (chain == nullptr) return;
  // The C-alpha atoms in the order the run numbered them, before sorting.
  std::vector<Atom*> calpha;
  for (Atom* a = chain->firstAtom; a != nullptr; a = a->next)
    if (HasAllFlags(a->flags, kMaskCA)) calpha.push_back(a);
  chain->AssignResidues(true, false);
  for (Atom* a : calpha)
    if (a->residue != nullptr) calphaResidue_[i].push_back(a->residue->index);
  if (calphaResidue_[i].size() != calpha.size()) calphaResidue_[i].clear();
  for (const Atom* a = chain->firstAtom; a != nullptr; a = a->next)
    if (a->residue != nullptr) residueIndex_[i].emplace(ResidueCode(*a), a->residue->index);
  hasCalpha_[i].resize(chain->residueCount);
  for (unsigned r = 0; r < chain->residueCount; ++r)
    hasCalpha_[i][r] = static_cast<std::uint8_t>(HasCalphaAtPosition(chain, r));
}

// The distinct positions of the base's neighbours (itself included when its
// diagonal passes), ascending.
std::vector<unsigned> HybridBuild::Positions(std::uint32_t base) const {
  std::unordered_set<unsigned> seen;
  std::vector<HybridPosition> list;
  for (std::uint32_t j = 0; j < n_; ++j) {
    if (!Neighbours(base, j) || chains_[j] == nullptr) continue;
    for (const auto& entry : residueIndex_[j])
      if (seen.insert(entry.first).second) list.push_back({nullptr, entry.first});
  }
  std::vector<unsigned> sorted;
  if (list.empty()) return sorted;
  for (std::size_t k = 0; k + 1 < list.size(); ++k) list[k].next = &list[k + 1];
  sorted.reserve(list.size());
  for (auto* p = static_cast<HybridPosition*>(
           SortLinkedList(&list[0], 0, positionsByValueAscending, nullptr, nullptr));
       p != nullptr; p = p->next)
    sorted.push_back(p->position);
  return sorted;
}

const PairFlags& HybridBuild::Flags(std::uint32_t a, std::uint32_t b) {
  const std::size_t key = TriangleIndex(a, b);
  auto found = flags_.find(key);
  if (found != flags_.end()) return found->second;
  PairFlags& f = flags_[key];
  if (chains_[a] == nullptr || chains_[b] == nullptr) return f;
  const std::vector<unsigned>& toA = calphaResidue_[a];
  const std::vector<unsigned>& toB = calphaResidue_[b];
  const PositionTable::Span span = tables_.positions.Get(a, b);
  // Stored positions index both chains: a table from another set of models
  // (or a damaged file) must not reach past them.
  for (const PositionPair& p : span) {
    if (p.experimentIndex >= toA.size() || p.predictionIndex >= toB.size()) {
      WarnMsg(0, "Matched positions of models %d and %d do not fit their chains; pair skipped",
              ids_[a], ids_[b]);
      return f;
    }
  }
  f.higher.assign(chains_[a]->residueCount, 0);
  f.lower.assign(chains_[b]->residueCount, 0);
  for (const PositionPair& p : span) {
    f.higher[toA[p.experimentIndex]] = 1;
    f.lower[toB[p.predictionIndex]] = 1;
  }
  return f;
}

// 1 for a C-alpha of k at the position, plus one for every neighbour of k
// whose matched positions with k include k's residue there.
unsigned HybridBuild::Support(std::uint32_t k, unsigned code) {
  const unsigned index = IndexIn(k, code);
  if (index == kNoResidue) return 0;
  std::vector<unsigned>& counts = support_[k];
  if (counts.empty()) {
    counts.assign(hasCalpha_[k].begin(), hasCalpha_[k].end());
    for (std::uint32_t l = 0; l < n_; ++l) {
      if (l == k || !Neighbours(k, l)) continue;
      const PairFlags& f = Flags(std::max(k, l), std::min(k, l));
      const std::vector<std::uint8_t>& side = k > l ? f.higher : f.lower;
      for (std::size_t r = 0; r < side.size() && r < counts.size(); ++r) counts[r] += side[r];
    }
  }
  return counts[index];
}

std::uint32_t HybridBuild::BreakTie(std::uint32_t base,
                                    const std::vector<std::uint32_t>& candidates,
                                    int number) const {
  InfoMsg(3, "Pos %4d : Tie between models", number);
  InfoMsg(3, "%-5s    %-s  ", "Model", "3D-Jury score");
  std::uint32_t chosen = base;
  std::int64_t highest = 0;
  for (std::uint32_t c : candidates) {
    if (juryScore_[c] < 0) continue;
    InfoMsg(3, "%5d :  %7ld", ids_[c], static_cast<long>(juryScore_[c]));
    if (juryScore_[c] > highest) {
      highest = juryScore_[c];
      chosen = c;
    }
  }
  return chosen;
}

void HybridBuild::CopyResidue(Chain& hybrid, std::uint32_t base, std::uint32_t chosen,
                              unsigned code, unsigned best) {
  const int number = ResidueNumberOf(code);
  Chain* from = chains_[chosen];
  double rotation[9], first[3], second[3];
  if (chosen != base) {
    if (from == nullptr) {
      WarnMsg(0, "Pos %4d : Failed to find best model (%ld)", number,
              static_cast<long>(ids_[chosen]));
      return;
    }
    if (PairTransform(tables_.transforms, base, chosen, rotation, first, second) == 0) {
      WarnMsg(0, "Pos %4d : Failed to find rotation matrix for best model (%ld)", number,
              static_cast<long>(ids_[chosen]));
      return;
    }
  }
  const unsigned index = IndexIn(chosen, code);
  if (index != kNoResidue) {
    const Residue& residue = from->residues[index];
    for (const Atom* a = residue.firstAtom; a != nullptr; a = a->next) {
      Atom* copy = new Atom(*a);
      if (chosen != base) {
        double d[3];
        for (int c = 0; c < 3; ++c) d[c] = a->coord[c] - second[c];
        for (int row = 0; row < 3; ++row)
          copy->coord[row] = rotation[3 * row] * d[0] + rotation[3 * row + 1] * d[1] +
                             rotation[3 * row + 2] * d[2] + first[row];
      }
      hybrid.AppendAtom(copy);
      if (a == residue.lastAtom) break;
    }
  }
  InfoMsg(2, "Pos %4d : Using model %d (neighbours = %d)", number, ids_[chosen],
          static_cast<int>(best));
}

std::unique_ptr<Chain> HybridBuild::Hybrid(std::uint32_t base) {
  InfoMsg(1, "Building hybrid %d", ids_[base]);
  auto hybrid = std::make_unique<Chain>();
  hybrid->chainID = ' ';
  std::vector<std::uint32_t> candidates;
  for (const unsigned code : Positions(base)) {
    const bool baseHasCalpha = HasCalpha(base, IndexIn(base, code));
    bool found = baseHasCalpha;
    unsigned best = 0;
    candidates.clear();
    for (std::uint32_t k = 0; k < n_; ++k) {
      if (k == base || !Neighbours(base, k)) continue;
      // While best is 0 every neighbour becomes a candidate.
      const unsigned count = Support(k, code);
      if (count > best) {
        best = count;
        candidates.assign(1, k);
        found = true;
      } else if (count == best) {
        candidates.push_back(k);
        found = true;
      }
    }
    // Neither the base nor any neighbour offers this position.
    if (!found) {
      InfoMsg(2, "Pos %4d : No model found", ResidueNumberOf(code));
      continue;
    }
    // Neighbours that offer nothing here (most often partial models without
    // this residue) do not displace the base's own residue.
    if (best == 0 && baseHasCalpha) candidates.clear();
    std::uint32_t chosen = candidates.empty() ? base : candidates[0];
    if (candidates.size() >= 2) chosen = BreakTie(base, candidates, ResidueNumberOf(code));
    CopyResidue(*hybrid, base, chosen, code, best);
  }
  if (hybrid->firstAtom == nullptr) return nullptr;
  double sum = 0.0;
  for (std::uint32_t k = 0; k < n_; ++k)
    if (k != base) sum += tables_.scores.at(base, k);
  ChainTotals(*hybrid).Energy = sum;
  hybrid->chainNumber = static_cast<std::uint32_t>(ids_[base]);
  return hybrid;
}

double HybridScore(const Chain* chain) { return chain->stats ? chain->stats->Energy : 0.0; }

}  // namespace

int HasCalphaAtPosition(const Chain* chain, unsigned position) {
  if (chain == nullptr) return 0;
  for (const Atom* a = chain->firstAtom; a != nullptr; a = a->next)
    if (HasAllFlags(a->flags, kMaskCA) && a->residue != nullptr && a->residue->index == position)
      return 1;
  return 0;
}

int positionsByValueAscending(void* a, void* b, void*) {
  const unsigned pa = static_cast<HybridPosition*>(a)->position;
  const unsigned pb = static_cast<HybridPosition*>(b)->position;
  return pa > pb ? 1 : (pa < pb ? -1 : 0);
}

int hybridsByScoreDescending(void* a, void* b, void*) {
  const double d = HybridScore(static_cast<Chain*>(b)) - HybridScore(static_cast<Chain*>(a));
  if (d < -1e-5) return -1;
  if (d > 1e-5) return 1;
  return 0;
}

std::unique_ptr<ChainList> BuildHybridModels(ChainList& models, const ComparisonTables& tables,
                                             const std::vector<JuryRecord>& jury, double s,
                                             unsigned P) {
  HybridBuild build(models, tables, jury, s, P);
  auto hybrids = std::make_unique<ChainList>();
  for (std::uint32_t i = 0; i < tables.ids.count; ++i) {
    if (models.FindByNumber(static_cast<unsigned long>(tables.ids[i])) == nullptr) continue;
    if (std::unique_ptr<Chain> hybrid = build.Hybrid(i)) hybrids->Append(hybrid.release());
  }
  if (hybrids->count == 0) return nullptr;
  hybrids->SortBy(hybridsByScoreDescending);
  return hybrids;
}

int WriteHybridModels(ChainList& models, const ComparisonTables& tables,
                      const std::vector<JuryRecord>& jury, double s, unsigned P,
                      const char* directory, std::unique_ptr<ChainList>* hybridsOut) {
  InfoMsg(0, "======================================");
  InfoMsg(0, "3Dshotgun");
  InfoMsg(0, "======================================");
  *hybridsOut = BuildHybridModels(models, tables, jury, s, P);
  InfoMsg(0, "%-7s  %-7s  %-7s      %s", "Rank", "Hybrid", "Score", "File");
  if (!*hybridsOut) return 1;
  int written = 1, rank = 1;
  for (Chain* h = (*hybridsOut)->firstChain; h != nullptr; h = h->next, ++rank) {
    const int number = static_cast<int>(h->chainNumber);
    InfoMsg(0, "%5d :  %7d  %7.3f       %s/model.%d.pdb", rank, number, HybridScore(h), directory,
            number);
    if (WriteModelFile(h, directory, true) == 0) {
      ErrorMsg(0, "Cannot write hybrid model file '%s/model.%d.pdb'", directory, number);
      written = 0;
    }
  }
  return written;
}

}  // namespace pelorvaine
