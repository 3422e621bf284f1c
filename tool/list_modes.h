// The list and file modes of the tool: cluster a distance file (-F), rank and
// cluster the models of a MaxSub file (-M), one reference against a list of
// models (-l with -e), and every model of a list against every other (-l).
#ifndef PELORVAINE_TOOL_LIST_MODES_H
#define PELORVAINE_TOOL_LIST_MODES_H

#include <cstdint>

#include "tool/tool_options.h"

namespace pelorvaine {

struct SuperpositionTransform;

// One model's result in a one-against-list run; plain data, sorted with
// qsort.
struct ListResultRow {
  std::uint32_t model = 0;  // chain number
  double key = 0.0;         // sort key: RMSD, GDT, TM-score or MSI
  std::int32_t pairs = 0;
  double valueA = 0.0;      // RMSD kind: native contacts (%); MaxSub kind: RMSD
  std::int32_t countA = 0;  // model contacts also in the reference
  std::int32_t countB = 0;  // contacts of the model
  double valueB = 0.0;      // MaxSub kind: TM-score
  double valueC = 0.0;      // MaxSub kind: MaxSub score
  double valueD = 0.0;      // MaxSub kind: MSI
  double valueE = 0.0;      // RMSD kind: URMSD
  std::uint32_t countC = 0;
  std::uint32_t countD = 0;
  double radiusOfGyration = 0.0;  // RMSD kind: of the model
  // With -super only; the mode owns the transforms.
  SuperpositionTransform* transform = nullptr;
};

// qsort comparators over rows by key; keys within 1e-8 compare equal.
int resultRowsByScoreDescending(const void* a, const void* b);
int resultRowsByScoreAscending(const void* a, const void* b);

// Each mode needs the engine's options block installed. It returns 1 when
// an output file it was asked for could not be written (reported), else 0;
// other failures end the run through an ABEND.
int RunDistanceFileMode(const ToolOptions& tool);
int RunMaxSubFileMode(const ToolOptions& tool);
int RunOneAgainstListMode(const ToolOptions& tool);
int RunAllAgainstAllMode(const ToolOptions& tool);

// The first of the four that the options select: -F, then -M, then -l with
// -e, then -l alone. Only for a run that has -F, -M or -l.
int RunListOrFileMode(const ToolOptions& tool);

}  // namespace pelorvaine

#endif
