// Residue-rotamer reduction of the packer's interaction graph: exact
// elimination of nodes of degree 0 to 2, dead-end elimination of states,
// unification of neighbouring nodes, and the stack of deferred decisions
// that is replayed last-pushed-first once every remaining node is fixed.
#ifndef PELORVAINE_SIDECHAIN_PACKER_REDUCTION_H
#define PELORVAINE_SIDECHAIN_PACKER_REDUCTION_H

#include <cstdint>
#include <deque>

namespace pelorvaine {

// One row of a remembered best response (state ids).
struct combination {
  uint32_t id1 = 0;
  uint32_t id2 = 0;
  uint32_t id3 = 0;
};

// Operation types.
constexpr int32_t kEliminateDegreeOne = 7;
constexpr int32_t kEliminateDegreeTwo = 8;
constexpr int32_t kUnifyPair = 9;

// One remembered decision: type 7 (node1 eliminated against node2), 8
// (node1 eliminated against node2 and node3) or 9 (node1 and node2 merged
// into node3).
struct operation {
  int32_t type = 0;
  uint32_t node1 = 0;
  uint32_t node2 = 0;
  uint32_t node3 = 0;
  std::deque<combination> combinations;
};

// Process-wide reduction state, built on first use.
struct ReductionState {
  std::deque<operation> operationStack;
  uint32_t residueReductionPasses = 0;
  uint32_t rotamerReductionPasses = 0;
  uint32_t unificationPasses = 0;
};

ReductionState& Reduction();

// Empties the stack and zeroes the pass counters.
void ResetReduction();

// Number of nodes fixed or eliminated in this pass.
uint32_t ResidueReduction();
// Number of states eliminated plus nodes fixed in this pass; needs
// activeRotamerCount to be current.
uint32_t RotamerReduction();
// 1 when two nodes were merged or at most one active node is left; 0 after
// "Residue unification failed".
int ResidueUnification();
// Replays the operation stack, last pushed first.
void StackResolution();

}  // namespace pelorvaine

#endif
