// Random fragment picks of a ChainList: a chain that starts or ends at a
// residue number and whose fragment measures lie within the score window of
// a query's.
#include "pdb/chain_list_picks.h"

#include <vector>

#include "pdb/chain.h"
#include "pdb/containers.h"
#include "pdb/frag_var.h"

namespace pelorvaine {

namespace {

// The chains of one index entry, taken from its last slot back to its
// first, that pass the window test.
Chain* RandomFragment(ChainList* list, int residue, const double* query,
                      unsigned long separation, bool atStart) {
  const unsigned long n = atStart ? list->CountStartingAt(residue) : list->CountEndingAt(residue);
  std::vector<Chain*> candidates;
  candidates.reserve(n);
  for (unsigned long k = n; k-- > 0;) {
    Chain* chain = atStart ? list->ChainStartingAt(residue, k) : list->ChainEndingAt(residue, k);
    const double* measures = chain->fragVarData.get();
    if (measures != nullptr && FragmentScoreInRange(query, measures, separation)) {
      candidates.push_back(chain);
    }
  }
  return list->PickRandom(candidates.data(), candidates.size());
}

}  // namespace

Chain* RandomFragmentEndingAt(ChainList* list, int residue, const double* query,
                              unsigned long separation) {
  return RandomFragment(list, residue, query, separation, false);
}

Chain* RandomFragmentStartingAt(ChainList* list, int residue, const double* query,
                                unsigned long separation) {
  return RandomFragment(list, residue, query, separation, true);
}

}  // namespace pelorvaine
