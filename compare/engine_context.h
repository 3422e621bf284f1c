// Everything the comparison engine keeps between calls, in one object: the
// installed options, print levels, work area, solution table, current
// superposition, reference slots and the search and pair-score state.
#ifndef PELORVAINE_COMPARE_ENGINE_CONTEXT_H
#define PELORVAINE_COMPARE_ENGINE_CONTEXT_H

#include <cstdint>
#include <memory>
#include <string>

#include "compare/maxsub_options.h"
#include "compare/maxsub_solution.h"
#include "compare/position_record.h"
#include "compare/superposition_transform.h"
#include "support/logger.h"

namespace pelorvaine {

// Work area shared by every comparison: grown by EnsureWorkCapacity, never
// shrunk. Capacity is one more than the largest record count asked for.
struct EngineWorkArea {
  unsigned capacity = 0;
  // Staging of every least-squares fit: experiment first, prediction second.
  std::unique_ptr<double[]> experimentX, experimentY, experimentZ;
  std::unique_ptr<double[]> predictionX, predictionY, predictionZ;
  // Work copies of the multi-solution driver.
  std::unique_ptr<PositionRecord[]> experimentWork, predictionWork;
  // Compacted mapped records of the search (pair k = experiment k, prediction k).
  std::unique_ptr<PositionRecord[]> experimentSubset, predictionSubset;
  // Prediction copy of the iterative optimisation.
  std::unique_ptr<PositionRecord[]> optimisationCopy;
  // Mapping and selection of the best optimisation pass.
  std::unique_ptr<std::int32_t[]> savedPartner;
  std::unique_ptr<std::int32_t[]> savedSelected;
  // Lines of the alignment print (prediction letters, prediction codes, match
  // marks, experiment codes, experiment letters); grown as needed.
  std::string alignmentLines[5];

  void Ensure(unsigned n);
};

struct SearchState;     // compare/pair_kernels.h
struct PairScoreState;  // compare/pair_scores.h

// One engine. Two contexts share nothing, so two threads may each run
// comparisons on their own context at the same time.
class EngineContext {
 public:
  EngineContext();
  ~EngineContext();
  EngineContext(const EngineContext&) = delete;
  EngineContext& operator=(const EngineContext&) = delete;

  // The installed options: read-only to the library.
  const MaxSubOptions& options() const { return options_; }
  void Install(const MaxSubOptions& options) { options_ = options; }

  // Engine messages of level k print when level > k.
  int level = 1;
  // Columns per block of the alignment print; 0 or less means no wrapping.
  int alignmentLineWidth = 60;

  EngineWorkArea work;
  SolutionTable solutions;
  CurrentSuperposition superposition;
  ReferenceSlot experimentSlot, rmsdReferenceSlot, rmsdTermSlot, maxSubTermSlot;
  // Cut-off and solution count that SetExperiment gives the comparisons
  // against the experiment slot.
  double experimentCutOff = 0.0;
  unsigned experimentSolutions = 1;

  SearchState& search() { return *search_; }
  PairScoreState& pairScores() { return *pairScores_; }

  // Back to the start-up state: default options, level 1, line width 60,
  // empty work area, slots, solution table, search and pair-score state.
  void Reset();

 private:
  MaxSubOptions options_;
  std::unique_ptr<SearchState> search_;
  std::unique_ptr<PairScoreState> pairScores_;
};

// The context of the calling thread: the process-wide one unless a
// UseEngineContext on this thread chose another.
EngineContext& Engine();

// Makes `context` the calling thread's engine while the guard lives.
class UseEngineContext {
 public:
  explicit UseEngineContext(EngineContext& context);
  ~UseEngineContext();
  UseEngineContext(const UseEngineContext&) = delete;
  UseEngineContext& operator=(const UseEngineContext&) = delete;

 private:
  EngineContext* saved_;
};

// Thin forms over the calling thread's context.
const MaxSubOptions& EngineOptions();
void SetMaxSubOptions(const MaxSubOptions& options);
int EngineLevel();
void SetEngineLevel(int level);
int AlignmentLineWidth();
void SetAlignmentLineWidth(int width);

// Ends a pending progress line, then prints to standard output.
void EnginePrint(const char* format, ...) PELORVAINE_PRINTF(1, 2);
// EnginePrint when the engine level > level; the text is formatted only then.
void EngineLevelPrint(int level, const char* format, ...) PELORVAINE_PRINTF(2, 3);

// The solution table of the last multi-solution search (GetSolution counts
// from 1 and gives null outside 1 .. SolutionCount()).
MaxSubSolution* GetSolution(unsigned i);
unsigned SolutionCount();
void ResetSolutionTable(unsigned capacity);
MaxSubSolution* AppendSolution(bool withPairList);

CurrentSuperposition& Superposition();
void CopyCurrentSuperposition(SuperpositionTransform* out);
void SetCurrentSuperposition(const SuperpositionTransform& t);
// Prints the centres, translation and rotation of the current superposition
// ("Center Pred. ...", six lines) when the engine level > level.
void PrintCurrentSuperposition(int level);

EngineWorkArea& WorkArea();
void EnsureWorkCapacity(unsigned n);

// Reference slots, filled by the setters of residue_mapping.h.
ReferenceSlot& ExperimentSlot();
ReferenceSlot& RmsdReferenceSlot();
ReferenceSlot& RmsdTermSlot();
ReferenceSlot& MaxSubTermSlot();

// Engine().Reset(). For tests.
void ResetEngineState();

}  // namespace pelorvaine

#endif
