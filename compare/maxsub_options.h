// Settings of every comparison: the options block the driver fills from the
// command line, and the per-call request a score operation derives from it.
#ifndef PELORVAINE_COMPARE_MAXSUB_OPTIONS_H
#define PELORVAINE_COMPARE_MAXSUB_OPTIONS_H

#include <cstdint>

namespace pelorvaine {

struct SolutionPairList;

// The driver fills a local copy and installs it once with SetMaxSubOptions;
// the library only reads the installed block.
struct MaxSubOptions {
  double distanceCutOff = 0.0;           // 0.0 selects the automatic cut-off
  std::uint32_t tmLength = 0;            // 0: the experiment's residue count
  std::uint32_t maxSolutions = 1;
  std::uint32_t solutionCapacity = 1;    // entries of the solution table; 0 counts as 1
  double tmScaleFactor = 1.0;
  bool keepPairLists = false;
  bool scorePoorAlignments = false;      // false: the significance rule applies
  bool rankByTm = true;
  double contactDistance = 7.5;
  std::int32_t contactMinSeparation = 5;
  bool contactScores = false;
  bool tmSearch = false;
  std::uint32_t minSolutionPairs = 0;
  double minSolutionScore = 0.0;
  bool rmsdBoundSelection = false;
  bool sequenceIndependent = false;
  bool dumpSimilarityMatrix = false;
  std::uint32_t maxOptimisations = 0;
  double gapOpen = -0.6;
  double gapExtension = 0.0;
  std::int32_t seedHalvings = 1;         // negative: only the final seed length 4
  double gdtBase = 4.0;
};

// What the driver stores when no option is given: the block a run starts
// from, for the driver, the benchmarks and the tests.
MaxSubOptions DefaultRunOptions();

// The settings one search call may take differently from the installed
// options, without changing them for the next call.
struct MaxSubRequest {
  double distanceCutOff = 0.0;
  std::uint32_t maxSolutions = 1;
  std::uint32_t solutionCapacity = 1;
  bool keepPairLists = false;
  bool scorePoorAlignments = false;
  // Hand the accepted solutions to the caller in the result.
  bool keepSolutions = false;
  // When set (with keepPairLists), receives the first solution's pairs; a
  // caller that passes the same list every time allocates nothing per call.
  SolutionPairList* firstPairs = nullptr;
};

// The request that follows the installed options unchanged.
MaxSubRequest RequestFromOptions(const MaxSubOptions& options);

}  // namespace pelorvaine

#endif
