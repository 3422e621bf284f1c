// Pairwise mode: one prediction against one experiment in the RMSD, GDT or
// MaxSub kind, with "align.rsm" for the RMSD and MaxSub kinds.
#include "tool/pairwise_mode.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "compare/contacts.h"
#include "compare/engine_context.h"
#include "compare/maxsub_search.h"
#include "compare/pair_scores.h"
#include "compare/relative_rmsd.h"
#include "pdb/chain.h"
#include "pdb/chain_check.h"
#include "pdb/pdb_reader.h"
#include "support/logger.h"
#include "tool/rasmol_script.h"

namespace pelorvaine {

namespace {

// Compares one prediction with one experiment and turns the outcome into the run's exit status.
// RunPairwiseMode sets the engine's print level, reads both chains and hands them by reference to
// the runner of the chosen score kind. A runner scores first, then either prints and returns 0 or
// passes a reason to ReportNothingCompared and returns 1. The GDT and MaxSub runners take that
// reason from what the engine keeps about its last search, so no other search may come between.
// The RMSD and MaxSub runners write the script last, and a failed write also gives 1.
std::unique_ptr<Chain> ReadOrAbend(const char* path, unsigned readOptions) {
  Chain* chain = nullptr;
  // Three failures end here: no path at all, a read that reports failure, and a read that reports
  // success but leaves no chain. The null test comes first, so the reader is not called without a
  // path.
  if (!path || !ReadChainFile(path, chain, readOptions | kReadAllAtoms, nullptr, 0, 1) || !chain) {
    AbendMsg("Failed to read PDB file '%s'", path ? path : "");
  }
  return std::unique_ptr<Chain>(chain);
}

// A fit needs three pairs.
constexpr unsigned kMinFitPairs = 3;

// A comparison that scored nothing is no result: said on standard error,
// with no score printed. Always 1, the run's status.
int ReportNothingCompared(const ToolOptions& tool, const char* why) {
  ErrorMsg(0, "Failed to compare '%s' with '%s': %s", tool.predictionFile, tool.experimentFile,
           why);
  return 1;
}

int RunRmsdKind(const ToolOptions& tool, Chain& experiment, Chain& prediction) {
  SuperpositionTransform transform;
  SolutionPairList pairList;
  unsigned pairs = 0;
  double urmsd = 0.0;
  // A negative result means that no fit was made; `pairs` then tells which of the two reasons
  // below applies.
  const double rmsd = RmsdOfChains(experiment, prediction, &pairs, &transform, &pairList, &urmsd, true,
                                   tool.backbone, tool.urmsdWord);
  if (rmsd < 0.0) {
    char why[96];
    if (pairs < kMinFitPairs)
      std::snprintf(why, sizeof why, "%u equivalent atoms, a fit needs at least %u", pairs,
                    kMinFitPairs);
    else
      std::snprintf(why, sizeof why, "the RMSD fit did not converge");
    return ReportNothingCompared(tool, why);
  }
  // The C-alpha atoms the RMSD compares, though every atom was read.
  const double rgExperiment = CalphaRadiusOfGyration(experiment);
  const double rgPrediction = CalphaRadiusOfGyration(prediction);
  double zScore = 0.0;
  const double relative = RelativeRmsd(rmsd, rgExperiment, rgPrediction, pairs, &zScore);
  // The divisor needs at least 3 pairs: 3 give sqrt(2 - 1.640) = 0.600 and 100 give sqrt(1.716) =
  // 1.310, but 2 would put a negative number under the root and yield NaN. It therefore relies on
  // the early return for a negative RMSD.
  const double relativeUrmsd =
      urmsd / std::sqrt(2.0 - 2.84 / std::sqrt(static_cast<double>(pairs)));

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
    EngineLevelPrint(0, "RMSD=%6.3f (Pairs=%4d, rRMSD=%5.3f (%6.2f)), URMSD=%6.3f (rURMSD=%5.3f)\n",
                     rmsd, static_cast<int>(pairs), relative, zScore, urmsd, relativeUrmsd);
  }
  if (tool.noAlign) return 0;
  // Last step on purpose: the writer moves the prediction's atoms and relabels both chains, so
  // nothing that needs them as they were may follow.
  const int written =
      WriteRmsdAlignScript(kAlignScriptName, experiment, prediction, pairList, transform);
  // The writer gives 1 for success while the run's status is 0 for success, hence the inversion.
  return written ? 0 : 1;
}

void PrintBanner() {
  const char* rule =
      "\n _______________________________________________________________________________\n\n";
  EngineLevelPrint(0, "%s", rule);
  // The empty string padded to 37 columns centres the name; the 21 columns below do the same for
  // the longer line.
  EngineLevelPrint(0, "%37sPelorvaine\n", "");
  EngineLevelPrint(0, "\n");
  EngineLevelPrint(0, "%21sProtein structure comparison and clustering\n", "");
  EngineLevelPrint(0, "%s", rule);
}

// Why the search found no superposition, from the search that ended it:
// too few residues paired (by number, or by structure with -in), too few
// pairs within the cut-off, pairs too few to be significant (-noscore), or
// a first solution below -mS with fewer pairs than -mP.
std::string NoSuperpositionReason() {
  // The order of the tests matters, as each one assumes that those before it failed. With enough
  // residues mapped, 2 pairs and score 0 take the second branch, 5 pairs and score 0 the third,
  // and any other score the last.
  const SearchEnd end = LastSearchEnd();
  const MaxSubOptions& options = EngineOptions();
  const char* by = options.sequenceIndependent ? "by structure" : "by residue number";
  char why[256];
  if (end.mapped < kMinMappedResidues) {
    std::snprintf(why, sizeof why, "no superposition found (residues paired %s: %u; a search needs %u)",
                  by, end.mapped, kMinMappedResidues);
  } else if (end.pairs <= 2 && end.score == 0.0) {
    std::snprintf(why, sizeof why,
                  "no superposition found (residues paired %s: %u; the search scored no "
                  "superposition with 3 of them within the cut-off)",
                  by, end.mapped);
  } else if (end.score == 0.0) {
    std::snprintf(why, sizeof why,
                  "no superposition found (%u pairs within the cut-off are too few to score under "
                  "-noscore)",
                  end.pairs);
  } else {
    std::snprintf(why, sizeof why,
                  "no superposition found (the best scores %.3f with %u pairs, below -mS %g with "
                  "fewer than -mP %u pairs)",
                  end.score, end.pairs, options.minSolutionScore, options.minSolutionPairs);
  }
  return why;
}

int RunGdtKind(const ToolOptions& tool, Chain& experiment, Chain& prediction) {
  const double gdt = GdtOfChains(experiment, prediction);
  // The number of solutions decides, not the value of `gdt`. The temporary string lives until the
  // whole return expression is done, so its c_str() stays valid during the call.
  if (SolutionCount() == 0) return ReportNothingCompared(tool, NoSuperpositionReason().c_str());
  EngineLevelPrint(0, "GDT=%7.3f\n", gdt);
  return 0;
}

int RunMaxSubKind(const ToolOptions& tool, Chain& experiment, Chain& prediction) {
  PrintBanner();
  PairwiseMaxSubResult result;
  MaxSubOfChains(experiment, prediction, &result);
  const std::size_t solutions = result.solutions.size();
  if (solutions == 0) return ReportNothingCompared(tool, NoSuperpositionReason().c_str());
  if (tool.noAlign) return 0;
  // At least one solution exists here, so `<= 1` means exactly one. Without an explicit setting a
  // single solution is written with the whole prediction (2); several solutions, or a given
  // setting, use tool.outputAtoms.
  const long outputAtoms = !tool.outputAtomsGiven && solutions <= 1 ? 2 : tool.outputAtoms;
  const int written =
      WriteMaxSubAlignScript(kAlignScriptName, experiment, prediction, result.solutions, outputAtoms);
  return written ? 0 : 1;
}

}  // namespace

int RunPairwiseMode(const ToolOptions& tool) {
  // A verbosity above 1 is taken as it is; 1 or less gives level 3 for GDT and 4 for the other
  // kinds.
  SetEngineLevel(verbosityLevel > 1 ? verbosityLevel : (tool.kind == ScoreKind::kGdt ? 3 : 4));
  // The two pointers own the chains until the run's status is returned; the runners only borrow
  // them.
  std::unique_ptr<Chain> experiment = ReadOrAbend(tool.experimentFile, tool.readOptions);
  std::unique_ptr<Chain> prediction = ReadOrAbend(tool.predictionFile, tool.readOptions);

  switch (tool.kind) {
    case ScoreKind::kRmsd:
      return RunRmsdKind(tool, *experiment, *prediction);
    case ScoreKind::kGdt:
      return RunGdtKind(tool, *experiment, *prediction);
    case ScoreKind::kMaxSub:
      break;
  }
  return RunMaxSubKind(tool, *experiment, *prediction);
}

}  // namespace pelorvaine
