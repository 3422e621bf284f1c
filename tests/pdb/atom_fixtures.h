// Test helpers: hand-built atoms and chains.
#ifndef PELORVAINE_TESTS_PDB_ATOM_FIXTURES_H
#define PELORVAINE_TESTS_PDB_ATOM_FIXTURES_H

#include <memory>
#include <string>

#include "pdb/atom.h"
#include "pdb/chain.h"
#include "tests/test_support.h"

namespace pelorvaine {
namespace testing {

// Builds atoms on the heap and whole chains from a literal table, so a test can state its
// structure inline. The caller owns a lone atom and must delete it or hand it to a chain.
inline Atom* MakeAtom(const char* name, const char* resName, short resSeq, char iCode = ' ',
                      double x = 0.0, double y = 0.0, double z = 0.0) {
  return new Atom(x, y, z, name, resName, resSeq, iCode);
}

struct AtomSpec {
  const char* name;
  const char* resName;
  short resSeq;
  char iCode;
  double x, y, z;
};

// N is deduced from the table, whose row order is the order of appending.
template <std::size_t N>
std::unique_ptr<Chain> MakeChain(const AtomSpec (&specs)[N]) {
  auto chain = std::make_unique<Chain>();
  for (const AtomSpec& s : specs) {
    chain->AppendAtom(MakeAtom(s.name, s.resName, s.resSeq, s.iCode, s.x, s.y, s.z));
  }
  return chain;
}

}  // namespace testing
}  // namespace pelorvaine

#endif
