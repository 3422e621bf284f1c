// The MaxSub file: MaxSub (or TM) scores of every pair of models in both
// directions with their pair counts; the full form adds the superposition and
// the matched residues of every pair, the lite form has scores and counts only.
#ifndef PELORVAINE_TOOL_MAXSUB_FILE_H
#define PELORVAINE_TOOL_MAXSUB_FILE_H

#include <memory>

#include "compare/comparison_tables.h"

namespace pelorvaine {

class ChainList;
class SuperpositionSpool;

// Full form: 1 when written, 0 (with an ERROR) when the file cannot be
// opened. A pair's record gives the pair count of the superposition it
// describes, the number of positions that follow in its position record.
int WriteMaxSubFile(const char* path, const ChainList& list, const ComparisonTables& tables);
// The same with the superpositions and position records of a spool instead
// of the tables'; ends the run when the spool cannot be read back.
int WriteMaxSubFile(const char* path, const ChainList& list, const ComparisonTables& tables,
                    SuperpositionSpool& spool);

// Lite form: 1 or 0 as above.
int WriteMaxSubLiteFile(const char* path, const ChainList& list, const ComparisonTables& tables);

// Reads either form into a new chain list (placeholder chains, or with
// readChains the chain files the records name) and the tables: scores
// (-1.0 where not read), pairs (-1 where not read), identifiers,
// superpositions and positions (the RMSD matrix stays empty). Returns 1 for
// the lite form, else 0. A file that is malformed or fails its checks ends
// the run.
int ReadMaxSubFile(const char* path, std::unique_ptr<ChainList>* list, ComparisonTables* tables,
                   bool readChains);

}  // namespace pelorvaine

#endif
