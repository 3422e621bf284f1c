// Tests of chain validation (each check bit, stopping and reporting rules,
// residue removal) and of the radius of gyration, also on a real protein
// against a direct computation.
#include "pdb/chain_check.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "pdb/atom.h"
#include "pdb/backbone_records.h"
#include "pdb/chain.h"
#include "pdb/containers.h"
#include "pdb/pdb_reader.h"
#include "support/logger.h"
#include "tests/pdb/file_fixtures.h"
#include "tests/support/process_state.h"

namespace pelorvaine {
namespace {

// Exercises chain validation and the radius of gyration on small chains with hand-picked
// coordinates, and the radius also on a protein file. The validation tests build a chain with Add
// and AddResidue, run it through RunCheck, and compare the return value, the exact text on stderr
// and, where it matters, the residues or atoms left in the chain. Check may change the chain it is
// given, by removing residues or adding atoms, so most cases build a new one. The radius tests
// compare with values worked out by hand or by a separate sum.
void Add(Chain& chain, const char* name, const char* residue, short number, double x,
         double y = 0.0, double z = 0.0, char iCode = ' ') {
  const double xyz[3] = {x, y, z};
  chain.AppendAtom(new Atom(xyz, name, residue, number, iCode));
}

// A backbone residue (N, CA, C, O and, unless glycine, CB) around x.
void AddResidue(Chain& chain, const char* residue, short number, double x, bool withO = true,
                bool withCB = true) {
  // The order N, CA, C, O, CB is relied on by tests that step from C back to CA or expect CB right
  // after C. The offsets put C at x + 1 and N at x - 1, so the link between two residues is their
  // spacing minus 2.
  Add(chain, " N  ", residue, number, x - 1.0, 0.5);
  Add(chain, " CA ", residue, number, x);
  Add(chain, " C  ", residue, number, x + 1.0, 0.5);
  if (withO) Add(chain, " O  ", residue, number, x + 1.0, 1.7);
  if (withCB && std::string(residue) != "GLY") Add(chain, " CB ", residue, number, x, -1.5);
}

// Holds what one check returned together with what it wrote: errors has the stderr text and output
// the stdout text.
struct CheckOutcome {
  int result;
  std::string errors;
  std::string output;
};

// The defaults ask for no minimum number of C-alphas, allow residue numbers to rise by 1 and give
// no template. The chain is passed on by reference, so changes made by the check stay in the
// caller's chain.
CheckOutcome RunCheck(Chain& chain, PdbReadOptions options, const char* templateSeq = nullptr,
                      unsigned minCalpha = 0, unsigned maxGap = 1) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int result = chain.Check(options, templateSeq, minCalpha, maxGap);
  // GoogleTest permits one active capture per stream, so both must be collected before the next
  // call can start its own.
  std::string errors = ::testing::internal::GetCapturedStderr();
  return {result, errors, ::testing::internal::GetCapturedStdout()};
}

// Lists the residue numbers in chain order, each followed by a blank, such as "1 3 ". Only a
// change from the previous atom counts: insertion codes are ignored, and a number that comes back
// later is listed again.
std::string Residues(const Chain& chain) {
  std::string text;
  const Atom* previous = nullptr;
  for (const Atom* atom = chain.firstAtom; atom != nullptr; atom = atom->next) {
    if (previous == nullptr || previous->resSeq != atom->resSeq) {
      text += std::to_string(atom->resSeq) + " ";
    }
    previous = atom;
  }
  return text;
}

// The check reports through the logger, measures against the process-wide
// radius limit, and its repairs fill the side-chain placement slot.
using ChainCheck = testing::KeptStateTest<testing::KeptLogger, testing::KeptRadiusOfGyrationLimit,
                                          testing::KeptSideChainPlacement>;

TEST_F(ChainCheck, EmptyChainPassesWhateverTheOptions) {
  for (PdbReadOptions options : {0u, 0xFFFFu, kReadAddCentroids, kReadAddAmideH}) {
    Chain chain;
    // No C-alphas against a minimum of 5 would otherwise be a failure; an empty chain returns 1
    // before that matters.
    CheckOutcome outcome = RunCheck(chain, options, "AAA", 5, 0);
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.errors, "");
    EXPECT_EQ(chain.atomCount, 0u);
  }
}

TEST_F(ChainCheck, WithoutATestBitNothingIsChecked) {
  Chain chain;
  Add(chain, " CA ", "ALA", 10, 0.0);
  Add(chain, " CA ", "ALA", 30, 50.0, 0.0, 0.0, 'B');
  Add(chain, " CA ", "ALA", 30, 50.0, 0.0, 0.0, 'B');
  // The chain would break each of these three rules: the numbers jump from 10 to 30, the codes are
  // blank and 'B', and atoms 50 A apart give a radius far above the limit. These bits choose tests
  // but do not start the check.
  const CheckOutcome outcome =
      RunCheck(chain, kReadGapCheck | kReadOneInsertionCode | kReadRadiusOfGyrationCheck);
  EXPECT_EQ(outcome.result, 1);
  EXPECT_EQ(outcome.errors, "");
}

TEST_F(ChainCheck, BackboneCompleteness) {
  struct Case {
    PdbReadOptions options;
    // At verbosity 2 the message names the missing atom for residue 2, while the last residue
    // still gets the general wording.
    int verbosity;
    int result;
    std::string errors;
    // Incomplete residues are removed in strict mode too, although the chain then fails. When the
    // check stops early, residue 4 has not been reached and stays.
    std::string residuesLeft;
  };
  // Residue 2 lacks its O, residue 4 (the last) too.
  const Case cases[] = {
      {kReadTolerantBackbone, 1, 1,
       "ERROR : Chain 'A' missing N, C or O @ position 2\n"
       "ERROR : Chain 'A' missing N, C or O @ position 4\n",
       "1 3 "},
      {kReadTolerantBackbone, 2, 1,
       "ERROR : Chain 'A' missing O @ position 2\n"
       "ERROR : Chain 'A' missing N, C or O @ position 4\n",
       "1 3 "},
      {kReadStrictBackbone | kReadReportAll, 1, 0,
       "ERROR : Chain 'A' missing N, C or O @ position 2\n"
       "ERROR : Chain 'A' missing N, C or O @ position 4\n",
       "1 3 "},
      // Without 0x20 the check stops after the atom at which it failed.
      {kReadStrictBackbone, 1, 0, "ERROR : Chain 'A' missing N, C or O @ position 2\n",
       "1 3 4 "},
      // C-alpha mode: a residue that has its C-alpha is not checked further.
      {kReadTolerantBackbone | kReadCalphaOnly, 1, 1, "", "1 2 3 4 "},
  };
  for (const Case& c : cases) {
    Chain chain;
    chain.chainID = 'A';
    AddResidue(chain, "ALA", 1, 0.0);
    AddResidue(chain, "ALA", 2, 3.8, false);
    AddResidue(chain, "GLY", 3, 7.6);
    AddResidue(chain, "SER", 4, 11.4, false);
    // The level is a global that the check reads while it runs, so it is set just before the call
    // and put back to 1 straight after.
    verbosityLevel = c.verbosity;
    const CheckOutcome outcome = RunCheck(chain, c.options);
    verbosityLevel = 1;
    EXPECT_EQ(outcome.result, c.result) << std::hex << c.options;
    EXPECT_EQ(outcome.errors, c.errors) << std::hex << c.options;
    EXPECT_EQ(Residues(chain), c.residuesLeft) << std::hex << c.options;
  }
}

TEST_F(ChainCheck, RemovingAResidueIsReportedAtLevelOne) {
  Chain chain;
  chain.chainID = 'A';
  AddResidue(chain, "ALA", 1, 0.0);
  // Residue 2 has only its N. C and O are missing as well, but a single message naming CA is
  // expected, and the residue goes.
  Add(chain, " N  ", "ALA", 2, 3.0);
  AddResidue(chain, "ALA", 3, 7.6);
  verbosityLevel = 2;
  const CheckOutcome outcome = RunCheck(chain, kReadTolerantBackbone);
  verbosityLevel = 1;
  EXPECT_EQ(outcome.result, 1);
  // The error goes to stderr and the removal notice to stdout, which is why the two are compared
  // separately.
  EXPECT_EQ(outcome.errors, "ERROR : Chain 'A' missing CA @ position 2\n");
  EXPECT_EQ(outcome.output, "INFO  : Removing residue    2  from chain 'A'\n");
  EXPECT_EQ(Residues(chain), "1 3 ");
}

TEST_F(ChainCheck, MissingCBetaOfNonGlycine) {
  for (PdbReadOptions options : {kReadStrictBackbone, kReadTolerantBackbone}) {
    Chain chain;
    chain.chainID = 'A';
    AddResidue(chain, "GLY", 1, 0.0);
    // Residues 2 and 3 come without CB. Glycine 1 has none either but must not be reported.
    AddResidue(chain, "ALA", 2, 3.8, true, false);
    AddResidue(chain, "ALA", 3, 7.6, true, false);
    const CheckOutcome outcome = RunCheck(chain, options | kReadReportAll);
    EXPECT_EQ(outcome.errors, "ERROR : Chain 'A' missing CB @ position 2 - adding\n"
                              "ERROR : Chain 'A' missing CB @ position 3 - adding\n");
    // Strict mode prints the same "adding" text but builds nothing: three residues of four atoms
    // stay at 12, and the chain fails.
    if (options == kReadStrictBackbone) {
      EXPECT_EQ(outcome.result, 0);
      EXPECT_EQ(chain.atomCount, 12u);
      continue;
    }
    // Built, right after the residue's C, and the chain passes.
    EXPECT_EQ(outcome.result, 1);
    // The 12 atoms built above plus one CB for each of the two alanines.
    ASSERT_EQ(chain.atomCount, 14u);
    for (short residue : {2, 3}) {
      const Atom* c = chain.firstAtom;
      while (c->resSeq != residue || std::string(c->name) != " C  ") c = c->next;
      ASSERT_NE(c->next, nullptr);
      EXPECT_STREQ(c->next->name, " CB ");
      EXPECT_EQ(c->next->resSeq, residue);
      // Bonded to its C-alpha.
      const Atom* ca = c->prev;
      EXPECT_NEAR(Chain::Distance(ca, c->next), 1.53, 0.05);
    }
  }
}

TEST_F(ChainCheck, AmideHydrogensAndSideChainCentroids) {
  auto build = [](Chain& chain) {
    chain.chainID = 'Q';
    // A spacing of 3.0 leaves 1 A between the C of one residue and the N of the next.
    AddResidue(chain, "ALA", 1, 0.0);
    AddResidue(chain, "ALA", 2, 3.0);
    AddResidue(chain, "SER", 3, 6.0);
    Add(chain, " OG ", "SER", 3, 6.0, -2.9);  // a complete side chain: one centroid
  };
  // Counts atoms by their full four-character name, blanks included, so " H  " does not match
  // other hydrogens.
  auto count = [](const Chain& chain, const char* name) {
    int n = 0;
    for (const Atom* atom = chain.firstAtom; atom != nullptr; atom = atom->next) {
      n += std::string(atom->name) == name;
    }
    return n;
  };
  Chain hydrogens;
  build(hydrogens);
  EXPECT_EQ(RunCheck(hydrogens, kReadAddAmideH).result, 1);
  EXPECT_EQ(count(hydrogens, " H  "), 2);  // none for the first residue
  // Added also when the chain fails.
  Chain failing;
  build(failing);
  // Requiring ten C-alphas of a chain that has three makes it fail whatever its geometry.
  EXPECT_EQ(RunCheck(failing, kReadAddAmideH | kReadReportAll, nullptr, 10).result, 0);
  EXPECT_EQ(count(failing, " H  "), 2);

  Chain centroids;
  build(centroids);
  EXPECT_EQ(RunCheck(centroids, kReadAddCentroids).result, 1);
  // Three residues but one centroid: the two alanines, whose side chain is only CB, get none.
  EXPECT_EQ(count(centroids, " XX "), 1);
  // Only a chain that passes gets them.
  Chain refused;
  build(refused);
  EXPECT_EQ(RunCheck(refused, kReadAddCentroids | kReadReportAll, nullptr, 10).result, 0);
  EXPECT_EQ(count(refused, " XX "), 0);
}

TEST_F(ChainCheck, CalphaPairs) {
  struct Case {
    short first, second;
    double distance;
    PdbReadOptions options;
    unsigned maxGap;
    const char* errors;
  };
  // A falling number fails under any limit, as 10 - 9 does with 100, while a repeated number
  // passes even with 0. A gap equal to the limit is allowed: 10 - 12 is a step of 2. In the
  // distance rows 4.3 and 1.9 are out of range for numbers one apart in either direction, but 5 -
  // 7 at 9.0 passes because the numbers are not adjacent.
  const Case cases[] = {
      {10, 9, 3.8, kReadGapCheck, 100,
       "ERROR : Chain 'A' has adjacent residues exceeding gap 100: 10 - 9\n"},
      {10, 10, 3.8, kReadGapCheck, 0, ""},
      {10, 12, 3.8, kReadGapCheck, 1, "ERROR : Chain 'A' has adjacent residues exceeding gap 1: 10 - 12\n"},
      {10, 12, 3.8, kReadGapCheck, 2, ""},
      {5, 6, 4.3, kReadCalphaDistanceCheck, 1,
       "ERROR : Chain 'A' C-alpha distance outside range between residues: 5 - 6 (dist = 4.300)\n"},
      {6, 5, 1.9, kReadCalphaDistanceCheck, 1,
       "ERROR : Chain 'A' C-alpha distance outside range between residues: 6 - 5 (dist = 1.900)\n"},
      {5, 6, 3.8, kReadCalphaDistanceCheck, 1, ""},
      {5, 7, 9.0, kReadCalphaDistanceCheck, 1, ""},
  };
  for (const Case& c : cases) {
    Chain chain;
    chain.chainID = 'A';
    Add(chain, " CA ", "ALA", c.first, 0.0);
    Add(chain, " CA ", "ALA", c.second, c.distance);
    // 0x20 is what makes the tests run here.
    const CheckOutcome outcome = RunCheck(chain, c.options | kReadReportAll, nullptr, 0, c.maxGap);
    EXPECT_EQ(outcome.errors, c.errors) << c.first << "-" << c.second;
    // With these options a reported error also fails the chain, so the expected result follows
    // from whether the text is empty.
    EXPECT_EQ(outcome.result, c.errors[0] == '\0' ? 1 : 0);
  }
}

TEST_F(ChainCheck, PairsWithDifferentInsertionCodesAreNotMeasured) {
  Chain chain;
  Add(chain, " CA ", "ALA", 10, 0.0);
  // A step from 10 to 30 would exceed the default gap of 1; the blank code against 'A' is what
  // exempts the pair.
  Add(chain, " CA ", "ALA", 30, 1.0, 0.0, 0.0, 'A');
  EXPECT_EQ(RunCheck(chain, kReadGapCheck | kReadCalphaDistanceCheck | kReadReportAll).result, 1);
}

TEST_F(ChainCheck, InsertionCodesDuplicatesAndCalphaCount) {
  Chain chain;
  chain.chainID = 'H';
  // Three atoms share CA, residue 12 and a blank code, which makes three pairs. The last stands
  // after residue 13, so duplicates are found beyond direct neighbours, and the differing x values
  // show that position plays no part.
  Add(chain, " CA ", "ALA", 12, 0.0);
  Add(chain, " CA ", "ALA", 12, 0.1);
  Add(chain, " CA ", "ALA", 13, 3.8, 0.0, 0.0, 'X');
  Add(chain, " CA ", "ALA", 12, 0.2);
  const CheckOutcome outcome =
      RunCheck(chain, kReadDuplicateCheck | kReadOneInsertionCode | kReadReportAll, nullptr, 5);
  EXPECT_EQ(outcome.result, 0);
  // The count is checked only while nothing has failed: here it runs first.
  EXPECT_EQ(outcome.errors,
            "ERROR : Chain 'H' has too few C-alpha atoms: 4 < 5\n"
            "ERROR : Chain 'H' has multiple insertion codes: ' ' and 'X'\n"
            "ERROR : Chain 'H' has duplicate atoms:  CA   @ 12\n"
            "ERROR : Chain 'H' has duplicate atoms:  CA   @ 12\n"
            "ERROR : Chain 'H' has duplicate atoms:  CA   @ 12\n");
  // Without 0x20 the first failed step ends the check.
  EXPECT_EQ(RunCheck(chain, kReadDuplicateCheck | kReadOneInsertionCode, nullptr, 5).errors,
            "ERROR : Chain 'H' has too few C-alpha atoms: 4 < 5\n");
}

// Three copies of residues 1-3, as a file of three models gives them: nine
// pairs, met in file order by their later atom; the first five are shown,
// then their number. Atoms that differ in insertion code or name only are
// no duplicates.
TEST_F(ChainCheck, ManyDuplicatesShowTheFirstFewAndTheirCount) {
  // Each number occurs three times, giving 3 pairs, and 3 numbers make 9. The second copy yields
  // one pair each for 1, 2 and 3; in the third copy residue 1 matches two earlier atoms, which
  // completes the five shown as 1, 2, 3, 1, 1.
  Chain chain;
  chain.chainID = 'M';
  for (int copy = 0; copy < 3; ++copy) {
    for (short number = 1; number <= 3; ++number) Add(chain, " CA ", "ALA", number, copy);
    if (copy == 0) {
      // Each of these three occurs once and differs from " CA " of residue 1 in one respect only.
      // "CA" without its leading blank counts as another name.
      Add(chain, " CA ", "ALA", 1, 0.0, 0.0, 0.0, 'A');
      Add(chain, " CB ", "ALA", 1, 0.0);
      Add(chain, "CA", "ALA", 1, 0.0);
    }
  }
  const CheckOutcome outcome = RunCheck(chain, kReadDuplicateCheck | kReadReportAll);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.errors,
            "ERROR : Chain 'M' has duplicate atoms:  CA   @ 1\n"
            "ERROR : Chain 'M' has duplicate atoms:  CA   @ 2\n"
            "ERROR : Chain 'M' has duplicate atoms:  CA   @ 3\n"
            "ERROR : Chain 'M' has duplicate atoms:  CA   @ 1\n"
            "ERROR : Chain 'M' has duplicate atoms:  CA   @ 1\n"
            "ERROR : Chain 'M' has 9 pairs of duplicate atoms in all; the first 5 are shown\n");
}

TEST_F(ChainCheck, TemplateSequence) {
  Chain chain;
  chain.chainID = 'T';
  AddResidue(chain, "GLY", 1, 0.0);
  AddResidue(chain, "ALA", 2, 3.8);
  AddResidue(chain, "SER", 3, 7.6);
  AddResidue(chain, "ALA", 4, 11.4);
  // The chain reads GASA against GAC. Position 3 is a plain mismatch, while residue 4 lies past
  // the end: each of its five atoms gives the length message, and its CA, the second atom, also
  // gives the out-of-bounds one.
  const CheckOutcome outcome = RunCheck(chain, kReadReportAll, "GAC");
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.errors,
            "ERROR : Chain 'T' sequence mismatch S != C @ position 3\n"
            "ERROR : Chain 'T' exceeds template sequence length (4 > 3)\n"
            "ERROR : Chain 'T' exceeds template sequence length (4 > 3)\n"
            "ERROR : Chain 'T' sequence error - position 4 out of bounds\n"
            "ERROR : Chain 'T' exceeds template sequence length (4 > 3)\n"
            "ERROR : Chain 'T' exceeds template sequence length (4 > 3)\n"
            "ERROR : Chain 'T' exceeds template sequence length (4 > 3)\n");
}

TEST_F(ChainCheck, ChainBreaks) {
  Chain chain;
  chain.chainID = 'B';
  // C of each residue at x + 1, N at x - 1: 1 A links, then a 4 A gap.
  AddResidue(chain, "ALA", 5, 0.0);
  AddResidue(chain, "ALA", 6, 3.0);
  AddResidue(chain, "ALA", 7, 6.0);
  AddResidue(chain, "ALA", 8, 12.0);
  // This bit starts the check by itself, with no report-all bit beside it. Residues 7 and 8 have
  // consecutive numbers, so only the distance from C at x = 7 to N at x = 11 reveals the break.
  const CheckOutcome outcome = RunCheck(chain, kReadChainBreakCheck);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.errors, "ERROR : Chain 'B' has chain break @    7  -    8 \n");
}

TEST_F(ChainCheck, RadiusOfGyrationRestraintAgainstTheLimit) {
  // Two C-alpha atoms 40 A apart: radius 20, far above 3.08 * 2^0.3333 + 2.
  Chain chain;
  chain.chainID = 'R';
  Add(chain, " CA ", "ALA", 1, 0.0);
  Add(chain, " CA ", "ALA", 2, 40.0);
  const CheckOutcome outcome = RunCheck(chain, kReadRadiusOfGyrationCheck | kReadReportAll);
  // The expected radius for two residues is about 5.88, so e is about 14.12 and the penalty e * e
  // about 199.4. It is the squared excess, not the radius, that is compared with the limit.
  const double e = 20.0 - (3.08 * std::pow(2.0, 0.3333) + 2.0);
  char expected[128];
  // Formatting the computed value gives the same six decimals as the message without a rounded
  // literal in the test.
  std::snprintf(expected, sizeof expected,
                "ERROR : Chain 'R' exceeds RGE limit - %f > 0.000000\n", e * e);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.errors, expected);
  EXPECT_NEAR(chain.stats->RoGE, e * e, 1e-12);

  // A limit above the restraint lets the chain pass; a limit of 0 or below
  // is ignored.
  SetRadiusOfGyrationLimit(-5.0);
  // A limit of -5 leaves the outcome as it was: the chain still fails.
  EXPECT_EQ(RunCheck(chain, kReadRadiusOfGyrationCheck | kReadReportAll).result, 0);
  SetRadiusOfGyrationLimit(e * e + 1.0);
  EXPECT_EQ(RunCheck(chain, kReadRadiusOfGyrationCheck | kReadReportAll).result, 1);
}

TEST(RadiusOfGyration, SmallCases) {
  Chain chain;
  // With no atoms there is no mean to divide for, and both variants return 0.
  EXPECT_EQ(chain.RadiusOfGyration(false), 0.0);
  EXPECT_EQ(chain.RadiusOfGyration(true), 0.0);
  Add(chain, " CA ", "ALA", 1, 0.0);
  Add(chain, " CB ", "ALA", 1, 2.0);
  // Atoms at 0 and 2 have their centre at 1, each 1 away. Both are carbons, so weighting by mass
  // changes nothing.
  EXPECT_DOUBLE_EQ(chain.RadiusOfGyration(false), 1.0);
  EXPECT_DOUBLE_EQ(chain.RadiusOfGyration(true), 1.0);
  // The scores exist once a radius has been computed through the chain, and the result is kept
  // there as RoG.
  ASSERT_TRUE(chain.stats);
  EXPECT_DOUBLE_EQ(chain.stats->RoG, 1.0);
  EXPECT_EQ(chain.stats->firstMask, 0u);  // storing a term sets no bit

  // A nitrogen at 0 and a carbon at 2: the weighted centre moves to the
  // carbon's side.
  Chain mixed;
  Add(mixed, " N  ", "ALA", 1, 0.0);
  Add(mixed, " C  ", "ALA", 1, 2.0);
  // This gives c as 24.022 / 26.0177, about 0.923: slightly below the midpoint 1.0, towards the
  // heavier nitrogen at 0.
  const double c = 2.0 * 12.011 / (12.011 + 14.0067);
  const double expected =
      std::sqrt((14.0067 * c * c + 12.011 * (2.0 - c) * (2.0 - c)) / (12.011 + 14.0067));
  EXPECT_NEAR(mixed.RadiusOfGyration(true), expected, 1e-12);
  // Atoms of no listed element weigh nothing.
  Chain weightless;
  Add(weightless, "FE  ", "HEM", 1, 0.0);
  Add(weightless, "FE  ", "HEM", 1, 3.0);
  // The total mass is 0 here, so the weighted radius must come out as 0 and not as a division by
  // zero. The unweighted one still counts both atoms: centre 1.5, radius 1.5.
  EXPECT_EQ(weightless.RadiusOfGyration(true), 0.0);
  EXPECT_DOUBLE_EQ(weightless.RadiusOfGyration(false), 1.5);
}

// Over the C-alpha atoms alone, whatever else the chain holds; nothing is
// stored in the chain's scores.
TEST(RadiusOfGyration, CalphaAtomsOnly) {
  Chain chain;
  EXPECT_EQ(CalphaRadiusOfGyration(chain), 0.0);
  AddResidue(chain, "ALA", 1, 0.0);
  AddResidue(chain, "GLY", 2, 3.8);
  EXPECT_DOUBLE_EQ(CalphaRadiusOfGyration(chain), 1.9);  // C-alphas at x = 0 and 3.8
  // A lone CA counts; the residue need not have its other backbone atoms.
  Add(chain, " CA ", "ALA", 3, 7.6, 3.0);
  // C-alphas at (0, 0), (3.8, 0), (7.6, 3): centre (3.8, 1).
  EXPECT_NEAR(CalphaRadiusOfGyration(chain), std::sqrt((3.8 * 3.8 + 1 + 1 + 3.8 * 3.8 + 4) / 3.0), 1e-12);
  // Unlike the member function, this free function leaves the chain without a scores object.
  EXPECT_FALSE(chain.stats);
  Chain noCalpha;
  Add(noCalpha, " N  ", "ALA", 1, 0.0);
  Add(noCalpha, " C  ", "ALA", 1, 2.0);
  // Without a C-alpha the result is 0; N and C do not stand in for it.
  EXPECT_EQ(CalphaRadiusOfGyration(noCalpha), 0.0);
}

TEST(RadiusOfGyration, ExpectedRadiusAndBackboneRecords) {
  // For 100 residues the formula gives about 16.29.
  EXPECT_NEAR(ExpectedRadiusOfGyration(100), 3.08 * std::pow(100.0, 0.3333) + 2.0, 1e-12);
  BackboneRecord records[2];
  records[0].residueType = 0;  // glycine: its CB slot is not used
  records[1].residueType = 5;
  // The 100 goes into the glycine's CB slot as an outlier: if it were counted, the mean would move
  // from 4 to 13.6 and the test would fail.
  const double points[2][5] = {{0, 1, 2, 3, 100}, {4, 5, 6, 7, 8}};
  for (int r = 0; r < 2; ++r) {
    double* slots[5] = {records[r].nPos, records[r].caPos, records[r].cPos, records[r].oPos,
                        records[r].cbPos};
    for (int k = 0; k < 5; ++k) slots[k][0] = points[r][k];
  }
  BackboneRecordSet set;
  set.count = 2;
  set.records = records;
  // Positions 0..8 on a line: mean 4, radius sqrt(60 / 9).
  const double radius = std::sqrt(60.0 / 9.0);
  EXPECT_NEAR(BackboneRadiusOfGyration(set), radius, 1e-12);
  // The radius is about 2.58, so the restraint against 1.0 is about 2.50.
  EXPECT_NEAR(BackboneRadiusOfGyrationRestraint(set, 1.0, true), (radius - 1.0) * (radius - 1.0),
              1e-12);
  // The radius is also above 2.0, yet with false as the last argument the restraint is 0.
  EXPECT_EQ(BackboneRadiusOfGyrationRestraint(set, 2.0, false), 0.0);
  BackboneRecordSet empty;
  EXPECT_EQ(BackboneRadiusOfGyration(empty), 0.0);
}

TEST(RadiusOfGyration, RealProteinAgainstADirectComputation) {
  const std::string path = testing::ExampleFile("1hpv_A.pdb");
  // Direct computation over the ATOM lines, in long double.
  std::ifstream in(path);
  std::vector<std::array<long double, 4>> atoms;  // x, y, z, mass
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, 4, "ATOM") != 0) continue;
    // Index 13 is the second character of the atom name field, where one-letter elements stand: "
    // CA " gives C. A letter other than these four weighs nothing.
    const char element = line[13];
    const long double mass = element == 'C' ? 12.011L : element == 'N' ? 14.0067L
                             : element == 'O' ? 15.9994L : element == 'S' ? 32.06L : 0.0L;
    // The PDB format has fixed columns, eight characters for each coordinate, so the line is cut
    // by position; splitting at blanks would fail where fields touch.
    atoms.push_back({std::stold(line.substr(30, 8)), std::stold(line.substr(38, 8)),
                     std::stold(line.substr(46, 8)), mass});
  }
  // Stops here if the file did not open or was read differently, since the sums below divide by
  // this number.
  ASSERT_EQ(atoms.size(), 758u);
  long double centre[3] = {0, 0, 0}, weighted[3] = {0, 0, 0}, total = 0;
  for (const auto& a : atoms) {
    for (int k = 0; k < 3; ++k) {
      // The plain centre is built as a running mean, while the weighted one is a sum that can be
      // divided only once the total mass is known.
      centre[k] += a[k] / atoms.size();
      weighted[k] += a[3] * a[k];
    }
    total += a[3];
  }
  for (long double& w : weighted) w /= total;
  long double plain = 0, mass = 0;
  for (const auto& a : atoms) {
    for (int k = 0; k < 3; ++k) {
      // A second pass is needed because the squared distances refer to the finished centres. Both
      // sums stay squared; the root is taken in the comparison.
      plain += (a[k] - centre[k]) * (a[k] - centre[k]) / atoms.size();
      mass += a[3] * (a[k] - weighted[k]) * (a[k] - weighted[k]) / total;
    }
  }
  Chain* chain = nullptr;
  // The reader has to deliver the same set of atoms as the loop above, or the radii would differ
  // by more than the tolerance.
  ASSERT_EQ(ReadChainFile(path.c_str(), chain, kReadAllAtoms, nullptr, 0, 1), 1u);
  // The chain comes back through a raw pointer that the caller must free; the owner takes over
  // once the read is known to have succeeded.
  std::unique_ptr<Chain> owned(chain);
  EXPECT_NEAR(chain->RadiusOfGyration(false), std::sqrt(static_cast<double>(plain)), 1e-9);
  EXPECT_NEAR(chain->RadiusOfGyration(true), std::sqrt(static_cast<double>(mass)), 1e-9);
}

}  // namespace
}  // namespace pelorvaine
