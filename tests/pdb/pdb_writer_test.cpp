// Tests of PDB text output: the full and short ATOM records, and the chain,
// PDB and residue blocks compared with whole expected texts.
#include "pdb/pdb_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "pdb/atom.h"
#include "pdb/chain.h"
#include "pdb/containers.h"
#include "support/strings.h"

namespace pelorvaine {
namespace {

// Feeds fixed values to the line formatters and to the stream operators of Chain, PDB and Residue,
// then checks the exact characters that come back. The line tests go through FullLine, which holds
// atom name, residue and chain fixed, so that a test varies just serial, coordinates, occupancy,
// temperature and the trailing texts. The block tests share SmallChain; a change to its atoms has
// to be matched in kSmallChainAtoms and in the residue test, which spells out its own lines. Every
// test builds its own objects, so their order does not matter.
FullAtom* MakeFullAtom(double x, double y, double z, const char* name, const char* resName,
                       short resSeq) {
  const double xyz[3] = {x, y, z};
  return new FullAtom(xyz, name, resName, resSeq, ' ');
}

std::string FullLine(int serial, double x, double y, double z, double occupancy,
                     double temperature, const char* segment = "", const char* element = " C",
                     const char* charge = "") {
  // The returned string is a copy that ends at the terminator, so its size counts the newline but
  // not the NUL.
  char line[kFullAtomLineSize];
  FormatFullAtomLine(line, sizeof line, serial, " CA ", "ALA", 7, ' ', x, y, z, ' ', 'A',
                     occupancy, temperature, segment, element, charge);
  return line;
}

TEST(FullAtomLine, ValuesThatFitGiveTheEightyColumnLayout) {
  // 12.3456 rounds to 12.346 and is right-aligned in its eight columns; the text is 80 columns and
  // the newline.
  EXPECT_EQ(FullLine(12, 12.3456, -1.5, 0.0, 1.0, 23.45, "SEG1", " C", "2-"),
            "ATOM     12  CA  ALA A   7      12.346  -1.500   0.000  1.00 23.45      SEG1 C2-\n");
}

TEST(FullAtomLine, CoordinatesAreCutAfterEightCharacters) {
  // Five digits before the point, or a negative value with four, keep only
  // two of the three decimals: the last digit is dropped, not rounded.
  const std::string line = FullLine(1, 12345.6789, -1234.5678, 999.9996, 1.0, 0.0);
  // Offset 30 with length 24 spans the three coordinate fields. 999.9996 rounds up to 1000.000,
  // which fills its eight characters exactly and loses nothing.
  EXPECT_EQ(line.substr(30, 24), "12345.67-1234.561000.000");
  // Eighty columns and the newline: the cuts keep all later fields in place.
  EXPECT_EQ(line.size(), 81u);
}

TEST(FullAtomLine, WideValuesStayInsideTheBuffer) {
  // A temperature factor of 123456 is two characters wider than its field:
  // the line grows, it does not overrun.
  EXPECT_EQ(FullLine(1, 0, 0, 0, 1.0, 123456.0),
            "ATOM      1  CA  ALA A   7       0.000   0.000   0.000  1.00123456.00           C  \n");
  // In fixed notation 1e300 has 301 digits before the point, so occupancy and temperature alone
  // would need more than 600 characters. The line must still end in a newline.
  const std::string huge = FullLine(1, 0, 0, 0, 1e300, -1e300);
  EXPECT_LT(huge.size(), kFullAtomLineSize);
  EXPECT_EQ(huge.back(), '\n');
  // A caller's smaller buffer is respected too.
  char small[90];
  // The fill makes a write past the given size visible: an untouched byte stays x.
  std::memset(small, 'x', sizeof small);
  // The size passed is 82 although the array has 90 bytes. 81 characters and the NUL take indexes
  // 0 to 81, so index 82 is the first byte that must keep its x.
  FormatFullAtomLine(small, 82, 1, " CA ", "ALA", 7, ' ', 0, 0, 0, ' ', 'A', 1e300, 0.0, "", "",
                     "");
  EXPECT_EQ(std::strlen(small), 81u);
  EXPECT_EQ(small[82], 'x');
}

// Seven digits are two more than the serial field holds, so the text up to and including x moves
// two columns right. The y text still starts at offset 38 and covers the end of x: 1.000 shows as
// 1.0, while y, z and the rest stand in their usual columns.
TEST(FullAtomLine, LargeSerialIsOverwrittenByTheYText) {
  const std::string line = FullLine(1234567, 1.0, 2.0, 3.0, 1.0, 0.0);
  EXPECT_EQ(line, "ATOM  1234567  CA  ALA A   7       1.0   2.000   3.000  1.00  0.00           C  \n");
}

TEST(ShortAtomLine, HoldsCoordinatesOnly) {
  char line[kAtomLineSize];
  // The chain column stays blank and the line ends after z. The number -12 is right-aligned in
  // four columns, with the insertion code B directly behind it.
  FormatAtomLine(line, sizeof line, 3, " N  ", "GLY", -12, 'B', 1.0, -22.25, 333.125);
  EXPECT_STREQ(line, "ATOM      3  N   GLY   -12B      1.000 -22.250 333.125\n");
}

TEST(ShortAtomLine, PrintedFormMatchesTheBufferForm) {
  ::testing::internal::CaptureStdout();
  // Both functions print to standard output, so one capture holds both lines in call order.
  PrintAtomLine(3, " N  ", "GLY", 12, ' ', 1.0, 2.0, 3.0);
  PrintFullAtomLine(12, " CA ", "ALA", 7, ' ', 12.3456, -1.5, 0.0, ' ', 'A', 1.0, 23.45, "SEG1",
                    " C", "2-");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "ATOM      3  N   GLY    12       1.000   2.000   3.000\n"
            "ATOM     12  CA  ALA A   7      12.346  -1.500   0.000  1.00 23.45      SEG1 C2-\n");
}

// Two residues: a FullAtom with its own fields, plain atoms, and a centroid
// pseudo-atom that the chain block leaves out.
std::unique_ptr<Chain> SmallChain() {
  auto chain = std::make_unique<Chain>();
  chain->chainID = 'B';
  FullAtom* n = MakeFullAtom(1.0, 2.0, 3.0, " N  ", "ALA", 5);
  n->altLoc = 'A';
  n->occupancy = 0.5;
  n->tempFactor = 12.5;
  n->chainID = 'Z';  // the chain's own identifier is written instead
  // Two characters and the terminator are copied, so element needs room for at least three bytes.
  std::strcpy(n->element, " N");
  chain->AppendAtom(n);
  const double ca[3] = {2.5, 2.0, 3.0};
  chain->AppendAtom(new Atom(ca, " CA ", "ALA", 5, ' '));
  const double xx[3] = {9.0, 9.0, 9.0};
  chain->AppendAtom(new Atom(xx, " XX ", "ALA", 5, ' '));
  const double h[3] = {-4.0, 0.0, 10.0};
  chain->AppendAtom(new Atom(h, "1H  ", "GLY", 6, 'A'));
  return chain;
}

// The plain atoms show occupancy 1.00, temperature 0.00 and, as element, the first two characters
// of their name: " CA " gives " C" and "1H  " gives "1H". The XX atom has no line and uses up no
// serial, so the atom after it is number 3.
const char* const kSmallChainAtoms =
    "ATOM      1  N  AALA B   5       1.000   2.000   3.000  0.50 12.50           N  \n"
    "ATOM      2  CA  ALA B   5       2.500   2.000   3.000  1.00  0.00           C  \n"
    "ATOM      3 1H   GLY B   6A     -4.000   0.000  10.000  1.00  0.00          1H  \n"
    "TER\n";

TEST(ChainBlock, BareChainWritesResiduesAndAtomsOnly) {
  auto chain = SmallChain();
  std::ostringstream out;
  out << *chain;
  // Atoms is 4 although three ATOM lines follow, because the count includes the pseudo-atom.
  // Fields left unset, such as the file name, give no header line.
  EXPECT_EQ(out.str(), std::string("REMARK  99  Residues : 2\n"
                                   "REMARK  99  Atoms    : 4\n") +
                           kSmallChainAtoms);
}

TEST(ChainBlock, HeaderLinesAndPresentTermsOnly) {
  auto chain = SmallChain();
  // This number is what the Chain ID line shows; the letter B appears in the ATOM lines.
  chain->chainNumber = 7;
  ReplaceString(chain->fileName, "models/m1.pdb");
  chain->iterations = 3;
  chain->refine = 2;
  chain->temperature = 0.25;
  chain->stats = std::make_unique<ChainStats>();
  chain->stats->Energy = -12.5;
  chain->stats->Age = 2.5;
  chain->stats->RoG = 14.0;  // no bit: not written
  chain->stats->TM = 0.625;
  // RoG shows that a value by itself is not enough: a term needs its bit in a mask to be written.
  chain->stats->firstMask = 0x2000;
  // The stream's default six significant digits turn this into -0.333333.
  chain->stats->LJ = -1.0 / 3.0;
  chain->stats->secondMask = 0x400;
  std::ostringstream out;
  out << *chain;
  EXPECT_EQ(out.str(), std::string("REMARK  99  Chain ID : 7\n"
                                   "REMARK  99  Residues : 2\n"
                                   "REMARK  99  Atoms    : 4\n"
                                   "REMARK  99  File     : models/m1.pdb\n"
                                   "REMARK  99  Iters    : 3\n"
                                   "REMARK  99  Refine   : 2\n"
                                   "REMARK  99  T\t     : 0.25\n"
                                   "REMARK  99  Energy   : -12.5\n"
                                   "REMARK  99  Age      : 2.5\n"
                                   "REMARK  99  TM       : 0.625\n"
                                   "REMARK  99  LJ       : -0.333333\n") +
                           kSmallChainAtoms);
}

TEST(ChainBlock, OnlyPseudoAtomsWriteNoTer) {
  Chain chain;
  const double xx[3] = {1.0, 1.0, 1.0};
  chain.AppendAtom(new Atom(xx, " XX ", "LEU", 1, ' '));
  std::ostringstream out;
  out << chain;
  // The pseudo-atom counts in both totals, yet it gives no ATOM line.
  EXPECT_EQ(out.str(), "REMARK  99  Residues : 1\nREMARK  99  Atoms    : 1\n");
}

TEST(PdbBlock, HeaderThenEveryChain) {
  PDB pdb;
  pdb.id = 4;
  ReplaceString(pdb.fileName, "a.pdb");
  // Without release the temporary unique_ptr would delete the chain at the end of this statement
  // and leave pdb with a dangling pointer.
  pdb.AppendChain(SmallChain().release());
  std::ostringstream out;
  out << pdb;
  // The residue and atom counts appear once, after the chain count, and are not repeated before
  // the atoms.
  EXPECT_EQ(out.str(), std::string("REMARK  99  PDB ID   : 4\n"
                                   "REMARK  99  File     : a.pdb\n"
                                   "REMARK  99  Chains   : 1\n"
                                   "REMARK  99  Residues : 2\n"
                                   "REMARK  99  Atoms    : 4\n") +
                           kSmallChainAtoms);
}

TEST(ResidueBlock, AtomsOfTheResidueWithBlankChainIdentifier) {
  auto chain = SmallChain();
  // The residues must be assigned before they are indexed below, so a failure here ends the test.
  ASSERT_EQ(chain->AssignResidues(false, false), 1);
  Residue& first = chain->residues[0];
  first.rotamerNumber = 3;
  std::ostringstream out;
  out << first << chain->residues[1];
  // Unlike the chain block, this one writes the XX atom. Serials start again at 1 in each residue,
  // each closes with its own TER, and the Rotamer line appears just where a number was set.
  EXPECT_EQ(out.str(),
            "REMARK  99  Residue  : 0\n"
            "REMARK  99  Rotamer  : 3\n"
            "ATOM      1  N  AALA     5       1.000   2.000   3.000  0.50 12.50           N  \n"
            "ATOM      2  CA  ALA     5       2.500   2.000   3.000  1.00  0.00           C  \n"
            "ATOM      3  XX  ALA     5       9.000   9.000   9.000  1.00  0.00           X  \n"
            "TER\n"
            "REMARK  99  Residue  : 1\n"
            "ATOM      1 1H   GLY     6A     -4.000   0.000  10.000  1.00  0.00          1H  \n"
            "TER\n");
  // A residue without atoms writes nothing at all, neither header nor TER.
  Residue empty;
  std::ostringstream nothing;
  nothing << empty;
  EXPECT_EQ(nothing.str(), "");
}

}  // namespace
}  // namespace pelorvaine
