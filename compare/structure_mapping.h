// Sequence-independent residue mappings: a local alignment of the local
// backbone shapes of two chains (windows of C-alpha directions), and the
// re-mapping of a superposed prediction by C-alpha distances.
#ifndef PELORVAINE_COMPARE_STRUCTURE_MAPPING_H
#define PELORVAINE_COMPARE_STRUCTURE_MAPPING_H

#include "compare/position_record.h"
#include "support/matrix.h"

namespace pelorvaine {

// Unit vectors per window of the shape mapping (8 C-alpha atoms).
constexpr unsigned kShapeWindow = 7;
// RMSD of two 7-vector windows at which their similarity falls to 0.
constexpr double kShapeRmsdLimit = 0.962590721258934;

// 1.5 n^0.3 + 3.5: the distance beyond which two superposed C-alpha atoms
// count as dissimilar in the re-mapping.
double SimilarityDistanceLimit(unsigned n);

// Pairs prediction and experiment C-alpha records (whose mapping fields
// are reset) by a Smith-Waterman alignment of their direction windows: record
// x + 3 with record y + 3 for every aligned window pair of non-zero
// similarity. Returns the pair count; 0 when either side has fewer than 8
// C-alpha records. `iteration` numbers the solution in messages and in the
// name of the similarity dump ("align.matrix.<iteration>.0").
unsigned MapByLocalShape(PositionRecord* prediction, unsigned predictionCount,
                         PositionRecord* experiment, unsigned experimentCount, unsigned iteration);

// Pairs a superposed prediction copy with the experiment by a Smith-Waterman
// alignment of C-alpha distance similarities (gap scores from the options).
// Both arrays' mapping fields must be reset. Returns the pair count;
// `iteration` and `pass` number the solution and the optimisation pass in
// messages and in the dump's name ("align.matrix.<iteration>.<pass>").
unsigned RemapBySuperposition(PositionRecord* copy, unsigned predictionCount,
                              PositionRecord* experiment, unsigned experimentCount,
                              unsigned iteration, unsigned pass);

// Writes a similarity matrix for viewing ("align.matrix.<first>.<second>");
// residues selects the re-mapping's form (range 0:1, "%g" values) over the
// shape mapping's (range 0:10, "%.1f"). After a file that cannot be opened
// or written, no further dump is written in this run.
void DumpSimilarityMatrix(const Matrix<float>& similarity, unsigned first, unsigned second,
                          bool residues);

// Whether similarity dumps are still written (the option, unless a dump failed).
bool SimilarityDumpWanted();
// The name of the dump that could not be opened or written in this run, or
// null: the caller turns it into the run's failure.
const char* FailedSimilarityDump();

}  // namespace pelorvaine

#endif
