// Test helper: the chains of the PDB corpus in the shared data folder, one
// at a time, for checks of the bundled energy tables.
#ifndef PELORVAINE_TESTS_ENERGY_CORPUS_FIXTURE_H
#define PELORVAINE_TESTS_ENERGY_CORPUS_FIXTURE_H

#include <fstream>
#include <memory>
#include <string>

#include "pdb/chain.h"
#include "tests/pdb/real_chain_fixture.h"

namespace pelorvaine::testing {

// Calls visit(name, chain) for every chain of pdb-corpus.list; returns how
// many were read. A list or a chain that cannot be read fails the test: a
// caller without the data folder skips before it asks.
template <typename Visit>
unsigned ForEachCorpusChain(Visit visit) {
  std::ifstream list(DataPath("pdb-corpus.list"));
  if (!list) ADD_FAILURE() << "cannot read " << DataPath("pdb-corpus.list");
  unsigned read = 0;
  for (std::string name; std::getline(list, name);) {
    if (name.empty()) continue;
    std::unique_ptr<Chain> chain = ReadRealChain(("pdb-corpus/" + name).c_str());
    if (!chain) {
      ADD_FAILURE() << "cannot read corpus chain " << name;
      continue;
    }
    visit(name, *chain);
    ++read;
  }
  return read;
}

}  // namespace pelorvaine::testing

#endif
