// Residue templates: atoms and their order for all twenty types, the
// dispatch and the table, and the geometry of the fifteen built templates
// against the builders' bond lengths and angles.
#include "sidechain/residue_templates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pdb/atom.h"
#include "pdb/chain.h"
#include "tests/sidechain/geometry_fixtures.h"

namespace pelorvaine {
namespace {

using testing::AngleDegrees;
using testing::Distance;
using testing::NamedAtom;

std::vector<std::string> AtomNames(const Chain& chain) {
  std::vector<std::string> names;
  for (const Atom* a = chain.firstAtom; a != nullptr; a = a->next) names.push_back(a->name);
  return names;
}

TEST(ResidueTemplates, AtomsInCreationOrderForEveryType) {
  const std::vector<std::string> backbone = {" N  ", " CA ", " C  ", " O  "};
  struct Row {
    Chain* (*factory)();
    const char* residue;
    std::vector<std::string> sideChain;  // after N CA C O
  };
  const Row rows[] = {
      {GlycineTemplate, "GLY", {}},
      {CysteineTemplate, "CYS", {" CB ", " SG "}},
      {AspartateTemplate, "ASP", {" CB ", " CG ", " OD1", " OD2"}},
      {GlutamateTemplate, "GLU", {" CB ", " CG ", " CD ", " OE1", " OE2"}},
      {PhenylalanineTemplate, "PHE", {" CB ", " CG ", " CD1", " CD2", " CE1", " CE2", " CZ "}},
      {AlanineTemplate, "ALA", {" CB "}},
      {HistidineTemplate, "HIS", {" CB ", " CG ", " ND1", " CD2", " CE1", " NE2"}},
      {IsoleucineTemplate, "ILE", {" CB ", " CG2", " CG1", " CD1"}},
      {LysineTemplate, "LYS", {" CB ", " CG ", " CD ", " CE ", " NZ "}},
      {LeucineTemplate, "LEU", {" CB ", " CG ", " CD1", " CD2"}},
      {MethionineTemplate, "MET", {" CB ", " CG ", " SD ", " CE "}},
      {AsparagineTemplate, "ASN", {" CB ", " CG ", " OD1", " ND2"}},
      {ProlineTemplate, "PRO", {" CB ", " CG ", " CD "}},
      {GlutamineTemplate, "GLN", {" CB ", " CG ", " CD ", " OE1", " NE2"}},
      {ArginineTemplate, "ARG", {" CB ", " CG ", " CD ", " NE ", " CZ ", " NH1", " NH2"}},
      {SerineTemplate, "SER", {" CB ", " OG "}},
      {ThreonineTemplate, "THR", {" CB ", " OG1", " CG2"}},
      {ValineTemplate, "VAL", {" CB ", " CG1", " CG2"}},
      {TryptophanTemplate,
       "TRP",
       {" CB ", " CG ", " CD1", " CD2", " NE1", " CE2", " CE3", " CZ2", " CZ3", " CH2"}},
      {TyrosineTemplate, "TYR", {" CB ", " CG ", " CD1", " CD2", " CE1", " CE2", " CZ ", " OH "}},
  };
  Chain** table = nullptr;
  BuildResidueTemplateTable(&table);
  for (int type = 0; type < 20; ++type) {
    const Row& row = rows[type];
    std::unique_ptr<Chain> chain(row.factory());
    std::vector<std::string> expected = backbone;
    expected.insert(expected.end(), row.sideChain.begin(), row.sideChain.end());
    EXPECT_EQ(AtomNames(*chain), expected) << row.residue;
    EXPECT_EQ(chain->atomCount, expected.size()) << row.residue;
    EXPECT_EQ(chain->chainID, ' ');
    EXPECT_EQ(chain->firstResidue, nullptr);
    for (const Atom* a = chain->firstAtom; a != nullptr; a = a->next) {
      EXPECT_STREQ(a->resName, row.residue);
      EXPECT_EQ(a->resSeq, 1);
      EXPECT_EQ(a->iCode, ' ');
    }
    ASSERT_EQ(chain->AssignResidues(true, true), 1);
    ASSERT_EQ(chain->ResidueCount(false), 1u);
    EXPECT_EQ(chain->firstResidue->residueType, type) << row.residue;
    // ResidueTemplate and the table give the same template.
    std::unique_ptr<Chain> byType(ResidueTemplate(static_cast<ResidueType>(type)));
    EXPECT_EQ(AtomNames(*byType), expected);
    EXPECT_EQ(AtomNames(*table[type]), expected);
    EXPECT_NE(table[type], byType.get());
    EXPECT_EQ(table[type]->firstAtom->coord[0], byType->firstAtom->coord[0]);
    delete table[type];
  }
  delete[] table;
}

TEST(ResidueTemplates, DispatchGivesAlanineOutsideTheTwenty) {
  for (int type : {5, 20, 21, 23, 27, 28, 1000, -1, -32768}) {
    std::unique_ptr<Chain> chain(ResidueTemplate(static_cast<ResidueType>(type)));
    EXPECT_EQ(chain->atomCount, 5u) << type;
    EXPECT_STREQ(chain->firstAtom->resName, "ALA") << type;
  }
  // ALA's CA lies 0.3 A from the origin; GLY has no CB, and its CA is the
  // side-chain reference.
  std::unique_ptr<Chain> alanine(AlanineTemplate());
  const Atom* ca = NamedAtom(*alanine, " CA ");
  EXPECT_NEAR(std::sqrt(ca->coord[0] * ca->coord[0] + ca->coord[1] * ca->coord[1] +
                        ca->coord[2] * ca->coord[2]),
              0.298, 0.001);
  std::unique_ptr<Chain> glycine(GlycineTemplate());
  for (const Atom* a = glycine->firstAtom; a != nullptr; a = a->next) {
    EXPECT_FALSE(HasAllFlags(a->flags, kMaskCB));
  }
  EXPECT_TRUE(HasAllFlags(NamedAtom(*glycine, " CA ")->flags, kFlagGlycineRef));
  // ILE's CG2 comes before CG1, and a search by flags tells them apart.
  std::unique_ptr<Chain> isoleucine(IsoleucineTemplate());
  const Atom* cg1 = NamedAtom(*isoleucine, " CG1");
  const Atom* cg2 = NamedAtom(*isoleucine, " CG2");
  EXPECT_TRUE(HasAllFlags(cg1->flags, AtomNameFlags(" CG1")));
  EXPECT_FALSE(HasAllFlags(cg2->flags, AtomNameFlags(" CG1")));
  EXPECT_TRUE(HasAllFlags(cg2->flags, AtomNameFlags(" CG2")));
}

// |C - D| = length and angle B-C-D, from the builders' internal coordinates
// and the angles their constructions give.
struct Bond {
  Chain* (*factory)();
  const char* b;
  const char* c;
  const char* d;
  double length;
  double angle;
};

TEST(ResidueTemplates, BuiltTemplatesHaveTheBuildersGeometry) {
  const Bond bonds[] = {
      {CysteineTemplate, " CA ", " CB ", " SG ", 1.42, 112.5},
      {SerineTemplate, " CA ", " CB ", " OG ", 1.42, 110.1},
      {ThreonineTemplate, " CA ", " CB ", " OG1", 1.42, 110.1},
      {ThreonineTemplate, " CA ", " CB ", " CG2", 1.538, 109.33},
      {ThreonineTemplate, " OG1", " CB ", " CG2", 1.538, 109.33},
      {ValineTemplate, " CA ", " CB ", " CG1", 1.53, 113.5},
      {ValineTemplate, " CA ", " CB ", " CG2", 1.53, 113.5},
      {ValineTemplate, " CG1", " CB ", " CG2", 1.53, 105.16},
      {IsoleucineTemplate, " CA ", " CB ", " CG1", 1.538, 113.5},
      {IsoleucineTemplate, " CA ", " CB ", " CG2", 1.538, 113.5},
      {IsoleucineTemplate, " CB ", " CG1", " CD1", 1.528, 113.5},
      {LeucineTemplate, " CA ", " CB ", " CG ", 1.53, 113.5},
      {LeucineTemplate, " CB ", " CG ", " CD1", 1.528, 115.0},
      {LeucineTemplate, " CB ", " CG ", " CD2", 1.528, 115.0},
      {LeucineTemplate, " CD1", " CG ", " CD2", 1.528, 103.42},
      {MethionineTemplate, " CA ", " CB ", " CG ", 1.53, 113.5},
      {MethionineTemplate, " CB ", " CG ", " SD ", 1.818, 114.5},
      {MethionineTemplate, " CG ", " SD ", " CE ", 1.816, 95.0},
      {ProlineTemplate, " CA ", " CB ", " CG ", 1.53, 113.5},
      {ProlineTemplate, " CB ", " CG ", " CD ", 1.53, 113.6},
      {AsparagineTemplate, " CA ", " CB ", " CG ", 1.522, 108.0},
      {AsparagineTemplate, " CB ", " CG ", " OD1", 1.23, 121.0},
      {AsparagineTemplate, " CB ", " CG ", " ND2", 1.36, 119.5},
      {AsparagineTemplate, " OD1", " CG ", " ND2", 1.36, 119.5},
      {AspartateTemplate, " CA ", " CB ", " CG ", 1.522, 108.0},
      {AspartateTemplate, " CB ", " CG ", " OD1", 1.26, 118.0},
      {AspartateTemplate, " CB ", " CG ", " OD2", 1.26, 118.0},
      {AspartateTemplate, " OD1", " CG ", " OD2", 1.26, 124.0},
      {GlutamineTemplate, " CA ", " CB ", " CG ", 1.53, 113.5},
      {GlutamineTemplate, " CB ", " CG ", " CD ", 1.522, 108.0},
      {GlutamineTemplate, " CG ", " CD ", " OE1", 1.23, 121.0},
      {GlutamineTemplate, " CG ", " CD ", " NE2", 1.36, 119.5},
      {GlutamineTemplate, " OE1", " CD ", " NE2", 1.36, 119.5},
      {GlutamateTemplate, " CA ", " CB ", " CG ", 1.53, 113.5},
      {GlutamateTemplate, " CB ", " CG ", " CD ", 1.522, 108.0},
      {GlutamateTemplate, " CG ", " CD ", " OE1", 1.26, 118.0},
      {GlutamateTemplate, " CG ", " CD ", " OE2", 1.26, 118.0},
      {GlutamateTemplate, " OE1", " CD ", " OE2", 1.26, 124.0},
      {LysineTemplate, " CA ", " CB ", " CG ", 1.53, 113.5},
      {LysineTemplate, " CB ", " CG ", " CD ", 1.53, 113.6},
      {LysineTemplate, " CG ", " CD ", " CE ", 1.53, 113.6},
      {LysineTemplate, " CD ", " CE ", " NZ ", 1.48, 110.0},
      {ArginineTemplate, " CA ", " CB ", " CG ", 1.53, 113.5},
      {ArginineTemplate, " CB ", " CG ", " CD ", 1.53, 113.6},
      {ArginineTemplate, " CG ", " CD ", " NE ", 1.49, 107.5},
      {ArginineTemplate, " CD ", " NE ", " CZ ", 1.365, 120.0},
      {ArginineTemplate, " NE ", " CZ ", " NH1", 1.365, 107.75},
      {ArginineTemplate, " NE ", " CZ ", " NH2", 1.365, 107.75},
  };
  for (const Bond& bond : bonds) {
    std::unique_ptr<Chain> chain(bond.factory());
    const Atom* b = NamedAtom(*chain, bond.b);
    const Atom* c = NamedAtom(*chain, bond.c);
    const Atom* d = NamedAtom(*chain, bond.d);
    ASSERT_TRUE(b && c && d) << chain->firstAtom->resName << bond.d;
    EXPECT_NEAR(Distance(c, d), bond.length, 0.01) << chain->firstAtom->resName << bond.d;
    EXPECT_NEAR(AngleDegrees(b, c, d), bond.angle, 0.5)
        << chain->firstAtom->resName << bond.b << bond.c << bond.d;
  }
  // The built templates share the ALA backbone and CB.
  std::unique_ptr<Chain> alanine(AlanineTemplate());
  for (Chain* (*factory)() : {CysteineTemplate, ArginineTemplate, ValineTemplate}) {
    std::unique_ptr<Chain> chain(factory());
    for (const char* name : {" N  ", " CA ", " C  ", " O  ", " CB "}) {
      EXPECT_LT(Distance(NamedAtom(*chain, name), NamedAtom(*alanine, name)), 1e-9);
    }
  }
}

// The measured templates: every bond of the backbone and of the rings at a
// length that chemistry allows (a mistyped coordinate would break one).
TEST(ResidueTemplates, MeasuredTemplatesHaveChemicalBondLengths) {
  struct Bonds {
    Chain* (*factory)();
    std::vector<std::pair<const char*, const char*>> pairs;
  };
  const std::vector<std::pair<const char*, const char*>> backbone = {
      {" N  ", " CA "}, {" CA ", " C  "}, {" C  ", " O  "}, {" CA ", " CB "}};
  const Bonds rings[] = {
      {PhenylalanineTemplate,
       {{" CB ", " CG "},
        {" CG ", " CD1"},
        {" CG ", " CD2"},
        {" CD1", " CE1"},
        {" CD2", " CE2"},
        {" CE1", " CZ "},
        {" CE2", " CZ "}}},
      {TyrosineTemplate,
       {{" CB ", " CG "},
        {" CG ", " CD1"},
        {" CG ", " CD2"},
        {" CD1", " CE1"},
        {" CD2", " CE2"},
        {" CE1", " CZ "},
        {" CE2", " CZ "},
        {" CZ ", " OH "}}},
      {HistidineTemplate,
       {{" CB ", " CG "},
        {" CG ", " ND1"},
        {" CG ", " CD2"},
        {" ND1", " CE1"},
        {" CD2", " NE2"},
        {" CE1", " NE2"}}},
      {TryptophanTemplate,
       {{" CB ", " CG "},
        {" CG ", " CD1"},
        {" CG ", " CD2"},
        {" CD1", " NE1"},
        {" NE1", " CE2"},
        {" CD2", " CE2"},
        {" CD2", " CE3"},
        {" CE2", " CZ2"},
        {" CE3", " CZ3"},
        {" CZ2", " CH2"},
        {" CZ3", " CH2"}}},
      {AlanineTemplate, {}},
  };
  for (const Bonds& bonds : rings) {
    std::unique_ptr<Chain> chain(bonds.factory());
    std::vector<std::pair<const char*, const char*>> pairs = backbone;
    pairs.insert(pairs.end(), bonds.pairs.begin(), bonds.pairs.end());
    for (const auto& [a, b] : pairs) {
      const double d = Distance(NamedAtom(*chain, a), NamedAtom(*chain, b));
      EXPECT_GT(d, 1.2) << chain->firstAtom->resName << a << b;
      EXPECT_LT(d, 1.65) << chain->firstAtom->resName << a << b;  // PHE, TYR CA-CB: 1.60
    }
  }
}

}  // namespace
}  // namespace pelorvaine
