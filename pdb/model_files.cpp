// Model output files: a chain or a PDB as PDB text in a file of its own, and
// a whole ChainList as numbered model files in a directory.
#include "pdb/model_files.h"

#include <string>

#include "pdb/chain.h"
#include "pdb/containers.h"
#include "pdb/pdb_writer.h"
#include "support/logger.h"
#include "support/output_file.h"
#include "support/strings.h"
#include "support/utility.h"

namespace pelorvaine {

namespace {

// path is copied before the file name is replaced: it may be that very name.
std::string UseBaseName(char*& fileName, const char* path, bool useBaseName) {
  std::string copy = path;
  if (useBaseName) ReplaceString(fileName, BaseName(copy.c_str()));
  return copy;
}

// Writes one block into a new file; a write or close that fails (a full
// disk shows only when the stream is flushed) counts as a failure.
template <typename Object>
int WriteBlockFile(const Object& object, const std::string& path) {
  OutputFile out;
  if (!out.Open(path.c_str())) return 0;
  out.stream() << object;
  return out.Close() ? 1 : 0;
}

}  // namespace

int WritePdbFile(PDB* pdb, const char* path, bool useBaseName) {
  return WriteBlockFile(*pdb, UseBaseName(pdb->fileName, path, useBaseName));
}

int WriteChainFile(Chain* chain, const char* path, bool useBaseName) {
  return WriteBlockFile(*chain, UseBaseName(chain->fileName, path, useBaseName));
}

int WriteModelFile(Chain* chain, const char* directory, bool useBaseName) {
  const std::string path = std::string(directory) + "/model." +
                           std::to_string(static_cast<long>(chain->chainNumber)) + ".pdb";
  return WriteChainFile(chain, path.c_str(), useBaseName);
}

int WriteModelFiles(ChainList* list, const char* directory, bool useBaseName) {
  InfoMsg(1, "Outputting models to dir %s", directory);
  int result = 1;
  for (Chain* chain = list->firstChain; chain != nullptr; chain = chain->next) {
    if (!WriteModelFile(chain, directory, useBaseName)) result = 0;
  }
  return result;
}

}  // namespace pelorvaine
