// 3D-Jury consensus scores: a model ranks high when many other models share
// many closely superposed residue pairs with it (Ginalski et al., 2003).
#ifndef PELORVAINE_CLUSTER_JURY_H
#define PELORVAINE_CLUSTER_JURY_H

#include <cstdint>
#include <vector>

#include "compare/all_against_all.h"

namespace pelorvaine {

struct JuryRecord {
  std::uint32_t score;  // summed pairs of the comparisons that pass both thresholds
  std::uint32_t index;  // matrix row of the model
};

// One record per matrix row, by descending score (equal scores in no defined
// order). A comparison counts when its score exceeds s and its pair count
// exceeds P; the diagonal counts like any other entry.
std::vector<JuryRecord> JuryScores(const ScoreMatrix& scores, const PairMatrix& pairs, double s,
                                   unsigned P);

}  // namespace pelorvaine

#endif
