// MaxSub search: the largest subset of mapped residue pairs that superposes
// within a distance cut-off, scored by MaxSub, TM-score and RMSD; repeated
// on the residues left over for further solutions. The growth itself is in
// subset_growth.h, the kernels under it in pair_kernels.h.
#ifndef PELORVAINE_COMPARE_MAXSUB_SEARCH_H
#define PELORVAINE_COMPARE_MAXSUB_SEARCH_H

#include "compare/engine_context.h"
#include "compare/subset_growth.h"

namespace pelorvaine {

// A search with fewer mapped residues does nothing.
constexpr unsigned kMinMappedResidues = 5;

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
double FitSubset(const PositionRecord* experiment, PositionRecord* prediction, unsigned n, bool applyAll);
// The MaxSub score, or 0.0 when poor alignments are not scored and the pairs
// within the cut-off are too few to be significant.
double SignificantMaxSub(double score, unsigned pairs);

// Copies the records with a partner, in order, to destination (at most
// reserve of them), each with partner = its new index and subsetFlag 1; with
// centre the copies are centred on their centroid. Returns the number
// copied.
unsigned CompactMappedRecords(const PositionRecord* records, unsigned n, PositionRecord* destination,
                              unsigned reserve, bool centre);

// One solution under the installed options: maps the work copies, searches
// the subset and scores it.
double MaxSubSearch(PositionRecord* experiment, unsigned experimentCount, PositionRecord* prediction,
                    unsigned predictionCount, unsigned* mapped, unsigned* pairs, double* gRmsd, double* rmsd,
                    double* tm);

// Up to request.maxSolutions solutions, each on the residues the earlier
// ones left; fills the solution table (handed over in the result when the
// request keeps solutions) and leaves the first solution's superposition
// current.
MaxSubResult SearchSolutions(const MaxSubRequest& request, PositionRecord* experiment, unsigned experimentCount,
                             PositionRecord* prediction, unsigned predictionCount);

// The search that ended the latest SearchSolutions (SearchEnd).
SearchEnd LastSearchEnd();

// SearchSolutions under the installed options. Returns the sum of the
// accepted MaxSub scores; index is the summed-score index.
double MaxSubSolutions(PositionRecord* experiment, unsigned experimentCount, PositionRecord* prediction,
                       unsigned predictionCount, unsigned* mapped, double* gRmsd, double* rmsd,
                       unsigned* totalPairs, double* tm, double* index);

}  // namespace pelorvaine

#endif
