// All-against-all score matrices and their containers.
#include "compare/all_against_all.h"

#include <algorithm>

#include "compare/maxsub_search.h"
#include "compare/pair_scores.h"
#include "compare/relative_rmsd.h"
#include "compare/residue_mapping.h"
#include "pdb/chain.h"
#include "pdb/containers.h"
#include "support/logger.h"

namespace pelorvaine {

bool IdList::Resize(std::uint32_t n, std::int32_t fill) {
  Clear();
  if (n == 0) return true;
  data.reset(new (std::nothrow) std::int32_t[n]);
  if (!data) return false;
  count = n;
  std::fill(data.get(), data.get() + n, fill);
  return true;
}

void IdList::Clear() {
  data.reset();
  count = 0;
}

bool TransformTable::Resize(std::uint32_t n) {
  Clear();
  const std::size_t entries = TriangleSize(n);
  if (entries > 0) {
    entries_.reset(new (std::nothrow) SuperpositionTransform[entries]);
    if (!entries_) return false;
  }
  n_ = n;
  return true;
}

void TransformTable::Clear() {
  entries_.reset();
  n_ = 0;
}

SuperpositionTransform* TransformTable::Entry(std::uint32_t i, std::uint32_t j) {
  return j < i && i < n_ ? &entries_[TriangleIndex(i, j)] : nullptr;
}

const SuperpositionTransform* TransformTable::Entry(std::uint32_t i, std::uint32_t j) const {
  return j < i && i < n_ ? &entries_[TriangleIndex(i, j)] : nullptr;
}

int PairTransform(const TransformTable& table, unsigned i, unsigned j, double rotation[9],
                  double first[3], double second[3]) {
  if (i == j && i < table.size()) {
    const SuperpositionTransform identity;
    std::copy(identity.rotation, identity.rotation + 9, rotation);
    std::fill(first, first + 3, 0.0);
    std::fill(second, second + 3, 0.0);
    return 1;
  }
  const SuperpositionTransform* t = i > j ? table.Entry(i, j) : table.Entry(j, i);
  if (t == nullptr) return 0;
  if (i > j) {
    std::copy(t->experimentCentre, t->experimentCentre + 3, first);
    std::copy(t->predictionCentre, t->predictionCentre + 3, second);
    std::copy(t->rotation, t->rotation + 9, rotation);
  } else {
    std::copy(t->predictionCentre, t->predictionCentre + 3, first);
    std::copy(t->experimentCentre, t->experimentCentre + 3, second);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) rotation[3 * r + c] = t->rotation[3 * c + r];
  }
  return 1;
}

bool PositionTable::Resize(std::uint32_t n) {
  Clear();
  const std::size_t entries = TriangleSize(n);
  if (entries > 0) {
    slots_.reset(new (std::nothrow) Slot[entries]);
    if (!slots_) return false;
    std::fill(slots_.get(), slots_.get() + entries, Slot{0, 0});
  }
  n_ = n;
  return true;
}

void PositionTable::Clear() {
  pairs_.clear();
  pairs_.shrink_to_fit();
  slots_.reset();
  n_ = 0;
}

bool PositionTable::Append(std::uint32_t i, std::uint32_t j, const PositionPair* pairs,
                           std::uint32_t count) {
  if (!(j < i && i < n_)) return false;
  Slot& slot = slots_[TriangleIndex(i, j)];
  if (slot.count == 0) {
    slot.offset = pairs_.size();
  } else if (slot.offset + slot.count != pairs_.size()) {
    // Not the last entry stored: its pairs move to the end first.
    const std::uint64_t offset = pairs_.size();
    pairs_.resize(offset + slot.count);
    std::copy_n(pairs_.begin() + slot.offset, slot.count, pairs_.begin() + offset);
    slot.offset = offset;
  }
  pairs_.insert(pairs_.end(), pairs, pairs + count);
  slot.count += count;
  return true;
}

PositionTable::Span PositionTable::Get(std::uint32_t i, std::uint32_t j) const {
  if (!(j < i && i < n_)) return {nullptr, 0};
  const Slot& slot = slots_[TriangleIndex(i, j)];
  return {pairs_.data() + slot.offset, slot.count};
}

namespace {

// The records of every model of the list, extracted once for a whole run.
struct ModelRecords {
  std::vector<Chain*> chains;
  std::vector<PositionArray> records;
};

ModelRecords ExtractAll(ChainList& list, int backbone, ScoreMatrix* first, IdList* ids) {
  ModelRecords models;
  for (Chain* c = list.firstChain; c != nullptr; c = c->next) models.chains.push_back(c);
  const std::uint32_t n = static_cast<std::uint32_t>(models.chains.size());
  if (!first->Resize(n, 0.0f) || !ids->Resize(n, 0))
    AbendMsg("Cannot allocate the score matrices of %u models", n);
  models.records.reserve(n);
  for (std::uint32_t k = 0; k < n; ++k) {
    Chain& chain = *models.chains[k];
    models.records.push_back(ExtractPositions(chain, backbone));
    StoreResidueNameCodes(chain, models.records.back(), backbone);
    (*ids)[k] = static_cast<std::int32_t>(chain.chainNumber);
  }
  return models;
}

template <typename T>
void ResizeOrAbend(SquareMatrix<T>* m, std::uint32_t n, T fill) {
  if (!m->Resize(n, fill)) AbendMsg("Cannot allocate the score matrices of %u models", n);
}

const char* FileNameOf(const Chain* chain) {
  return chain->fileName != nullptr ? chain->fileName : "";
}

// Calls pair(i, j) for every i > j in the run's order, with the progress
// line every 20 pairs.
template <typename Pair>
void ForEachPair(std::uint32_t n, const char* what, Pair&& pair) {
  const long total = static_cast<long>(n) * (static_cast<long>(n) - 1) / 2;
  long c = 0;
  for (std::uint32_t i = 1; i < n; ++i) {
    for (std::uint32_t j = i; j-- > 0;) {
      if (c % 20 == 0) ProgressMsg(0, "Processed %ld of %ld %s", c, total, what);
      pair(i, j);
      ++c;
    }
  }
}

}  // namespace

void AllVsAllRmsd(ChainList& list, ScoreMatrix* rmsd, IdList* ids, PairMatrix* pairs,
                  ScoreMatrix* urmsd, int backbone, unsigned urmsdWord) {
  ModelRecords models = ExtractAll(list, backbone, rmsd, ids);
  const std::uint32_t n = rmsd->rows;
  ResizeOrAbend(urmsd, n, 0.0f);
  ResizeOrAbend(pairs, n, 0);
  for (std::uint32_t k = 0; k < n; ++k)
    pairs->at(k, k) = static_cast<std::int32_t>(models.records[k].count);
  EngineWorkArea& work = WorkArea();

  ForEachPair(n, "RMSDs", [&](std::uint32_t i, std::uint32_t j) {
    if (EngineLevel() > 2)
      EnginePrint("%s vs. %s\n", FileNameOf(models.chains[i]), FileNameOf(models.chains[j]));
    PositionArray& a = models.records[i];
    PositionArray& b = models.records[j];
    const unsigned m = MapResidues(a.data(), a.count, b.data(), b.count);
    double r = -1.0, u = 0.0;
    std::int32_t count = 0;
    if (m > 2) {
      PositionRecord* experiment = work.experimentSubset.get();
      PositionRecord* prediction = work.predictionSubset.get();
      CompactMappedRecords(a.data(), a.count, experiment, m, false);
      CompactMappedRecords(b.data(), b.count, prediction, m, false);
      r = FitSubset(experiment, prediction, m, false);
      if (r < 0.0 && EngineLevel() > 2) EnginePrint("RMSD failed, unable to converge\n");
      if ((urmsdWord & kUrmsdCompute) != 0) u = UnitVectorRmsd(experiment, prediction, m);
      count = static_cast<std::int32_t>(backbone ? CountCalphaRecords(prediction, m) : m);
    }
    rmsd->at(i, j) = rmsd->at(j, i) = static_cast<float>(r);
    urmsd->at(i, j) = urmsd->at(j, i) = static_cast<float>(u);
    pairs->at(i, j) = count;
  });
}

void AllVsAllGdt(ChainList& list, ScoreMatrix* gdt, IdList* ids) {
  ModelRecords models = ExtractAll(list, 0, gdt, ids);
  const std::uint32_t n = gdt->rows;
  for (std::uint32_t k = 0; k < n; ++k) gdt->at(k, k) = 100.0f;

  ForEachPair(n, "GDTs", [&](std::uint32_t i, std::uint32_t j) {
    if (EngineLevel() > 2)
      EnginePrint("Ref %s vs. Model %s\n", FileNameOf(models.chains[i]),
                  FileNameOf(models.chains[j]));
    const double value = GdtOfRecords(models.records[i], models.records[j]);
    gdt->at(i, j) = gdt->at(j, i) = static_cast<float>(value);
  });
}

void AllVsAllMaxSub(ChainList& list, ScoreMatrix* scores, unsigned* n, IdList* ids,
                    ScoreMatrix* rmsd, PairMatrix* pairs, TransformTable* transforms,
                    PositionTable* positions) {
  ModelRecords models = ExtractAll(list, 0, scores, ids);
  const std::uint32_t count = scores->rows;
  *n = count;
  ResizeOrAbend(rmsd, count, 0.0f);
  ResizeOrAbend(pairs, count, 0);
  for (std::uint32_t k = 0; k < count; ++k) {
    scores->at(k, k) = 1.0f;
    pairs->at(k, k) = static_cast<std::int32_t>(models.records[k].count);
  }
  if (transforms != nullptr && !transforms->Resize(count))
    AbendMsg("Cannot allocate the superpositions of %u models", count);
  if (positions != nullptr) {
    if (!positions->Resize(count))
      AbendMsg("Cannot allocate the matched positions of %u models", count);
    for (std::uint32_t k = 0; k < count; ++k)
      if (models.records[k].count > kMaxPositionIndex + 1)
        AbendMsg("Model %s has %u residues, more than the %u a position record can hold",
                 FileNameOf(models.chains[k]), models.records[k].count, kMaxPositionIndex + 1);
  }
  const MaxSubOptions& options = EngineOptions();
  MaxSubRequest request = RequestFromOptions(options);
  if (positions != nullptr) request.keepPairLists = true;
  // A TM-score normalised by a fixed length (-N) means the same in both
  // directions; any other score is normalised by the experiment's length.
  const bool rescale = !(options.rankByTm && options.tmLength != 0);
  SolutionTable& solutions = Engine().solutions;
  std::vector<PositionPair> matched;

  ForEachPair(count, "MAXSUBs", [&](std::uint32_t i, std::uint32_t j) {
    if (EngineLevel() > 2)
      EnginePrint("%s vs. %s\n", FileNameOf(models.chains[i]), FileNameOf(models.chains[j]));
    PositionArray& a = models.records[i];
    PositionArray& b = models.records[j];
    const MaxSubResult result = SearchSolutions(request, a.data(), a.count, b.data(), b.count);
    const unsigned totalPairs = result.totalPairs;
    const double score = options.rankByTm ? result.tm : result.score;
    scores->at(i, j) = static_cast<float>(score);
    rmsd->at(i, j) = static_cast<float>(options.maxSolutions > 1 ? 0.0 : result.rmsd);
    pairs->at(i, j) = static_cast<std::int32_t>(totalPairs);
    if (totalPairs != 0 && positions != nullptr) {
      // The solutions stay in the engine's table so that no pair allocates.
      const MaxSubSolution* first = solutions.Get(1);
      matched.clear();
      if (first != nullptr && first->pairs != nullptr)
        for (const SolutionPair& p : first->pairs->pairs)
          matched.push_back({static_cast<std::uint16_t>(p.predictionIndex),
                             static_cast<std::uint16_t>(p.experimentIndex)});
      positions->Append(i, j, matched.data(), static_cast<std::uint32_t>(matched.size()));
    }
    rmsd->at(j, i) = rmsd->at(i, j);
    pairs->at(j, i) = pairs->at(i, j);
    scores->at(j, i) = static_cast<float>(
        rescale ? ScaleByLengthRatio(scores->at(i, j), a.count, b.count) : scores->at(i, j));
    if (options.maxSolutions > 1 && EngineLevel() > 2)
      EnginePrint("Total: Pairs=%4d. MAXSUB=%5.3f. MSI=%5.3f\n\n", pairs->at(i, j),
                  scores->at(i, j), result.index);
    if (totalPairs != 0) {
      if (transforms != nullptr) *transforms->Entry(i, j) = result.transform;
      PrintCurrentSuperposition(2);
    }
  });
}

}  // namespace pelorvaine
