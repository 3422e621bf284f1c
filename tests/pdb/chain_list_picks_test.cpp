// Tests of the random fragment picks of a ChainList: candidates by index
// entry and score window, their reverse list order, fixed seeds, a draw of
// 1.0, and empty picks that leave the random state alone.
#include "pdb/chain_list_picks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "pdb/atom.h"
#include "pdb/chain.h"
#include "pdb/containers.h"
#include "support/utility.h"
#include "tests/support/c_random_draws.h"
#include "tests/support/process_state.h"

namespace pelorvaine {
namespace {

// Fragment measures all zero (in the window against a zero query with
// separation 3), or with a distance far off (outside it).
constexpr double kNear[6] = {0, 0, 0, 0, 0, 0};
constexpr double kFar[6] = {0, 0, 0, 0, 0, 1000.0};
constexpr unsigned long kSeparation = 3;

Chain* Fragment(int first, int last, const double* measures) {
  auto* chain = new Chain();
  chain->AppendAtom(new Atom(0.0, 0.0, 0.0, " CA ", "ALA", static_cast<short>(first), ' '));
  chain->AppendAtom(new Atom(3.8, 0.0, 0.0, " CA ", "ALA", static_cast<short>(last), ' '));
  if (measures != nullptr) {
    chain->fragVarData.reset(new double[6]);
    std::copy(measures, measures + 6, chain->fragVarData.get());
  }
  return chain;
}

// Chains 0..5: (10-20 near), (10-20 far), (10-20 no data), (12-20 near),
// (10-15 near), (10-20 near). The picks draw from the C library's
// process-wide generator.
struct Picks : testing::KeptStateTest<testing::KeptCRandom> {
  void SetUp() override {
    const int firsts[] = {10, 10, 10, 12, 10, 10};
    const int lasts[] = {20, 20, 20, 20, 15, 20};
    const double* measures[] = {kNear, kFar, nullptr, kNear, kNear, kNear};
    for (int k = 0; k < 6; ++k) {
      chains[k] = Fragment(firsts[k], lasts[k], measures[k]);
      list.Append(chains[k]);
    }
  }
  // The draw the list will make next, on a copy of its state: the seeded
  // state reseeds the generator at each draw until one is made.
  double NextDraw() const {
    long copy = list.randomState;
    return UniformRandom(&copy);
  }

  ChainList list;
  Chain* chains[6] = {};
};

// Candidates stand in reverse list order: the pick of draw u is
// candidates[trunc(u * n)] of that order.
TEST_F(Picks, EndingAtWithFixedSeeds) {
  const Chain* candidates[] = {chains[5], chains[3], chains[0]};
  std::set<const Chain*> seen;
  for (long seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    long s = seed;
    list.SetSeed(&s);
    const double u = NextDraw();
    const Chain* pick = RandomFragmentEndingAt(&list, 20, kNear, kSeparation);
    EXPECT_EQ(pick, candidates[RandomPickIndex(u, 3)]);
    seen.insert(pick);
    // The same seed gives the same pick.
    s = seed;
    list.SetSeed(&s);
    EXPECT_EQ(RandomFragmentEndingAt(&list, 20, kNear, kSeparation), pick);
  }
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(Picks, StartingAtWithFixedSeeds) {
  const Chain* candidates[] = {chains[5], chains[4], chains[0]};
  std::set<const Chain*> seen;
  for (long seed = 1; seed <= 40; ++seed) {
    long s = seed;
    list.SetSeed(&s);
    const double u = NextDraw();
    const Chain* pick = RandomFragmentStartingAt(&list, 10, kNear, kSeparation);
    EXPECT_EQ(pick, candidates[RandomPickIndex(u, 3)]) << seed;
    seen.insert(pick);
  }
  EXPECT_EQ(seen.size(), 3u);
}

// A draw of exactly 1.0 picks the last candidate in reverse list order: the
// first chain.
TEST_F(Picks, ADrawOfOneTakesTheLastCandidate) {
  if (!testing::CanDrawAOne()) GTEST_SKIP() << "this C library's rand() never draws a 1.0";
  const long draws = testing::DrawsBeforeAOne();
  ASSERT_GE(draws, 0) << "no draw of 1.0 within 2^30 draws after srand(1)";
  testing::PlaceBeforeTheOne(draws);
  list.randomState = 1;  // positive: the next draw continues the generator
  ASSERT_EQ(NextDraw(), 1.0);
  testing::PlaceBeforeTheOne(draws);
  EXPECT_EQ(RandomFragmentEndingAt(&list, 20, kNear, kSeparation), chains[0]);
  EXPECT_EQ(testing::UniformOfDraw(static_cast<int>(list.randomState)), 1.0);
}

// Nothing to pick: a residue where no chain ends, one out of range, or a
// query that no chain's measures match. No draw is made.
TEST_F(Picks, NothingToPickLeavesTheRandomStateAlone) {
  long seed = 17;
  list.SetSeed(&seed);
  const long state = list.randomState;
  EXPECT_EQ(RandomFragmentEndingAt(&list, 19, kNear, kSeparation), nullptr);
  EXPECT_EQ(RandomFragmentEndingAt(&list, -1, kNear, kSeparation), nullptr);
  EXPECT_EQ(RandomFragmentEndingAt(&list, 21, kNear, kSeparation), nullptr);
  EXPECT_EQ(RandomFragmentStartingAt(&list, 11, kNear, kSeparation), nullptr);
  const double elsewhere[6] = {0, 0, 0, 0, 0, 500.0};
  EXPECT_EQ(RandomFragmentEndingAt(&list, 15, elsewhere, kSeparation), nullptr);
  EXPECT_EQ(list.randomState, state);
  EXPECT_NE(RandomFragmentEndingAt(&list, 15, kNear, kSeparation), nullptr);
  EXPECT_NE(list.randomState, state);
}

}  // namespace
}  // namespace pelorvaine
