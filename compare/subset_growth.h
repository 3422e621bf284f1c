// Growth searches of the MaxSub search: seed windows over the mapped pairs,
// each grown by repeated fits into the largest subset within the cut-off
// (Siew et al., Bioinformatics 16 (2000) 776), or into the subset of best
// TM-score (Zhang & Skolnick, Proteins 57 (2004) 702).
#ifndef PELORVAINE_COMPARE_SUBSET_GROWTH_H
#define PELORVAINE_COMPARE_SUBSET_GROWTH_H

#include "compare/pair_kernels.h"

namespace pelorvaine {

// tmScaleFactor * (1.24 (n - 15)^0.33333 - 1.8) for n > 14, else 0.5, at
// least 0.5; with clamp kept within [3.5, 8].
double AutomaticDistanceCutOff(unsigned n, bool clamp);

// Seed lengths of a search over m pairs: m / 2^k for k = 0 .. halvings, a
// length of 3 or less becoming 4 and ending the list, else a final 4.
// Returns the number of lengths written (at most kMaxSeedLengths).
constexpr unsigned kMaxSeedLengths = 40;
unsigned SeedLengths(unsigned m, int halvings, unsigned lengths[kMaxSeedLengths]);

// Calls window(start, length) for every seed window over m pairs: each seed
// length in turn, starts stepping by half the length while start <= m -
// length. A window that returns false ends the walk.
template <typename Window>
void ForEachSeedWindow(unsigned m, int halvings, Window&& window) {
  unsigned lengths[kMaxSeedLengths];
  const unsigned count = SeedLengths(m, halvings, lengths);
  for (unsigned li = 0; li < count; ++li) {
    const unsigned length = lengths[li];
    if (length > m) continue;
    for (unsigned start = 0; start <= m - length; start += length / 2) {
      if (!window(start, length)) return;
    }
  }
}

// Best subset of one pass: its pairs, and the RMS (MaxSub growth) or the
// TM-score (TM growth) it was chosen by; the subset is left in `selected`.
struct PassResult {
  unsigned pairs = 0;
  double rmsd = 0.0, tm = 0.0;
};

// Both read the search parameters of the calling thread's search state.
PassResult MaxSubDrivenSearch(PairArrays& a);
PassResult TmDrivenSearch(PairArrays& a);

}  // namespace pelorvaine

#endif
