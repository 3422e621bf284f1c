// Pairwise mode: one prediction against one experiment in the RMSD, GDT or
// MaxSub kind, with "align.rsm" for the RMSD and MaxSub kinds.
#include "tool/pairwise_mode.h"

#include <cmath>
#include <memory>

#include "compare/contacts.h"
#include "compare/engine_context.h"
#include "compare/pair_scores.h"
#include "compare/relative_rmsd.h"
#include "pdb/chain.h"
#include "pdb/pdb_reader.h"
#include "support/logger.h"
#include "tool/rasmol_script.h"

namespace pelorvaine {

namespace {

std::unique_ptr<Chain> ReadOrAbend(const char* path, unsigned readOptions) {
  Chain* chain = nullptr;
  if (!path || !ReadChainFile(path, chain, readOptions | kReadAllAtoms, nullptr, 0, 1) || !chain) {
    AbendMsg("Failed to read PDB file '%s'", path ? path : "");
  }
  return std::unique_ptr<Chain>(chain);
}

void RunRmsdKind(const ToolOptions& tool, Chain& experiment, Chain& prediction) {
  SuperpositionTransform transform;
  SolutionPairList pairList;
  unsigned pairs = 0;
  double urmsd = 0.0;
  const double rmsd = RmsdOfChains(experiment, prediction, &pairs, &transform, &pairList, &urmsd, true,
                                   tool.backbone, tool.urmsdWord);
  const double rgExperiment = experiment.RadiusOfGyration(false);
  const double rgPrediction = prediction.RadiusOfGyration(false);
  double zScore = 0.0;
  const double relative = RelativeRmsd(rmsd, rgExperiment, rgPrediction, pairs, &zScore);
  // Not a number with 2 pairs or fewer, as the expectation is undefined there.
  const double relativeUrmsd = urmsd / std::sqrt(2.0 - 2.84 / std::sqrt(static_cast<double>(pairs)));

  if (tool.contactScores) {
    unsigned matched = 0, total = 0;
    const double native =
        NativeContactsOfChains(&experiment, &prediction, &matched, &total, tool.contactDistance,
                               tool.contactMinSeparation, kFlagSideChainRef);
    EngineLevelPrint(0,
                     "RMSD=%6.3f (Pairs=%4d, rRMSD=%5.3f (%6.2f)), URMSD=%6.3f (rURMSD=%5.3f), "
                     "NC=%6.2f%% (%d/%d)\n",
                     rmsd, static_cast<int>(pairs), relative, zScore, urmsd, relativeUrmsd, native,
                     static_cast<int>(matched), static_cast<int>(total));
  } else {
    EngineLevelPrint(0,
                     "RMSD=%6.3f (Pairs=%4d, rRMSD=%5.3f (%6.2f)), URMSD=%6.3f (rURMSD=%5.3f)\n",
                     rmsd, static_cast<int>(pairs), relative, zScore, urmsd, relativeUrmsd);
  }
  if (rmsd >= 0.0 && !tool.noAlign) {
    WriteRmsdAlignScript(kAlignScriptName, experiment, prediction, pairList, transform);
  }
}

void PrintBanner() {
  const char* rule =
      "\n _______________________________________________________________________________\n\n";
  EngineLevelPrint(0, "%s", rule);
  EngineLevelPrint(0, "%37sPelorvaine\n", "");
  EngineLevelPrint(0, "\n");
  EngineLevelPrint(0, "%21sProtein structure comparison and clustering\n", "");
  EngineLevelPrint(0, "%s", rule);
}

void RunMaxSubKind(const ToolOptions& tool, Chain& experiment, Chain& prediction) {
  PrintBanner();
  PairwiseMaxSubResult result;
  MaxSubOfChains(experiment, prediction, &result);
  const std::size_t solutions = result.solutions.size();
  if (solutions > 0 && !tool.noAlign) {
    const long outputAtoms = !tool.outputAtomsGiven && solutions <= 1 ? 2 : tool.outputAtoms;
    WriteMaxSubAlignScript(kAlignScriptName, experiment, prediction, result.solutions, outputAtoms);
  }
}

}  // namespace

void RunPairwiseMode(const ToolOptions& tool) {
  SetEngineLevel(verbosityLevel > 1 ? verbosityLevel : (tool.kind == ScoreKind::kGdt ? 3 : 4));
  std::unique_ptr<Chain> experiment = ReadOrAbend(tool.experimentFile, tool.readOptions);
  std::unique_ptr<Chain> prediction = ReadOrAbend(tool.predictionFile, tool.readOptions);

  switch (tool.kind) {
    case ScoreKind::kRmsd:
      RunRmsdKind(tool, *experiment, *prediction);
      break;
    case ScoreKind::kGdt:
      EngineLevelPrint(0, "GDT=%7.3f\n", GdtOfChains(*experiment, *prediction));
      break;
    case ScoreKind::kMaxSub:
      RunMaxSubKind(tool, *experiment, *prediction);
      break;
  }
}

}  // namespace pelorvaine
