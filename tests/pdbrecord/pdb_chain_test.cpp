// Tests of PdbChain: building from atoms and residues, renumbering, the
// three-key sort, C-alpha distances, one-letter codes, the consistency
// check, text and binary records, and a real chain read record by record.
#include "pdbrecord/pdb_chain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/pdbrecord/record_fixtures.h"

namespace pelorvaine {
namespace {

using testing::BinaryFile;
using testing::RecordBytes;
using testing::ResidueAtom;
using testing::Serials;

// Builds small chains with known keys, runs PdbChain operations on them, and compares the
// resulting order, numbers, texts or bytes. ChainOf makes the plain chains, while Keys and Serials
// reduce a chain or residue to a short list, so an expectation reads as the new order. Error texts
// are gathered by the base fixture; a test that provokes several empties diagnostics_ in between,
// or the messages would add up. The last test takes the same reading and writing calls through a
// bundled structure and a table of its columns.
class PdbChainTest : public testing::DiagnosticsTest {};

// Residue numbers, insertion codes and alternate locations in chain order,
// as "5", "10A" or "5:B".
std::vector<std::string> Keys(const PdbChain& chain) {
  std::vector<std::string> keys;
  for (unsigned long i = 0; i < chain.noOfPdbResidues(); ++i) {
    const PdbResidue& r = *chain.pdbResidue(i);
    std::string key = std::to_string(r.resSeq());
    if (r.iCode() != ' ') key += r.iCode();
    if (r.altLoc() != ' ') key += std::string(":") + r.altLoc();
    keys.push_back(key);
  }
  return keys;
}

// Residues of chain A with the given numbers, atom serials counting on.
PdbChain ChainOf(const std::vector<std::int32_t>& numbers, int atomsPerResidue = 2) {
  // With the default of two atoms a residue gets N and CA, so the numbers 1 and 2 give serials 1,
  // 2 and 3, 4. The numbers passed in must differ, because atoms with equal keys join one residue.
  static const char* const kNames[] = {" N  ", " CA ", " C  ", " O  ", " CB "};
  PdbChain chain;
  std::int32_t serial = 1;
  for (std::int32_t number : numbers) {
    for (int k = 0; k < atomsPerResidue; ++k) {
      chain.addPdbAtom(ResidueAtom(serial++, kNames[k % 5], "ALA", number));
    }
  }
  return chain;
}

TEST_F(PdbChainTest, AtomsJoinTheFirstResidueThatAcceptsThem) {
  PdbChain chain;
  EXPECT_EQ(chain.addPdbAtom(ResidueAtom(1, " N  ", "ALA", 1)), 1);
  EXPECT_EQ(chain.addPdbAtom(ResidueAtom(2, " N  ", "GLY", 2)), 1);
  // This atom comes after one of residue 2 and still joins residue 1: the search covers the
  // residues held, not just the latest.
  EXPECT_EQ(chain.addPdbAtom(ResidueAtom(3, " CA ", "ALA", 1)), 1);
  // An empty chain takes its identifier from the first atom added; from then on an atom of another
  // chain is refused.
  EXPECT_EQ(chain.chainID(), 'A');
  ASSERT_EQ(chain.noOfPdbResidues(), 2u);
  EXPECT_EQ(chain.pdbResidue(0)->resName(), "ALA");
  EXPECT_EQ(chain.pdbResidue(0)->noOfPdbAtoms(), 2u);
  EXPECT_EQ(chain.pdbResidue(1)->resName(), "GLY");

  PdbAtom otherChain = ResidueAtom(4, " N  ", "ALA", 3);
  otherChain.setChainID('B');
  EXPECT_EQ(chain.addPdbAtom(otherChain), 0);
  // The text form parses the line first, so a line that is not an ATOM record adds nothing.
  EXPECT_EQ(chain.addPdbAtom(std::string("HETATM    5  O   HOH A   4")), 0);
  EXPECT_EQ(chain.noOfPdbResidues(), 2u);
  EXPECT_EQ(chain.check(), 1);
}

TEST_F(PdbChainTest, RenumbersResiduesKeepingSharedKeysTogether) {
  // Alternate locations A and B of residue 5 are two residues of one number.
  PdbChain alternates;
  alternates.addPdbAtom(ResidueAtom(1, " CA ", "SER", 5, 'A'));
  alternates.addPdbAtom(ResidueAtom(2, " CA ", "SER", 5, 'B'));
  ASSERT_EQ(Keys(alternates), (std::vector<std::string>{"5:A", "5:B"}));
  // The arguments are the first number to give, then the first and last index, both included. The
  // result is the last number given: 1 here, since the two residues share it.
  EXPECT_EQ(alternates.renumberPdbResidues(1, 0, 1), 1);
  EXPECT_EQ(Keys(alternates), (std::vector<std::string>{"1:A", "1:B"}));

  PdbChain inserted;
  inserted.addPdbAtom(ResidueAtom(1, " CA ", "ALA", 10));
  inserted.addPdbAtom(ResidueAtom(2, " CA ", "ALA", 10, ' ', 'A'));
  inserted.addPdbAtom(ResidueAtom(3, " CA ", "ALA", 11));
  ASSERT_EQ(Keys(inserted), (std::vector<std::string>{"10", "10A", "11"}));
  // Residue 10A gets a number of its own, and its insertion code is blanked because the new number
  // already sets it apart. The change reaches the atoms as well.
  EXPECT_EQ(inserted.renumberPdbResidues(1, 0, 2), 3);
  EXPECT_EQ(Keys(inserted), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(inserted.pdbResidue(1)->pdbAtom(0)->resSeq(), 2);
  EXPECT_EQ(inserted.pdbResidue(1)->pdbAtom(0)->iCode(), ' ');

  // Only the range is renumbered; an empty range returns the start.
  PdbChain gaps = ChainOf({4, 9, 20, 21});
  // Residues 9 and 20 become 100 and 101. Residue 21 is outside the range and keeps its number,
  // even though the chain is then out of order.
  EXPECT_EQ(gaps.renumberPdbResidues(100, 1, 2), 101);
  EXPECT_EQ(Keys(gaps), (std::vector<std::string>{"4", "100", "101", "21"}));
  EXPECT_EQ(gaps.renumberPdbResidues(7, 2, 1), 7);
  // Index 0 does not exist in an empty chain, and the start value comes back as for an empty
  // range.
  EXPECT_EQ(PdbChain().renumberPdbResidues(7, 0, 0), 7);
  EXPECT_EQ(Keys(gaps), (std::vector<std::string>{"4", "100", "101", "21"}));
}

TEST_F(PdbChainTest, RenumbersAtomsAcrossResidues) {
  PdbChain chain;
  // Four atoms with serials 50 to 47 go to residue 1 and five with 46 to 42 to residue 2.
  for (int k = 0; k < 9; ++k) chain.addPdbAtom(ResidueAtom(50 - k, " CA ", "ALA", k < 4 ? 1 : 2));
  ASSERT_EQ(chain.noOfPdbResidues(), 2u);
  // The result is the next free serial, 10 after nine atoms, unlike renumberPdbResidues, which
  // returns the last number used.
  EXPECT_EQ(chain.renumberPdbAtoms(1, 0, chain.noOfPdbResidues() - 1), 10);
  EXPECT_EQ(Serials(*chain.pdbResidue(0)), (std::vector<std::int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(Serials(*chain.pdbResidue(1)), (std::vector<std::int32_t>{5, 6, 7, 8, 9}));
  EXPECT_EQ(chain.renumberPdbAtoms(30, 1, 0), 30);
  EXPECT_EQ(PdbChain().renumberPdbAtoms(30, 0, 0), 30);
}

TEST_F(PdbChainTest, AddedResidueOfTheSameIdentityReplacesItsTwin) {
  PdbChain chain = ChainOf({1, 2});
  PdbResidue twin = *chain.pdbResidue(1);
  twin.setX(0, 42.0f);
  twin.setShortResName('A');  // not part of the identity
  // Replacing returns 1 just as adding does, so a caller has to compare the residue count to tell
  // the two apart.
  EXPECT_EQ(chain.addPdbResidue(twin), 1);
  ASSERT_EQ(chain.noOfPdbResidues(), 2u);
  EXPECT_TRUE(*chain.pdbResidue(1) == twin);

  // The equivalence is part of the identity, so the same residue with another value is added next
  // to its twin.
  twin.setEquivalence(8);
  EXPECT_EQ(chain.addPdbResidue(twin), 1);
  EXPECT_EQ(chain.noOfPdbResidues(), 3u);

  twin.setChainID('B');
  EXPECT_EQ(chain.addPdbResidue(twin), 0);
  EXPECT_EQ(chain.noOfPdbResidues(), 3u);

  // A chain without an identifier takes the one of the first residue added.
  PdbChain fresh;
  EXPECT_EQ(fresh.addPdbResidue(twin), 1);
  EXPECT_EQ(fresh.chainID(), 'B');
}

// A residue replaces a held one only when alternate location, name, number,
// insertion code and equivalence all agree; any one of them differing adds
// a residue. The one-letter code is no part of the identity, and a residue
// of another chain is refused.
TEST_F(PdbChainTest, ResidueIdentityTakesFiveFields) {
  for (const testing::ResidueChange& c : testing::kResidueChanges) {
    const std::string field = c.name;
    PdbChain chain = ChainOf({1, 2});
    PdbResidue other = *chain.pdbResidue(1);
    c.change(other);
    // The expected outcome is chosen by the field's name in the fixture table: one field is
    // refused, one replaces the held residue, and the others add a third. A renamed row would fall
    // among those that add.
    const bool refused = field == "chainID";
    const bool replaces = field == "shortResName";
    EXPECT_EQ(chain.addPdbResidue(other), refused ? 0 : 1) << field;
    ASSERT_EQ(chain.noOfPdbResidues(), refused || replaces ? 2u : 3u) << field;
    if (refused) continue;
    // A replacement stays at index 1, its old place, while an added residue goes to the end at
    // index 2.
    EXPECT_TRUE(*chain.pdbResidue(replaces ? 1 : 2) == other) << field;
    if (!replaces) {
      // The held residue must not have been overwritten when the new one was added.
      EXPECT_FALSE(*chain.pdbResidue(1) == other) << field;
    }
  }
}

// Residues that share number and insertion code but not equivalence (the
// placeholders of a backbone model, say) receive numbers of their own.
TEST_F(PdbChainTest, RenumberingTellsResiduesApartByEquivalence) {
  PdbChain chain;
  for (std::int32_t position : {1, 2, 2, 3}) {
    PdbResidue placeholder;
    placeholder.setChainID('T');
    placeholder.setICode('X');
    placeholder.setEquivalence(position);
    // The third placeholder is built when the chain holds two. Without its B it would be identical
    // to the second and replace it, leaving three residues.
    placeholder.setAltLoc(chain.noOfPdbResidues() == 2 ? 'B' : ' ');
    ASSERT_EQ(chain.addPdbResidue(placeholder), 1);
  }
  ASSERT_EQ(chain.noOfPdbResidues(), 4u);
  // The residue numbers were not set, so equivalence tells the groups apart. The two with
  // equivalence 2 differ just in alternate location and share number 2, which makes 3 the last
  // number.
  EXPECT_EQ(chain.renumberPdbResidues(1, 0, 3), 3);
  EXPECT_EQ(Keys(chain), (std::vector<std::string>{"1", "2", "2:B", "3"}));
}

TEST_F(PdbChainTest, SortsByNumberInsertionCodeAndAlternateLocation) {
  PdbChain chain = ChainOf({3, 1, 2});
  // Each residue's first atom moves to serial 100, behind its second.
  for (unsigned long i = 0; i < 3; ++i) chain.pdbResidue(i)->setSerial(0, 100);
  // A direction that is neither ASCENDING nor DESCENDING moves neither residues nor atoms.
  chain.sortPdbResidues(static_cast<DIRECTION>(5));
  EXPECT_EQ(Keys(chain), (std::vector<std::string>{"3", "1", "2"}));
  EXPECT_EQ(Serials(*chain.pdbResidue(0)), (std::vector<std::int32_t>{100, 2}));

  EXPECT_EQ(chain.sortPdbResidues(ASCENDING), 1);
  EXPECT_EQ(Keys(chain), (std::vector<std::string>{"1", "2", "3"}));
  // The sort also orders the atoms inside each residue. Residue 1 held serials 100 and 4 and now
  // has them ascending.
  EXPECT_EQ(Serials(*chain.pdbResidue(0)), (std::vector<std::int32_t>{4, 100}));
  EXPECT_EQ(chain.sortPdbResidues(DESCENDING), 1);
  EXPECT_EQ(Keys(chain), (std::vector<std::string>{"3", "2", "1"}));
  EXPECT_EQ(Serials(*chain.pdbResidue(0)), (std::vector<std::int32_t>{100, 2}));

  PdbChain mixed;
  mixed.addPdbAtom(ResidueAtom(1, " CA ", "ALA", 2, 'B'));
  mixed.addPdbAtom(ResidueAtom(2, " CA ", "ALA", 1, ' ', 'A'));
  mixed.addPdbAtom(ResidueAtom(3, " CA ", "ALA", 2, 'A'));
  mixed.addPdbAtom(ResidueAtom(4, " CA ", "ALA", 1));
  mixed.addPdbAtom(ResidueAtom(5, " CA ", "ALA", 1, 'B', 'A'));
  mixed.sortPdbResidues(ASCENDING);
  // The number decides first, then the insertion code, then the alternate location. A blank is
  // smaller than a letter, so 1 comes before 1A, and 1A before 1A:B.
  EXPECT_EQ(Keys(mixed), (std::vector<std::string>{"1", "1A", "1A:B", "2:A", "2:B"}));
  mixed.sortPdbResidues(DESCENDING);
  EXPECT_EQ(Keys(mixed), (std::vector<std::string>{"2:B", "2:A", "1A:B", "1A", "1"}));
  PdbChain empty;
  EXPECT_EQ(empty.sortPdbResidues(ASCENDING), 1);
}

TEST_F(PdbChainTest, SingleKeySortsStayInsideTheirRange) {
  PdbChain chain = ChainOf({9, 5, 7, 6, 1});
  PdbResidueList residues;
  for (unsigned long i = 0; i < chain.noOfPdbResidues(); ++i) {
    // The static sorts work on a plain list, so clones are sorted and the chain keeps its order.
    residues.push_back(chain.pdbResidue(i)->clone());
  }
  // Both ends belong to the range: 5, 7, 6 are sorted, while 9 and 1 stay at the ends although
  // they are out of order.
  EXPECT_EQ(PdbChain::sortPdbResiduesByResSeq(residues, ASCENDING, 1, 3), 1);
  std::vector<std::int32_t> numbers;
  for (const auto& r : residues) numbers.push_back(r->resSeq());
  EXPECT_EQ(numbers, (std::vector<std::int32_t>{9, 5, 6, 7, 1}));

  // Characters order as signed values: a byte above 127 sorts first.
  residues[0]->setICode(static_cast<char>(0xC1));
  residues[1]->setICode('A');
  residues[2]->setICode(' ');
  PdbChain::sortPdbResiduesByICode(residues, ASCENDING, 0, 2);
  EXPECT_EQ(residues[0]->iCode(), static_cast<char>(0xC1));
  EXPECT_EQ(residues[1]->iCode(), ' ');

  residues[3]->setAltLoc('B');
  residues[4]->setAltLoc('A');
  // B before A is already descending, so nothing moves; the ascending call that follows swaps the
  // two.
  PdbChain::sortPdbResiduesByAltLoc(residues, DESCENDING, 3, 4);
  EXPECT_EQ(residues[3]->altLoc(), 'B');
  PdbChain::sortPdbResiduesByAltLoc(residues, ASCENDING, 3, 4);
  EXPECT_EQ(residues[3]->altLoc(), 'A');
  // Whole residues change places, not just the sorted character: the one numbered 1 came along
  // from index 4.
  EXPECT_EQ(residues[3]->resSeq(), 1);
}

TEST_F(PdbChainTest, SquaredCAlphaDistances) {
  PdbChain chain;
  PdbAtom a = ResidueAtom(1, " CA ", "ALA", 1);
  a.setX(0.0f);
  a.setY(0.0f);
  a.setZ(0.0f);
  PdbAtom b = ResidueAtom(2, " CA ", "ALA", 2);
  b.setX(3.0f);
  b.setY(4.0f);
  b.setZ(0.0f);
  chain.addPdbAtom(a);
  chain.addPdbAtom(b);
  chain.addPdbAtom(ResidueAtom(3, "CA", "ALA", 3));  // not " CA ": no C-alpha
  PdbAtom second = b;                                // a later " CA " of residue 2 counts
  second.setSerial(4);
  second.setZ(12.0f);
  chain.addPdbAtom(second);

  const Matrix<float> d = chain.caDistance2Matrix();
  // Rows and columns follow the residues, so the one without a C-alpha has its place as well.
  ASSERT_EQ(d.xSize(), 3u);
  ASSERT_EQ(d.ySize(), 3u);
  EXPECT_EQ(d(0, 0), 0.0f);
  // The values are squares, with no root taken. Residue 2 has two C-alphas and the later one is
  // used: 9 + 16 + 144 = 169.
  EXPECT_EQ(d(0, 1), 169.0f);
  EXPECT_EQ(d(1, 0), 169.0f);
  EXPECT_EQ(d(1, 1), 0.0f);
  for (unsigned long k = 0; k < 3; ++k) {
    // A residue without a C-alpha gives zeros in its row and column, so a zero by itself does not
    // mean that two atoms coincide.
    EXPECT_EQ(d(2, k), 0.0f);
    EXPECT_EQ(d(k, 2), 0.0f);
  }
  chain.removePdbAtom(1, 1);
  // With the later C-alpha removed, the first counts again: 9 + 16 = 25.
  EXPECT_EQ(chain.caDistance2Matrix()(0, 1), 25.0f);
  EXPECT_EQ(PdbChain().caDistance2Matrix().exists(), 0);
}

Seq<std::string> Names(std::initializer_list<const char*> names) {
  Seq<std::string> seq;
  for (const char* n : names) seq.pushBack(n);
  return seq;
}

// One entry per character, so that the code at an index belongs to the name at the same index in
// Names.
Seq<char> Codes(const std::string& codes) {
  Seq<char> seq;
  for (char c : codes) seq.pushBack(c);
  return seq;
}

std::string Text(const Seq<char>& seq) {
  std::string text;
  for (unsigned long i = 0; i < seq.size(); ++i) text += seq(i);
  return text;
}

TEST_F(PdbChainTest, ConvertsBetweenNamesAndOneLetterCodes) {
  PdbChain chain = ChainOf({1, 2, 3});
  chain.setResName(1, "GLY");
  // Both lists are read in parallel: ALA gives A and GLY gives G, so the three residues become
  // AGA.
  EXPECT_EQ(chain.setShortResNames(Names({"ALA", "GLY"}), Codes("AG")), 1);
  EXPECT_EQ(Text(chain.shortResNameSeq()), "AGA");

  chain.setShortResName(2, 'G');
  // The code G is listed twice and its second name wins, so both residues with G become GLU, not
  // just the last one.
  EXPECT_EQ(chain.setResNames(Codes("AGG"), Names({"ALA", "GLY", "GLU"})), 1);  // the later name
  EXPECT_EQ(chain.pdbResidue(2)->resName(), "GLU");
  EXPECT_EQ(chain.pdbResidue(2)->pdbAtom(1)->resName(), "GLU");
  EXPECT_EQ(Diagnostics(), "");

  const PdbChain before = chain;
  chain.setResName(1, "SER");
  const PdbChain withSerine = chain;
  EXPECT_EQ(chain.setShortResNames(Names({"ALA", "GLY", "GLU"}), Codes("AGE")), 0);
  EXPECT_EQ(Diagnostics(),
            "Error: resNameAlphabet is inconsistent with the resName of pdbResidues_[1]\n"
            "Error: 'SER' at position 1 is not present in resNameAlphabet\n");
  // A failed conversion leaves the chain as it was: residue 2 still has the code G and not the E
  // listed here for GLU.
  EXPECT_TRUE(chain == withSerine);

  // The messages so far are dropped so that the next comparison sees just its own.
  diagnostics_.str("");
  EXPECT_EQ(chain.setResNames(Codes("A"), Names({"ALA"})), 0);
  EXPECT_EQ(Diagnostics(),
            "Error: shortResNameAlphabet is inconsistent with the shortResName of "
            "pdbResidues_[1]\n"
            "Error: 'G' at position 1 is not present in shortResNameAlphabet\n");

  diagnostics_.str("");
  // The sizes are compared before any residue is looked at: the message names the two sizes and no
  // residue. Both directions word it alike, so the same text is expected twice.
  EXPECT_EQ(chain.setShortResNames(Seq<std::string>(20), Seq<char>(19)), 0);
  EXPECT_EQ(chain.setResNames(Seq<char>(19), Seq<std::string>(20)), 0);
  const std::string sizes =
      "Error: shortResNameAlphabet.size() == 19, does not match resNameAlphabet.size() == 20\n";
  EXPECT_EQ(Diagnostics(), sizes + sizes);
  EXPECT_TRUE(chain == withSerine);
  // This shows that the equality checks above can fail at all: the change to SER is seen.
  EXPECT_FALSE(chain == before);
}

TEST_F(PdbChainTest, RepeatedNameOrCodeKeepsTheLaterOne) {
  PdbChain chain = ChainOf({1, 2});
  chain.setResName(1, "GLY");
  // ALA maps to A and later to X, so X is kept. The call below does the same with the code X,
  // which ends as ASX.
  EXPECT_EQ(chain.setShortResNames(Names({"ALA", "GLY", "ALA"}), Codes("AGX")), 1);
  EXPECT_EQ(Text(chain.shortResNameSeq()), "XG");
  EXPECT_EQ(chain.setResNames(Codes("XGX"), Names({"ALA", "GLY", "ASX"})), 1);
  EXPECT_EQ(chain.pdbResidue(0)->resName(), "ASX");
  EXPECT_EQ(chain.pdbResidue(1)->resName(), "GLY");
}

TEST_F(PdbChainTest, CheckLooksAtTheFirstResidueToo) {
  PdbChain chain = ChainOf({1, 2});
  // Changing the residue directly goes past the chain, which still has A, and so creates the
  // mismatch that check must report.
  chain.pdbResidue(0)->setChainID('B');
  EXPECT_EQ(chain.check(), 0);
  EXPECT_EQ(Diagnostics(),
            "Error: chainID_ == A, does not match chainID for pdbResidues_[0] == B\n");
}

// Chains without residues that differ only in their identifier differ, and
// a binary record brings its own identifier into the chain read.
TEST_F(PdbChainTest, ChainIdentifierCountsForEqualityAndReading) {
  PdbChain a;
  a.setChainID('A');
  PdbChain b;
  b.setChainID('B');
  EXPECT_EQ(a == b, 0);
  EXPECT_EQ(a != b, 1);

  PdbChain written = ChainOf({1, 2});
  written.setChainID('B');
  BinaryFile file(RecordBytes(written));
  // This chain has its own identifier and residue beforehand, and both have to be gone after the
  // read.
  PdbChain read = ChainOf({5});
  ASSERT_EQ(read.read(file.in()), 1);
  EXPECT_EQ(read.chainID(), 'B');
  EXPECT_TRUE(read == written);
  // The identifier was passed down to the residues before writing, so the chain read is consistent
  // with them.
  EXPECT_EQ(read.check(), 1);
}

TEST_F(PdbChainTest, CheckAndChainIdentifier) {
  PdbChain chain = ChainOf({1, 2, 3});
  chain.pdbResidue(1)->setChainID('B');
  chain.pdbResidue(2)->setChainID('C');
  EXPECT_EQ(chain.check(), 0);
  // Residues 1 and 2 both disagree, but just the first is reported: check stops there.
  EXPECT_EQ(Diagnostics(),
            "Error: chainID_ == A, does not match chainID for pdbResidues_[1] == B\n");
  // Setting the identifier on the chain rewrites it in residues and atoms, which repairs both
  // mismatches.
  EXPECT_EQ(chain.setChainID('Q'), 1);
  EXPECT_EQ(chain.check(), 1);
  EXPECT_EQ(chain.pdbResidue(2)->pdbAtom(1)->chainID(), 'Q');
}

TEST_F(PdbChainTest, ValueIdiom) {
  PdbChain fresh;
  PdbChain cleared = ChainOf({1, 2});
  EXPECT_EQ(cleared.clear(), 1);
  EXPECT_EQ(fresh.exists(), 0);
  // Clearing also resets the identifier; otherwise the emptied chain would differ from a fresh
  // one.
  EXPECT_EQ(fresh == cleared, 1);
  fresh.setChainID('A');
  EXPECT_EQ(fresh.exists(), 1);
  EXPECT_EQ(fresh == cleared, 0);

  const PdbChain chain = ChainOf({1, 2, 3});
  PdbChain copy(chain);
  EXPECT_EQ(copy == chain, 1);
  // The copy has residues of its own, so the change below does not reach the original.
  EXPECT_NE(copy.pdbResidue(0), chain.pdbResidue(0));
  copy.setZ(2, 0, -1.0f);
  EXPECT_EQ(copy != chain, 1);
  // Self-assignment must not drop the residues before they are copied; the changed coordinate has
  // to survive.
  copy = copy;
  EXPECT_EQ(copy.pdbResidue(2)->pdbAtom(0)->z(), -1.0f);
  copy = chain;
  EXPECT_EQ(copy == chain, 1);
  EXPECT_TRUE(*chain.clone() == chain);
  EXPECT_EQ(copy.translate(0.0f, 1.0f, 0.0f), 1);
  EXPECT_EQ(copy.pdbResidue(1)->pdbAtom(1)->y(), -1.25f);
  // The later residues move up, so index 0 now holds residue 2.
  EXPECT_EQ(copy.removePdbResidue(0), 1);
  EXPECT_EQ(Keys(copy), (std::vector<std::string>{"2", "3"}));
}

TEST_F(PdbChainTest, TextAndBinaryRoundTrips) {
  // A negative and a four-digit number test the width of the number field, and five atoms per
  // residue use all the names.
  PdbChain chain = ChainOf({-3, 1, 1000}, 5);
  chain.setEquivalence(1, 2);
  chain.setShortResName(2, 'A');

  std::ostringstream text;
  text << &chain;
  std::istringstream lines(text.str());
  PdbChain fromText;
  // Each line written must be accepted again, so the chain's text holds ATOM lines and nothing
  // else.
  std::string line;
  while (std::getline(lines, line)) EXPECT_EQ(fromText.addPdbAtom(line), 1) << line;
  PdbChain plain = chain;  // the ATOM lines carry neither equivalence nor one-letter code
  plain.setEquivalence(1, 0);
  plain.setShortResName(2, ' ');
  EXPECT_TRUE(fromText == plain);

  BinaryFile file(RecordBytes(chain));
  // The target starts with more residues than the record has; any left over would make the
  // comparison fail.
  PdbChain fromBinary = ChainOf({1, 2, 3, 4, 5});
  ASSERT_EQ(fromBinary.read(file.in()), 1);
  EXPECT_TRUE(fromBinary == chain);
}

// A stream that fails (a full disk shows when the buffer is flushed, which
// the write does at its end) gives 0, as does one that has failed before;
// residues and atoms report the state of the stream after their record.
TEST_F(PdbChainTest, WriteIntoAFailingStreamGivesZero) {
  const PdbChain chain = ChainOf({1, 2, 3}, 5);
  // On Linux this device opens normally and fails writes as a full disk would. A small chain can
  // fit into the stream's buffer, so the error may not show before the flush.
  std::ofstream full("/dev/full", std::ios::binary);
  ASSERT_TRUE(full.is_open()) << "cannot open /dev/full";
  EXPECT_EQ(chain.write(full), 0);
  // The stream has already failed and nothing resets it, so these later writes give 0 as well.
  EXPECT_EQ(chain.pdbResidue(0)->write(full), 0);
  EXPECT_EQ(chain.pdbResidue(0)->pdbAtom(0)->write(full), 0);

  std::ostringstream failed(std::ios::binary);
  failed.setstate(std::ios::badbit);
  EXPECT_EQ(chain.write(failed), 0);
  // A working stream is the counter-check: the same chain gives 1 and the full record.
  std::ostringstream good(std::ios::binary);
  EXPECT_EQ(chain.write(good), 1);
  EXPECT_EQ(good.str(), RecordBytes(chain));
}

TEST_F(PdbChainTest, InfoFramesTheResidues) {
  PdbChain chain;
  chain.setChainID('A');
  chain.info();
  EXPECT_EQ(Diagnostics(),
            "#####\n## Begin PdbChain info\n#####\npdbResidues_ size == 0\n\n"
            "chainID_ == A\n\n#####\n## End PdbChain info\n#####\n\n");
}

// The record-level reader against gemmi's view of the same file, and the
// file's ATOM lines written back unchanged.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::string::size_type start = 0;
  for (;;) {
    const auto tab = line.find('\t', start);
    // On the last field tab is npos; the length is then very large and substr stops at the end of
    // the line.
    fields.push_back(line.substr(start, tab - start));
    // The return comes after the push, so empty fields are kept, even a last one: 14 tabs always
    // give 15 fields.
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  // A text of blanks alone must leave here, as there are no positions to subtract. For "  AB" the
  // line below takes 3 - 2 + 1 = 2 characters from index 2.
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

TEST_F(PdbChainTest, RealChainReadRecordByRecord) {
  const std::string path = testing::SourceFile("examples/1hpv_A.pdb");
  const std::string text = testing::ReadWholeFile(path);
  ASSERT_FALSE(text.empty()) << "cannot read the bundled example " << path;
  std::istringstream file(text);
  PdbChain chain;
  std::string atomLines;
  std::string line;
  while (std::getline(file, line)) {
    // The return value also sorts the lines: those that add no atom are left out of the expected
    // text.
    if (chain.addPdbAtom(line)) atomLines += line + "\n";
  }
  ASSERT_EQ(chain.noOfPdbResidues(), 99u);
  std::ostringstream written;
  written << &chain;
  // This holds because the atoms stay in file order inside their residues and each field is
  // written back with its original padding.
  EXPECT_EQ(written.str(), atomLines);

  const std::string columnsPath = testing::SourceFile("tests/pdbrecord/1hpv_A_columns.tsv");
  const std::string columns = testing::ReadWholeFile(columnsPath);
  ASSERT_FALSE(columns.empty()) << "cannot read the bundled table " << columnsPath;
  std::istringstream fixture(columns);
  unsigned long atoms = 0;
  for (unsigned long i = 0; i < chain.noOfPdbResidues(); ++i) {
    const PdbResidue& residue = *chain.pdbResidue(i);
    for (unsigned long j = 0; j < residue.noOfPdbAtoms(); ++j, ++atoms) {
      const PdbAtom& a = *residue.pdbAtom(j);
      // The table has one line per atom in chain order. The test ends if it runs out, since line
      // would otherwise still hold the previous atom.
      ASSERT_TRUE(std::getline(fixture, line));
      const std::vector<std::string> f = SplitTabs(line);
      // The fields are indexed up to 14 below, so the count is checked first.
      ASSERT_EQ(f.size(), 15u) << line;
      EXPECT_EQ(a.serial(), std::atoi(f[0].c_str())) << line;
      EXPECT_EQ(a.name(), f[1]) << line;
      EXPECT_EQ(std::string(1, a.altLoc()), f[2]) << line;
      // Residue name and segment are trimmed because the parser keeps their padding; name, element
      // and charge are compared with their blanks.
      EXPECT_EQ(Trimmed(a.resName()), f[3]) << line;
      EXPECT_EQ(std::string(1, a.chainID()), f[4]) << line;
      EXPECT_EQ(a.resSeq(), std::atoi(f[5].c_str())) << line;
      EXPECT_EQ(std::string(1, a.iCode()), f[6]) << line;
      // gemmi's doubles printed to the file's decimals; floats hold them to
      // well under 1e-4 at these magnitudes.
      EXPECT_NEAR(a.x(), std::atof(f[7].c_str()), 1e-4) << line;
      EXPECT_NEAR(a.y(), std::atof(f[8].c_str()), 1e-4) << line;
      EXPECT_NEAR(a.z(), std::atof(f[9].c_str()), 1e-4) << line;
      EXPECT_NEAR(a.occupancy(), std::atof(f[10].c_str()), 1e-4) << line;
      EXPECT_NEAR(a.tempFactor(), std::atof(f[11].c_str()), 1e-4) << line;
      EXPECT_EQ(Trimmed(a.segID()), f[12]) << line;
      EXPECT_EQ(a.element(), f[13]) << line;
      EXPECT_EQ(a.charge(), f[14]) << line;
    }
  }
  EXPECT_EQ(atoms, 758u);
  // The loop stops with the chain's atoms, so this catches extra lines left in the table.
  EXPECT_FALSE(std::getline(fixture, line));

  BinaryFile binary(RecordBytes(chain));
  PdbChain read;
  ASSERT_EQ(read.read(binary.in()), 1);
  EXPECT_TRUE(read == chain);
}

}  // namespace
}  // namespace pelorvaine
