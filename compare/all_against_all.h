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
// The superpositions and matched positions are kept only with
// keepSuperpositions: only a full MaxSub file needs them, and they cost
// memory quadratic in the models.
ComparisonTables AllVsAllMaxSub(ChainList& list, bool keepSuperpositions);

}  // namespace pelorvaine

#endif
