// Test helper: the chain of a real structure file read with the project's
// reader, all atoms, one chain per file.
#ifndef PELORVAINE_TESTS_PDB_REAL_CHAIN_FIXTURE_H
#define PELORVAINE_TESTS_PDB_REAL_CHAIN_FIXTURE_H

#include <memory>
#include <string>

#include "pdb/chain.h"
#include "pdb/containers.h"
#include "pdb/pdb_reader.h"
#include "tests/test_support.h"

namespace pelorvaine::testing {

// The chain of a structure file; null when it cannot be read.
inline std::unique_ptr<Chain> ReadChainAt(const std::string& path) {
  PDB* pdb = nullptr;
  if (ReadStructureFile(path.c_str(), pdb, kReadAllAtoms | kReadOneChain, nullptr, 0, 0) != 1) {
    return nullptr;
  }
  std::unique_ptr<PDB> owner(pdb);
  return std::unique_ptr<Chain>(owner->DetachChain(owner->firstChain));
}

// The chain of a file below the data folder; null when the folder or the
// file is not there (the test then skips).
inline std::unique_ptr<Chain> ReadRealChain(const char* relative) {
  if (DataDir().empty()) return nullptr;
  return ReadChainAt(DataPath(relative));
}

// The chain of a structure bundled in examples/.
inline std::unique_ptr<Chain> ReadExampleChain(const char* name) {
  return ReadChainAt(ExampleFile(name));
}

}  // namespace pelorvaine::testing

#endif
