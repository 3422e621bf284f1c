// Test helper: the reference secondary-structure letters of
// tests/energy/fixtures/ss_reference.txt (made by
// scripts/make-ss-reference.py with mkdssp) and their comparison with the
// program's letters, residue by residue, in three states.
#ifndef PELORVAINE_TESTS_ENERGY_SS_REFERENCE_H
#define PELORVAINE_TESTS_ENERGY_SS_REFERENCE_H

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "pdb/chain.h"

namespace pelorvaine::testing {

using ResidueKey = std::pair<int, char>;  // residue number, insertion code

struct ReferenceChain {
  std::string name;  // path below the data folder
  std::vector<std::pair<ResidueKey, char>> letters;
};

// Keys written "first-last" for runs, else a number with its insertion code.
inline std::vector<ResidueKey> ParseKeys(const std::string& text) {
  std::vector<ResidueKey> keys;
  std::istringstream in(text);
  std::string part;
  while (in >> part) {
    const std::size_t dash = part.find('-', 1);
    if (dash != std::string::npos) {
      const int first = std::atoi(part.substr(0, dash).c_str());
      const int last = std::atoi(part.substr(dash + 1).c_str());
      for (int k = first; k <= last; ++k) keys.emplace_back(k, ' ');
    } else {
      const char last = part.back();
      const bool icode = last < '0' || last > '9';
      keys.emplace_back(std::atoi(part.c_str()), icode ? last : ' ');
    }
  }
  return keys;
}

inline std::vector<ReferenceChain> ReadReferenceLetters(const std::string& path) {
  std::vector<ReferenceChain> chains;
  std::ifstream in(path);
  std::string name, letters, keys;
  while (std::getline(in, name)) {
    if (name.empty() || name[0] != '>') continue;
    std::getline(in, letters);
    std::getline(in, keys);
    ReferenceChain chain{name.substr(1), {}};
    const std::vector<ResidueKey> parsed = ParseKeys(keys);
    for (std::size_t i = 0; i < parsed.size() && i < letters.size(); ++i)
      chain.letters.emplace_back(parsed[i], letters[i]);
    chains.push_back(std::move(chain));
  }
  return chains;
}

// Three states of the comparison: H, G and I helix (mkdssp ranks pi above
// alpha, so its I stands for H); E and B strand; everything else (P, T, S,
// blank) coil.
inline char ComparisonState(char letter) {
  if (letter == 'H' || letter == 'G' || letter == 'I') return 'H';
  if (letter == 'E' || letter == 'B') return 'E';
  return 'C';
}

struct Agreement {
  unsigned compared = 0;
  unsigned agreed = 0;
  double Fraction() const { return compared > 0 ? static_cast<double>(agreed) / compared : 0.0; }
};

// Compares the letters of the chain's residues (ssCode, by residue number
// and insertion code) with the reference residues found in the chain.
inline Agreement CompareWithReference(const Chain& chain, const ReferenceChain& reference) {
  std::map<ResidueKey, char> ours;
  for (uint32_t i = 0; i < chain.residueCapacity; ++i) {
    const Atom* first = chain.residues[i].firstAtom;
    if (first != nullptr) ours[{first->resSeq, first->iCode}] = chain.residues[i].ssCode;
  }
  Agreement a;
  for (const auto& [key, letter] : reference.letters) {
    const auto found = ours.find(key);
    if (found == ours.end()) continue;
    ++a.compared;
    if (ComparisonState(found->second) == ComparisonState(letter)) ++a.agreed;
  }
  return a;
}

}  // namespace pelorvaine::testing

#endif
