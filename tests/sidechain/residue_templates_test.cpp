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

// Follows the next links from firstAtom, so the result has the order of the chain's list and not a
// sorted one; a chain without atoms gives an empty vector. The names keep their padding blanks,
// which lets the tests below compare them as whole strings.
std::vector<std::string> AtomNames(const Chain& chain) {
  std::vector<std::string> names;
  for (const Atom* a = chain.firstAtom; a != nullptr; a = a->next) names.push_back(a->name);
  return names;
}

// Builds each template three ways, by its own factory, by ResidueTemplate and from the table, and
// holds all three to one row of expected names. The checks on the unassigned chain come first,
// because AssignResidues changes the state they look at.
TEST(ResidueTemplates, AtomsInCreationOrderForEveryType) {
  // The names are four characters wide with the blanks counted: " CA " and "CA" would not compare
  // equal.
  const std::vector<std::string> backbone = {" N  ", " CA ", " C  ", " O  "};
  struct Row {
    // The caller owns the chain a factory returns; the loop below hands it to a unique_ptr at
    // once.
    Chain* (*factory)();
    const char* residue;
    std::vector<std::string> sideChain;  // after N CA C O
  };
  // The position of a row is its residue type number: rows[0] is GLY for type 0, rows[5] is ALA
  // for type 5, rows[19] is TYR. Moving a row breaks the comparison with residueType and with
  // table[type], even if its names are right.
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
  // BuildResidueTemplateTable sets the pointer to an array of chains. This test releases both
  // levels itself: each chain with delete inside the loop, the array with delete[] after it.
  Chain** table = nullptr;
  BuildResidueTemplateTable(&table);
  for (int type = 0; type < 20; ++type) {
    const Row& row = rows[type];
    std::unique_ptr<Chain> chain(row.factory());
    // The expected list is the four backbone names followed by the side chain, so GLY expects 4
    // atoms and TRP 4 + 10 = 14.
    std::vector<std::string> expected = backbone;
    expected.insert(expected.end(), row.sideChain.begin(), row.sideChain.end());
    EXPECT_EQ(AtomNames(*chain), expected) << row.residue;
    // atomCount is kept apart from the linked list, so it is compared as well as the names found
    // by walking the list.
    EXPECT_EQ(chain->atomCount, expected.size()) << row.residue;
    EXPECT_EQ(chain->chainID, ' ');
    // A new template has atoms but no residue records. This must be checked before AssignResidues,
    // which creates the record read further down.
    EXPECT_EQ(chain->firstResidue, nullptr);
    for (const Atom* a = chain->firstAtom; a != nullptr; a = a->next) {
      EXPECT_STREQ(a->resName, row.residue);
      EXPECT_EQ(a->resSeq, 1);
      EXPECT_EQ(a->iCode, ' ');
    }
    // ASSERT rather than EXPECT, since the lines below read through firstResidue, which is null
    // until the residues have been assigned.
    ASSERT_EQ(chain->AssignResidues(true, true), 1);
    ASSERT_EQ(chain->ResidueCount(false), 1u);
    // Ties the row order to the type numbers: the type found for the assigned residue must equal
    // the loop index.
    EXPECT_EQ(chain->firstResidue->residueType, type) << row.residue;
    // ResidueTemplate and the table give the same template.
    std::unique_ptr<Chain> byType(ResidueTemplate(static_cast<ResidueType>(type)));
    EXPECT_EQ(AtomNames(*byType), expected);
    EXPECT_EQ(AtomNames(*table[type]), expected);
    // The two must be separate objects, because byType deletes its chain at the end of the pass
    // and table[type] is deleted by hand; a shared pointer would be freed twice.
    EXPECT_NE(table[type], byType.get());
    // Exact equality of one coordinate shows that both routes place the first atom at the same x,
    // which matching names alone would not show.
    EXPECT_EQ(table[type]->firstAtom->coord[0], byType->firstAtom->coord[0]);
    delete table[type];
  }
  delete[] table;
}

TEST(ResidueTemplates, DispatchGivesAlanineOutsideTheTwenty) {
  // 5 is alanine's own number and serves as the control; 20 is the first value past the table, and
  // the negative values cover the other side of the range.
  for (int type : {5, 20, 21, 23, 27, 28, 1000, -1, -32768}) {
    std::unique_ptr<Chain> chain(ResidueTemplate(static_cast<ResidueType>(type)));
    // Five atoms are the four of the backbone plus CB.
    EXPECT_EQ(chain->atomCount, 5u) << type;
    EXPECT_STREQ(chain->firstAtom->resName, "ALA") << type;
  }
  // ALA's CA lies 0.3 A from the origin; GLY has no CB, and its CA is the
  // side-chain reference.
  std::unique_ptr<Chain> alanine(AlanineTemplate());
  const Atom* ca = NamedAtom(*alanine, " CA ");
  // With CA at (0.213, 0.208, -0.013) the squares add up to about 0.0888, whose root is 0.298.
  EXPECT_NEAR(std::sqrt(ca->coord[0] * ca->coord[0] + ca->coord[1] * ca->coord[1] +
                        ca->coord[2] * ca->coord[2]),
              0.298, 0.001);
  std::unique_ptr<Chain> glycine(GlycineTemplate());
  for (const Atom* a = glycine->firstAtom; a != nullptr; a = a->next) {
    // HasAllFlags needs all bits of the mask, so an atom that shares only some bits with kMaskCB
    // does not count as a CB here.
    EXPECT_FALSE(HasAllFlags(a->flags, kMaskCB));
  }
  EXPECT_TRUE(HasAllFlags(NamedAtom(*glycine, " CA ")->flags, kFlagGlycineRef));
  // ILE's CG2 comes before CG1, and a search by flags tells them apart.
  std::unique_ptr<Chain> isoleucine(IsoleucineTemplate());
  const Atom* cg1 = NamedAtom(*isoleucine, " CG1");
  const Atom* cg2 = NamedAtom(*isoleucine, " CG2");
  EXPECT_TRUE(HasAllFlags(cg1->flags, AtomNameFlags(" CG1")));
  // This is the check that matters for the order: a search that takes the first atom holding all
  // the CG1 bits meets CG2 first and must pass over it.
  EXPECT_FALSE(HasAllFlags(cg2->flags, AtomNameFlags(" CG1")));
  EXPECT_TRUE(HasAllFlags(cg2->flags, AtomNameFlags(" CG2")));
}

// |C - D| = length and angle B-C-D, from the builders' internal coordinates
// and the angles their constructions give.
struct Bond {
  // Atom c is the vertex of the angle and one end of the measured bond. The distance from b to c
  // is not checked by the row, only the direction it gives.
  Chain* (*factory)();
  const char* b;
  const char* c;
  const char* d;
  double length;
  double angle;
};

TEST(ResidueTemplates, BuiltTemplatesHaveTheBuildersGeometry) {
  // Rows whose b is itself a branch atom, such as OD1-CG-OD2, fix how the two branches stand to
  // each other. In the flat groups the three angles at the centre add up to 360: 121.0 + 119.5 +
  // 119.5 for ASN, 118.0 + 118.0 + 124.0 for ASP.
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
    // A misspelt name in a row stops the test here, before a null atom reaches the geometry
    // helpers.
    ASSERT_TRUE(b && c && d) << chain->firstAtom->resName << bond.d;
    EXPECT_NEAR(Distance(c, d), bond.length, 0.01) << chain->firstAtom->resName << bond.d;
    // Half a degree still separates 113.5 from 115.0. The 0.01 allowed for lengths is coarser: it
    // does not tell 1.528 from 1.53.
    EXPECT_NEAR(AngleDegrees(b, c, d), bond.angle, 0.5)
        << chain->firstAtom->resName << bond.b << bond.c << bond.d;
  }
  // The built templates share the ALA backbone and CB.
  std::unique_ptr<Chain> alanine(AlanineTemplate());
  for (Chain* (*factory)() : {CysteineTemplate, ArginineTemplate, ValineTemplate}) {
    std::unique_ptr<Chain> chain(factory());
    for (const char* name : {" N  ", " CA ", " C  ", " O  ", " CB "}) {
      // The chains are compared where they stand, without superposing them, so a template of the
      // right shape but moved or turned fails.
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
  // The list includes CA-CB, so it suits only templates that have a CB; glycine could not be added
  // to the rows below.
  const std::vector<std::pair<const char*, const char*>> backbone = {
      {" N  ", " CA "}, {" CA ", " C  "}, {" C  ", " O  "}, {" CA ", " CB "}};
  // Each ring is listed with its closing bonds, six for PHE and five for HIS. TRP's two rings
  // share CD2-CE2, which is listed once. ALA has no bonds of its own beyond the common list.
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
    // A fresh copy for each template, so that one residue's ring bonds do not carry over to the
    // next.
    std::vector<std::pair<const char*, const char*>> pairs = backbone;
    pairs.insert(pairs.end(), bonds.pairs.begin(), bonds.pairs.end());
    for (const auto& [a, b] : pairs) {
      const double d = Distance(NamedAtom(*chain, a), NamedAtom(*chain, b));
      // The lower limit lies just under the C-O bond, 1.23 in PHE. The upper one excludes atoms
      // that are not bonded: PHE's CG and CE1, two bonds apart, are 2.48 from each other.
      EXPECT_GT(d, 1.2) << chain->firstAtom->resName << a << b;
      EXPECT_LT(d, 1.65) << chain->firstAtom->resName << a << b;  // PHE, TYR CA-CB: 1.60
    }
  }
}

// The measured templates atom by atom, in creation order, at the
// coordinates of the table they were taken from.
TEST(ResidueTemplates, MeasuredTemplatesHoldTheirCoordinates) {
  struct Row {
    Chain* (*factory)();
    const char* atom;
    double x, y, z;
  };
  // The rows of one template must stay together and follow its creation order. The loop starts a
  // new chain whenever the factory changes, so a split group would begin again at the first atom.
  const Row rows[] = {
      {PhenylalanineTemplate, " N  ", 51.630, -0.271, 20.444},
      {PhenylalanineTemplate, " CA ", 53.119, -0.306, 20.517},
      {PhenylalanineTemplate, " C  ", 53.476, -0.964, 21.871},
      {PhenylalanineTemplate, " O  ", 52.671, -0.877, 22.802},
      {PhenylalanineTemplate, " CB ", 53.821, 1.128, 20.369},
      {PhenylalanineTemplate, " CG ", 54.132, 1.702, 18.938},
      {PhenylalanineTemplate, " CD1", 54.592, 3.024, 18.745},
      {PhenylalanineTemplate, " CD2", 53.954, 0.890, 17.803},
      {PhenylalanineTemplate, " CE1", 54.875, 3.534, 17.445},
      {PhenylalanineTemplate, " CE2", 54.230, 1.376, 16.489},
      {PhenylalanineTemplate, " CZ ", 54.691, 2.706, 16.311},
      {AlanineTemplate, " N  ", -0.251, -1.174, -0.229},
      {AlanineTemplate, " CA ", 0.213, 0.208, -0.013},
      {AlanineTemplate, " C  ", 1.745, 0.063, 0.027},
      {AlanineTemplate, " O  ", 2.170, -1.063, 0.292},
      {AlanineTemplate, " CB ", -0.364, 0.835, 1.305},
      {HistidineTemplate, " N  ", 54.646, -1.618, 21.979},
      {HistidineTemplate, " CA ", 55.273, -2.356, 23.113},
      {HistidineTemplate, " C  ", 56.800, -2.144, 22.945},
      {HistidineTemplate, " O  ", 57.233, -1.955, 21.801},
      {HistidineTemplate, " CB ", 54.873, -3.893, 23.094},
      {HistidineTemplate, " CG ", 55.348, -4.698, 24.336},
      {HistidineTemplate, " ND1", 54.947, -4.402, 25.623},
      {HistidineTemplate, " CD2", 56.175, -5.765, 24.438},
      {HistidineTemplate, " CE1", 55.506, -5.254, 26.462},
      {HistidineTemplate, " NE2", 56.256, -6.090, 25.770},
      {TryptophanTemplate, " N  ", 45.293, 1.363, 17.211},
      {TryptophanTemplate, " CA ", 46.786, 1.437, 17.274},
      {TryptophanTemplate, " C  ", 47.221, 0.682, 18.562},
      {TryptophanTemplate, " O  ", 46.376, 0.543, 19.452},
      {TryptophanTemplate, " CB ", 47.313, 2.943, 17.272},
      {TryptophanTemplate, " CG ", 48.853, 3.079, 17.048},
      {TryptophanTemplate, " CD1", 49.821, 3.151, 18.015},
      {TryptophanTemplate, " CD2", 49.539, 3.155, 15.790},
      {TryptophanTemplate, " NE1", 51.062, 3.265, 17.439},
      {TryptophanTemplate, " CE2", 50.925, 3.270, 16.075},
      {TryptophanTemplate, " CE3", 49.120, 3.135, 14.443},
      {TryptophanTemplate, " CZ2", 51.908, 3.368, 15.053},
      {TryptophanTemplate, " CZ3", 50.101, 3.233, 13.411},
      {TryptophanTemplate, " CH2", 51.477, 3.348, 13.733},
      {TyrosineTemplate, " N  ", 48.474, 0.189, 18.659},
      {TyrosineTemplate, " CA ", 49.244, -0.463, 19.766},
      {TyrosineTemplate, " C  ", 50.755, -0.343, 19.424},
      {TyrosineTemplate, " O  ", 51.098, -0.324, 18.241},
      {TyrosineTemplate, " CB ", 48.867, -2.001, 20.048},
      {TyrosineTemplate, " CG ", 47.629, -2.372, 20.944},
      {TyrosineTemplate, " CD1", 47.226, -3.709, 21.057},
      {TyrosineTemplate, " CD2", 46.906, -1.386, 21.651},
      {TyrosineTemplate, " CE1", 46.124, -4.081, 21.852},
      {TyrosineTemplate, " CE2", 45.783, -1.747, 22.464},
      {TyrosineTemplate, " CZ ", 45.408, -3.103, 22.551},
      {TyrosineTemplate, " OH ", 44.332, -3.497, 23.317},
  };
  // Three variables carry the walk from row to row: the factory in use, the chain that owns the
  // atoms, and the atom the last row was compared with.
  Chain* (*current)() = nullptr;
  std::unique_ptr<Chain> chain;
  const Atom* atom = nullptr;
  for (const Row& row : rows) {
    if (row.factory != current) {
      // Runs before the reset below, while atom still points into the previous chain. After PHE's
      // CZ row, for example, next must be null when the first ALA row arrives. On the very first
      // row atom is null and there is nothing to check.
      EXPECT_TRUE(atom == nullptr || atom->next == nullptr) << "more atoms than rows";
      current = row.factory;
      chain.reset(row.factory());
      atom = chain->firstAtom;
    } else {
      // One step for each row, so a missing or extra atom shifts all the later comparisons of that
      // template.
      atom = atom->next;
    }
    // Catches a template with fewer atoms than rows, and has to come before the trace line, which
    // reads atom->resName.
    ASSERT_NE(atom, nullptr) << row.atom;
    SCOPED_TRACE(std::string(atom->resName) + row.atom);
    EXPECT_STREQ(atom->name, row.atom);
    // Compared without tolerance: the template must hold the very double that the literal here
    // gives, so shifting or rotating the stored coordinates would fail.
    EXPECT_EQ(atom->coord[0], row.x);
    EXPECT_EQ(atom->coord[1], row.y);
    EXPECT_EQ(atom->coord[2], row.z);
  }
  // The last template has no following row to trigger the check for leftover atoms, so it is made
  // here.
  EXPECT_EQ(atom->next, nullptr);
}

}  // namespace
}  // namespace pelorvaine
