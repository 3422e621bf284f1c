// Test helpers: hand-built atoms and chains, and a minimal ATOM-record reader
// for the real structures (independent of the project's PDB reader).
#ifndef PELORVAINE_TESTS_PDB_ATOM_FIXTURES_H
#define PELORVAINE_TESTS_PDB_ATOM_FIXTURES_H

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "pdb/atom.h"
#include "pdb/chain.h"
#include "tests/test_support.h"

namespace pelorvaine {
namespace testing_fixtures {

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

template <std::size_t N>
std::unique_ptr<Chain> MakeChain(const AtomSpec (&specs)[N]) {
  auto chain = std::make_unique<Chain>();
  for (const AtomSpec& s : specs) {
    chain->AppendAtom(MakeAtom(s.name, s.resName, s.resSeq, s.iCode, s.x, s.y, s.z));
  }
  return chain;
}

using testing::DataPath;

// FullAtoms of the ATOM records of a file (first alternate location only);
// null when the file cannot be opened.
inline std::unique_ptr<Chain> ReadAtomRecords(const std::string& path) {
  std::ifstream in(path);
  if (!in) return nullptr;
  auto chain = std::make_unique<Chain>();
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, 6, "ENDMDL") == 0) break;
    if (line.compare(0, 6, "ATOM  ") != 0 || line.size() < 54) continue;
    if (line[16] != ' ' && line[16] != 'A') continue;
    double xyz[3] = {std::atof(line.substr(30, 8).c_str()), std::atof(line.substr(38, 8).c_str()),
                     std::atof(line.substr(46, 8).c_str())};
    auto* atom = new FullAtom(xyz, line.substr(12, 4).c_str(), line.substr(17, 3).c_str(),
                              static_cast<short>(std::atoi(line.substr(22, 4).c_str())), line[26]);
    atom->chainID = line[21];
    atom->altLoc = line[16];
    if (line.size() >= 66) {
      atom->occupancy = std::atof(line.substr(54, 6).c_str());
      atom->tempFactor = std::atof(line.substr(60, 6).c_str());
    }
    chain->AppendAtom(atom);
  }
  if (chain->firstAtom != nullptr)
    chain->chainID = static_cast<FullAtom*>(chain->firstAtom)->chainID;
  return chain;
}

}  // namespace testing_fixtures
}  // namespace pelorvaine

#endif
