// All-against-all score matrices of a list of models: RMSD, GDT and MaxSub.
#ifndef PELORVAINE_COMPARE_ALL_AGAINST_ALL_H
#define PELORVAINE_COMPARE_ALL_AGAINST_ALL_H

#include "compare/comparison_tables.h"
#include "compare/engine_context.h"

namespace pelorvaine {

class ChainList;

// The three runs compare every pair of models of the list once (model j
// superposed on model i for i > j), extracting each model's records once.
void AllVsAllRmsd(ChainList& list, ScoreMatrix* rmsd, IdList* ids, PairMatrix* pairs,
                  ScoreMatrix* urmsd, bool backbone, unsigned urmsdWord);
void AllVsAllGdt(ChainList& list, ScoreMatrix* gdt, IdList* ids);
// Takes the superposition and matched positions of every pair that found
// one, as the run finishes it, in the run's order: entry (i, j), j < i, as
// the transform and position tables would hold it.
class SuperpositionSink {
 public:
  virtual ~SuperpositionSink() = default;
  virtual void Take(std::uint32_t i, std::uint32_t j, const SuperpositionTransform& transform,
                    const PositionPair* pairs, std::uint32_t count) = 0;
};

// The superpositions and matched positions are kept only with
// keepSuperpositions: only a full MaxSub file needs them, and they cost
// memory quadratic in the models. Given a sink, they go to it as the pairs
// finish instead of into the tables.
ComparisonTables AllVsAllMaxSub(ChainList& list, bool keepSuperpositions, SuperpositionSink* sink = nullptr);

}  // namespace pelorvaine

#endif
