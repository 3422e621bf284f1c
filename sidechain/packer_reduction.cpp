// Residue-rotamer reduction phases and the replay of the operation stack.
#include "sidechain/packer_reduction.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "pdb/chain.h"
#include "sidechain/packer_graph.h"
#include "support/logger.h"

namespace pelorvaine {

// Reduces the interaction graph by exact steps and then works backwards to a state for each node.
// Residue reduction fixes or eliminates nodes with at most two neighbours, rotamer reduction
// removes states that cannot be in the best solution, and residue unification merges two linked
// nodes into one. A step that leaves a choice open pushes an operation, with one row per
// combination of states, on the shared stack; StackResolution pops the operations last in, first
// out and fixes the open nodes. Rows name states by id, because positions shift as states are
// erased.
ReductionState& Reduction() {
  static ReductionState state;
  return state;
}

void ResetReduction() {
  ReductionState& r = Reduction();
  r.operationStack.clear();
  r.residueReductionPasses = 0;
  r.rotamerReductionPasses = 0;
  r.unificationPasses = 0;
}

namespace {

// The reference points into the node vector, so it must not be held across the push_back of a
// merged node.
SuperResidue& Node(uint32_t i) { return Graph().superResidues[i]; }

uint32_t StateCount(uint32_t i) { return static_cast<uint32_t>(Node(i).rotamers.size()); }

double SelfEnergy(uint32_t i, uint32_t s) { return Node(i).rotamers[s].energy; }

uint32_t StateId(uint32_t i, uint32_t s) { return Node(i).rotamers[s].id; }

// Position of the state with this id, searched from the last; -1 when none.
int64_t PositionOfId(uint32_t i, uint32_t id) {
  for (uint32_t s = StateCount(i); s-- > 0;) {
    if (StateId(i, s) == id) return s;
  }
  return -1;
}

// Position of the minimum of f over the states of i (last to first, the
// first minimum kept) and the minimum itself.
template <typename F>
uint32_t ArgMin(uint32_t i, F f, double* minimum) {
  uint32_t best = 0;
  double bestValue = std::numeric_limits<double>::infinity();
  bool found = false;
  for (uint32_t v = StateCount(i); v-- > 0;) {
    // Only a strictly smaller value replaces the best, so of equal minima the highest position
    // wins: energies 1.0, 0.5, 0.5 give position 2. The found flag lets an infinite energy be
    // chosen when it comes first.
    double value = f(v);
    if (!found || value < bestValue) {
      best = v;
      bestValue = value;
      found = true;
    }
  }
  *minimum = bestValue;
  return best;
}

// The self energies already carry what fixed and eliminated neighbours added to them, so their
// minimum is the node's best choice once no active neighbour is left.
void FixToBestState(uint32_t i) {
  double ignored = 0.0;
  ApplySuperRotamer(i, ArgMin(
                           i, [&](uint32_t v) { return SelfEnergy(i, v); }, &ignored));
}

// For each state of j, the best answer of i is worked out and its energy moved into j's state.
// With self energies 1.0 and 2.0 in i and pair energies 3.0 and 0.5, the sums are 4.0 and 2.5, so
// the second state is recorded and 2.5 is added to that state of j. From then on j alone stands
// for both nodes.
void EliminateAgainstOne(uint32_t i, uint32_t j) {
  operation op;
  op.type = kEliminateDegreeOne;
  op.node1 = i;
  op.node2 = j;
  for (uint32_t s = StateCount(j); s-- > 0;) {
    double b = 0.0;
    uint32_t v = ArgMin(
        i, [&](uint32_t w) { return SelfEnergy(i, w) + SuperRotamerPairEnergy(i, w, j, s); }, &b);
    op.combinations.push_back({StateId(i, v), StateId(j, s), 0});
    Node(j).rotamers[s].energy += b;
  }
  Reduction().operationStack.push_back(std::move(op));
  Node(i).resolved = 1;
}

// The best answer of i depends on both neighbours' states, so it cannot go into a self energy. It
// goes into the pair energy of (s, t) instead: if that was 0.5 and the best answer costs 2.0, the
// pair now costs 2.5. Three states in j and four in k give 12 rows.
void EliminateAgainstTwo(uint32_t i, uint32_t j, uint32_t k) {
  operation op;
  op.type = kEliminateDegreeTwo;
  op.node1 = i;
  op.node2 = j;
  op.node3 = k;
  for (uint32_t s = StateCount(j); s-- > 0;) {
    for (uint32_t t = StateCount(k); t-- > 0;) {
      double b = 0.0;
      uint32_t v = ArgMin(
          i,
          [&](uint32_t w) {
            return SelfEnergy(i, w) + SuperRotamerPairEnergy(i, w, j, s) +
                   SuperRotamerPairEnergy(i, w, k, t);
          },
          &b);
      op.combinations.push_back({StateId(i, v), StateId(j, s), StateId(k, t)});
      // The best response is added to the pair energy of (s, t); asking for
      // that energy first puts the pair's own interaction in the cache, so
      // that it is not replaced by the response alone.
      SuperRotamerPairEnergy(j, s, k, t);
      StoreSuperRotamerPairEnergy(j, StateId(j, s), k, StateId(k, t), b, 1);
    }
  }
  Reduction().operationStack.push_back(std::move(op));
  Node(i).resolved = 1;
  // The two may have had no link before, but their pair energy now holds the answer of i and would
  // be overlooked without one.
  LinkNeighbours(j, k);
}

// Fixes a node that is down to one state, adding its pair energies to its
// neighbours' states first.
void FixSingleState(uint32_t i) {
  AbsorbFixedSuperRotamer(i, 0);
  ApplySuperRotamer(i, 0);
}

}  // namespace

uint32_t ResidueReduction() {
  uint32_t pass = ++Reduction().residueReductionPasses;
  ProgressMsg(2, "Residue reduction %u", pass);
  uint32_t count = 0;
  for (uint32_t i = Graph().superResidueCount; i-- > 0;) {
    if (!Node(i).Active()) continue;
    const std::vector<uint32_t>& neighbours = Node(i).neighbours;
    size_t d = neighbours.size();
    // The list can still hold nodes eliminated earlier in this pass, so d may be higher than the
    // true degree. Such a node waits for the next pass, after the lists are rebuilt.
    if (d > 2) continue;
    ++count;
    if (d == 0) {
      FixToBestState(i);
    } else if (StateCount(i) == 1) {
      FixSingleState(i);
    } else if (d == 2 && Node(neighbours[0]).Active() && Node(neighbours[1]).Active()) {
      EliminateAgainstTwo(i, neighbours[0], neighbours[1]);
    } else {
      // Reached with one neighbour, or with two of which at most one is still active. When none is
      // active, their energies have already been folded into this node.
      auto active = std::find_if(neighbours.begin(), neighbours.end(),
                                 [](uint32_t n) { return Node(n).Active(); });
      if (active != neighbours.end()) {
        EliminateAgainstOne(i, *active);
      } else {
        FixToBestState(i);
      }
    }
  }
  RefreshNeighbourLists();
  return count;
}

namespace {

struct ReductionEntry {
  bool valid = false;
  double energy = 0.0;
  uint32_t node = 0;
  uint32_t position = 0;
  uint32_t id = 0;
};

// Valid entries first, by self energy ascending; a NaN energy sorts after
// every number, so the order stays a strict weak ordering.
bool EntryBefore(const ReductionEntry& a, const ReductionEntry& b) {
  if (a.valid != b.valid) return a.valid;
  bool aNan = std::isnan(a.energy);
  bool bNan = std::isnan(b.energy);
  if (aNan || bNan) return !aNan && bNan;
  return a.energy < b.energy;
}

std::vector<ReductionEntry> CollectEntries() {
  PackerGraph& g = Graph();
  std::vector<ReductionEntry> entries(g.activeRotamerCount);
  size_t next = 0;
  for (uint32_t i = g.superResidueCount; i-- > 0;) {
    if (!Node(i).Active()) continue;
    for (uint32_t s = StateCount(i); s-- > 0 && next < entries.size();) {
      entries[next++] = {true, SelfEnergy(i, s), i, s, StateId(i, s)};
    }
  }
  return entries;
}

// The active neighbours of i, from the last entry of its list to the first.
std::vector<uint32_t> ActiveNeighbours(uint32_t i) {
  std::vector<uint32_t> result;
  const auto& list = Node(i).neighbours;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (Node(*it).Active()) result.push_back(*it);
  }
  return result;
}

double PairGap(uint32_t i, uint32_t u, uint32_t v, uint32_t j, uint32_t t) {
  return SuperRotamerPairEnergy(i, u, j, t) - SuperRotamerPairEnergy(i, v, j, t);
}

// Goldstein's dead-end test of state u of i against every other state;
// fills margins[n][v] with the minimum gain over the states of neighbour n.
bool GoldsteinEliminates(uint32_t i, uint32_t u, const std::vector<uint32_t>& neighbours,
                         std::vector<std::vector<double>>& margins) {
  uint32_t n = StateCount(i);
  for (auto& row : margins) row.assign(n, 0.0);
  for (uint32_t v = 0; v < n; ++v) {
    if (v == u) continue;
    double d = SelfEnergy(i, u) - SelfEnergy(i, v);
    for (size_t jn = 0; jn < neighbours.size(); ++jn) {
      uint32_t j = neighbours[jn];
      double m = std::numeric_limits<double>::infinity();
      // Each neighbour contributes its least favourable case for replacing u by v. With self
      // energies 5.0 and 1.0 and minima of -1.5 and -1.0, d ends at 4.0 - 2.5 = 1.5, so v beats u
      // whatever the neighbours do.
      for (uint32_t t = StateCount(j); t-- > 0;) m = std::min(m, PairGap(i, u, v, j, t));
      d += m;
      margins[jn][v] = m;
    }
    // The test is strict, so a state that only ties with another is kept. On a false return each
    // row of margins is complete, which SplitEliminates relies on; on a true return it may not be.
    if (d > 0.0) return true;
  }
  return false;
}

// The split variant: u is eliminated when, for one neighbour j, every state
// of j is covered by some other state v of i that beats u given that state.
bool SplitEliminates(uint32_t i, uint32_t u, const std::vector<uint32_t>& neighbours,
                     const std::vector<std::vector<double>>& margins) {
  uint32_t n = StateCount(i);
  // No single rival has to beat u everywhere: if one beats it when j is in its first state and
  // another when j is in its second, both states of j are covered and u can go.
  for (size_t jn = 0; jn < neighbours.size(); ++jn) {
    uint32_t j = neighbours[jn];
    std::vector<bool> covered(StateCount(j), false);
    uint32_t coveredCount = 0;
    for (uint32_t v = n; v-- > 0;) {
      if (v == u) continue;
      double d = SelfEnergy(i, u) - SelfEnergy(i, v);
      for (size_t kn = 0; kn < neighbours.size(); ++kn) {
        if (kn != jn) d += margins[kn][v];
      }
      for (uint32_t t = StateCount(j); t-- > 0;) {
        // Same as d + gap > 0: with d = -1.0, a gap of 1.5 covers t and a gap of 0.5 does not.
        if (covered[t] || !(PairGap(i, u, v, j, t) > -d)) continue;
        covered[t] = true;
        if (++coveredCount == covered.size()) return true;
      }
    }
  }
  return false;
}

}  // namespace

uint32_t RotamerReduction() {
  uint32_t pass = ++Reduction().rotamerReductionPasses;
  ProgressMsg(2, "Rotamer reduction %u", pass);
  std::vector<ReductionEntry> entries = CollectEntries();
  std::stable_sort(entries.begin(), entries.end(), EntryBefore);
  uint32_t count = 0;
  std::vector<std::vector<double>> margins;
  // From the highest self energy down, since the sort put those last; NaN energies come even
  // before them and invalid entries are skipped.
  for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
    uint32_t i = e->node;
    if (!e->valid || !Node(i).Active()) continue;
    if (StateCount(i) == 1) {
      FixSingleState(i);
      ++count;
      continue;
    }
    // Earlier removals shift positions: once state 1 of four is gone, states 2 and 3 sit at 1 and
    // 2. The id finds the state again.
    int64_t found = PositionOfId(i, e->id);
    if (found < 0) continue;
    uint32_t u = static_cast<uint32_t>(found);
    // Read afresh for each entry: neighbours fixed in this pass drop out, and their pair energies
    // are already in the self energies.
    std::vector<uint32_t> neighbours = ActiveNeighbours(i);
    margins.resize(neighbours.size());
    if (!GoldsteinEliminates(i, u, neighbours, margins) &&
        !SplitEliminates(i, u, neighbours, margins)) {
      continue;
    }
    auto& states = Node(i).rotamers;
    states.erase(states.begin() + u);
    ++count;
    if (states.size() == 1) FixSingleState(i);
  }
  RefreshNeighbourLists();
  return count;
}

namespace {

// The residue number shown for a node: that of its chain residue's first
// atom, or none for a merged node.
bool ChainResidueNumber(uint32_t node, short* number) {
  Chain* chain = Graph().packedChain;
  if (chain == nullptr || node >= chain->ResidueCount(false)) return false;
  const Atom* first = chain->residues[node].firstAtom;
  *number = first != nullptr ? first->resSeq : 0;
  return true;
}

void ReportUnification(uint32_t a, uint32_t b, uint32_t k) {
  if (verbosityLevel <= 2) return;
  uint32_t na = StateCount(a);
  uint32_t nb = StateCount(b);
  short ra = 0;
  short rb = 0;
  bool aChain = ChainResidueNumber(a, &ra);
  bool bChain = ChainResidueNumber(b, &rb);
  if (aChain && bChain) {
    InfoMsg(0, "Unify residues i=%u (%hd) - j=%u (%hd) -> k=%u : Rotamers %u * %u => %u", a, ra, b,
            rb, k, na, nb, na * nb);
  } else if (aChain) {
    InfoMsg(0, "Unify residues i=%u (%hd) - j=%u -> k=%u : Rotamers %u * %u => %u", a, ra, b, k, na,
            nb, na * nb);
  } else {
    InfoMsg(0, "Unify residues i=%u - j=%u -> k=%u : Rotamers %u * %u => %u", a, b, k, na, nb,
            na * nb);
  }
}

// The pair of active neighbours with the smallest product of state counts
// (the first met); false when there is none.
bool SmallestPair(uint32_t* a, uint32_t* b) {
  // 64 bits: products of merged nodes' counts must not wrap to small values.
  uint64_t best = std::numeric_limits<uint64_t>::max();
  bool found = false;
  for (uint32_t i = Graph().superResidueCount; i-- > 0;) {
    if (!Node(i).Active()) continue;
    for (uint32_t j : ActiveNeighbours(i)) {
      uint64_t product = static_cast<uint64_t>(StateCount(i)) * StateCount(j);
      if (product < best) {
        best = product;
        *a = std::min(i, j);
        *b = std::max(i, j);
        found = true;
      }
    }
  }
  return found;
}

// Pair energies between the states of a's other neighbours and the new
// state of k, stored (add 0) or added (add 1) from the half at position s.
void StoreHalfPairEnergies(uint32_t half, uint32_t s, uint32_t other, uint32_t k, uint32_t newId,
                           int add) {
  const auto& list = Node(half).neighbours;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    uint32_t n = *it;
    // The pair energy between the two halves is already in the new state's self energy and must
    // not be counted again.
    if (n == other) continue;
    for (uint32_t c = StateCount(n); c-- > 0;) {
      StoreSuperRotamerPairEnergy(n, StateId(n, c), k, newId, SuperRotamerPairEnergy(n, c, half, s),
                                  add);
    }
  }
}

void LinkAllNeighbours(uint32_t from, uint32_t k) {
  const std::vector<uint32_t> list = Node(from).neighbours;
  for (auto it = list.rbegin(); it != list.rend(); ++it) LinkNeighbours(*it, k);
}

void ReportActiveNodes() {
  if (verbosityLevel <= 2) return;
  for (uint32_t i = 0; i < Graph().superResidueCount; ++i) {
    if (!Node(i).Active()) continue;
    InfoMsg(0, "  i = %4u : r = %3u : N(i) = %3u", i, StateCount(i),
            static_cast<uint32_t>(Node(i).neighbours.size()));
  }
}

}  // namespace

int ResidueUnification() {
  PackerGraph& g = Graph();
  CountActive();
  if (g.activeResidueCount <= 1) return 1;
  uint32_t pass = ++Reduction().unificationPasses;
  InfoMsg(2, "Residue unification %u", pass);
  uint32_t a = 0;
  uint32_t b = 0;
  if (!SmallestPair(&a, &b)) {
    ErrorMsg(0, "Residue unification failed");
    return 0;
  }
  // The new node takes the index at the end, so superResidues must hold exactly superResidueCount
  // nodes; the push_back below relies on it.
  uint32_t k = g.superResidueCount;
  ReportUnification(a, b, k);
  SuperResidue merged;
  operation op;
  op.type = kUnifyPair;
  op.node1 = a;
  op.node2 = b;
  op.node3 = k;
  ++g.superResidueCount;
  ExtendPairEnergyTable(g.rotamerPairEnergies);
  ExtendPairEnergyTable(g.superPairEnergies);
  for (uint32_t s = StateCount(a); s-- > 0;) {
    for (uint32_t t = StateCount(b); t-- > 0;) {
      SuperRotamer state;
      state.id = g.nextSuperRotamerId++;
      state.energy = SelfEnergy(a, s) + SelfEnergy(b, t) + SuperRotamerPairEnergy(a, s, b, t);
      const auto& ma = Node(a).rotamers[s].members;
      const auto& mb = Node(b).rotamers[t].members;
      state.members.assign(ma.rbegin(), ma.rend());
      state.members.insert(state.members.end(), mb.rbegin(), mb.rend());
      op.combinations.push_back({StateId(a, s), StateId(b, t), state.id});
      StoreHalfPairEnergies(a, s, b, k, state.id, 0);
      // Added on top of the first half: a neighbour of both with 0.4 and 0.3 ends at 0.7, while a
      // neighbour of b alone starts at 0.3 because its entry is still missing.
      StoreHalfPairEnergies(b, t, a, k, state.id, 1);
      merged.rotamers.push_back(std::move(state));
    }
  }
  g.superResidues.push_back(std::move(merged));
  // Among the neighbours of a is b, and the reverse, so both halves are linked to k as well;
  // marking them resolved before the refresh removes those links.
  LinkAllNeighbours(a, k);
  LinkAllNeighbours(b, k);
  Reduction().operationStack.push_back(std::move(op));
  Node(a).resolved = 1;
  Node(b).resolved = 1;
  RefreshNeighbourLists();
  ReportActiveNodes();
  return 1;
}

namespace {

// Fixes node to its state with this id; false when it has none.
bool ApplyById(uint32_t node, uint32_t id) {
  int64_t position = PositionOfId(node, id);
  if (position < 0) return false;
  ApplySuperRotamer(node, static_cast<uint32_t>(position));
  return true;
}

void ReplayDegreeOne(const operation& op) {
  // The node asked here was still active when the other was eliminated, so its state was settled
  // later and is known by now.
  uint32_t chosen = Node(op.node2).chosenId;
  for (auto row = op.combinations.rbegin(); row != op.combinations.rend(); ++row) {
    if (row->id2 != chosen) continue;
    if (!ApplyById(op.node1, row->id1)) {
      ErrorMsg(0, "Unable to resolve operation %d : %u (%u) => %u (%u)", op.type, op.node2, chosen,
               op.node1, row->id1);
    }
    return;
  }
  ErrorMsg(0, "Unable to determine operation %d indep rotamer %u for dep rotamer %u", op.type,
           op.node2, op.node1);
}

void ReplayDegreeTwo(const operation& op) {
  uint32_t chosen2 = Node(op.node2).chosenId;
  uint32_t chosen3 = Node(op.node3).chosenId;
  for (auto row = op.combinations.rbegin(); row != op.combinations.rend(); ++row) {
    if (row->id2 != chosen2 || row->id3 != chosen3) continue;
    if (!ApplyById(op.node1, row->id1)) {
      ErrorMsg(0, "Unable to resolve operation %d : %u (%u), %u (%u) => %u (%u)", op.type, op.node2,
               chosen2, op.node3, chosen3, op.node1, row->id1);
    }
    return;
  }
  ErrorMsg(0, "Unable to determine operation %d indep rotamers %u,%u for dep rotamer %u", op.type,
           op.node2, op.node3, op.node1);
}

void ReplayUnification(const operation& op) {
  uint32_t chosen = Node(op.node3).chosenId;
  for (auto row = op.combinations.rbegin(); row != op.combinations.rend(); ++row) {
    if (row->id3 != chosen) continue;
    // The merged state has already written the side chains; unfolding it gives each half its own
    // chosenId, which older operations on the stack may ask for.
    if (!ApplyById(op.node1, row->id1) || !ApplyById(op.node2, row->id2)) {
      ErrorMsg(0, "Unable to resolve operation %d : %u (%u) => %u (%u), %u (%u)", op.type, op.node3,
               chosen, op.node1, row->id1, op.node2, row->id2);
    }
    return;
  }
  ErrorMsg(0, "Unable to determine operation %d indep rotamer %u for dep rotamers %u,%u", op.type,
           op.node3, op.node1, op.node2);
}

}  // namespace

void StackResolution() {
  InfoMsg(1, "Resolving operation stack");
  auto& stack = Reduction().operationStack;
  // Order matters: if i was eliminated against j and later j against k, the operation for j is on
  // top and fixes j from k before i is fixed from j.
  while (!stack.empty()) {
    operation op = std::move(stack.back());
    stack.pop_back();
    switch (op.type) {
      case kEliminateDegreeOne:
        ReplayDegreeOne(op);
        break;
      case kEliminateDegreeTwo:
        ReplayDegreeTwo(op);
        break;
      case kUnifyPair:
        ReplayUnification(op);
        break;
      default:
        ErrorMsg(0, "Unknown operation on stack");
        break;
    }
  }
}

}  // namespace pelorvaine
