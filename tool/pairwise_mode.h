// Pairwise mode: one prediction against one experiment in the run's score
// kind, with "align.rsm" for the RMSD and MaxSub kinds.
#ifndef PELORVAINE_TOOL_PAIRWISE_MODE_H
#define PELORVAINE_TOOL_PAIRWISE_MODE_H

#include "tool/tool_options.h"

namespace pelorvaine {

// Reads both files (experiment first; a failure ends the run with an ABEND),
// compares them, prints the result and writes the script unless -noalign.
// The engine's options block must be installed.
void RunPairwiseMode(const ToolOptions& tool);

}  // namespace pelorvaine

#endif
