// Chain breaks: gaps between consecutive residues whose C and N are not
// bonded, marked in the residue records.
#ifndef PELORVAINE_ENERGY_CHAIN_BREAKS_H
#define PELORVAINE_ENERGY_CHAIN_BREAKS_H

namespace pelorvaine {

class Chain;

// Marks every residue followed by a break (kResidueBreakAfter: no C, no N
// in the next residue, or C-N longer than 2.0 A) and sets the chain's
// kCacheBreaks bit; returns the chain's number of breaks. Once the bit is
// set nothing is recomputed and the flags of this chain are counted. Needs
// residue records with backbone pointers (Chain::AssignResidues).
unsigned DetectChainBreaks(Chain* chain);

// 1 when no break lies between residues i and j (the flags of residues
// min .. max - 1), or when breaks were never detected; else 0.
int NoChainBreakBetween(const Chain* chain, unsigned i, unsigned j);

}  // namespace pelorvaine

#endif
