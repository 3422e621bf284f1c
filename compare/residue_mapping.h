// Position records of a chain, the reference slots, the mapping of
// prediction records onto experiment records, and the alignment print.
#ifndef PELORVAINE_COMPARE_RESIDUE_MAPPING_H
#define PELORVAINE_COMPARE_RESIDUE_MAPPING_H

#include "compare/engine_context.h"

namespace pelorvaine {

class Chain;

// Records of the chain's C-alpha atoms (backbone 0) or of its backbone and
// C-beta atoms without hydrogens (backbone non-zero), in chain order. Grows
// the work area to the record count; at engineLevel > 4 prints the sequence.
PositionArray ExtractPositions(Chain& chain, bool backbone);

// Writes residueNameCode into records made by ExtractPositions from the same
// chain with the same backbone value.
void StoreResidueNameCodes(Chain& chain, PositionArray& records, bool backbone);

// Reference setters: free the slot, fill it (residue-name codes included)
// and return Chain::ResidueCount(false). SetExperiment also keeps cutOff and
// maxSolutions for the comparisons against the experiment slot.
unsigned SetExperiment(Chain& chain, double cutOff, unsigned maxSolutions);
unsigned SetRmsdReference(Chain& chain, bool backbone);
unsigned SetRmsdTermReference(Chain& chain);
unsigned SetMaxSubTermReference(Chain& chain);

// Unit vectors between consecutive C-alpha records (count - 1 of them;
// empty for fewer than two).
PositionArray BuildUnitVectors(const PositionRecord* records, unsigned count);

// Resets the mapping fields of both arrays and pairs records one-to-one;
// returns the number of pairs. Records pair when residue number, insertion
// code, atom name and residue name agree.
unsigned MapResidues(PositionRecord* prediction, unsigned predictionCount, PositionRecord* experiment,
                     unsigned experimentCount);

// At engineLevel > 3 prints the mapping as an alignment ("'" mapped, "|"
// in the MaxSub set).
void PrintAlignment(const PositionRecord* experiment, unsigned experimentCount,
                    const PositionRecord* prediction, unsigned predictionCount);

}  // namespace pelorvaine

#endif
