// Test fixture for the side-chain code's process-wide state: around every
// test, no rotamer libraries, an empty packer graph and operation stack,
// empty placement slots, the energy counter at 0, the packer's clock and
// time limit, and the logger, all as at start-up. So each test program
// passes run whole, in any order, as well as one test per process.
#ifndef PELORVAINE_TESTS_SIDECHAIN_SIDE_CHAIN_STATE_H
#define PELORVAINE_TESTS_SIDECHAIN_SIDE_CHAIN_STATE_H

#include <gtest/gtest.h>

#include "sidechain/clash_energy.h"
#include "sidechain/packer.h"
#include "sidechain/packer_graph.h"
#include "sidechain/packer_reduction.h"
#include "sidechain/rotamer_library.h"
#include "sidechain/side_chain_placement.h"
#include "support/logger.h"
#include "tests/support/captured_output.h"
#include "tests/test_support.h"

namespace pelorvaine::testing {

// The state a fresh process starts with. The aromatic ring templates and
// the run-wide state ids are left alone: the one is built once and never
// changes, the other only ever counts on.
inline void ResetSideChainState() {
  ResetRotamerLibraries();
  PackerGraph& g = Graph();
  g.candidates.Reset(0);
  g.superResidues.clear();
  g.superResidueCount = 0;
  g.packedChain = nullptr;
  g.superPairEnergies.Clear();
  g.rotamerPairEnergies.Clear();
  g.activeResidueCount = 0;
  g.activeRotamerCount = 0;
  ResetReduction();
  energyEvaluations = 0;
  sideChainPlacement = SideChainPlacement{};
  PackingClock() = PackerClock();
  ResetLogger();
}

// Loads the two rotamer libraries bundled in data/rotamers, quietly; a test
// calls it under ASSERT_NO_FATAL_FAILURE.
inline void LoadBundledLibraries() {
  CapturedOutput out(stdout);
  CapturedOutput err(stderr);
  ASSERT_EQ(ReadBbindRotamerLibrary(SourceFile("data/rotamers/bbind02.sortlib").c_str(), 0.0), 1);
  ASSERT_EQ(ReadBbdepRotamerLibrary(SourceFile("data/rotamers/bbdep02.sortlib").c_str(), 1.0, nullptr), 1);
}

class SideChainState : public ::testing::Test {
 protected:
  void SetUp() override { ResetSideChainState(); }
  void TearDown() override { ResetSideChainState(); }
};

}  // namespace pelorvaine::testing

#endif
