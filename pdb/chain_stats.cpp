// Presence test of the ChainStats terms.
#include "pdb/chain_stats.h"

namespace pelorvaine {

bool TermPresent(const ChainStats& stats, const ChainStatsTerm& term) {
  switch (term.mask) {
    case StatsMask::kFirst: return (stats.firstMask & term.bit) != 0;
    case StatsMask::kSecond: return (stats.secondMask & term.bit) != 0;
    case StatsMask::kNone: break;
  }
  return stats.*term.value != 0.0;
}

}  // namespace pelorvaine
