// MaxSub search: the largest subset of mapped residue pairs that superposes
// within a distance cut-off (Siew et al., Bioinformatics 16 (2000) 776), found
// by growing seeds of consecutive pairs, scored by MaxSub, TM-score (Zhang &
// Skolnick, Proteins 57 (2004) 702) and RMSD; repeated on the residues left
// over for further solutions.
#ifndef PELORVAINE_COMPARE_MAXSUB_SEARCH_H
#define PELORVAINE_COMPARE_MAXSUB_SEARCH_H

#include "compare/engine_state.h"

namespace pelorvaine {

// tmScaleFactor * (1.24 (n - 15)^0.33333 - 1.8) for n > 14, else 0.5, at
// least 0.5; with clamp non-zero kept within [3.5, 8].
double AutomaticDistanceCutOff(unsigned n, int clamp);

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

// The two selection rules of the search, over the squared distances of n
// pairs. SelectWithinCutOff: subsetFlag = 1 exactly where distance2 <=
// cutOff^2. SelectWithinBound: the same, or with rmsdBoundSelection the
// pairs in increasing distance while the mean distance2 of the selection
// stays <= cutOff^2; 1 and the RMS of the selection when more than 2 pairs
// are selected, else 0 with rms 0.0.
void SelectWithinCutOff(const double* distance2, std::int32_t* subsetFlag, unsigned n, unsigned* count,
                        double cutOff);
int SelectWithinBound(const double* distance2, std::int32_t* subsetFlag, unsigned n, unsigned* count,
                      double cutOff, double* rms);

// Fits the prediction records with subsetFlag (and a partner) onto their
// partners; the fit becomes the current superposition. With applyAll every
// prediction record is moved and a record with a partner gets distance2.
// Returns the fit RMSD, negative when the fit fails.
double FitSubset(const PositionRecord* experiment, PositionRecord* prediction, unsigned n, int applyAll);
// The MaxSub score, or 0.0 when poor alignments are not scored and the pairs
// within the cut-off are too few to be significant.
double SignificantMaxSub(double score, unsigned pairs);

// Copies the records with a partner, in order, to destination (at most
// reserve of them), each with partner = its new index and subsetFlag 1; with
// centre non-zero the copies are centred on their centroid. Returns the
// number copied.
unsigned CompactMappedRecords(const PositionRecord* records, unsigned n, PositionRecord* destination,
                              unsigned reserve, int centre);

// One solution: maps the work copies, searches the subset and scores it.
double MaxSubSearch(PositionRecord* experiment, unsigned experimentCount, PositionRecord* prediction,
                    unsigned predictionCount, unsigned* mapped, unsigned* pairs, double* gRmsd, double* rmsd,
                    double* tm);

// Up to maxSolutions solutions, each on the residues the earlier ones left;
// fills the solution table. Returns the sum of the accepted MaxSub scores;
// index is the summed-score index (mean of the running sums).
double MaxSubSolutions(PositionRecord* experiment, unsigned experimentCount, PositionRecord* prediction,
                       unsigned predictionCount, unsigned* mapped, double* gRmsd, double* rmsd,
                       unsigned* totalPairs, double* tm, double* index);

}  // namespace pelorvaine

#endif
