// The run's default options and the request derived from the options.
#include "compare/maxsub_options.h"

namespace pelorvaine {

MaxSubOptions DefaultRunOptions() {
  MaxSubOptions o;
  o.scorePoorAlignments = true;
  o.minSolutionPairs = 4;
  o.seedHalvings = 2;
  return o;
}

MaxSubRequest RequestFromOptions(const MaxSubOptions& options) {
  MaxSubRequest r;
  r.distanceCutOff = options.distanceCutOff;
  r.maxSolutions = options.maxSolutions;
  r.solutionCapacity = options.solutionCapacity;
  r.keepPairLists = options.keepPairLists;
  r.scorePoorAlignments = options.scorePoorAlignments;
  return r;
}

}  // namespace pelorvaine
