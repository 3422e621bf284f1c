// Shared pieces of the energy terms' data-file readers: opening with the
// common failure message, default paths from the environment, and the
// residue types a table row may carry.
#ifndef PELORVAINE_ENERGY_DATA_FILES_H
#define PELORVAINE_ENERGY_DATA_FILES_H

#include <string>

#include "pdb/compressed_input.h"
#include "pdb/names.h"

namespace pelorvaine {

// Opens path for reading; on failure reports "Failed to open <kind> file
// '<path>' - Unknown error." and returns null.
InputFile OpenDataFile(const char* path, const char* kind);

// The value of the environment variable when it is set, else $HOME (empty
// when unset), "/" and fileUnderHome. Callers keep the first result: later
// changes of the environment are not seen.
std::string DefaultDataPath(const char* variable, const char* fileUnderHome);

// A word that is one finite decimal number as a whole: no hexadecimal
// numbers, no names of infinity or not-a-number, no trailing text, nothing
// that overflows the type. The value is converted in the type's own
// precision.
bool ReadDecimalWord(const char* word, double* value);
bool ReadDecimalWord(const char* word, float* value);

// The 20 standard amino acids index every per-type table.
inline bool IsStandardType(int type) { return type >= 0 && type < kAminoAcidCount; }

}  // namespace pelorvaine

#endif
