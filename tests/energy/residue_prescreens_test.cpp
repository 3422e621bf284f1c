// Residue pre-screens: strict limits, the GLY and ALA rules, reference atoms
// and the answers for missing atoms and unknown types.
#include "energy/residue_prescreens.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pdb/chain.h"

namespace pelorvaine {
namespace {

// Two residues: residue 1 with CA at (0, 1, 0) and CB at the origin,
// residue 2 with CA at (x, 1, 0) and CB at (x, 0, 0) (no CB when told so):
// CA to CA and CB to CB are both exactly x.
std::unique_ptr<Chain> TwoResidues(const char* first, const char* second, double x,
                                   bool withCB = true) {
  auto chain = std::make_unique<Chain>();
  chain->AppendAtom(new Atom(0.0, 1.0, 0.0, " CA ", first, 1, ' '));
  if (withCB) chain->AppendAtom(new Atom(0.0, 0.0, 0.0, " CB ", first, 1, ' '));
  chain->AppendAtom(new Atom(x, 1.0, 0.0, " CA ", second, 2, ' '));
  if (withCB) chain->AppendAtom(new Atom(x, 0.0, 0.0, " CB ", second, 2, ' '));
  chain->AssignResidues(true, true);
  return chain;
}

TEST(ResiduePrescreens, LimitsAreStrict) {
  const struct {
    const char* a;
    const char* b;
    double limit;
    bool (*screen)(const Residue*, const Residue*);
  } cases[] = {
      {"GLY", "LYS", 5.95, ResidueOutOfReach},  // from GLY's CA to LYS's CA
      {"ALA", "LYS", 5.95, ResidueOutOfReach},
      {"ALA", "ALA", 4.11 + 4.11 + 4.0, ResiduePairOutOfContactRange},
      {"ALA", "GLY", 4.11 + 4.25, ResiduePairOutOfContact},
      {"CYS", "SER", 3.82 + 3.09, ResiduePairOutOfRangeCB},
      {"ARG", "TYR", 7.87 + 7.43 + 4.0, ResiduePairOutOfContactRange},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + "-" + c.b);
    auto at = TwoResidues(c.a, c.b, c.limit);
    auto beyond = TwoResidues(c.a, c.b, c.limit + 0.01);
    EXPECT_FALSE(c.screen(at->GetResidue(0), at->GetResidue(1)));
    EXPECT_TRUE(c.screen(beyond->GetResidue(0), beyond->GetResidue(1)));
  }
}

TEST(ResiduePrescreens, GlycineAlanineUnknownAndMissing) {
  auto near = TwoResidues("GLY", "CYS", 1.0);
  EXPECT_TRUE(ResiduePairOutOfRangeCB(near->GetResidue(0), near->GetResidue(1)));
  EXPECT_TRUE(ResiduePairOutOfRangeCB(near->GetResidue(1), near->GetResidue(0)));
  auto ala = TwoResidues("CYS", "ALA", 1.0);
  EXPECT_TRUE(ResiduePairOutOfRangeCB(ala->GetResidue(0), ala->GetResidue(1)));

  auto unknown = TwoResidues("UNK", "LEU", 100.0);
  EXPECT_FALSE(ResidueOutOfReach(unknown->GetResidue(0), unknown->GetResidue(1)));
  EXPECT_TRUE(ResidueOutOfReach(unknown->GetResidue(1), unknown->GetResidue(0)));  // a's type only
  EXPECT_FALSE(ResiduePairOutOfContactRange(unknown->GetResidue(0), unknown->GetResidue(1)));
  EXPECT_FALSE(ResiduePairOutOfRangeCB(unknown->GetResidue(1), unknown->GetResidue(0)));

  auto noCB = TwoResidues("LEU", "LEU", 100.0, false);
  EXPECT_FALSE(ResidueOutOfReach(noCB->GetResidue(0), noCB->GetResidue(1)));
  EXPECT_FALSE(ResiduePairOutOfContact(noCB->GetResidue(0), noCB->GetResidue(1)));
  EXPECT_FALSE(ResiduePairOutOfRangeCB(noCB->GetResidue(0), noCB->GetResidue(1)));
}

}  // namespace
}  // namespace pelorvaine
