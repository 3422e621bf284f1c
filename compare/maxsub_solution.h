// Solutions of a MaxSub search: matched pairs, the solution table the engine
// fills and the result a search returns.
#ifndef PELORVAINE_COMPARE_MAXSUB_SOLUTION_H
#define PELORVAINE_COMPARE_MAXSUB_SOLUTION_H

#include <cstdint>
#include <memory>
#include <vector>

#include "compare/superposition_transform.h"

namespace pelorvaine {

// One matched pair of a solution. The indices point into the record arrays
// that the caller of the search passed (C-alpha ordinals); the residue
// indices are the positions of the two residues in their chains.
struct SolutionPair {
  std::int32_t predictionIndex = 0;
  std::int32_t experimentIndex = 0;
  std::int32_t predictionResidue = 0;
  std::int32_t experimentResidue = 0;
};

// Matched pairs in increasing prediction order.
struct SolutionPairList {
  std::vector<SolutionPair> pairs;

  unsigned count() const { return static_cast<unsigned>(pairs.size()); }
  bool empty() const { return pairs.empty(); }
  void clear() { pairs.clear(); }
  void append(const SolutionPair& p) { pairs.push_back(p); }
};

struct MaxSubSolution {
  std::unique_ptr<SuperpositionTransform> transform;
  std::unique_ptr<SolutionPairList> pairs;  // null unless pair lists were asked for
  double tmScore = 0.0;
  double maxSubScore = 0.0;
  double rmsd = 0.0;          // of the pairs within the cut-off
  double globalRmsd = 0.0;    // of all mapped pairs
  std::uint32_t pairCount = 0;
  std::uint32_t mappedCount = 0;
};

// Solution table of the latest multi-solution search. Get counts from 1 and
// gives null outside 1 .. count().
class SolutionTable {
 public:
  MaxSubSolution* Get(unsigned i);
  unsigned count() const { return count_; }
  // Replaces the table by an empty one with room for `capacity` entries.
  void Reset(unsigned capacity);
  // Appends an entry while there is room (transform copied from `current`,
  // an empty pair list when asked for); null when full.
  MaxSubSolution* Append(const CurrentSuperposition& current, bool withPairList);
  // Moves the entries out; the table is then empty.
  std::vector<MaxSubSolution> Take();

 private:
  std::vector<MaxSubSolution> entries_;
  unsigned count_ = 0;
  unsigned capacity_ = 0;
  // Transforms and pair lists of replaced tables, reused so that a warm
  // search allocates nothing for its solutions.
  std::vector<std::unique_ptr<SuperpositionTransform>> spareTransforms_;
  std::vector<std::unique_ptr<SolutionPairList>> spareLists_;
};

// What a multi-solution search returns.
struct MaxSubResult {
  double score = 0.0;        // sum of the accepted MaxSub scores
  double index = 0.0;        // summed-score index: mean of the running sums
  double tm = 0.0;           // of the first solution
  double rmsd = 0.0;         // of the first solution's pairs within the cut-off
  double gRmsd = 0.0;        // of the first solution's mapped pairs
  unsigned mapped = 0;       // mapped pairs of the latest search
  unsigned totalPairs = 0;   // pairs of all accepted solutions
  unsigned accepted = 0;     // solutions accepted (more than the table holds when it is full)
  // The first solution's superposition (the identity when none was found).
  SuperpositionTransform transform;
  // Every accepted solution, when the request keeps them.
  std::vector<MaxSubSolution> solutions;
};

// The search that ended a multi-solution search: its mapped pairs, its
// pairs within the cut-off and the score it was accepted or rejected by (the
// MaxSub score, or the TM-score of a TM-driven search). When no solution was
// accepted it tells why: too few residues mapped, too few pairs within the
// cut-off, pairs too few to be significant (score 0.0), or a score below
// the least a solution must reach.
struct SearchEnd {
  unsigned mapped = 0;
  unsigned pairs = 0;
  double score = 0.0;
};

}  // namespace pelorvaine

#endif
