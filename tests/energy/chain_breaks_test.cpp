// Tests of chain-break detection and the break test between two residues.
#include "energy/chain_breaks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "pdb/atom.h"
#include "pdb/chain.h"

namespace pelorvaine {
namespace {

// One residue of a straight backbone along x: N, CA, C, the C–N gap to the
// next residue given explicitly.
struct BackboneResidue {
  double gapToNext;  // C(k)-N(k+1) along x
  bool hasN = true;
  bool hasC = true;
};

std::unique_ptr<Chain> MakeBackbone(const std::vector<BackboneResidue>& residues) {
  auto chain = std::make_unique<Chain>();
  double x = 0.0;  // whole numbers plus the gaps, so that 2.0 stays exact
  short resSeq = 1;
  for (const BackboneResidue& r : residues) {
    if (r.hasN) chain->AppendAtom(new Atom(x, 0.0, 0.0, " N  ", "ALA", resSeq, ' '));
    chain->AppendAtom(new Atom(x + 1.0, 1.0, 0.0, " CA ", "ALA", resSeq, ' '));
    if (r.hasC) chain->AppendAtom(new Atom(x + 2.0, 0.0, 0.0, " C  ", "ALA", resSeq, ' '));
    x += 2.0 + r.gapToNext;
    ++resSeq;
  }
  EXPECT_EQ(1, chain->AssignResidues(false, true));
  return chain;
}

TEST(DetectChainBreaks, BondThresholdAndMissingAtoms) {
  const struct {
    const char* what;
    BackboneResidue first, second;
    bool isBreak;
  } cases[] = {
      {"peptide bond", {1.33}, {0}, false},
      {"exactly 2.0 A", {2.0}, {0}, false},
      {"2.0001 A", {2.0001}, {0}, true},
      {"no C", {1.33, true, false}, {0}, true},
      {"next has no N", {1.33}, {0, false, true}, true},
      {"not a number", {std::nan("")}, {0}, true},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    auto chain = MakeBackbone({t.first, t.second});
    // A stale mark on the last residue must go.
    chain->residues[1].flags |= kResidueBreakAfter;
    EXPECT_EQ(t.isBreak ? 1u : 0u, DetectChainBreaks(chain.get()));
    EXPECT_EQ(t.isBreak, (chain->residues[0].flags & kResidueBreakAfter) != 0);
    EXPECT_EQ(0u, chain->residues[1].flags & kResidueBreakAfter);
    EXPECT_TRUE(chain->cacheFlags & kCacheBreaks);
  }
}

TEST(DetectChainBreaks, SingleResidueAndEmptyChain) {
  auto single = MakeBackbone({{0}});
  single->residues[0].flags = kResidueBreakAfter | 0x1;
  EXPECT_EQ(0u, DetectChainBreaks(single.get()));
  EXPECT_EQ(0x1u, single->residues[0].flags);  // other bits kept

  Chain empty;
  EXPECT_EQ(0u, DetectChainBreaks(&empty));
}

TEST(DetectChainBreaks, RepeatedCallCountsThisChainsBreaks) {
  auto broken = MakeBackbone({{1.33}, {3.0}, {1.33}, {4.0}, {0}});
  auto whole = MakeBackbone({{1.33}, {1.33}, {0}});
  EXPECT_EQ(2u, DetectChainBreaks(broken.get()));
  EXPECT_EQ(0u, DetectChainBreaks(whole.get()));

  std::vector<uint32_t> before;
  for (unsigned k = 0; k < 5; ++k) before.push_back(broken->residues[k].flags);
  // Moving an atom in place does not invalidate: nothing is recomputed.
  broken->residues[1].c->coord[0] += 10.0;
  EXPECT_EQ(2u, DetectChainBreaks(broken.get()));
  for (unsigned k = 0; k < 5; ++k) EXPECT_EQ(before[k], broken->residues[k].flags);
  EXPECT_EQ(0u, DetectChainBreaks(whole.get()));
}

TEST(NoChainBreakBetween, RangeExcludesTheUpperResidue) {
  // Break after residue 3 only.
  auto chain = MakeBackbone({{1.33}, {1.33}, {1.33}, {2.5}, {1.33}, {0}});
  chain->residues[4].flags |= kResidueBreakAfter;  // ignored until detection
  EXPECT_EQ(1, NoChainBreakBetween(chain.get(), 0, 5));
  EXPECT_EQ(1, NoChainBreakBetween(chain.get(), 4, 5));

  ASSERT_EQ(1u, DetectChainBreaks(chain.get()));
  const struct {
    unsigned i, j;
    int expected;
  } cases[] = {{3, 5, 0}, {5, 3, 0}, {0, 5, 0}, {3, 4, 0}, {2, 3, 1},
               {4, 5, 1}, {3, 3, 1}, {0, 2, 1}, {5, 4, 1}};
  for (const auto& t : cases)
    EXPECT_EQ(t.expected, NoChainBreakBetween(chain.get(), t.i, t.j)) << t.i << "-" << t.j;
}

}  // namespace
}  // namespace pelorvaine
