// Residue pre-screens: strict limits, the GLY and ALA rules, reference atoms
// and the answers for missing atoms and unknown types.
#include "energy/residue_prescreens.h"

#include <gtest/gtest.h>

#include <cmath>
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

// The per-type radii, in residue-type order: reach, CB and contact.
struct TypeRadii {
  const char* name;
  double reach, cb, contact;
};
const TypeRadii kRadii[20] = {
    {"GLY", 5.95, 1.7, 4.25},   {"CYS", 8.07, 3.82, 5.18},  {"ASP", 9.05, 4.8, 5.17},
    {"GLU", 10.29, 6.04, 6.04}, {"PHE", 10.4, 6.15, 6.15},  {"ALA", 5.95, 1.7, 4.11},
    {"HIS", 9.95, 5.7, 5.7},    {"ILE", 9.08, 4.83, 5.14},  {"LYS", 11.35, 7.1, 7.1},
    {"LEU", 8.87, 4.62, 5.21},  {"MET", 10.27, 6.02, 6.02}, {"ASN", 8.75, 4.5, 5.16},
    {"PRO", 8.62, 4.37, 5.14},  {"GLN", 10.14, 5.89, 5.89}, {"ARG", 12.12, 7.87, 7.87},
    {"SER", 7.34, 3.09, 5.17},  {"THR", 8.42, 4.17, 5.83},  {"VAL", 7.84, 3.59, 5.15},
    {"TRP", 11.53, 7.28, 7.28}, {"TYR", 11.68, 7.43, 7.43},
};

// Every row of the radius table, each screen just inside and just outside
// its limit: a pair of one type (the sum of the radius with itself) and, for
// the reach, the type against a lysine CA. GLY and ALA measure from their
// CA, the others from their CB, which lies 1 A from the CA in TwoResidues.
TEST(ResiduePrescreens, EveryTypeRadius) {
  constexpr double kMargin = 0.005;
  for (const TypeRadii& t : kRadii) {
    SCOPED_TRACE(t.name);
    const bool fromCA = t.name == std::string("GLY") || t.name == std::string("ALA");
    for (double side : {-kMargin, kMargin}) {
      SCOPED_TRACE(side);
      const bool out = side > 0.0;
      // CB at the origin to the other CA at (x, 1, 0): sqrt(x^2 + 1).
      const double reach = t.reach + side;
      auto far = TwoResidues(t.name, "LYS", fromCA ? reach : std::sqrt(reach * reach - 1.0));
      EXPECT_EQ(ResidueOutOfReach(far->GetResidue(0), far->GetResidue(1)), out);
      auto range = TwoResidues(t.name, t.name, 2.0 * t.contact + 4.0 + side);
      EXPECT_EQ(ResiduePairOutOfContactRange(range->GetResidue(0), range->GetResidue(1)), out);
      auto contact = TwoResidues(t.name, t.name, 2.0 * t.contact + side);
      EXPECT_EQ(ResiduePairOutOfContact(contact->GetResidue(0), contact->GetResidue(1)), out);
      auto cb = TwoResidues(t.name, t.name, 2.0 * t.cb + side);
      EXPECT_EQ(ResiduePairOutOfRangeCB(cb->GetResidue(0), cb->GetResidue(1)), out || fromCA);
    }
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
