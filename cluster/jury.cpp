// 3D-Jury consensus scores.
#include "cluster/jury.h"

#include <cstdlib>

#include "cluster/threshold_clustering.h"

namespace pelorvaine {

std::vector<JuryRecord> JuryScores(const ScoreMatrix& scores, const PairMatrix& pairs, double s,
                                   unsigned P) {
  const std::uint32_t n = scores.rows;
  std::vector<JuryRecord> records(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint32_t sum = 0;
    for (std::uint32_t j = 0; j < n; ++j) {
      const std::int32_t count = pairs.at(i, j);
      // A pair count of -1 (not given by a file) never passes.
      if (scores.at(i, j) > s && count >= 0 && static_cast<std::uint32_t>(count) > P)
        sum += static_cast<std::uint32_t>(count);
    }
    records[i] = {sum, i};
  }
  if (n > 1) std::qsort(records.data(), n, sizeof(JuryRecord), pairsByFirstDescending);
  return records;
}

}  // namespace pelorvaine
