// Shared pieces of the energy terms: data files, default paths, stored totals.
#include "energy/data_files.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "pdb/chain.h"
#include "pdb/containers.h"
#include "support/logger.h"
#include "support/strings.h"

namespace pelorvaine {

InputFile OpenDataFile(const char* path, const char* kind) {
  InputFile file(std::fopen(path, "r"));
  if (!file) ErrorMsg(0, "Failed to open %s file '%s' - %s", kind, path, UnknownErrorText());
  return file;
}

std::string DefaultDataPath(const char* variable, const char* fileUnderHome) {
  if (const char* value = std::getenv(variable)) return value;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/" + fileUnderHome;
}

ChainStats& ChainTotals(Chain& chain) {
  if (!chain.stats) chain.stats = std::make_unique<ChainStats>();
  return *chain.stats;
}

ChainStats& PdbTotals(PDB& pdb) {
  if (pdb.stats == nullptr) pdb.stats = new ChainStats();
  return *pdb.stats;
}

}  // namespace pelorvaine
