// Tests of Chain and Residue: the atom list, caches, residue assignment,
// sequence and the hydrogen-bond and ladder lists.
#include "pdb/chain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/pdb/atom_fixtures.h"

namespace pelorvaine {
namespace {

using pelorvaine::testing::AtomSpec;
using pelorvaine::testing::MakeAtom;
using pelorvaine::testing::MakeChain;

// The atom list as "resSeq iCode name" items, checked in both directions.
std::vector<std::string> ListOf(const Chain& chain) {
  // Walks the list by next and expects each atom's prev to be the atom just visited, so the first
  // atom must have a null prev. An empty chain gives an empty result and must have a null lastAtom
  // and a count of 0.
  std::vector<std::string> items;
  const Atom* previous = nullptr;
  unsigned count = 0;
  for (const Atom* atom = chain.firstAtom; atom != nullptr; atom = atom->next) {
    EXPECT_EQ(atom->prev, previous);
    // The insertion code is one character between number and name: residue 1 with a blank code and
    // name " N  " gives "1  N  ", and with code A and name " CA " it gives "1A CA ".
    items.push_back(std::to_string(atom->resSeq) + atom->iCode + atom->name);
    previous = atom;
    ++count;
  }
  EXPECT_EQ(chain.lastAtom, previous);
  EXPECT_EQ(chain.atomCount, count);
  return items;
}

// Ten atoms in list order: alanine at positions 1 to 5, glycine at 6 to 8, serine at 9 and 10. The
// tests below rely on these positions, on the x, y and z values, and on the residues standing in
// ascending order, so a change here shifts many expected values.
const AtomSpec kThreeResidues[] = {
    {" N  ", "ALA", 1, ' ', 0, 0, 0},  {" CA ", "ALA", 1, ' ', 1, 0, 0},
    {" C  ", "ALA", 1, ' ', 2, 0, 0},  {" O  ", "ALA", 1, ' ', 2, 1, 0},
    {" CB ", "ALA", 1, ' ', 1, -1, 0}, {" N  ", "GLY", 2, ' ', 3, 0, 0},
    {" CA ", "GLY", 2, ' ', 4, 0, 0},  {" C  ", "GLY", 2, ' ', 5, 0, 0},
    {" N  ", "SER", 3, ' ', 6, 0, 0},  {" CA ", "SER", 3, ' ', 7, 0, 0},
};

TEST(ChainAtoms, ListOperationsKeepEndsCountsAndClearCaches) {
  // One edit, run on its own fresh four-atom chain, with the complete list expected afterwards in
  // the form that ListOf gives.
  struct Case {
    const char* what;
    std::function<void(Chain&)> change;
    std::vector<std::string> list;
  };
  // The edits reach both ends, the middle and the whole list, because the end pointers need
  // different updates in each place. A deleted run includes both of its ends: deleting from
  // position 2 to position 3 of four atoms leaves positions 1 and 4.
  const std::vector<Case> cases = {
      {"append",
       [](Chain& c) { c.AppendAtom(MakeAtom(" OXT", "SER", 3)); },
       {"1  N  ", "1  CA ", "2  N  ", "3  N  ", "3  OXT"}},
      {"insert after last",
       [](Chain& c) { EXPECT_EQ(c.InsertAtomAfter(MakeAtom(" C  ", "SER", 3), c.lastAtom), &c); },
       {"1  N  ", "1  CA ", "2  N  ", "3  N  ", "3  C  "}},
      {"insert after first",
       [](Chain& c) { c.InsertAtomAfter(MakeAtom(" X  ", "ALA", 1), c.firstAtom); },
       {"1  N  ", "1  X  ", "1  CA ", "2  N  ", "3  N  "}},
      {"insert before first",
       [](Chain& c) { c.InsertAtomBefore(MakeAtom(" H  ", "ALA", 0), c.firstAtom); },
       {"0  H  ", "1  N  ", "1  CA ", "2  N  ", "3  N  "}},
      {"insert before last",
       [](Chain& c) { c.InsertAtomBefore(MakeAtom(" C  ", "GLY", 2), c.lastAtom); },
       {"1  N  ", "1  CA ", "2  N  ", "2  C  ", "3  N  "}},
      {"delete first",
       [](Chain& c) { EXPECT_EQ(c.DeleteAtom(c.firstAtom), &c); },
       {"1  CA ", "2  N  ", "3  N  "}},
      {"delete last", [](Chain& c) { c.DeleteAtom(c.lastAtom); }, {"1  N  ", "1  CA ", "2  N  "}},
      {"delete middle run",
       [](Chain& c) { c.DeleteAtoms(c.AtomAt(2), c.AtomAt(3)); },
       {"1  N  ", "3  N  "}},
      {"delete all", [](Chain& c) { c.DeleteAtoms(c.firstAtom, c.lastAtom); }, {}},
      {"delete one-atom run",
       [](Chain& c) { c.DeleteAtoms(c.lastAtom, c.lastAtom); },
       {"1  N  ", "1  CA ", "2  N  "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto chain = MakeChain({AtomSpec{" N  ", "ALA", 1, ' ', 0, 0, 0},
                            {" CA ", "ALA", 1, ' ', 0, 0, 0},
                            {" N  ", "GLY", 2, ' ', 0, 0, 0},
                            {" N  ", "SER", 3, ' ', 0, 0, 0}});
    // The CA count and the box are asked for before the edit, so that the two validity checks
    // after it are not made on a chain that never computed them.
    chain->ResidueCount(true);
    double min[3], max[3];
    chain->BoundingBoxAll(min, max);
    // Sets all sixteen bits, whether or not the caches were filled, so that a bit the edit leaves
    // standing shows up in the comparison with 0.
    chain->cacheFlags = 0xFFFF;
    c.change(*chain);
    EXPECT_EQ(ListOf(*chain), c.list);
    EXPECT_EQ(chain->cacheFlags, 0);
    EXPECT_FALSE(chain->calphaCountValid);
    EXPECT_FALSE(chain->bboxAllValid);
  }
}

// Unlinking joins the neighbours to each other and lowers the count from 10 to 9, but the removed
// atom still points at both of them. Code that walks the list can therefore step on from an atom
// it has just unlinked.
TEST(ChainAtoms, UnlinkedAtomKeepsItsLinks) {
  auto chain = MakeChain(kThreeResidues);
  Atom* atom = chain->AtomAt(2);
  Atom* before = atom->prev;
  Atom* after = atom->next;
  chain->UnlinkAtom(atom);
  EXPECT_EQ(atom->prev, before);
  EXPECT_EQ(atom->next, after);
  EXPECT_EQ(before->next, after);
  EXPECT_EQ(chain->atomCount, 9u);
  // UnlinkAtom does not free the atom, so from then on it belongs to the caller.
  delete atom;
}

TEST(ChainAtoms, SortingAndRigidMovesKeepOtherCaches) {
  auto chain = MakeChain(kThreeResidues);
  chain->cacheFlags = 0xFFFF;
  chain->SortAtoms();
  EXPECT_EQ(chain->cacheFlags, 0xFFFF);
  const double shift[3] = {1.0, 2.0, 3.0};
  chain->Translate(shift);
  // A rigid move changes neither the atoms, their order nor their internal geometry, so only the
  // box, which depends on the absolute coordinates, has to be dropped.
  EXPECT_EQ(chain->cacheFlags, 0xFFFF & ~kCacheBox);
  // The shift has already cleared the box bit. Without setting it again, the check after Rotate
  // would pass even if Rotate cleared nothing.
  chain->cacheFlags = 0xFFFF;
  chain->Rotate(30.0, 'X');
  EXPECT_EQ(chain->cacheFlags, 0xFFFF & ~kCacheBox);
}

TEST(ChainAtoms, SortOrdersResiduesAndRebuildsLinks) {
  auto chain = MakeChain({AtomSpec{" CB ", "ALA", 2, ' ', 0, 0, 0},
                          {" N  ", "ALA", 2, ' ', 0, 0, 0},
                          {" CA ", "GLY", 1, 'A', 0, 0, 0},
                          {" CA ", "GLY", 1, ' ', 0, 0, 0},
                          {" N  ", "GLY", 1, ' ', 0, 0, 0}});
  chain->SortAtoms();
  // The order is by residue number, then insertion code with the blank first, then atom order
  // within the residue. That puts 1A after 1 and before 2, and N before CA and CB.
  EXPECT_EQ(ListOf(*chain),
            (std::vector<std::string>{"1  N  ", "1  CA ", "1A CA ", "2  N  ", "2  CB "}));
  // Atoms that compare equal keep their order.
  auto twins = MakeChain({AtomSpec{" CA ", "ALA", 1, ' ', 1, 0, 0},
                          {" CA ", "ALA", 1, ' ', 2, 0, 0},
                          {" N  ", "ALA", 1, ' ', 0, 0, 0}});
  // The two CA atoms differ only in x. Once N has moved to the front they stand at positions 2 and
  // 3, and x still reads 1 and then 2, which a sort that is not stable could swap.
  twins->SortAtoms();
  EXPECT_EQ(twins->AtomAt(2)->coord[0], 1.0);
  EXPECT_EQ(twins->AtomAt(3)->coord[0], 2.0);
  Chain empty;
  empty.SortAtoms();
  EXPECT_EQ(empty.firstAtom, nullptr);
}

TEST(ChainAtoms, LookupsByPositionAndResidueNumber) {
  auto chain = MakeChain(kThreeResidues);
  // Positions count from 1, so 0 and atomCount + 1 are the nearest values outside the list, and
  // both give null.
  EXPECT_EQ(chain->AtomAt(0), nullptr);
  EXPECT_EQ(chain->AtomAt(1), chain->firstAtom);
  EXPECT_EQ(chain->AtomAt(chain->atomCount), chain->lastAtom);
  EXPECT_EQ(chain->AtomAt(chain->atomCount + 1), nullptr);

  for (int resSeq : {1, 2, 3}) {
    SCOPED_TRACE(resSeq);
    // The second argument chooses the end of the residue's run: false gives its first atom, true
    // its last. The neighbour checks below confirm that nothing of the same residue lies beyond
    // the atom found.
    Atom* first = chain->FindAtom(resSeq, false);
    Atom* last = chain->FindAtom(resSeq, true);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(first->prev == nullptr || first->prev->resSeq != resSeq);
    EXPECT_TRUE(last->next == nullptr || last->next->resSeq != resSeq);
    EXPECT_EQ(first->resSeq, resSeq);
    EXPECT_EQ(last->resSeq, resSeq);
  }
  EXPECT_STREQ(chain->FindAtom(2, false)->name, " N  ");
  EXPECT_STREQ(chain->FindAtom(2, true)->name, " C  ");
  EXPECT_EQ(chain->FindAtom(4, false), nullptr);
  EXPECT_EQ(Chain().FindAtom(1, false), nullptr);

  EXPECT_STREQ(chain->ResNameOf(2), "GLY");
  EXPECT_EQ(chain->ResNameOf(9), nullptr);
  EXPECT_EQ(chain->ResidueTypeOf(3), 15);
  EXPECT_EQ(chain->ResidueTypeOf(9), -1);
  // With a cursor, the search starts at the cursor, or at the head when it is null, and leaves it
  // on the atom found. Serine 3 starts at position 9. Residue 1 lies before that, so the next
  // search fails and sets the cursor back to null.
  Atom* cursor = nullptr;
  EXPECT_STREQ(chain->ResNameOf(3, &cursor), "SER");
  EXPECT_EQ(cursor, chain->AtomAt(9));
  EXPECT_EQ(chain->ResidueTypeOf(1, &cursor), -1);  // searches on from the cursor
  EXPECT_EQ(cursor, nullptr);
}

TEST(ChainAtoms, ResidueNumberRangesAndDistances) {
  auto chain = MakeChain(kThreeResidues);
  EXPECT_EQ(chain->MaxResSeq(), 3);
  EXPECT_EQ(chain->MinResSeq(), 1);
  int max = 0, min = 0;
  EXPECT_EQ(chain->ResSeqRange(&max, &min), 1);
  EXPECT_EQ(max, 3);
  EXPECT_EQ(min, 1);
  EXPECT_EQ(chain->CountCalpha(), 3u);
  EXPECT_DOUBLE_EQ(Chain::Distance(chain->AtomAt(1), chain->AtomAt(4)), std::sqrt(5.0));

  Chain empty;
  // For an empty chain the two functions return -10000 and 10000, which look like ordinary
  // numbers. ResSeqRange is the call that tells the cases apart: it returns 0 and leaves both
  // outputs as they were, here 77.
  EXPECT_EQ(empty.MaxResSeq(), -10000);
  EXPECT_EQ(empty.MinResSeq(), 10000);
  max = min = 77;
  EXPECT_EQ(empty.ResSeqRange(&max, &min), 0);
  EXPECT_EQ(max, 77);
  EXPECT_EQ(min, 77);
  EXPECT_EQ(empty.CoordinatesValid(), 1);
}

TEST(ChainAtoms, CoordinatesValidRejectsNaN) {
  auto chain = MakeChain(kThreeResidues);
  EXPECT_EQ(chain->CoordinatesValid(), 1);
  // The bad value sits in the last coordinate of the last atom, so a check that stops early in the
  // list or skips z would miss it.
  chain->lastAtom->coord[2] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(chain->CoordinatesValid(), 0);
}

TEST(ChainAtoms, RenumberKeepsSteps) {
  auto chain = MakeChain({AtomSpec{" N  ", "ALA", 10, ' ', 0, 0, 0},
                          {" CA ", "ALA", 10, ' ', 0, 0, 0},
                          {" N  ", "ALA", 12, ' ', 0, 0, 0},
                          {" N  ", "ALA", 13, ' ', 0, 0, 0},
                          {" N  ", "ALA", 11, ' ', 0, 0, 0}});
  chain->cacheFlags = kCacheResidues;
  // The first atom's number becomes the argument and every other number shifts by the same amount.
  // Here that is 1 - 10 = -9, so 10, 10, 12, 13, 11 become 1, 1, 3, 4, 2, with the gap and the
  // descending step kept.
  chain->Renumber(1);
  std::vector<int> numbers;
  for (const Atom* a = chain->firstAtom; a != nullptr; a = a->next) numbers.push_back(a->resSeq);
  EXPECT_EQ(numbers, (std::vector<int>{1, 1, 3, 4, 2}));
  // Renumbering moves no atom from one run to another, so residue records that point at the atoms
  // can stay valid.
  EXPECT_EQ(chain->cacheFlags, kCacheResidues);
}

TEST(ChainAtoms, CopyHeaderCopiesTheFourFields) {
  Chain source;
  source.chainNumber = 7;
  source.iterations = 3;
  source.refine = 2;
  source.temperature = 1.5;
  source.chainID = 'B';
  Chain target;
  target.CopyHeader(source);
  EXPECT_EQ(target.chainNumber, 7u);
  EXPECT_EQ(target.iterations, 3u);
  EXPECT_EQ(target.refine, 2u);
  EXPECT_EQ(target.temperature, 1.5);
  // The chain identifier is not among the copied fields: the target keeps the blank it was created
  // with, although the source has B.
  EXPECT_EQ(target.chainID, ' ');
}

TEST(ChainResidues, CountsDistinctResiduesAndInsertionCodes) {
  // A residue is a distinct pair of number and insertion code, not a run in the list. The numbers
  // 1, 2, 3, 2 therefore make three residues although they form four runs, while 2 and 2A count
  // separately. Zero and negative numbers are ordinary values.
  struct Case {
    std::vector<std::pair<short, char>> atoms;
    unsigned residues;
  } cases[] = {
      {{{1, ' '}, {2, ' '}, {2, 'A'}, {3, ' '}}, 4},
      {{{1, ' '}, {2, ' '}, {3, ' '}, {2, 'A'}}, 4},
      {{{1, ' '}, {2, ' '}, {3, ' '}, {2, ' '}}, 3},
      {{{-1, ' '}, {0, ' '}, {-1, 'A'}}, 3},
      {{}, 0},
  };
  for (const Case& c : cases) {
    Chain chain;
    for (auto [resSeq, iCode] : c.atoms) chain.AppendAtom(MakeAtom(" N  ", "ALA", resSeq, iCode));
    EXPECT_EQ(chain.ResidueCount(false), c.residues);
  }
}

// The two counting modes are cached apart: a CA count does not become the
// residue count that the records are sized by.
TEST(ChainResidues, CalphaCountAndResidueCountAreCachedApart) {
  auto chain = MakeChain({AtomSpec{" N  ", "ALA", 1, ' ', 0, 0, 0},
                          {" CA ", "ALA", 1, ' ', 0, 0, 0},
                          {" N  ", "ALA", 2, ' ', 0, 0, 0},
                          {" N  ", "ALA", 3, ' ', 0, 0, 0}});
  // The CA count comes first on purpose. If both modes shared one cached value, the next call
  // would return 1 instead of 3, and the assignment would have room for one record only.
  EXPECT_EQ(chain->ResidueCount(true), 1u);
  EXPECT_EQ(chain->ResidueCount(false), 3u);
  EXPECT_EQ(chain->ResidueCount(true), 1u);
  EXPECT_EQ(chain->AssignResidues(false, false), 1);
  EXPECT_EQ(chain->lastResidue->index, 2);
  chain->AppendAtom(MakeAtom(" CA ", "ALA", 3));
  EXPECT_EQ(chain->ResidueCount(true), 2u);
}

// The records stand in list order, not in order of residue number: the runs 1, 3, 2A become
// records 0, 1 and 2. The first argument of AssignResidues asks for sorting beforehand, the second
// for the backbone pointers.
TEST(ChainResidues, RecordsFollowTheRunsOfTheList) {
  auto chain = MakeChain({AtomSpec{" N  ", "ALA", 1, ' ', 0, 0, 0},
                          {" CA ", "ALA", 1, ' ', 0, 0, 0},
                          {" N  ", "GLY", 3, ' ', 0, 0, 0},
                          {" N  ", "SER", 2, 'A', 0, 0, 0},
                          {" CA ", "SER", 2, 'A', 0, 0, 0}});
  ASSERT_EQ(chain->AssignResidues(false, false), 1);
  // The backbone bit stays clear because the pointers were not requested, so a later call that
  // needs them can tell that they are still to be filled.
  EXPECT_EQ(chain->cacheFlags & (kCacheResidues | kCacheBackbone), kCacheResidues);
  ASSERT_EQ(chain->residueCapacity, 3u);
  const int types[] = {5, 0, 15};
  const Atom* firsts[] = {chain->AtomAt(1), chain->AtomAt(3), chain->AtomAt(4)};
  const Atom* lasts[] = {chain->AtomAt(2), chain->AtomAt(3), chain->AtomAt(5)};
  for (unsigned i = 0; i < 3; ++i) {
    const Residue& r = chain->residues[i];
    EXPECT_EQ(r.index, i);
    EXPECT_EQ(r.residueType, types[i]);
    EXPECT_EQ(r.firstAtom, firsts[i]);
    EXPECT_EQ(r.lastAtom, lasts[i]);
    EXPECT_EQ(r.prev, i == 0 ? nullptr : &chain->residues[i - 1]);
    EXPECT_EQ(r.next, i == 2 ? nullptr : &chain->residues[i + 1]);
    EXPECT_EQ(r.n, nullptr);  // no backbone pointers asked for
  }
  EXPECT_EQ(chain->firstResidue, &chain->residues[0]);
  EXPECT_EQ(chain->lastResidue, &chain->residues[2]);
  for (const Atom* a = chain->firstAtom; a != nullptr; a = a->next) {
    EXPECT_EQ(a->residue->firstAtom->resSeq, a->resSeq);
  }

  // Having no atoms is not a failure: the call returns 1 and both ends of the record list are
  // null.
  Chain empty;
  EXPECT_EQ(empty.AssignResidues(true, true), 1);
  EXPECT_EQ(empty.firstResidue, nullptr);
  EXPECT_EQ(empty.lastResidue, nullptr);
}

TEST(ChainResidues, BackbonePointers) {
  auto chain = MakeChain({AtomSpec{" N  ", "GLY", 1, ' ', 0, 0, 0},
                          {" CA ", "GLY", 1, ' ', 1, 0, 0},
                          {" CA ", "GLY", 1, ' ', 2, 0, 0},
                          {" C  ", "GLY", 1, ' ', 0, 0, 0},
                          {" O  ", "GLY", 1, ' ', 0, 0, 0},
                          {" N  ", "ALA", 2, ' ', 0, 0, 0},
                          {" CB ", "ALA", 2, ' ', 0, 0, 0}});
  ASSERT_EQ(chain->AssignResidues(false, true), 1);
  const Residue& gly = chain->residues[0];
  const Residue& ala = chain->residues[1];
  EXPECT_EQ(gly.n, chain->AtomAt(1));
  EXPECT_EQ(gly.ca->coord[0], 2.0);  // a later atom of the same name wins here
  // The side-chain reference is CB where the residue has one, as in the alanine below, and CA in
  // glycine. Backbone atoms that the residue lacks leave a null pointer, so users of these fields
  // must check them.
  EXPECT_EQ(gly.sideChainRef, gly.ca);
  EXPECT_EQ(gly.c, chain->AtomAt(4));
  EXPECT_EQ(gly.o, chain->AtomAt(5));
  EXPECT_EQ(ala.n, chain->AtomAt(6));
  EXPECT_EQ(ala.ca, nullptr);
  EXPECT_EQ(ala.c, nullptr);
  EXPECT_EQ(ala.sideChainRef, chain->AtomAt(7));

  // Pointers added to records assigned without them take the first match.
  chain->AppendAtom(MakeAtom(" OXT", "ALA", 2));
  // The append made the records invalid, so this call builds them again without pointers. The call
  // after it finds valid records and only adds the pointers, which is a separate path. Of the two
  // CA atoms it takes the one at x = 1, where the combined pass above took the one at x = 2.
  ASSERT_EQ(chain->AssignResidues(false, false), 1);
  EXPECT_EQ(chain->residues[0].ca, nullptr);
  ASSERT_EQ(chain->AssignResidues(false, true), 1);
  EXPECT_EQ(chain->cacheFlags & kCacheBackbone, kCacheBackbone);
  EXPECT_EQ(chain->residues[0].ca->coord[0], 1.0);
  EXPECT_EQ(chain->residues[0].sideChainRef, chain->residues[0].ca);
  EXPECT_EQ(chain->residues[1].sideChainRef, chain->AtomAt(7));
}

// Residue 2 split around residue 3: four runs, three residues.
TEST(ChainResidues, SplitResidueFailsUnsortedAndLeavesNoValidRecords) {
  auto chain = MakeChain({AtomSpec{" N  ", "ALA", 1, ' ', 0, 0, 0},
                          {" N  ", "GLY", 2, ' ', 0, 0, 0},
                          {" N  ", "SER", 3, ' ', 0, 0, 0},
                          {" CA ", "GLY", 2, ' ', 0, 0, 0}});
  ::testing::internal::CaptureStderr();
  // Three residues mean three records, and the fourth run, the CA of residue 2, finds none left.
  // The call returns 0 with the first three records filled, the last atom's residue pointer null
  // and both validity bits clear, so the return value must be checked before the records are used.
  EXPECT_EQ(chain->AssignResidues(false, true), 0);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("ERROR : Residue assignment error"),
            std::string::npos);
  EXPECT_EQ(chain->cacheFlags & (kCacheResidues | kCacheBackbone), 0);
  EXPECT_EQ(chain->lastResidue, &chain->residues[2]);
  EXPECT_EQ(chain->lastAtom->residue, nullptr);
  EXPECT_EQ(chain->AtomAt(3)->residue, &chain->residues[2]);

  // Not cached as valid: the sorting call assigns afresh and succeeds.
  EXPECT_EQ(chain->AssignResidues(true, true), 1);
  // Sorting brings the two atoms of residue 2 together, so that the number of runs equals the
  // number of residues again.
  EXPECT_EQ(ListOf(*chain), (std::vector<std::string>{"1  N  ", "2  N  ", "2  CA ", "3  N  "}));
  EXPECT_EQ(chain->residues[1].ca, chain->AtomAt(3));
  EXPECT_EQ(chain->lastAtom->residue, &chain->residues[2]);
}

TEST(ChainResidues, GetAndFindResidueAssignWithBackbone) {
  auto chain = MakeChain(kThreeResidues);
  // No assignment was made before this call: GetResidue does it on demand, backbone pointers
  // included. It takes an index from 0, whereas FindResidue takes the residue number, so index 1
  // and number 2 mean the same glycine.
  Residue* second = chain->GetResidue(1);
  EXPECT_EQ(chain->cacheFlags & (kCacheResidues | kCacheBackbone), kCacheResidues | kCacheBackbone);
  EXPECT_STREQ(second->ca->resName, "GLY");
  EXPECT_EQ(chain->FindResidue(3), &chain->residues[2]);
  EXPECT_EQ(chain->FindResidue(4), nullptr);
}

TEST(ChainResidues, ChangesToTheListInvalidateRecordsAndSequence) {
  auto chain = MakeChain(kThreeResidues);
  EXPECT_STREQ(chain->Sequence(), "AGS");
  const char* before = chain->Sequence();
  EXPECT_EQ(before, chain->Sequence());  // cached
  chain->InsertAtomAfter(MakeAtom(" N  ", "TRP", 4), chain->lastAtom);
  EXPECT_STREQ(chain->Sequence(), "AGSW");
  EXPECT_EQ(chain->GetResidue(3)->n, chain->lastAtom);
  // FindAtom supplies both ends of the run to delete. Afterwards record 1 is the serine, type 15,
  // because indices close up while residue numbers keep their gap.
  chain->DeleteAtoms(chain->FindAtom(2, false), chain->FindAtom(2, true));
  EXPECT_EQ(chain->GetResidue(1)->residueType, 15);
  EXPECT_STREQ(chain->Sequence(), "ASW");
}

// Residues 3, 1, 2 in the list, each record marked with its residue's
// number; then an edit and a sorting assignment. The fields of each record
// follow its residue; a residue whose atoms are all new starts clean.
TEST(ChainResidues, FieldsMoveWithTheirResiduesWhenTheRunsAreReordered) {
  struct Case {
    const char* what;
    std::function<void(Chain&)> edit;
    std::vector<int> numbers;  // residue number of each record, sorted
    std::vector<int> marks;    // rotamerNumber of each record afterwards
  };
  const std::vector<Case> cases = {
      {"an atom of residue 1 appended",
       [](Chain& c) { c.AppendAtom(MakeAtom(" C  ", "ALA", 1)); },
       {1, 2, 3},
       {10, 20, 30}},
      {"residue 2 replaced by a new residue 4",
       [](Chain& c) {
         c.DeleteAtoms(c.FindAtom(2, false), c.FindAtom(2, true));
         c.AppendAtom(MakeAtom(" N  ", "SER", 4));
       },
       {1, 3, 4},
       {10, 30, 0}},
      {"residue 3 renumbered 0",
       [](Chain& c) {
         // Writing resSeq directly goes past the chain and clears no cache. The append that
         // follows is what makes the records invalid. Mark 30 must then turn up at number 0, which
         // shows that fields are carried over by atom and not by residue number.
         for (Atom* a = c.firstAtom; a != nullptr; a = a->next) {
           if (a->resSeq == 3) a->resSeq = 0;
         }
         c.AppendAtom(MakeAtom(" C  ", "ALA", 1));
       },
       {0, 1, 2},
       {30, 10, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto chain = MakeChain({AtomSpec{" N  ", "LEU", 3, ' ', 0, 0, 0},
                            {" CA ", "LEU", 3, ' ', 0, 0, 0},
                            {" N  ", "ALA", 1, ' ', 0, 0, 0},
                            {" CA ", "ALA", 1, ' ', 0, 0, 0},
                            {" N  ", "GLY", 2, ' ', 0, 0, 0}});
    ASSERT_EQ(chain->AssignResidues(false, true), 1);
    Residue* byNumber[4] = {};
    for (Residue* r = chain->firstResidue; r != nullptr; r = r->next) {
      // Two fields are derived from the number, so that the check phi == rotamerNumber / 10
      // catches a record whose fields were only partly moved. It also holds for a new residue,
      // where both are 0.
      r->rotamerNumber = 10 * r->firstAtom->resSeq;
      r->phi = r->firstAtom->resSeq;
      byNumber[r->firstAtom->resSeq] = r;
    }
    // A pointer between records needs more than copying. In the first case sorting moves residue 3
    // from record 0 to record 2 and residue 1 from record 1 to record 0, so the stored address
    // must be changed to the partner's new place.
    byNumber[3]->bridgePartners[0] = byNumber[1];
    c.edit(*chain);
    ASSERT_EQ(chain->AssignResidues(true, true), 1);
    std::vector<int> numbers, marks;
    for (const Residue* r = chain->firstResidue; r != nullptr; r = r->next) {
      numbers.push_back(r->firstAtom->resSeq);
      marks.push_back(r->rotamerNumber);
      EXPECT_EQ(r->phi, r->rotamerNumber / 10);
    }
    EXPECT_EQ(numbers, c.numbers);
    EXPECT_EQ(marks, c.marks);
    // The record of old residue 3 still names the record of residue 1.
    for (const Residue* r = chain->firstResidue; r != nullptr; r = r->next) {
      if (r->rotamerNumber == 30) {
        ASSERT_NE(r->bridgePartners[0], nullptr);
        EXPECT_EQ(r->bridgePartners[0]->rotamerNumber, 10);
      }
    }
  }
}

// Side-chain atoms linked into a residue's run behind the chain's back:
// the count and last atom are found again, the records and the caches of
// the backbone stay, the box is computed again.
TEST(ChainAtoms, RecountAfterSideChainAtomsKeepsTheRecords) {
  auto chain = MakeChain(kThreeResidues);
  ASSERT_EQ(chain->AssignResidues(true, true), 1);
  // These bits are set by hand, without computing anything, only to see which of them the recount
  // leaves standing.
  chain->cacheFlags |= kCacheTorsions | kCacheSequence | kCacheHBonds | kCacheBox;
  Residue& serine = chain->residues[2];
  Atom* og = MakeAtom(" OG ", "SER", 3, ' ', 9, 9, 9);
  // The atom is linked with its residue pointer and the residue's lastAtom kept right, but the
  // chain's own lastAtom and atomCount are left stale. RecountAtoms has to repair exactly those
  // two.
  og->residue = &serine;
  og->prev = serine.lastAtom;
  serine.lastAtom->next = og;
  serine.lastAtom = og;
  chain->RecountAtoms();
  EXPECT_EQ(chain->atomCount, 11u);
  EXPECT_EQ(chain->lastAtom, og);
  const uint16_t kept =
      kCacheResidues | kCacheBackbone | kCacheTorsions | kCacheSequence | kCacheHBonds;
  EXPECT_EQ(chain->cacheFlags & (kept | kCacheBox), kept);
  double low[3], high[3];
  ASSERT_EQ(chain->BoundingBoxAll(low, high), 1);
  // The largest x among the ten original atoms is 7, so a box kept from before the new atom would
  // end there and not at 9.
  EXPECT_EQ(high[0], 9.0);
}

TEST(ChainResidues, SequenceLettersForUnusualTypes) {
  auto chain = MakeChain({AtomSpec{" CA ", "GLY", 1, ' ', 0, 0, 0},
                          {" CA ", "PCA", 2, ' ', 0, 0, 0},
                          {" CA ", "UNK", 3, ' ', 0, 0, 0},
                          {" CA ", "HOH", 4, ' ', 0, 0, 0}});
  // Types outside the twenty standard amino acids are written as a small x and still take one
  // place each, so letter i always belongs to record i. An empty chain gives an empty string, not
  // null.
  EXPECT_STREQ(chain->Sequence(), "Gxxx");
  Chain empty;
  EXPECT_STREQ(empty.Sequence(), "");
}

TEST(ChainResidues, RealChainSequence) {
  auto chain =
      pelorvaine::testing::ReadAtomRecords(pelorvaine::testing::ExampleFile("1hpv_A.pdb"));
  ASSERT_TRUE(chain) << "cannot read examples/1hpv_A.pdb";
  EXPECT_EQ(chain->atomCount, 758u);
  EXPECT_EQ(chain->ResidueCount(false), 99u);
  EXPECT_EQ(chain->ResidueCount(true), 99u);
  // HIV-1 protease, chain A of 1HPV (Ser at 37).
  EXPECT_STREQ(
      chain->Sequence(),
      "PQITLWQRPLVTIKIGGQLKEALLDTGADDTVLEEMSLPGRWKPKMIGGIGGFIKVRQYDQILIEICGHKAIGTVLVGPTPVNII"
      "GRNLLTQIGCTLNF");
  unsigned withAll = 0;
  for (unsigned i = 0; i < 99; ++i) {
    const Residue* r = chain->GetResidue(i);
    EXPECT_EQ(r->firstAtom->resSeq, static_cast<int>(i + 1));
    if (r->n && r->ca && r->c && r->o && r->sideChainRef) ++withAll;
  }
  EXPECT_EQ(withAll, 99u);  // 86 CB plus 13 glycine CA
}

// The residue stores the addresses of the records, so the vector gets its full size at
// construction and must not grow afterwards.
struct HBondFixture {
  Residue residue;
  std::vector<HBondRecord> records;
  explicit HBondFixture(std::vector<double> energies) : records(energies.size()) {
    for (std::size_t i = 0; i < energies.size(); ++i) records[i].energy = energies[i];
  }
};

// Trace of the last case, -3, -2, -1, -2.5: the first two fill the slots, -1 is turned away at
// once, and -2.5 pushes -2 out of the second slot. Records 0 and 3 stay, and the flags of 1 and 2
// are cleared.
TEST(HBonds, RegisterKeepsTheTwoLowestPerSide) {
  struct Case {
    std::vector<double> energies;
    int best, second;          // indices into energies
    std::vector<int> dropped;  // records whose flag was cleared
  } cases[] = {
      {{-1.0, -2.0, -0.5}, 1, 0, {2}}, {{-1.0, -2.0, -3.0}, 2, 1, {0}},
      {{-1.0, -2.0, -1.0}, 1, 0, {2}},  // an equal energy does not displace
      {{-1.0, -1.0}, 0, 1, {}},        {{-3.0, -2.0, -1.0, -2.5}, 0, 3, {1, 2}},
  };
  for (bool donorSide : {true, false}) {
    for (const Case& c : cases) {
      HBondFixture f(c.energies);
      for (HBondRecord& r : f.records) RegisterHBond(&f.residue, &r, donorSide);
      HBondRecord** slots = donorSide ? f.residue.donorHBonds : f.residue.acceptorHBonds;
      HBondRecord** other = donorSide ? f.residue.acceptorHBonds : f.residue.donorHBonds;
      EXPECT_EQ(slots[0], &f.records[c.best]);
      EXPECT_EQ(slots[1], &f.records[c.second]);
      EXPECT_EQ(other[0], nullptr);
      for (std::size_t i = 0; i < f.records.size(); ++i) {
        bool dropped =
            std::find(c.dropped.begin(), c.dropped.end(), static_cast<int>(i)) != c.dropped.end();
        // Only the flag of the side being registered may change. The flag of the other side keeps
        // the 1 of a new record, since one bond can be among the best for its donor and not for
        // its acceptor.
        EXPECT_EQ(donorSide ? f.records[i].bestForDonor : f.records[i].bestForAcceptor,
                  dropped ? 0 : 1);
        EXPECT_EQ(donorSide ? f.records[i].bestForAcceptor : f.records[i].bestForDonor, 1);
      }
    }
  }
}

TEST(HBonds, ChainListRegistersBothSidesAndClears) {
  auto chain = MakeChain(kThreeResidues);
  // AppendHBond registers the bond with the residues of its donor and acceptor atoms, so the atoms
  // must have been assigned to residues first.
  chain->AssignResidues(true, true);
  Residue* r1 = chain->GetResidue(0);
  Residue* r3 = chain->GetResidue(2);
  auto* bond = new HBondRecord;
  // A value other than zero, so that the check below shows InitHBondRecord resetting the energy.
  bond->energy = 5.0;
  InitHBondRecord(bond, r1->ca, r1->c, r1->o, r3->amideH, r3->n);
  EXPECT_EQ(bond->energy, 0.0);
  EXPECT_EQ(bond->acceptor, r1->o);
  EXPECT_EQ(bond->donor, r3->n);
  EXPECT_EQ(bond->hydrogen, r3->amideH);
  chain->AppendHBond(bond);
  auto* second = new HBondRecord;
  InitHBondRecord(second, r1->ca, r1->c, r1->o, r3->amideH, r3->n);
  chain->AppendHBond(second);
  EXPECT_EQ(chain->hbondCount, 2u);
  EXPECT_EQ(chain->hbondHead, bond);
  EXPECT_EQ(chain->hbondTail, second);
  EXPECT_EQ(bond->next, second);
  EXPECT_EQ(r3->donorHBonds[0], bond);
  // Both bonds have energy 0, and an equal energy does not displace the one already there, so the
  // later bond takes the second slot.
  EXPECT_EQ(r1->acceptorHBonds[1], second);
  LadderRecord ladder;
  // Bridge partners and ladders are derived from the hydrogen bonds, so ClearHBonds must reset
  // them too. The ladder here is a local variable outside the chain's list: its pointer may be set
  // to null, but the record must not be freed.
  r1->bridgePartners[0] = r3;
  r3->ladders[1] = &ladder;

  chain->ClearHBonds();  // frees both records (the leak checker watches)
  EXPECT_EQ(chain->hbondCount, 0u);
  EXPECT_EQ(chain->hbondHead, nullptr);
  for (unsigned i = 0; i < 3; ++i) {
    const Residue& r = chain->residues[i];
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(r.acceptorHBonds[k], nullptr);
      EXPECT_EQ(r.donorHBonds[k], nullptr);
      EXPECT_EQ(r.bridgePartners[k], nullptr);
      EXPECT_EQ(r.ladders[k], nullptr);
    }
  }
  auto* record = new HBondRecord;
  // CA, C and the hydrogen may be null when a record is set up and appended. The acceptor oxygen
  // and the donor nitrogen are given, and through them the residues are found.
  InitHBondRecord(record, nullptr, nullptr, r1->o, nullptr, r3->n);
  record->energy = -1.0;
  chain->AppendHBond(record);
  // The chain's destructor frees what is left.
}

TEST(Ladders, AppendUnlinkAndClear) {
  Chain chain;
  LadderRecord* l[4];
  for (auto*& ladder : l) {
    ladder = new LadderRecord;
    chain.AppendLadder(ladder);
  }
  auto order = [&chain]() {
    std::vector<LadderRecord*> forward;
    const LadderRecord* previous = nullptr;
    for (LadderRecord* x = chain.ladderHead; x != nullptr; x = x->next) {
      EXPECT_EQ(x->prev, previous);
      previous = x;
      forward.push_back(x);
    }
    // The tail is compared only while the list has entries. For an empty list the test relies on
    // the head alone.
    if (chain.ladderHead != nullptr) {
      EXPECT_EQ(chain.ladderTail, previous);
    }
    return forward;
  };
  EXPECT_EQ(order(), (std::vector<LadderRecord*>{l[0], l[1], l[2], l[3]}));
  // Takes out a middle entry, then the head, then the tail, since each needs different pointers
  // updated. Only l[2] is left.
  chain.UnlinkLadder(l[1]);
  chain.UnlinkLadder(l[0]);
  chain.UnlinkLadder(l[3]);
  EXPECT_EQ(order(), (std::vector<LadderRecord*>{l[2]}));
  // An unlinked ladder can be appended again, and its links must then match its new place, which
  // order() checks.
  chain.AppendLadder(l[3]);
  EXPECT_EQ(order(), (std::vector<LadderRecord*>{l[2], l[3]}));
  // Unlinking hands the ladder to the caller, so these two are deleted here. The other two are
  // back in the list and are freed by ClearLadders.
  delete l[0];
  delete l[1];
  chain.ClearLadders();
  EXPECT_EQ(chain.ladderHead, nullptr);
  chain.AppendLadder(new LadderRecord);  // freed by the destructor
}

// The value is rounded to three decimals, padded on the left to eight characters and cut after the
// eighth. Thus -98765.432 loses two decimals, while 123456789.000 loses a digit before the point
// and reads as a different number.
TEST(FormatCoordinate, EightCharacters) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {{1.5, "   1.500"},       {-12.3456, " -12.346"},    {0.0, "   0.000"},
               {1234.5678, "1234.568"}, {-98765.4321, "-98765.4"}, {123456789.0, "12345678"}};
  for (const Case& c : cases) EXPECT_STREQ(FormatCoordinate(c.v), c.text) << c.v;
}

}  // namespace
}  // namespace pelorvaine
