// Tests of the template backbone model: aligned positions carry the
// template's backbone atoms, every other query position a placeholder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dynamic/smith_waterman.h"
#include "pdbrecord/pdb_chain.h"
#include "tests/pdbrecord/record_fixtures.h"
#include "tests/support/captured_diagnostics.h"

namespace pelorvaine {
namespace {

using testing::ResidueAtom;

using TemplateBackboneModel = testing::DiagnosticsTest;

PdbAtom OfChain(PdbAtom atom, char chainID) {
  atom.setChainID(chainID);
  return atom;
}

// Three residues of chain T: ALA 10 with its backbone out of the usual
// order among a side-chain atom and a hydrogen, GLY 11, and SER 12B with
// side-chain atoms only.
PdbChain Template() {
  PdbChain chain;
  const PdbAtom atoms[] = {
      ResidueAtom(1, " CA ", "ALA", 10), ResidueAtom(2, " N  ", "ALA", 10),
      ResidueAtom(3, " CB ", "ALA", 10), ResidueAtom(4, " C  ", "ALA", 10),
      ResidueAtom(5, " H  ", "ALA", 10), ResidueAtom(6, " O  ", "ALA", 10),
      ResidueAtom(7, " N  ", "GLY", 11), ResidueAtom(8, " CA ", "GLY", 11),
      ResidueAtom(9, " C  ", "GLY", 11), ResidueAtom(10, " O  ", "GLY", 11),
      ResidueAtom(11, " CB ", "SER", 12, ' ', 'B'), ResidueAtom(12, " OG ", "SER", 12, ' ', 'B'),
  };
  for (const PdbAtom& atom : atoms) chain.addPdbAtom(OfChain(atom, 'T'));
  return chain;
}

// Template of 3 against a query of 6, best cell (3, 5): SER 12B with query
// 5, query 4 against a gap, GLY 11 against a gap, ALA 10 with query 3; the
// path starts at (0, 2).
void AlignByHand(SmithWaterman& sw) {
  sw.setMatrixSizes(4, 7);
  sw.traceBack(3, 5) = ALIGNED_PAIR;
  sw.traceBack(2, 4) = ALIGNED_QUERY_GAP;
  sw.traceBack(2, 3) = ALIGNED_TEMPLATE_GAP;
  sw.traceBack(1, 3) = ALIGNED_PAIR;
  sw.setXCoord(3);
  sw.setYCoord(5);
}

std::vector<std::string> AtomNames(const PdbResidue& residue) {
  std::vector<std::string> names;
  for (unsigned long j = 0; j < residue.noOfPdbAtoms(); ++j) {
    names.push_back(residue.pdbAtom(j)->name());
  }
  return names;
}

void ExpectPlaceholder(const PdbResidue& residue, std::int32_t position) {
  EXPECT_EQ(residue.noOfPdbAtoms(), 0u) << position;
  EXPECT_EQ(residue.chainID(), 'T') << position;
  EXPECT_EQ(residue.iCode(), 'X') << position;
  EXPECT_EQ(residue.resName(), "") << position;
  EXPECT_EQ(residue.resSeq(), 0) << position;
  EXPECT_EQ(residue.altLoc(), ' ') << position;
  EXPECT_EQ(residue.equivalence(), position);
}

TEST_F(TemplateBackboneModel, AlignedPositionsTakeTheTemplateBackbone) {
  SmithWaterman sw;
  AlignByHand(sw);
  const PdbChain templateChain = Template();
  const PdbChain untouched = templateChain;
  PdbChain model;
  ASSERT_EQ(sw.buildBackboneModel(templateChain, model), 1);
  EXPECT_TRUE(templateChain == untouched);
  EXPECT_EQ(model.chainID(), 'T');
  ASSERT_EQ(model.noOfPdbResidues(), 6u);

  const PdbResidue& alanine = *model.pdbResidue(2);
  ASSERT_EQ(AtomNames(alanine), (std::vector<std::string>{" CA ", " N  ", " C  ", " O  "}));
  EXPECT_EQ(alanine.resName(), "ALA");
  EXPECT_EQ(alanine.resSeq(), 10);
  EXPECT_EQ(alanine.iCode(), ' ');
  EXPECT_EQ(alanine.chainID(), 'T');
  EXPECT_EQ(alanine.equivalence(), 3);
  EXPECT_TRUE(*alanine.pdbAtom(3) == *templateChain.pdbResidue(0)->pdbAtom(5));

  // SER 12B is aligned but has no backbone atom: a placeholder at its place.
  for (std::int32_t position : {1, 2, 4, 5, 6}) {
    ExpectPlaceholder(*model.pdbResidue(position - 1), position);
  }
  EXPECT_EQ(Diagnostics(), "");
}

TEST_F(TemplateBackboneModel, NoAlignmentGivesPlaceholdersOnly) {
  SmithWaterman sw;
  AlignByHand(sw);
  sw.setXCoord(0);
  sw.setYCoord(0);
  PdbChain model;
  ASSERT_EQ(sw.buildBackboneModel(Template(), model), 1);
  ASSERT_EQ(model.noOfPdbResidues(), 6u);
  for (std::int32_t position = 1; position <= 6; ++position) {
    ExpectPlaceholder(*model.pdbResidue(position - 1), position);
  }
}

// An empty query gives an empty model, also from a trace matrix without
// columns, which has no cell to walk from.
TEST_F(TemplateBackboneModel, EmptyQueryGivesAnEmptyModel) {
  for (unsigned long columns : {1ul, 0ul}) {
    SmithWaterman sw;
    sw.setMatrixSizes(4, columns);
    PdbChain model = Template();
    ASSERT_EQ(sw.buildBackboneModel(Template(), model), 1) << columns;
    EXPECT_EQ(model.exists(), 0) << columns;
  }
}

TEST_F(TemplateBackboneModel, TemplateOfTheWrongLengthIsRefused) {
  SmithWaterman sw;
  AlignByHand(sw);
  PdbChain shortTemplate = Template();
  shortTemplate.removePdbResidue(2);
  PdbChain model;
  model.addPdbAtom(ResidueAtom(1, " CA ", "LYS", 1));
  const PdbChain before = model;
  EXPECT_EQ(sw.buildBackboneModel(shortTemplate, model), 0);
  EXPECT_EQ(Diagnostics(),
            "Error: templatePdbChain.noOfPdbResidues() == 2, and (traceBackMatrix_.xSize() - 1) "
            "== 3 do not match\n");
  EXPECT_TRUE(model == before);
}

// The model may replace the template it is built from.
TEST_F(TemplateBackboneModel, TemplateMayBeTheOutputChain) {
  SmithWaterman sw;
  AlignByHand(sw);
  PdbChain chain = Template();
  ASSERT_EQ(sw.buildBackboneModel(chain, chain), 1);
  ASSERT_EQ(chain.noOfPdbResidues(), 6u);
  EXPECT_EQ(AtomNames(*chain.pdbResidue(2)),
            (std::vector<std::string>{" CA ", " N  ", " C  ", " O  "}));
  ExpectPlaceholder(*chain.pdbResidue(4), 5);
}

}  // namespace
}  // namespace pelorvaine
