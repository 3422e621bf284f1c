// RasMol scripts of superpositions: "align.rsm" for a pairwise run (RMSD and
// MaxSub forms) and "super.rsm" for the best models of a one-against-list
// run. Each carries its molecules inline after "exit" and is made executable.
#ifndef PELORVAINE_TOOL_RASMOL_SCRIPT_H
#define PELORVAINE_TOOL_RASMOL_SCRIPT_H

#include <string>
#include <vector>

#include "compare/maxsub_solution.h"

namespace pelorvaine {

class Chain;

constexpr const char* kAlignScriptName = "align.rsm";
constexpr const char* kSuperScriptName = "super.rsm";

// chmod 0755; on failure ErrorMsg "chmod failed on file '%s', errno = %d\n".
// Returns the result of chmod (0 or -1).
int MakeExecutable(const char* path);

// Text safe for one script line: control characters become '?', so that a
// file name cannot add lines to an executable script.
std::string ScriptLineText(const char* text);

// "super.rsm". OpenSuperScript truncates the file and writes the header (the
// reference becomes chain "0"); when the file cannot be opened it reports
// "Failed to open output file" and returns 0, and the other writers write
// nothing. Models get the letters A..Z in turn, counted over the whole
// process.
int OpenSuperScript(Chain& reference);
void WriteSuperEcho(Chain& model, double score);
void WriteSuperTrailer(Chain& reference);
// Moves every atom of the model by the transform and writes it.
void WriteSuperModel(Chain& model, const SuperpositionTransform& transform);
// Closes the script and makes it executable; 0 after a reported failure
// (a failed write or close, or a script that could not be opened).
int CloseSuperScript();
// Closes the stream and resets the letter counter; for tests.
void ResetSuperScript();

// "align.rsm" of a pairwise RMSD run: the experiment as chain A, the
// prediction moved by the fit's transform as chain B, the fitted residues
// in thick lines. Changes both chains' identifiers and moves the prediction.
// 1 when the script was written whole (and then made executable), else 0
// after a reported failure; so for WriteMaxSubAlignScript.
int WriteRmsdAlignScript(const char* path, Chain& experiment, Chain& prediction,
                         const SolutionPairList& pairs, const SuperpositionTransform& transform);

// "align.rsm" of a pairwise MaxSub run over its solutions: the experiment as chain A, a moved copy of
// the prediction per solution as chains B, C, ... with the atoms chosen by
// outputAtoms (2 all, 1 the span of the matched residues, else the matched
// residues only). Uniform colours when outputAtoms is 0 or there is one
// solution. The prediction's atoms are sorted, not moved.
int WriteMaxSubAlignScript(const char* path, Chain& experiment, Chain& prediction,
                           const std::vector<MaxSubSolution>& solutions, long outputAtoms);

}  // namespace pelorvaine

#endif
