// Greedy rotamer build: each residue in turn takes the first library rotamer
// that does not clash with its surroundings as they stand, or the least bad
// of the likely ones; a reference chain can propose a rotamer first.
#ifndef PELORVAINE_SIDECHAIN_GREEDY_BUILD_H
#define PELORVAINE_SIDECHAIN_GREEDY_BUILD_H

#include <cstdint>

namespace pelorvaine {

class Chain;

// Builds the side chains of the residues numbered first to last (both
// included) in place, in chain order; the number of energy evaluations at
// the end, 0 with an ERROR when nothing could be built (no library, or no
// residue of the chain in the range). A reference residue (same index)
// proposes its rotamer only when it is of the same type.
uint32_t GreedyBuildRotamers(Chain* chain, short first, short last, Chain* reference);

}  // namespace pelorvaine

#endif
