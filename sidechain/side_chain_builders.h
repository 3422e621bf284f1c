// Side-chain builders: one per residue type with a side chain beyond CB,
// placing its heavy atoms and the centroid " XX " from the placement state.
#ifndef PELORVAINE_SIDECHAIN_SIDE_CHAIN_BUILDERS_H
#define PELORVAINE_SIDECHAIN_SIDE_CHAIN_BUILDERS_H

#include "pdb/names.h"

namespace pelorvaine {

// Each reads sideChainPlacement (residue, nAtom, caAtom, cbAtom, rotamer)
// and returns 1.
int BuildSideChainCys();
int BuildSideChainAsp();
int BuildSideChainGlu();
int BuildSideChainPhe();
int BuildSideChainHis();
int BuildSideChainIle();
int BuildSideChainLys();
int BuildSideChainLeu();
int BuildSideChainMet();
int BuildSideChainAsn();
int BuildSideChainPro();
int BuildSideChainGln();
int BuildSideChainArg();
int BuildSideChainSer();
int BuildSideChainThr();
int BuildSideChainVal();
int BuildSideChainTrp();
int BuildSideChainTyr();

using SideChainBuilder = int (*)();
// Null for GLY, ALA and every type outside 0..19.
SideChainBuilder BuilderOfType(ResidueType type);

}  // namespace pelorvaine

#endif
