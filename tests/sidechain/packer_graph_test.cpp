// The packer's interaction graph: the two pair-energy caches, state
// removal, applying a state to the chain, and neighbour refresh.
#include "sidechain/packer_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "pdb/chain.h"
#include "tests/sidechain/packer_graph_fixture.h"
#include "tests/sidechain/side_chain_state.h"

namespace pelorvaine {
namespace {

using testing::RandomGraph;
using testing::SyntheticPacking;
using testing::SyntheticResidue;

class PackerGraph : public testing::SideChainState {};

// The same seed gives the same residues on each run. The tests pass a box of 0.5 so that the
// residues lie close enough to interact.
std::vector<SyntheticResidue> Cluster(unsigned n, double box, unsigned seed) {
  std::mt19937 rng(seed);
  return RandomGraph(rng, n, 4, box);
}

// Constructing SyntheticPacking fills the graph that Graph() returns, so each test builds it
// before reading any node or state.
TEST_F(PackerGraph, PairEnergyIsSymmetricAndCachedByStateIds) {
  SyntheticPacking packing(Cluster(2, 0.5, 3));
  auto& g = Graph();
  // Drop the cached value the refresh may have left for this pair.
  g.superPairEnergies.Clear();
  // The arguments are two residues, then a state position for each: state 1 of residue 0 with
  // state 0 of residue 1.
  double forward = SuperRotamerPairEnergy(0, 1, 1, 0);
  // The cache key holds state ids, not list positions, and puts the higher residue first, so the
  // call for (0, 1) is found under (1, 0, idHigh, idLow).
  uint32_t idHigh = g.superResidues[1].rotamers[0].id;
  uint32_t idLow = g.superResidues[0].rotamers[1].id;
  ASSERT_NE(g.superPairEnergies.Find(1, 0, idHigh, idLow), nullptr);
  EXPECT_DOUBLE_EQ(*g.superPairEnergies.Find(1, 0, idHigh, idLow), forward);
  // A changed cache entry is what the reverse call returns.
  *g.superPairEnergies.Find(1, 0, idHigh, idLow) = 42.0;
  // Residues and states are swapped together, so this is the same pair. Getting 42.0 shows that
  // the value was read from the cache and not computed again.
  EXPECT_DOUBLE_EQ(SuperRotamerPairEnergy(1, 0, 0, 1), 42.0);
  // A zero energy would let the comparisons pass without any real contact between the two states.
  EXPECT_GT(forward, 0.0);
  // Each state still has a single member here, so its pair energy is just that of the two
  // candidates.
  EXPECT_DOUBLE_EQ(forward, CandidatePairEnergy(g.superResidues[0].rotamers[1].members[0],
                                                g.superResidues[1].rotamers[0].members[0]));
}

TEST_F(PackerGraph, StoreWithAddOnAMissingPairStoresTheValue) {
  SyntheticPacking packing(Cluster(2, 0.5, 4));
  auto& g = Graph();
  g.superPairEnergies.Clear();
  // The last argument selects adding (1) or overwriting (0). With no entry to add to, the value
  // itself is stored.
  StoreSuperRotamerPairEnergy(0, 77, 1, 88, 2.5, 1);
  ASSERT_NE(g.superPairEnergies.Find(1, 0, 88, 77), nullptr);
  EXPECT_DOUBLE_EQ(*g.superPairEnergies.Find(1, 0, 88, 77), 2.5);
  // The reversed order reaches the same entry: 2.5 + 1.0 = 3.5. The overwrite below then leaves
  // 1.0, not 4.5.
  StoreSuperRotamerPairEnergy(1, 88, 0, 77, 1.0, 1);
  EXPECT_DOUBLE_EQ(*g.superPairEnergies.Find(1, 0, 88, 77), 3.5);
  StoreSuperRotamerPairEnergy(1, 88, 0, 77, 1.0, 0);
  EXPECT_DOUBLE_EQ(*g.superPairEnergies.Find(1, 0, 88, 77), 1.0);
}

TEST_F(PackerGraph, KeepOnlyMovesTheKeptStateFirstAndBadPositionsFail) {
  std::vector<SyntheticResidue> residues = Cluster(1, 0.5, 5);
  // Exactly four states, whatever the random graph gave, so that position 2 exists and position 5
  // does not.
  residues[0].rotamers.resize(4, residues[0].rotamers[0]);
  SyntheticPacking packing(residues);
  SuperResidue& node = Graph().superResidues[0];
  // The id is saved first because the kept state moves from position 2 to position 0.
  uint32_t third = node.rotamers[2].id;
  EXPECT_EQ(KeepOnlySuperRotamer(0, 2), 1);
  ASSERT_EQ(node.rotamers.size(), 1u);
  EXPECT_EQ(node.rotamers[0].id, third);

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ApplySuperRotamer(0, 5), 0);
  // Only one state is left, so position 1 is the first one out of range.
  EXPECT_EQ(KeepOnlySuperRotamer(0, 1), 0);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Error locating super-rotamer 5 at residue 0"), std::string::npos);
  EXPECT_NE(err.find("Error locating super-rotamer 1 at residue 0"), std::string::npos);
  EXPECT_TRUE(node.Active());
}

TEST_F(PackerGraph, ApplyReplacesOnlyTheSideChainAndTwiceIsOnce) {
  SyntheticPacking packing(Cluster(2, 0.5, 6));
  Chain& chain = packing.chain();
  ASSERT_EQ(ApplySuperRotamer(0, 1), 1);
  // The second call has to replace the side chain built by the first; appending would show in the
  // names and the atom count below.
  ASSERT_EQ(ApplySuperRotamer(0, 1), 1);
  const Residue& r = chain.residues[0];
  std::string names;
  for (const Atom* a = r.firstAtom; a != nullptr; a = a->next) {
    names += a->name;
    names += '|';
    EXPECT_EQ(a->residue, &r);
    // The atom list runs on into the next residue, so the walk has to stop at this residue's last
    // atom.
    if (a == r.lastAtom) break;
  }
  EXPECT_EQ(names, " N  | CA | C  | CB | CG | CD1|");
  // Six atoms in residue 0 and four in residue 1, whose side chain has not been applied.
  EXPECT_EQ(chain.atomCount, 10u);
  EXPECT_EQ(r.lastAtom->next, chain.residues[1].firstAtom);
  const Residue* candidate = Graph().superResidues[0].rotamers[1].members[0];
  EXPECT_EQ(r.rotamerNumber, candidate->rotamerNumber);
  EXPECT_EQ(r.packerIndex, candidate->packerIndex);
  EXPECT_DOUBLE_EQ(r.lastAtom->coord[0], candidate->lastAtom->coord[0]);
  // The choice is recorded as the state's id, which stays valid when positions shift.
  EXPECT_EQ(Graph().superResidues[0].chosenId, Graph().superResidues[0].rotamers[1].id);
  EXPECT_EQ(Graph().superResidues[0].resolved, 1u);
}

// Absorbing a fixed state adds its pair energies to every state of each
// neighbour and unlinks the node from them; its own list stays.
TEST_F(PackerGraph, AbsorbAddsThePairEnergiesAndUnlinks) {
  SyntheticPacking packing(Cluster(3, 0.5, 9));
  auto& g = Graph();
  ASSERT_EQ(g.superResidues[0].neighbours.size(), 2u);
  std::vector<std::vector<double>> expected(3);
  for (uint32_t n : {1u, 2u}) {
    for (uint32_t s = 0; s < g.superResidues[n].rotamers.size(); ++s) {
      // Worked out before the absorption, which changes these energies in place.
      expected[n].push_back(g.superResidues[n].rotamers[s].energy +
                            CandidatePairEnergy(g.superResidues[0].rotamers[1].members[0],
                                                g.superResidues[n].rotamers[s].members[0]));
    }
  }
  // A copy, so that a change to the node's own list would show.
  const std::vector<uint32_t> own = g.superResidues[0].neighbours;
  AbsorbFixedSuperRotamer(0, 1);
  EXPECT_EQ(g.superResidues[0].neighbours, own);
  for (uint32_t n : {1u, 2u}) {
    const auto& list = g.superResidues[n].neighbours;
    EXPECT_EQ(std::count(list.begin(), list.end(), 0u), 0) << n;
    for (uint32_t s = 0; s < g.superResidues[n].rotamers.size(); ++s) {
      EXPECT_NEAR(g.superResidues[n].rotamers[s].energy, expected[n][s], 1e-9) << n << " " << s;
    }
  }
}

TEST_F(PackerGraph, RefreshDropsLinksWithoutInteraction) {
  // Residue 2 lies 30 A away from the other two.
  std::vector<SyntheticResidue> residues = Cluster(3, 0.5, 8);
  for (auto& rot : residues[2].rotamers) {
    // The shift comes before the packing is built, because construction already sets the neighbour
    // lists checked below.
    for (auto& p : rot.atoms) p[0] += 30.0;
  }
  SyntheticPacking packing(residues);
  auto& g = Graph();
  EXPECT_EQ(g.superResidues[0].neighbours, std::vector<uint32_t>{1});
  EXPECT_EQ(g.superResidues[1].neighbours, std::vector<uint32_t>{0});
  EXPECT_TRUE(g.superResidues[2].neighbours.empty());
  // An unlinked pair can still be queried and gives zero.
  EXPECT_DOUBLE_EQ(SuperRotamerPairEnergy(2, 0, 0, 0), 0.0);
}

}  // namespace
}  // namespace pelorvaine
