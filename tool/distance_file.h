// The distance file: a square matrix of one value per pair of models (RMSD,
// URMSD or GDT) with the models' identifiers and file names, written by an
// all-against-all run and clustered by a later one.
#ifndef PELORVAINE_TOOL_DISTANCE_FILE_H
#define PELORVAINE_TOOL_DISTANCE_FILE_H

#include "compare/all_against_all.h"

namespace pelorvaine {

class ChainList;

// 1 when written, 0 (with an ERROR) when the file cannot be opened. One
// value per pair: element (j, i) for every i < j.
int WriteDistanceFile(const char* path, const ChainList& list, const ScoreMatrix* matrix,
                      const IdList* ids);

// Fills the matrix (-1.0 where no record gave a value, 0.0 on the diagonal)
// and the identifiers; with a list, appends a placeholder chain per chain
// record. A file that is malformed or fails its checks ends the run.
void ReadDistanceFile(const char* path, ScoreMatrix* matrix, IdList* ids, ChainList* list);

}  // namespace pelorvaine

#endif
