// Disulphide scores from constructed geometry, and the bond selection.
#include "energy/disulphide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "pdb/chain.h"
#include "support/placement.h"
#include "tests/energy/potential_fixture.h"
#include "tests/support/captured_output.h"
#include "support/logger.h"

namespace pelorvaine {
namespace {

struct Cysteine {
  double ca[3], cb[3], sg[3];
};

// Two cysteines around an S-S bond of length d, with both CB-S-S angles
// 104 degrees, chi_SS 90, chi of the first 180 and of the second 80.
void BondedPair(double d, Cysteine& a, Cysteine& b) {
  a = {{0.0, 0.0, 0.0}, {1.53, 0.0, 0.0}, {2.2, 1.6, 0.0}};
  PlaceAtomByTorsionDegrees(a.ca, a.cb, a.sg, d, 104.0, 180.0, b.sg);
  PlaceAtomByTorsionDegrees(a.cb, a.sg, b.sg, 1.81, 104.0, 90.0, b.cb);
  PlaceAtomByTorsionDegrees(a.sg, b.sg, b.cb, 1.53, 114.0, 80.0, b.ca);
}

void AppendCysteine(Chain& chain, const Cysteine& c, short number, const char* name = "CYS") {
  chain.AppendAtom(new Atom(c.ca, " CA ", name, number, ' '));
  chain.AppendAtom(new Atom(c.cb, " CB ", name, number, ' '));
  chain.AppendAtom(new Atom(c.sg, " SG ", name, number, ' '));
}

double Score(const Cysteine& a, const Cysteine& b, double extraA = 0.0, double extraB = 0.0) {
  Chain chain;
  AppendCysteine(chain, a, 1);
  AppendCysteine(chain, b, 2);
  Atom* x = chain.firstAtom;
  return DisulphideScore(x, x->next, x->next->next, x->next->next->next,
                         x->next->next->next->next, chain.lastAtom, extraA, extraB);
}

TEST(DisulphideScore, IdealGeometryAndStretchedBond) {
  Cysteine a, b;
  BondedPair(2.0, a, b);
  EXPECT_NEAR(Score(a, b), 0.0, 1e-9);
  EXPECT_NEAR(Score(a, b, 1.0, 3.0), 2.0, 1e-9);
  BondedPair(2.2, a, b);
  EXPECT_NEAR(Score(a, b), 4.0, 1e-9);
  // chi of the first residue at 80 degrees is as good as at 180; at 130 it
  // is 50 degrees from both.
  BondedPair(2.0, a, b);
  Cysteine c = a;
  PlaceAtomByTorsionDegrees(b.sg, a.sg, a.cb, 1.53, 114.0, 80.0, c.ca);
  EXPECT_NEAR(Score(c, b), 0.0, 1e-9);
  PlaceAtomByTorsionDegrees(b.sg, a.sg, a.cb, 1.53, 114.0, -130.0, c.ca);
  EXPECT_NEAR(Score(c, b), 5.0, 1e-9);
}

TEST(DisulphideSelection, EachCysteineInOneBondBestFirst) {
  const testing::StartUpEnergyTables state;  // verbosity and selection as at start-up
  // Cysteines 1 and 2 ideally bonded; cysteine 3 is 2 shifted by 0.2 A
  // along the bond, so that it scores with 1 (about 4) worse than 2 does.
  Cysteine a, b;
  BondedPair(2.0, a, b);
  Cysteine c = b;
  double axis[3];
  for (int k = 0; k < 3; ++k) axis[k] = (b.sg[k] - a.sg[k]) / 2.0;
  for (double* p : {c.ca, c.cb, c.sg}) {
    for (int k = 0; k < 3; ++k) p[k] += 0.2 * axis[k];
  }
  Chain chain;
  AppendCysteine(chain, a, 10);
  AppendCysteine(chain, b, 20);
  AppendCysteine(chain, c, 30);
  chain.AssignResidues(true, true);
  SetVerbosity(3);
  testing::CapturedOutput out(stdout);
  SelectDisulphides(&chain);
  EXPECT_NE(out.Release().find("INFO  : Disulphide bond       10 -   20"), std::string::npos);
  ASSERT_EQ(SelectedDisulphides().size(), 1u);
  EXPECT_NEAR(SelectedDisulphides()[0].score, 0.0, 1e-9);
  EXPECT_EQ(IsDisulphidePair(0, 1), 1);
  EXPECT_EQ(IsDisulphidePair(1, 0), 0);
  EXPECT_EQ(IsDisulphidePair(0, 2), 0);

  // A chain with one cysteine empties the selection.
  Chain single;
  AppendCysteine(single, a, 1);
  single.AssignResidues(true, true);
  SelectDisulphides(&single);
  EXPECT_TRUE(SelectedDisulphides().empty());
  EXPECT_EQ(IsDisulphidePair(0, 1), 0);
}

// a and b ideally bonded, c shifted from b by 0.2 A along the bond (it
// scores about 4 with a), in three orders along the chain: whichever
// residue the two best pairs share, it ends in one bond; a residue with the
// atoms of a cysteine but of another type starts none.
TEST(DisulphideSelection, OnlyCysteinesStartABondAndNoneIsUsedTwice) {
  const testing::StartUpEnergyTables state;  // the selection as at start-up
  Cysteine a, b;
  BondedPair(2.0, a, b);
  Cysteine c = b;
  for (double* p : {c.ca, c.cb, c.sg}) {
    for (int k = 0; k < 3; ++k) p[k] += 0.1 * (b.sg[k] - a.sg[k]);
  }
  ASSERT_LT(Score(c, a), kDisulphideScoreLimit);
  const struct {
    const char* what;
    const Cysteine* residues[3];
    const char* firstName;
    bool bonded;  // the one bond expected, or none from the first residue
    unsigned first, second;
  } cases[] = {
      {"the best two pairs share the first residue", {&a, &b, &c}, "CYS", true, 0, 1},
      {"the best two pairs share the second residue", {&b, &c, &a}, "CYS", true, 0, 2},
      {"the best partner is no cysteine", {&a, &c, &b}, "UNK", false, 0, 0},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    Chain chain;
    for (short k = 0; k < 3; ++k) {
      AppendCysteine(chain, *t.residues[k], static_cast<short>(10 * (k + 1)),
                     k == 0 ? t.firstName : "CYS");
    }
    chain.AssignResidues(true, true);
    SelectDisulphides(&chain);
    unsigned uses[3] = {0, 0, 0};
    for (const DisulphideCandidate& bond : SelectedDisulphides()) {
      ++uses[bond.first];
      ++uses[bond.second];
    }
    for (unsigned k = 0; k < 3; ++k) EXPECT_LE(uses[k], 1u) << k;
    if (t.bonded) {
      ASSERT_EQ(SelectedDisulphides().size(), 1u);
      EXPECT_EQ(IsDisulphidePair(t.first, t.second), 1);
    } else {
      EXPECT_EQ(uses[0], 0u);
    }
  }
}

TEST(DisulphideSelection, ThirdValueOrdersByScore) {
  DisulphideCandidate low, high;
  low.score = 1.0;
  high.score = 2.0;
  EXPECT_TRUE(ThirdValueLess(&low, &high));
  EXPECT_FALSE(ThirdValueLess(&high, &low));
  EXPECT_FALSE(ThirdValueLess(&low, &low));
}

}  // namespace
}  // namespace pelorvaine
