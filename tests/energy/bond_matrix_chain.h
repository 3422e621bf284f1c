// Test helper: a chain whose backbone hydrogen-bond matrix is set by hand,
// for the letters that turns, bridges and ladders give.
#ifndef PELORVAINE_TESTS_ENERGY_BOND_MATRIX_CHAIN_H
#define PELORVAINE_TESTS_ENERGY_BOND_MATRIX_CHAIN_H

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "energy/chain_breaks.h"
#include "pdb/atom.h"
#include "pdb/chain.h"

namespace pelorvaine::testing {

using Bond = std::pair<unsigned, unsigned>;  // N-H of first to O of second

// n residues with CA atoms on a straight line (no bends), whose bond matrix
// is set by hand; the chain counts as having hydrogen bonds.
inline std::unique_ptr<Chain> MatrixChain(unsigned n, const std::vector<Bond>& bonds,
                                          const std::vector<unsigned>& breaksAfter = {}) {
  auto chain = std::make_unique<Chain>();
  for (unsigned i = 0; i < n; ++i)
    chain->AppendAtom(new Atom(3.8 * i, 0.0, 0.0, " CA ", "ALA", static_cast<short>(i + 1), ' '));
  chain->AssignResidues(true, true);
  chain->hbondMatrix.reset(new uint32_t[n * n]());
  chain->hbondMatrixRows = chain->hbondMatrixCols = n;
  for (const Bond& b : bonds) chain->hbondMatrix[b.first * n + b.second] = 1;
  chain->hbondCount = 1;  // no records are read without the energy options
  chain->cacheFlags |= kCacheHBonds | kCacheHBondMatrix;
  if (!breaksAfter.empty()) chain->cacheFlags |= kCacheBreaks;
  for (unsigned k : breaksAfter) chain->residues[k].flags |= kResidueBreakAfter;
  return chain;
}

}  // namespace pelorvaine::testing

#endif
