// Tests of the structure containers: list links and ownership of PDB,
// PdbList and ChainList, lookups, modes, sorting, the residue-number indices
// and the random picks.
#include "pdb/containers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pdb/atom.h"
#include "pdb/chain.h"
#include "support/utility.h"
#include "tests/support/c_random_draws.h"
#include "tests/support/process_state.h"

namespace pelorvaine {
namespace {

// A chain of C-alpha atoms numbered first .. last, 3.8 A apart.
Chain* MakeChain(int first, int last, unsigned number = 0, char id = 'A') {
  // The chain is a bare heap pointer: the tests hand it to a container, and free one themselves
  // only after DetachChain has given it back.
  Chain* chain = new Chain();
  chain->chainNumber = number;
  chain->chainID = id;
  for (int r = first; r <= last; ++r) {
    // Positions count from first, not from zero, so each chain starts at the origin: in a chain
    // 5..9, residue 5 lies at x = 0 and residue 6 at 3.8.
    const double xyz[3] = {3.8 * (r - first), 0.0, 0.0};
    chain->AppendAtom(new Atom(xyz, " CA ", "ALA", static_cast<short>(r), ' '));
  }
  return chain;
}

std::vector<unsigned> NumbersForward(const ChainList& list) {
  std::vector<unsigned> numbers;
  for (const Chain* c = list.firstChain; c != nullptr; c = c->next) numbers.push_back(c->chainNumber);
  return numbers;
}

std::vector<unsigned> NumbersBackward(const ChainList& list) {
  std::vector<unsigned> numbers;
  // Inserting at the front undoes the backward walk, so an intact list gives the same numbers as
  // NumbersForward. Comparing the two catches a prev link or tail pointer that an edit left stale.
  for (const Chain* c = list.lastChain; c != nullptr; c = c->prev) numbers.insert(numbers.begin(), c->chainNumber);
  return numbers;
}

TEST(PDB, AppendRemoveDetachAndSort) {
  PDB pdb;
  Chain* a = MakeChain(1, 3, 1, 'B');
  Chain* b = MakeChain(1, 1, 2, 'A');
  Chain* c = MakeChain(1, 2, 3, 'B');
  Chain* d = MakeChain(1, 5, 4, 'C');
  for (Chain* chain : {a, b, c, d}) pdb.AppendChain(chain);
  EXPECT_EQ(pdb.chainCount, 4u);
  EXPECT_EQ(a->owner, nullptr);  // a PDB does not claim its chains

  pdb.SortChains(false);  // by identifier, then atom count
  std::string order;
  for (const Chain* chain = pdb.firstChain; chain != nullptr; chain = chain->next) {
    order += std::to_string(chain->chainNumber);
    if (chain->next != nullptr) {
      // The back link is compared at each step because a sort that relinks only next would still
      // give the right order string.
      EXPECT_EQ(chain->next->prev, chain);
    }
  }
  // Chain 2 has identifier A and leads; of the two B chains, number 3 with 2 atoms precedes number
  // 1 with 3 atoms; C comes last.
  EXPECT_EQ(order, "2314");
  EXPECT_EQ(pdb.firstChain->prev, nullptr);
  EXPECT_EQ(pdb.lastChain, d);

  EXPECT_EQ(pdb.RemoveChain(c), a);  // the chain that followed
  // d was the tail, so nothing follows it, and the tail pointer has to move back to a.
  EXPECT_EQ(pdb.RemoveChain(d), nullptr);
  EXPECT_EQ(pdb.lastChain, a);
  // DetachChain returns the chain itself, not its follower as RemoveChain does, and clears its
  // links. The caller then owns it, hence the unique_ptr.
  Chain* detached = pdb.DetachChain(b);
  std::unique_ptr<Chain> owned(detached);
  EXPECT_EQ(pdb.firstChain, a);
  EXPECT_EQ(pdb.chainCount, 1u);
  EXPECT_EQ(detached->next, nullptr);
  EXPECT_EQ(detached->prev, nullptr);
}

TEST(PdbList, AppendAndRemove) {
  PdbList list;
  PDB* pdbs[3];
  // The loop variable is a reference to the pointer, so each new PDB is stored in the array and
  // can be named in the checks below.
  for (PDB*& pdb : pdbs) {
    pdb = new PDB();
    pdb->AppendChain(MakeChain(1, 2));
    list.Append(pdb);
  }
  EXPECT_EQ(list.count, 3u);
  // Removing from the middle returns the follower and must join the two neighbours in both
  // directions.
  EXPECT_EQ(list.Remove(pdbs[1]), pdbs[2]);
  EXPECT_EQ(pdbs[0]->next, pdbs[2]);
  EXPECT_EQ(pdbs[2]->prev, pdbs[0]);
  EXPECT_EQ(list.Remove(pdbs[2]), nullptr);
  EXPECT_EQ(list.last, pdbs[0]);
  EXPECT_EQ(list.count, 1u);
}

TEST(ChainList, AppendInsertRemoveAndFind) {
  ChainList list;
  Chain* five = MakeChain(1, 4, 5);
  Chain* seven = MakeChain(1, 4, 7);
  Chain* fiveAgain = MakeChain(1, 4, 5);
  list.Append(five);
  list.Append(seven);
  list.Append(fiveAgain);
  EXPECT_EQ(list.count, 3u);
  // Unlike a PDB, a ChainList records itself as the owner of each chain it takes in.
  EXPECT_EQ(five->owner, &list);
  // Numbers need not be unique: two chains carry 5, and the lookup returns the first in list
  // order.
  EXPECT_EQ(list.FindByNumber(5), five);
  EXPECT_EQ(list.FindByNumber(6), nullptr);

  // An insertion behind the tail must also move lastChain. The list goes from 5 7 5 to 5 7 5 8,
  // and the next insertion makes it 5 9 7 5 8.
  list.InsertAfter(MakeChain(1, 1, 8), fiveAgain);  // after the tail
  list.InsertAfter(MakeChain(1, 1, 9), five);
  EXPECT_EQ(NumbersForward(list), (std::vector<unsigned>{5, 9, 7, 5, 8}));
  EXPECT_EQ(NumbersBackward(list), NumbersForward(list));
  EXPECT_EQ(list.lastChain->owner, &list);

  EXPECT_EQ(list.Remove(list.lastChain), nullptr);
  EXPECT_EQ(list.lastChain, fiveAgain);
  // five is the head here, so firstChain has to advance to the returned chain, number 9.
  EXPECT_EQ(list.Remove(five)->chainNumber, 9u);
  EXPECT_EQ(NumbersForward(list), (std::vector<unsigned>{9, 7, 5}));
  EXPECT_EQ(NumbersBackward(list), NumbersForward(list));
  EXPECT_EQ(list.count, 3u);
}

TEST(ChainList, HighestResidueNumberOnlyGrows) {
  ChainList list;
  list.Append(new Chain());  // no atoms: no residue number
  EXPECT_EQ(list.count, 1u);
  EXPECT_EQ(list.highestResidueNumber, 0);
  Chain* longChain = MakeChain(3, 40);
  list.Append(longChain);
  list.Append(MakeChain(1, 12));
  EXPECT_EQ(list.highestResidueNumber, 40);
  list.Remove(longChain);
  // The remaining chains end at 12 at most, yet the value stays at 40. It is an upper bound on the
  // residue numbers, not the current maximum.
  EXPECT_EQ(list.highestResidueNumber, 40);
}

TEST(ChainList, Modes) {
  ChainList list;
  for (int last : {50, 60, 60, 50}) list.Append(MakeChain(1, last));
  EXPECT_EQ(list.ModalResidueCount(), 60u);  // ties go to the larger value
  EXPECT_EQ(list.ModalLength(), 60u);
  // These chains have 60 - 11 + 1 = 50 residues. With three of them, 50 occurs five times against
  // two for 60, which settles the earlier tie.
  list.Append(MakeChain(11, 60));
  list.Append(MakeChain(11, 60));
  list.Append(MakeChain(11, 60));
  // The field is read directly, before the method is called again, because the call would fill the
  // cache and hide whether Append had cleared it.
  EXPECT_EQ(list.modalResidueCount, 0u);  // appending drops the caches
  EXPECT_EQ(list.ModalResidueCount(), 50u);
  EXPECT_EQ(list.ModalLength(), 50u);

  // Chains numbered from 0 or below have spans like any other, also when
  // the span passes the highest residue number of the list.
  ChainList odd;
  odd.Append(MakeChain(0, 2));
  odd.Append(MakeChain(-5, -3));
  // Both spans are 3 (2 - 0 + 1 and -3 + 5 + 1), while the highest residue number in the list is
  // only 2.
  EXPECT_EQ(odd.ModalLength(), 3u);
  // A chain whose last number precedes its first has no span.
  ChainList backwards;
  Chain* falling = new Chain();
  for (short r : {9, 8, 7, 6}) falling->AppendAtom(new Atom(0.0, 0.0, 0.0, " CA ", "ALA", r, ' '));
  backwards.Append(falling);
  backwards.Append(MakeChain(1, 2));
  // For the falling chain, last - first + 1 is 6 - 9 + 1 = -2, which is left out of the count, so
  // the span of 1..2 decides.
  EXPECT_EQ(backwards.ModalLength(), 2u);
  ChainList low;
  low.Append(MakeChain(-30, 5));
  low.Append(MakeChain(1, 3));
  // The spans are 5 + 30 + 1 = 36 and 3, each found once.
  EXPECT_EQ(low.ModalLength(), 36u);  // a tie goes to the larger span
  ChainList empty;
  EXPECT_EQ(empty.ModalResidueCount(), 0u);
  EXPECT_EQ(empty.ModalLength(), 0u);
}

TEST(ChainList, SortByStartThenSize) {
  ChainList list;
  list.Append(MakeChain(5, 9, 1));
  list.Append(new Chain());  // no atoms: last
  list.Append(MakeChain(2, 9, 3));
  list.Append(MakeChain(5, 6, 4));
  list.Sort(false);
  // Start 2 leads. Both chains starting at 5 follow by size, number 4 with 2 atoms before number 1
  // with 5. The 0 is the default number of the chain without atoms.
  EXPECT_EQ(NumbersForward(list), (std::vector<unsigned>{3, 4, 1, 0}));
  EXPECT_EQ(NumbersBackward(list), NumbersForward(list));

  // Chains that compare equal leave in the sort's own tie order.
  ChainList ties;
  for (unsigned n = 1; n <= 4; ++n) ties.Append(MakeChain(1, 3, n));
  ties.Sort(false);
  // The sort is not stable, and this pins its exact result for four equal chains; another
  // algorithm could give another valid order and would fail here.
  EXPECT_EQ(NumbersForward(ties), (std::vector<unsigned>{3, 4, 1, 2}));

  ChainList single;
  Chain* only = MakeChain(1, 3, 1);
  single.Append(only);
  single.Sort(true);
  EXPECT_EQ(single.firstChain, only);
  EXPECT_EQ(single.lastChain, only);
}

TEST(ChainList, ResidueIndices) {
  ChainList list;
  Chain* a = MakeChain(1, 10, 1);
  Chain* b = MakeChain(1, 20, 2);
  Chain* c = MakeChain(5, 10, 3);
  Chain* negative = MakeChain(-4, -2, 4);
  for (Chain* chain : {a, b, c, negative}) list.Append(chain);
  EXPECT_EQ(list.CountStartingAt(1), 2u);
  EXPECT_EQ(list.ChainStartingAt(1, 0), a);
  EXPECT_EQ(list.ChainStartingAt(1, 1), b);
  // The second argument is a zero-based rank among the chains that start at the number, in list
  // order. Only a and b start at 1, so rank 2 is past the end.
  EXPECT_EQ(list.ChainStartingAt(1, 2), nullptr);
  EXPECT_EQ(list.CountEndingAt(10), 2u);
  EXPECT_EQ(list.ChainEndingAt(10, 1), c);
  EXPECT_EQ(list.CountEndingAt(7), 0u);
  EXPECT_EQ(list.CountEndingAt(21), 0u);  // above the highest number
  // A negative residue number has no entry.
  EXPECT_EQ(list.CountStartingAt(-4), 0u);
  EXPECT_EQ(list.ChainStartingAt(-4, 0), nullptr);
  EXPECT_EQ(list.ChainEndingAt(-2, 0), nullptr);
  EXPECT_EQ(list.RandomChainStartingAt(-4), nullptr);
  // A new chain drops the built entries.
  list.Append(MakeChain(1, 2, 5));
  // The count for 1 was already asked for above, so an index kept across the append would still
  // answer 2.
  EXPECT_EQ(list.CountStartingAt(1), 3u);
}

TEST(ChainList, RandomPicks) {
  const testing::KeptCRandom kept;
  ChainList list;
  long seed = 12345;
  list.SetSeed(&seed);
  // The sign is flipped in the caller's variable as well as in the list's state, since a positive
  // state means that the next draw does not reseed.
  EXPECT_EQ(seed, -12345);
  EXPECT_EQ(list.RandomChain(), nullptr);
  EXPECT_EQ(list.randomState, -12345);  // nothing drawn for an empty list

  Chain* only = MakeChain(10, 12, 1);
  list.Append(only);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(list.RandomChain(), only);
  // Both ends of the chain must lie inside the bounds, which are inclusive: 10..12 fits (10, 12),
  // but ends too late for (10, 11) and starts too early for (11, 14).
  EXPECT_EQ(list.RandomChainWithin(10, 11), nullptr);
  EXPECT_EQ(list.RandomChainWithin(10, 12), only);
  EXPECT_EQ(list.RandomChainWithin(11, 14), nullptr);

  // The state is saved to show that a pick without candidates uses up no draw, so a failed lookup
  // does not shift the random sequence.
  const long state = list.randomState;
  EXPECT_EQ(list.RandomChainEndingAt(11), nullptr);  // no chain ends there
  EXPECT_EQ(list.RandomChainStartingAt(400), nullptr);
  EXPECT_EQ(list.randomState, state);
  EXPECT_EQ(list.RandomChainEndingAt(12), only);
  EXPECT_NE(list.randomState, state);

  for (unsigned n = 2; n <= 6; ++n) list.Append(MakeChain(10, 12, n));
  std::vector<int> seen(7, 0);
  // The chain numbers 1 to 6 index the counters directly and slot 0 stays unused. With six equally
  // likely candidates, the chance that 300 picks miss a given one is (5/6)^300, about 2e-24.
  for (int i = 0; i < 300; ++i) ++seen[list.RandomChainStartingAt(10)->chainNumber];
  for (unsigned n = 1; n <= 6; ++n) EXPECT_GT(seen[n], 0) << n;
}

TEST(RandomPickIndex, TruncatesAndClampsTheLastCandidate) {
  struct Case {
    double u;
    unsigned long n;
    unsigned long expected;
  };
  // The expected index is u * n cut to an integer, at most n - 1: 0.999 * 3 = 2.997 gives 2, while
  // 1.0 * 3 = 3 is clamped to 2.
  const Case cases[] = {
      {0.0, 5, 0}, {0.5, 4, 2}, {0.999, 3, 2}, {0.3, 10, 3},
      {1.0, 3, 2}, {1.0, 1, 0},
      {0.99999997, 7, 6},  // rounds to 1.0 in single precision
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.u);
    EXPECT_EQ(RandomPickIndex(c.u, c.n), c.expected);
  }
}

// A draw of exactly 1.0: every pick then takes the last candidate, never one
// past it.
TEST(ChainList, RandomPicksOfADrawOfOneTakeTheLastCandidate) {
  if (!testing::CanDrawAOne()) GTEST_SKIP() << "this C library's rand() never draws a 1.0";
  const testing::KeptCRandom kept;
  const long draws = testing::DrawsBeforeAOne();
  ASSERT_GE(draws, 0) << "no draw of 1.0 within 2^30 draws after srand(1)";
  ChainList list;
  // All three chains run from 10 to 14, so each kind of pick below has the same three candidates
  // and the last is chains[2].
  Chain* chains[3] = {MakeChain(10, 14, 1), MakeChain(10, 14, 2), MakeChain(10, 14, 3)};
  for (Chain* chain : chains) list.Append(chain);
  // The probe confirms that the generator really stands before the 1.0. It uses that draw up, so
  // the loop has to place the generator again for each case.
  testing::PlaceBeforeTheOne(draws);
  long probe = 1;  // positive: no reseed
  ASSERT_EQ(UniformRandom(&probe), 1.0);

  struct Case {
    const char* pick;
    Chain* (*draw)(ChainList&);
  };
  const Case cases[] = {
      {"RandomChain", [](ChainList& l) { return l.RandomChain(); }},
      {"RandomChainStartingAt", [](ChainList& l) { return l.RandomChainStartingAt(10); }},
      {"RandomChainEndingAt", [](ChainList& l) { return l.RandomChainEndingAt(14); }},
      {"RandomChainWithin", [](ChainList& l) { return l.RandomChainWithin(9, 15); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pick);
    testing::PlaceBeforeTheOne(draws);
    // A positive state keeps the pick from reseeding, which would move the generator away from the
    // prepared position.
    list.randomState = 1;
    EXPECT_EQ(c.draw(list), chains[2]);
    // The pick made one draw, the 1.0, whose integer the state word keeps.
    EXPECT_EQ(testing::UniformOfDraw(static_cast<int>(list.randomState)), 1.0);
  }
}

TEST(ComputeTorsionsOfPdb, EveryChain) {
  PDB pdb;
  pdb.AppendChain(MakeChain(1, 3));
  pdb.AppendChain(MakeChain(1, 4));
  ComputeTorsionsOfPdb(pdb);
  for (const Chain* chain = pdb.firstChain; chain != nullptr; chain = chain->next) {
    // These chains hold only C-alpha atoms, so the check is that the cache flag is set on each
    // chain, not that any angle has a given value.
    EXPECT_TRUE(chain->cacheFlags & kCacheTorsions);
  }
}

}  // namespace
}  // namespace pelorvaine
