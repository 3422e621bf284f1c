// Pairwise mode: one prediction against one experiment in the run's score
// kind, with "align.rsm" for the RMSD and MaxSub kinds.
#ifndef PELORVAINE_TOOL_PAIRWISE_MODE_H
#define PELORVAINE_TOOL_PAIRWISE_MODE_H

#include "tool/tool_options.h"

namespace pelorvaine {

// Reads both files (experiment first; a failure ends the run with an ABEND),
// compares them, prints the result and writes the script unless -noalign.
// The engine's options block must be installed. Returns the run's status: 1
// when the pair could not be scored (reported, no score printed) or the
// script could not be written, else 0.
int RunPairwiseMode(const ToolOptions& tool);

}  // namespace pelorvaine

#endif
