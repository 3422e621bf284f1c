// Tests of the hydrogen-bond secondary structure: the letters that turns,
// helices, bridges and ladders give on hand-set bond matrices, and an ideal
// helix built atom by atom.
#include "energy/hbond_secondary.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "energy/chain_breaks.h"
#include "energy/secondary_structure.h"
#include "pdb/chain.h"
#include "tests/energy/backbone_builder.h"
#include "tests/energy/bond_matrix_chain.h"
#include "tests/energy/potential_fixture.h"

namespace pelorvaine {
namespace {

using testing::Bond;
using testing::MatrixChain;

// Turns at i as bonds N(i + n) -> O(i).
std::vector<Bond> Turns(unsigned n, std::initializer_list<unsigned> starts) {
  std::vector<Bond> bonds;
  for (unsigned i : starts) bonds.emplace_back(i + n, i);
  return bonds;
}

std::vector<Bond> Join(std::vector<Bond> a, const std::vector<Bond>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(HBondSecondaryStructure, LettersOfTurnsHelicesAndBridges) {
  const testing::StartUpEnergyTables state;  // ladders on, as at start-up
  const struct {
    const char* what;
    unsigned options;
    std::vector<Bond> bonds;
    std::vector<unsigned> breaksAfter;
    const char* letters;
  } cases[] = {
      {"single 4-turn", 0x2, Turns(4, {5}), {}, "CCCCCCTTTCCCCCCCCCCC"},
      {"two 4-turns", 0x2, Turns(4, {4, 5}), {}, "CCCCCHHHHCCCCCCCCCCC"},
      {"two 5-turns: five I", 0x2, Turns(5, {3, 4}), {}, "CCCCIIIIICCCCCCCCCCC"},
      {"four-residue I run dropped", 0x2, Join(Turns(5, {3, 4}), Turns(4, {7, 8})), {},
       "CCCCTTTTHHHHCCCCCCCC"},
      {"3-10 run of three", 0x2, Turns(3, {5, 6}), {}, "CCCCCCGGGCCCCCCCCCCC"},
      {"3-10 run of two between helices", 0x2,
       Join(Join(Turns(4, {2, 3}), Turns(3, {6, 7})), Turns(4, {8, 9})), {}, "CCCHHHHTTHHHHCCCCCCC"},
      {"single bridge", 0x2, {{15, 3}, {3, 15}}, {}, "CCCBCCCCCCCCCCCBCCCC"},
      {"parallel bridge: N-H of i + 1 to O of j, N-H of j to O of i - 1", 0x2, {{4, 15}, {15, 2}},
       {}, "CCCBCCCCCCCCCCCBCCCC"},
      {"parallel bridge: N-H of j + 1 to O of i, N-H of i to O of j - 1", 0x2, {{16, 3}, {3, 14}},
       {}, "CCCBCCCCCCCCCCCBCCCC"},
      {"two consecutive antiparallel bridges", 0x2, {{15, 3}, {3, 15}, {14, 4}, {4, 14}}, {},
       "CCCEECCCCCCCCCEECCCC"},
      {"short form: strands from adjacent bridges", 0x1, {{15, 3}, {3, 15}, {14, 4}, {4, 14}}, {},
       "CCCEECCCCCCCCCEECCCC"},
      {"short form: no pi helices", 0x1, Turns(5, {3, 4}), {}, "CCCCCCCCCCCCCCCCCCCC"},
      {"alpha helix wins over a ladder", 0x2,
       Join(Turns(4, {2, 3}), {{15, 3}, {3, 15}, {14, 4}, {4, 14}}), {}, "CCCHHHHCCCCCCCEECCCC"},
      {"ladder wins over 3-10", 0x2, Join(Turns(3, {2, 3}), {{15, 3}, {3, 15}, {14, 4}, {4, 14}}),
       {}, "CCCEEGCCCCCCCCEECCCC"},
      {"no helix across a skipped break", 0x2, Turns(4, {5, 10}), {9}, "CCCCCCTTTCCTTTCCCCCC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto chain = MatrixChain(20, c.bonds, c.breaksAfter);
    EXPECT_STREQ(AssignSecondaryStructure(chain.get(), c.options, 0), c.letters);
    for (unsigned i = 0; i < 20; ++i) EXPECT_EQ(chain->residues[i].ssCode, c.letters[i]) << i;
  }
}

TEST(HBondSecondaryStructure, LetterPriority) {
  const struct {
    uint32_t flags;
    char letter;
  } cases[] = {
      {kHelix4 | kStrand | kBend, 'H'}, {kStrand | kHelix3, 'E'}, {kBridgeParallel | kHelix3, 'B'},
      {kBridgeAntiparallel, 'B'},       {kHelix3 | kHelix5, 'G'}, {kHelix5 | kTurnInside4, 'I'},
      {kTurnInside3 | kBend, 'T'},      {kTurnInside5, 'T'},      {kBend | kTurnStart4, 'S'},
      {kTurnEnd4 | kTurnStart3, 'C'},   {kResidueBreakAfter, 'C'},
  };
  for (const auto& c : cases) EXPECT_EQ(LetterFromFlags(c.flags), c.letter) << c.flags;
}

TEST(BuildSheets, LaddersRunsAndSheetLetters) {
  const testing::StartUpEnergyTables state;  // ladders on, as at start-up
  // Two antiparallel ladders joined across a bulge (two extra residues on
  // the first strand, none on the second), and a parallel ladder elsewhere:
  // the run shares one letter, the counter goes on.
  const std::vector<Bond> bonds = {{25, 3},  {3, 25},  {24, 4},  {4, 24},    // 3-4 / 24-25
                                   {23, 7},  {7, 23},  {22, 8},  {8, 22},    // 7-8 / 22-23
                                   {13, 29}, {31, 13}, {14, 30}, {32, 14}};  // 13-14 / 30-31
  auto chain = MatrixChain(40, bonds);
  AssignSecondaryStructure(chain.get(), 0x2, 0);
  std::vector<const LadderRecord*> ladders;
  for (const LadderRecord* l = chain->ladderHead; l != nullptr; l = l->next) ladders.push_back(l);
  ASSERT_EQ(ladders.size(), 3u);
  EXPECT_EQ(ladders[0]->sheetLetter, 'A');
  EXPECT_EQ(ladders[0]->nextInSheet, ladders[1]);
  EXPECT_EQ(ladders[1]->prevInSheet, ladders[0]);
  EXPECT_EQ(ladders[1]->sheetLetter, 'A');
  EXPECT_EQ(ladders[2]->type, static_cast<int32_t>(kBridgeParallel));
  EXPECT_EQ(ladders[2]->sheetLetter, 'b');
  EXPECT_EQ(ladders[2]->firstStart, 13);
  EXPECT_EQ(ladders[2]->firstEnd, 14);
  EXPECT_EQ(ladders[2]->secondLow, 30);
  EXPECT_EQ(ladders[2]->secondHigh, 31);
  // The bulge residues 5 and 6 are strand.
  EXPECT_TRUE(chain->residues[5].flags & kBulge);
  EXPECT_TRUE(chain->residues[6].flags & kBulge);
  EXPECT_FALSE(chain->residues[23].flags & kBulge);
  EXPECT_EQ(std::string(chain->ssString).substr(3, 6), "EEEEEE");
  EXPECT_EQ(chain->residues[3].bridgePartners[0], &chain->residues[25]);
  EXPECT_EQ(chain->residues[3].ladders[0], ladders[0]);
  EXPECT_EQ(IsBridgePair(chain.get(), 3, 25), 1);
  EXPECT_EQ(IsBridgePair(chain.get(), 3, 26), 0);
  // A forced run builds the bridges again: same letters, same ladders.
  const std::string letters = chain->ssString;
  EXPECT_EQ(AssignSecondaryStructure(chain.get(), 0x2, 1), letters);
  unsigned count = 0;
  for (const LadderRecord* l = chain->ladderHead; l != nullptr; l = l->next) ++count;
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(chain->residues[3].bridgePartners[1], nullptr);
}

// Two antiparallel ladders, 3-4 / 24-25 and a later one whose first strand
// starts d1 residues after 4 and whose second strand ends at 22 (one residue
// short of 24): linked across the bulge for d1 up to 5, and then the gap
// residues of both strands are bulge residues.
TEST(BuildSheets, BulgesOfUpToFiveResidues) {
  const testing::StartUpEnergyTables state;  // ladders on, as at start-up
  for (unsigned d1 : {5u, 6u}) {
    SCOPED_TRACE(d1);
    const unsigned i = 4 + d1;
    auto chain = MatrixChain(30, {{25, 3}, {3, 25}, {24, 4}, {4, 24},
                                  {22, i}, {i, 22}, {21, i + 1}, {i + 1, 21}});
    AssignSecondaryStructure(chain.get(), 0x2, 0);
    const LadderRecord* first = chain->ladderHead;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->next, nullptr);
    const bool linked = d1 <= 5;
    EXPECT_EQ(first->nextInSheet, linked ? first->next : nullptr);
    EXPECT_EQ(first->next->sheetLetter, linked ? 'A' : 'B');
    std::string bulges;
    for (unsigned k = 0; k < 30; ++k) bulges += (chain->residues[k].flags & kBulge) ? 'b' : '.';
    EXPECT_EQ(bulges, linked ? ".....bbbb..............b......"
                             : "..............................");
  }
}

TEST(BuildSheets, TwentySevenRunsWrapTheLetters) {
  const testing::StartUpEnergyTables state;  // ladders on, as at start-up
  std::vector<Bond> bonds;
  for (unsigned k = 0; k < 27; ++k) {  // isolated antiparallel bridges (3k, 200 - 3k)
    const unsigned i = 3 * k, j = 200 - 3 * k;
    bonds.push_back({i, j});
    bonds.push_back({j, i});
  }
  auto chain = MatrixChain(201, bonds);
  AssignSecondaryStructure(chain.get(), 0x2, 0);
  std::string letters;
  for (const LadderRecord* l = chain->ladderHead; l != nullptr; l = l->next)
    letters += l->sheetLetter;
  EXPECT_EQ(letters, "ABCDEFGHIJKLMNOPQRSTUVWXYZA");
}

TEST(HBondSecondaryStructure, ExtendedResiduesBesideStrands) {
  const testing::StartUpEnergyTables state;  // ladders on, as at start-up
  // Residue 10 'T' with phi -120, psi 130 after a strand residue: 'e'; the
  // same after a 3-10 residue stays 'T'.
  std::vector<testing::BackboneTorsions> t(20, {-60.0, 140.0, 180.0});
  auto chain = testing::BuildBackbone(t);
  chain->AssignResidues(true, true);
  chain->ComputeTorsions();
  const unsigned n = chain->residueCapacity;
  chain->hbondMatrix.reset(new uint32_t[n * n]());
  chain->hbondMatrixRows = chain->hbondMatrixCols = n;
  chain->hbondCount = 1;
  chain->cacheFlags |= kCacheHBonds | kCacheHBondMatrix;
  for (unsigned i = 0; i < n; ++i) chain->residues[i].phi = chain->residues[i].psi = 0.0;
  chain->residues[10].phi = -120.0 * 0.017453292519943295;
  chain->residues[10].psi = 130.0 * 0.017453292519943295;
  // Residues 3 and 4 extended (psi past 20 degrees, or below -170) in coil:
  // each residue after an extended one is 'e' with it, residue 5 too.
  chain->residues[3].phi = chain->residues[4].phi = -120.0 * 0.017453292519943295;
  chain->residues[3].psi = 130.0 * 0.017453292519943295;
  chain->residues[4].psi = -175.0 * 0.017453292519943295;
  auto set = [&](unsigned a, unsigned b) { chain->hbondMatrix[a * n + b] = 1; };
  set(9, 16), set(16, 9), set(8, 17), set(17, 8);  // ladder on 8-9 / 16-17
  set(13, 9);                                       // 4-turn at 9: T on 10
  const std::string letters = AssignSecondaryStructure(chain.get(), 0x12, 0);
  EXPECT_EQ(letters.substr(8, 3), "EEe");
  EXPECT_EQ(letters.substr(2, 5), "CeeeC");
  EXPECT_TRUE(chain->residues[10].flags & kStrandMark);
  EXPECT_EQ(chain->residues[10].ssCode, 'e');
}

TEST(HBondSecondaryStructure, IdealHelix) {
  const testing::StartUpEnergyTables state;  // ladders on, as at start-up
  auto chain = testing::BuildHelix(14);
  EXPECT_STREQ(AssignSecondaryStructure(chain.get(), 0x6, 0), "CHHHHHHHHHHHHC");
  EXPECT_EQ(SsOptionsInUse(), 0x6u);
  // Renumbered with insertion codes (one residue number throughout), the
  // bonds are the same.
  auto coded = testing::BuildHelix(14);
  for (Atom* a = coded->firstAtom; a != nullptr; a = a->next) {
    a->iCode = a->resSeq == 1 ? ' ' : static_cast<char>('A' + a->resSeq - 2);
    a->resSeq = 14;
  }
  EXPECT_STREQ(AssignSecondaryStructure(coded.get(), 0x6, 0), "CHHHHHHHHHHHHC");
}

TEST(DropShortHelixRuns, RunsUpToTheLimitGo) {
  auto chain = MatrixChain(12, {});
  const unsigned runs[] = {1, 2, 3, 4, 5, 7, 8, 9, 10};
  for (unsigned k : runs) chain->residues[k].flags |= kHelix5;
  DropShortHelixRuns(chain.get(), 4, kHelix5);
  std::string kept;
  for (unsigned i = 0; i < 12; ++i) kept += (chain->residues[i].flags & kHelix5) ? 'I' : '.';
  EXPECT_EQ(kept, ".IIIII......");
}

}  // namespace
}  // namespace pelorvaine
