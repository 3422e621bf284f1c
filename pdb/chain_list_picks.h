// Random fragment picks of a ChainList: a chain that starts or ends at a
// residue number and whose fragment measures lie within the score window of
// a query's.
#ifndef PELORVAINE_PDB_CHAIN_LIST_PICKS_H
#define PELORVAINE_PDB_CHAIN_LIST_PICKS_H

namespace pelorvaine {

class Chain;
class ChainList;

// A chain, drawn with the list's random state, among the chains that end
// (start) at the residue number and for which FragmentScoreInRange (query,
// chain's fragVarData, separation) holds. Chains without fragment data are
// not candidates. Null when there is none; the random state then does not
// move.
Chain* RandomFragmentEndingAt(ChainList* list, int residue, const double* query,
                              unsigned long separation);
Chain* RandomFragmentStartingAt(ChainList* list, int residue, const double* query,
                                unsigned long separation);

}  // namespace pelorvaine

#endif
