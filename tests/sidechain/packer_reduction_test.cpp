// Reduction phases and the operation stack: exact against exhaustive search
// on small random graphs, and the worked cases of ring, pair and single.
#include "sidechain/packer_reduction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "sidechain/packer.h"
#include "sidechain/packer_graph.h"
#include "tests/sidechain/packer_graph_fixture.h"
#include "tests/sidechain/side_chain_state.h"

namespace pelorvaine {
namespace {

using testing::RandomGraph;
using testing::SyntheticPacking;
using testing::SyntheticResidue;
using testing::SyntheticRotamer;

class PackerReduction : public testing::SideChainState {};

// Solves the fixture's graph and returns the chosen candidates.
std::vector<int> Solve(SyntheticPacking& packing) {
  PackingReport report;
  EXPECT_TRUE(RunReductionPhases(ProcessorSeconds(), &report));
  StackResolution();
  return packing.Chosen();
}

TEST_F(PackerReduction, MatchesExhaustiveSearchOnRandomGraphs) {
  unsigned unified = 0;
  for (unsigned seed = 1; seed <= 60; ++seed) {
    std::mt19937 rng(seed);
    unsigned n = 3 + seed % 6;
    SyntheticPacking packing(RandomGraph(rng, n, 4, 7.0));
    std::vector<int> chosen = Solve(packing);
    for (int k : chosen) ASSERT_GE(k, 0) << "seed " << seed;
    double expected = packing.ExhaustiveMinimum();
    EXPECT_NEAR(packing.Total(chosen), expected, 1e-9)
        << "seed " << seed << ", " << n << " residues";
    unified += Reduction().unificationPasses > 0;
  }
  // The seeds reach the merge phase too, not only the exact eliminations.
  EXPECT_GT(unified, 0u);
}

// Three residues whose candidates all touch each other, at the corners of a
// triangle: one pass eliminates 2 (type 8, against 1 and 0), then 1 (type
// 7, against 0), and fixes 0.
std::vector<SyntheticResidue> Ring() {
  std::vector<SyntheticResidue> ring(3);
  const double corners[3][3] = {{0, 0, 0}, {3.0, 0, 0}, {1.5, 2.6, 0}};
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 2; ++k) {
      SyntheticRotamer rot;
      rot.self = 0.5 * k + 0.1 * i;
      std::vector<double> p(corners[i], corners[i] + 3);
      p[2] = 0.4 * k;
      rot.atoms.push_back(p);
      ring[i].rotamers.push_back(rot);
    }
  }
  return ring;
}

TEST_F(PackerReduction, WorkedCasesInOnePass) {
  struct Case {
    const char* name;
    std::vector<SyntheticResidue> residues;
    std::vector<int32_t> types;  // operations on the stack, bottom first
  };
  const std::vector<SyntheticResidue> ring = Ring();
  std::vector<SyntheticResidue> pair(ring.begin(), ring.begin() + 2);
  std::vector<SyntheticResidue> single(ring.begin(), ring.begin() + 1);
  const Case cases[] = {
      {"ring of three", ring, {kEliminateDegreeTwo, kEliminateDegreeOne}},
      {"chain of two", pair, {kEliminateDegreeOne}},
      {"isolated residue", single, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SyntheticPacking packing(c.residues);
    EXPECT_EQ(ResidueReduction(), c.residues.size());
    CountActive();
    EXPECT_EQ(Graph().activeResidueCount, 0u);
    const auto& stack = Reduction().operationStack;
    ASSERT_EQ(stack.size(), c.types.size());
    for (size_t k = 0; k < stack.size(); ++k) {
      EXPECT_EQ(stack[k].type, c.types[k]);
      EXPECT_EQ(stack[k].node1, c.residues.size() - 1 - k);
    }
    // Only the lowest residue is fixed by the pass; the stack fixes the rest.
    EXPECT_NE(Graph().superResidues[0].chosenId, 0u);
    for (size_t i = 1; i < c.residues.size(); ++i) {
      EXPECT_EQ(Graph().superResidues[i].chosenId, 0u);
    }
    StackResolution();
    std::vector<int> chosen = packing.Chosen();
    for (int k : chosen) ASSERT_GE(k, 0);
    EXPECT_NEAR(packing.Total(chosen), packing.ExhaustiveMinimum(), 1e-9);
  }
}

TEST_F(PackerReduction, UnificationMergesStatesAndKeepsTheirIds) {
  // Four residues in a tight cluster: every node has degree 3, so only
  // dead-end elimination or a merge can go on.
  std::mt19937 rng(7);
  std::vector<SyntheticResidue> residues = RandomGraph(rng, 4, 4, 0.5);
  residues[0].rotamers.resize(3);
  residues[1].rotamers.resize(4);
  SyntheticPacking packing(residues);
  PackerGraph& g = Graph();
  std::vector<uint32_t> idsA, idsB;
  for (const auto& s : g.superResidues[0].rotamers) idsA.push_back(s.id);
  for (const auto& s : g.superResidues[1].rotamers) idsB.push_back(s.id);
  // Force the pair (0, 1) to be the smallest product.
  g.superResidues[2].neighbours.clear();
  g.superResidues[3].neighbours.clear();
  g.superResidues[0].neighbours = {1};
  g.superResidues[1].neighbours = {0};
  ASSERT_EQ(ResidueUnification(), 1);
  ASSERT_EQ(g.superResidueCount, 5u);
  const SuperResidue& merged = g.superResidues[4];
  ASSERT_EQ(merged.rotamers.size(), 12u);
  for (const SuperRotamer& s : merged.rotamers) {
    ASSERT_EQ(s.members.size(), 2u);
    EXPECT_EQ(s.members[0]->index, 0);
    EXPECT_EQ(s.members[1]->index, 1);
  }
  const operation& op = Reduction().operationStack.back();
  EXPECT_EQ(op.type, kUnifyPair);
  EXPECT_EQ(op.node1, 0u);
  EXPECT_EQ(op.node2, 1u);
  EXPECT_EQ(op.node3, 4u);
  ASSERT_EQ(op.combinations.size(), 12u);
  for (const combination& row : op.combinations) {
    EXPECT_NE(std::find(idsA.begin(), idsA.end(), row.id1), idsA.end());
    EXPECT_NE(std::find(idsB.begin(), idsB.end(), row.id2), idsB.end());
  }
  EXPECT_EQ(g.superResidues[0].resolved, 1u);
  EXPECT_EQ(g.superResidues[1].resolved, 1u);
}

TEST_F(PackerReduction, UnificationWithOneActiveNodeChangesNothing) {
  SyntheticPacking packing({Ring()[0]});
  EXPECT_EQ(ResidueUnification(), 1);
  EXPECT_EQ(Graph().superResidueCount, 1u);
  EXPECT_EQ(Reduction().unificationPasses, 0u);
}

// Two active residues 30 A apart have no link after the refresh: there is
// no pair to merge.
TEST_F(PackerReduction, UnificationWithoutLinkedActiveNodesFails) {
  const std::vector<SyntheticResidue> ring = Ring();
  std::vector<SyntheticResidue> residues(ring.begin(), ring.begin() + 2);
  for (auto& rot : residues[1].rotamers) {
    for (auto& p : rot.atoms) p[0] += 30.0;
  }
  SyntheticPacking packing(residues);
  ASSERT_TRUE(Graph().superResidues[0].neighbours.empty());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ResidueUnification(), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "ERROR : Residue unification failed\n");
  EXPECT_EQ(Graph().superResidueCount, 2u);
  EXPECT_EQ(Reduction().unificationPasses, 1u);
  EXPECT_TRUE(Reduction().operationStack.empty());
  CountActive();
  EXPECT_EQ(Graph().activeResidueCount, 2u);
}

// The frustrated cluster of four with a second state of residue 3 that
// costs 1000 more: the rotamer reduction removes it and fixes residue 3,
// and then the residue reduction, run again, solves the ring of three left.
// No merge is needed, and none is made while a reduction still changes
// something.
TEST_F(PackerReduction, ReductionsGoOnBeforeAnyMerge) {
  std::vector<SyntheticResidue> residues = testing::FrustratedCluster();
  residues[3].rotamers[1] = residues[3].rotamers[0];
  residues[3].rotamers[1].self = 1000.0;
  SyntheticPacking packing(residues);
  std::vector<int> chosen = Solve(packing);
  EXPECT_EQ(Reduction().unificationPasses, 0u);
  EXPECT_GE(Reduction().rotamerReductionPasses, 1u);
  for (int k : chosen) ASSERT_GE(k, 0);
  EXPECT_EQ(chosen[3], 0);
  EXPECT_NEAR(packing.Total(chosen), packing.ExhaustiveMinimum(), 1e-9);
}

// The frustrated cluster of four with a third state of residue 0 that is a
// copy of its first: the two only tie (the Goldstein sum is exactly 0, and
// the split test covers nothing), so neither is removed, nor anything else.
TEST_F(PackerReduction, AStateThatOnlyTiesIsKept) {
  std::vector<SyntheticResidue> residues = testing::FrustratedCluster();
  residues[0].rotamers.push_back(residues[0].rotamers[0]);
  SyntheticPacking packing(residues);
  CountActive();
  EXPECT_EQ(RotamerReduction(), 0u);
  EXPECT_EQ(Graph().superResidues[0].rotamers.size(), 3u);
}

// Among states of equal energy the search from the last state keeps the
// first it meets: an isolated residue with two identical states is fixed
// to the second.
TEST_F(PackerReduction, ATieGoesToTheLastState) {
  SyntheticResidue twins = Ring()[0];
  twins.rotamers[1] = twins.rotamers[0];
  SyntheticPacking packing({twins});
  EXPECT_EQ(ResidueReduction(), 1u);
  EXPECT_EQ(packing.Chosen(), std::vector<int>{1});
}

TEST_F(PackerReduction, GoldsteinRemovesADominatedState) {
  std::vector<SyntheticResidue> residues = Ring();
  // A third state of residue 0 far worse than any pair gain.
  SyntheticRotamer bad = residues[0].rotamers[0];
  bad.self = 1000.0;
  residues[0].rotamers.push_back(bad);
  SyntheticPacking packing(residues);
  CountActive();
  EXPECT_GE(RotamerReduction(), 1u);
  const auto& states = Graph().superResidues[0].rotamers;
  for (const auto& s : states) EXPECT_LT(s.energy, 1000.0);
}

TEST_F(PackerReduction, StackReportsAnUnknownOperation) {
  SyntheticPacking packing({Ring()[0]});
  operation op;
  op.type = 5;
  Reduction().operationStack.push_back(op);
  ::testing::internal::CaptureStderr();
  StackResolution();
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Unknown operation on stack"),
            std::string::npos);
  EXPECT_TRUE(Reduction().operationStack.empty());
}

}  // namespace
}  // namespace pelorvaine
