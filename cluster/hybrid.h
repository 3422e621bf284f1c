// Hybrid (consensus) models from an all-against-all MaxSub run (or a full
// MaxSub file, which holds the same tables): for every
// base model one chain, residue position by residue position, taken from the
// neighbour most other neighbours support there and superposed on the base.
#ifndef PELORVAINE_CLUSTER_HYBRID_H
#define PELORVAINE_CLUSTER_HYBRID_H

#include <memory>
#include <vector>

#include "cluster/jury.h"
#include "compare/comparison_tables.h"

namespace pelorvaine {

class Chain;
class ChainList;

// The hybrids by descending score (the base model's summed similarity), each
// with the base model's chain number; null when no hybrid got an atom. Model
// j neighbours model i when score(i, j) > s and pairs(i, j) > P. A position
// is a residue, by number and insertion code, so that the atoms placed there
// come from the same residue whichever model supplies them, also when the
// models start at different residues; the hybrid holds its positions in
// ascending order. Where no neighbour supports a residue that the base has,
// the base keeps its own. Matched positions are C-alpha ordinals of each
// model, as the run stores them; a pair of models whose positions do not fit
// their chains is skipped with a WARN. The models' residue records are
// rebuilt (atoms sorted).
std::unique_ptr<ChainList> BuildHybridModels(ChainList& models, const ComparisonTables& tables,
                                             const std::vector<JuryRecord>& jury, double s,
                                             unsigned P);

// Prints the "3Dshotgun" title, builds the hybrids, lists them and writes each
// as "<directory>/model.<number>.pdb". 1 when every file was written (and
// when there is none), 0 after an ERROR for each file that was not. The
// hybrids go to *hybridsOut.
int WriteHybridModels(ChainList& models, const ComparisonTables& tables,
                      const std::vector<JuryRecord>& jury, double s, unsigned P,
                      const char* directory, std::unique_ptr<ChainList>* hybridsOut);

// 1 when an atom of the chain is a C-alpha of the residue at this position.
int HasCalphaAtPosition(const Chain* chain, unsigned position);

// SortLinkedList comparators: positions ascending, and hybrids by descending
// Energy (no ChainStats counts 0.0), equal within 1e-5.
struct HybridPosition {
  HybridPosition* next;
  unsigned position;  // ordered as residue number, then insertion code
};
int positionsByValueAscending(void* a, void* b, void* context);
int hybridsByScoreDescending(void* a, void* b, void* context);

}  // namespace pelorvaine

#endif
