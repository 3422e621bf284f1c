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

namespace {

// The records of every model of the list, extracted once for a whole run.
struct ModelRecords {
  // The two vectors run in parallel: records[k] belongs to chains[k], and k is also the row and
  // column of that model in the matrices.
  std::vector<Chain*> chains;
  std::vector<PositionArray> records;
};

// Walks the linked list once to number the models 0 .. n - 1, then sizes the caller's score matrix
// and id list to match. An empty list gives n = 0, for which both Resize calls succeed without
// storage and the loop does nothing.
ModelRecords ExtractAll(ChainList& list, bool backbone, ScoreMatrix* first, IdList* ids) {
  ModelRecords models;
  for (Chain* c = list.firstChain; c != nullptr; c = c->next) models.chains.push_back(c);
  const std::uint32_t n = static_cast<std::uint32_t>(models.chains.size());
  // The code below writes to both containers without another test, so it relies on AbendMsg not
  // coming back here.
  if (!first->Resize(n, 0.0f) || !ids->Resize(n, 0))
    AbendMsg("Cannot allocate the score matrices of %u models", n);
  // Reserving up front keeps the record arrays already extracted from being moved as the vector
  // grows.
  models.records.reserve(n);
  for (std::uint32_t k = 0; k < n; ++k) {
    Chain& chain = *models.chains[k];
    // The name codes are stored into the array just pushed, so the extraction has to come first,
    // with the same backbone setting.
    models.records.push_back(ExtractPositions(chain, backbone));
    StoreResidueNameCodes(chain, models.records.back(), backbone);
    (*ids)[k] = static_cast<std::int32_t>(chain.chainNumber);
  }
  return models;
}

template <typename T>
void ResizeOrAbend(SquareMatrix<T>* m, std::uint32_t n, T fill) {
  // The scores matrix was already sized by ExtractAll; this serves the further matrices of a run,
  // which must have the same n because the pair loops index them all with one (i, j).
  if (!m->Resize(n, fill)) AbendMsg("Cannot allocate the score matrices of %u models", n);
}

// The result goes to %s formats, so a chain without a file name yields an empty string instead of
// null.
const char* FileNameOf(const Chain* chain) {
  return chain->fileName != nullptr ? chain->fileName : "";
}

// Calls pair(i, j) for every i > j in the run's order, with the progress
// line every 20 pairs.
template <typename Pair>
void ForEachPair(std::uint32_t n, const char* what, Pair&& pair) {
  // Widened before multiplying, since n * (n - 1) soon exceeds 32 bits. For n = 4 the total is 6;
  // for n = 0 or 1 it is 0 and only the closing progress line appears.
  const long total = static_cast<long>(n) * (static_cast<long>(n) - 1) / 2;
  long c = 0;
  for (std::uint32_t i = 1; i < n; ++i) {
    // The decrement sits in the test because j is unsigned: j runs i - 1 down to 0 without
    // wrapping. For n = 4 the order is (1,0), (2,1), (2,0), (3,2), (3,1), (3,0), and a
    // SuperpositionSink sees its pairs in that order.
    for (std::uint32_t j = i; j-- > 0;) {
      if (c % 20 == 0) ProgressMsg(0, "Processed %ld of %ld %s", c, total, what);
      pair(i, j);
      ++c;
    }
  }
  // The count always ends on its last line.
  ProgressMsg(0, "Processed %ld of %ld %s", c, total, what);
}

}  // namespace

// Each pair is mapped, compacted and fitted once. RMSD and URMSD are symmetric and go to both
// triangles, whereas the pair count is written at (i, j) with i > j only, so (j, i) keeps its
// initial 0. The diagonals of both score matrices stay 0.
void AllVsAllRmsd(ChainList& list, ScoreMatrix* rmsd, IdList* ids, PairMatrix* pairs,
                  ScoreMatrix* urmsd, bool backbone, unsigned urmsdWord) {
  ModelRecords models = ExtractAll(list, backbone, rmsd, ids);
  const std::uint32_t n = rmsd->rows;
  ResizeOrAbend(urmsd, n, 0.0f);
  ResizeOrAbend(pairs, n, 0);
  for (std::uint32_t k = 0; k < n; ++k)
    pairs->at(k, k) = static_cast<std::int32_t>(models.records[k].count);
  // One work area serves the whole run: each pair overwrites the subsets of the pair before, so
  // nothing may keep pointers into them.
  EngineWorkArea& work = WorkArea();

  ForEachPair(n, "RMSDs", [&](std::uint32_t i, std::uint32_t j) {
    if (EngineLevel() > 2)
      EnginePrint("%s vs. %s\n", FileNameOf(models.chains[i]), FileNameOf(models.chains[j]));
    PositionArray& a = models.records[i];
    PositionArray& b = models.records[j];
    const unsigned m = MapResidues(a.data(), a.count, b.data(), b.count);
    // These values stand when fewer than three residues map: RMSD -1 marks a pair without a fit,
    // while URMSD and the pair count are 0.
    double r = -1.0, u = 0.0;
    std::int32_t count = 0;
    if (m > 2) {
      PositionRecord* experiment = work.experimentSubset.get();
      PositionRecord* prediction = work.predictionSubset.get();
      CompactMappedRecords(a.data(), a.count, experiment, m, false);
      CompactMappedRecords(b.data(), b.count, prediction, m, false);
      r = FitSubset(experiment, prediction, m, false);
      // A negative result is stored as it is, so -1 or another negative RMSD in the matrix means
      // no usable fit. The pair count is still recorded in that case.
      if (r < 0.0 && EngineLevel() > 2) EnginePrint("RMSD failed, unable to converge\n");
      if ((urmsdWord & kUrmsdCompute) != 0) u = UnitVectorRmsd(experiment, prediction, m);
      // With backbone records a residue contributes several mapped records, so the C-alpha records
      // alone are counted.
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
  // A model against itself gets the full score without a comparison, as ForEachPair never visits
  // the diagonal.
  for (std::uint32_t k = 0; k < n; ++k) gdt->at(k, k) = 100.0f;

  ForEachPair(n, "GDTs", [&](std::uint32_t i, std::uint32_t j) {
    if (EngineLevel() > 2)
      EnginePrint("Ref %s vs. Model %s\n", FileNameOf(models.chains[i]),
                  FileNameOf(models.chains[j]));
    // Computed once with model i as the reference and stored in both directions.
    const double value = GdtOfRecords(models.records[i], models.records[j]);
    gdt->at(i, j) = gdt->at(j, i) = static_cast<float>(value);
  });
}

ComparisonTables AllVsAllMaxSub(ChainList& list, bool keepSuperpositions, SuperpositionSink* sink) {
  ComparisonTables t;
  ModelRecords models = ExtractAll(list, 0, &t.scores, &t.ids);
  const std::uint32_t count = t.size();
  ResizeOrAbend(&t.rmsd, count, 0.0f);
  ResizeOrAbend(&t.pairs, count, 0);
  for (std::uint32_t k = 0; k < count; ++k) {
    t.scores.at(k, k) = 1.0f;
    t.pairs.at(k, k) = static_cast<std::int32_t>(models.records[k].count);
  }
  // Storage and index limits are settled before the first search, so a run that cannot keep its
  // results stops before spending time on pairs. With a sink the two tables stay empty.
  if (keepSuperpositions) {
    if (sink == nullptr && !t.transforms.Resize(count))
      AbendMsg("Cannot allocate the superpositions of %u models", count);
    if (sink == nullptr && !t.positions.Resize(count))
      AbendMsg("Cannot allocate the matched positions of %u models", count);
    // Ordinals are stored in 16 bits. The limit is 65536 records because their ordinals run 0 ..
    // 65535; one more would wrap to 0 in the casts below.
    for (std::uint32_t k = 0; k < count; ++k)
      if (models.records[k].count > kMaxPositionIndex + 1)
        AbendMsg("Model %s has %u residues, more than the %u a position record can hold",
                 FileNameOf(models.chains[k]), models.records[k].count, kMaxPositionIndex + 1);
  }
  const MaxSubOptions& options = EngineOptions();
  MaxSubRequest request = RequestFromOptions(options);
  // Reused from pair to pair, so that no pair allocates.
  SolutionPairList firstPairs;
  if (keepSuperpositions) {
    // The request points at the local firstPairs, which each search refills, so the list must be
    // read before the next pair is searched.
    request.keepPairLists = true;
    request.firstPairs = &firstPairs;
  }
  // A TM-score normalised by a fixed length (-N) means the same in both
  // directions; any other score is normalised by the experiment's length.
  const bool rescale = !(options.rankByTm && options.tmLength != 0);
  std::vector<PositionPair> matched;

  ForEachPair(count, "MAXSUBs", [&](std::uint32_t i, std::uint32_t j) {
    if (EngineLevel() > 2)
      EnginePrint("%s vs. %s\n", FileNameOf(models.chains[i]), FileNameOf(models.chains[j]));
    PositionArray& a = models.records[i];
    PositionArray& b = models.records[j];
    // Model i is the experiment and model j the prediction, the roles that entry (i, j) of the
    // transform and position tables assumes.
    const MaxSubResult result = SearchSolutions(request, a.data(), a.count, b.data(), b.count);
    const unsigned totalPairs = result.totalPairs;
    const double score = options.rankByTm ? result.tm : result.score;
    t.scores.at(i, j) = static_cast<float>(score);
    // When several solutions per pair are allowed, the matrix holds 0 in place of the search's
    // RMSD.
    t.rmsd.at(i, j) = static_cast<float>(options.maxSolutions > 1 ? 0.0 : result.rmsd);
    t.pairs.at(i, j) = static_cast<std::int32_t>(totalPairs);
    if (result.accepted != 0 && keepSuperpositions) {
      matched.clear();
      for (const SolutionPair& p : firstPairs.pairs)
        matched.push_back({static_cast<std::uint16_t>(p.predictionIndex),
                           static_cast<std::uint16_t>(p.experimentIndex)});
      const auto listed = static_cast<std::uint32_t>(matched.size());
      // The sink receives a pointer into matched, which the next accepted pair clears, so it must
      // copy what it wants to keep. In the other branch both tables have size count and j < i <
      // count holds, so neither Entry nor Append refuses the pair.
      if (sink != nullptr) {
        sink->Take(i, j, result.transform, matched.data(), listed);
      } else {
        *t.transforms.Entry(i, j) = result.transform;
        t.positions.Append(i, j, matched.data(), listed);
      }
    }
    t.rmsd.at(j, i) = t.rmsd.at(i, j);
    t.pairs.at(j, i) = t.pairs.at(i, j);
    // The search runs in one direction only. The score of (j, i) is derived from that of (i, j)
    // and the two record counts, or copied when the normalisation is a fixed length.
    t.scores.at(j, i) = static_cast<float>(
        rescale ? ScaleByLengthRatio(t.scores.at(i, j), a.count, b.count) : t.scores.at(i, j));
    if (options.maxSolutions > 1 && EngineLevel() > 2)
      EnginePrint("Total: Pairs=%4d. MAXSUB=%5.3f. MSI=%5.3f\n\n", t.pairs.at(i, j),
                  t.scores.at(i, j), result.index);
    if (result.accepted != 0) PrintCurrentSuperposition(2);
  });
  return t;
}

}  // namespace pelorvaine
