// Tests of PdbResidue: the matching rule for atoms, key setters, the
// consistency check, renumbering and sorting, text and binary records.
#include "pdbrecord/pdb_residue.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/pdbrecord/record_fixtures.h"

namespace pelorvaine {
namespace {

using testing::BinaryFile;
using testing::Bytes;
using testing::kAtomRecord;
using testing::kRecordAtom;
using testing::MakeAtom;
using testing::RecordBytes;
using testing::ResidueAtom;
using testing::Serials;

class PdbResidueTest : public testing::DiagnosticsTest {};

// The atoms carry serials 1 to 3 and differ in name but share one key, so the first sets the key
// and the other two are accepted. ResidueAtom makes x 1.5 times the serial, giving 1.5, 3.0 and
// 4.5, and z 0.125 times resSeq; later tests rely on x being 3.0 for the atom at index 1.
PdbResidue Alanine(std::int32_t resSeq = 5) {
  PdbResidue residue;
  for (const PdbAtom& atom : {ResidueAtom(1, " N  ", "ALA", resSeq),
                              ResidueAtom(2, " CA ", "ALA", resSeq),
                              ResidueAtom(3, " C  ", "ALA", resSeq)}) {
    residue.addPdbAtom(atom);
  }
  return residue;
}

TEST_F(PdbResidueTest, FirstAtomGivesTheKey) {
  PdbResidue residue;
  const PdbAtom atom = ResidueAtom(7, " CB ", "SER", 12, 'B', 'C');
  EXPECT_EQ(residue.addPdbAtom(atom), 1);
  EXPECT_EQ(residue.noOfPdbAtoms(), 1u);
  EXPECT_EQ(residue.altLoc(), 'B');
  EXPECT_EQ(residue.resName(), "SER");
  EXPECT_EQ(residue.chainID(), 'A');
  EXPECT_EQ(residue.resSeq(), 12);
  EXPECT_EQ(residue.iCode(), 'C');
  EXPECT_TRUE(*residue.pdbAtom(0) == atom);
}

TEST_F(PdbResidueTest, MatchingRuleMergesAppendsAndRefuses) {
  PdbResidue residue = Alanine();
  PdbAtom moved = ResidueAtom(2, " CA ", "ALA", 5);
  // The atom at index 1 starts with x 3.0, so 99.0 shows that the new atom took over that place
  // instead of being dropped as a duplicate.
  moved.setX(99.0f);
  EXPECT_EQ(residue.addPdbAtom(moved), 1);  // same serial and name: replaced in place
  EXPECT_EQ(residue.noOfPdbAtoms(), 3u);
  EXPECT_EQ(residue.pdbAtom(1)->x(), 99.0f);
  EXPECT_EQ(residue.addPdbAtom(ResidueAtom(2, " CB ", "ALA", 5)), 1);  // same serial, other name
  EXPECT_EQ(residue.noOfPdbAtoms(), 4u);

  // Snapshot taken at four atoms; comparing against it after the refusals shows that a refused
  // atom changes neither the key nor the atom list.
  const PdbResidue before = residue;
  // Serial 9 and the name O are new to the residue, so a refusal can only come from the one key
  // field in which each atom differs: altLoc, resName, resSeq or iCode.
  for (const PdbAtom& stranger :
       {ResidueAtom(9, " O  ", "ALA", 5, 'A'), ResidueAtom(9, " O  ", "GLY", 5),
        ResidueAtom(9, " O  ", "ALA", 6), ResidueAtom(9, " O  ", "ALA", 5, ' ', 'A')}) {
    EXPECT_EQ(residue.addPdbAtom(stranger), 0);
  }
  // ResidueAtom fixes the chain to A, so the mismatch in chainID has to be set afterwards.
  PdbAtom otherChain = ResidueAtom(9, " O  ", "ALA", 5);
  otherChain.setChainID('B');
  EXPECT_EQ(residue.addPdbAtom(otherChain), 0);
  EXPECT_TRUE(residue == before);

  // A residue that exists without atoms keeps its own (empty) name.
  PdbResidue positioned;
  // One set field is enough to make the residue exist, and from then on an atom no longer supplies
  // the key but must match it. The atom below has resSeq 0, equal to the cleared number, so it is
  // refused for its residue name and chain.
  positioned.setEquivalence(5);
  EXPECT_EQ(positioned.addPdbAtom(ResidueAtom(1, " N  ", "ALA", 0)), 0);
  EXPECT_EQ(positioned.noOfPdbAtoms(), 0u);

  EXPECT_EQ(residue.addPdbAtom(std::string("HETATM    1  O   HOH")), 0);
  // The line repeats the residue's key (blank altLoc, ALA, A, 5, blank iCode) with the unused
  // serial 10, so it is appended as the fifth atom.
  const std::string oxygen =
      "ATOM     10  O   ALA A   5       1.000   2.000   3.000  1.00  0.00      SEGA C  ";
  EXPECT_EQ(residue.addPdbAtom(oxygen), 1);
  EXPECT_EQ(residue.noOfPdbAtoms(), 5u);
}

TEST_F(PdbResidueTest, KeySettersReachEveryAtom) {
  PdbResidue residue = Alanine();
  EXPECT_EQ(residue.setResSeq(12), 1);
  EXPECT_EQ(residue.setICode('B'), 1);
  EXPECT_EQ(residue.setAltLoc('A'), 1);
  EXPECT_EQ(residue.setResName("GLY"), 1);
  EXPECT_EQ(residue.setChainID('Q'), 1);
  // Equivalence belongs to the residue alone, which is why the loop over the atoms has no
  // counterpart for it.
  EXPECT_EQ(residue.setEquivalence(4), 1);
  for (unsigned long j = 0; j < residue.noOfPdbAtoms(); ++j) {
    const PdbAtom& atom = *residue.pdbAtom(j);
    EXPECT_EQ(atom.resSeq(), 12);
    EXPECT_EQ(atom.iCode(), 'B');
    EXPECT_EQ(atom.altLoc(), 'A');
    EXPECT_EQ(atom.resName(), "GLY");
    EXPECT_EQ(atom.chainID(), 'Q');
  }
  EXPECT_EQ(residue.check(), 1);
  EXPECT_EQ(Diagnostics(), "");
}

TEST_F(PdbResidueTest, CheckReportsTheFirstMismatch) {
  struct Case {
    void (*breakAtom)(PdbAtom&);
    const char* line;
  } cases[] = {
      {[](PdbAtom& a) { a.setAltLoc('Z'); },
       "Error: altLoc_ ==  , does not match altLoc for pdbAtoms_[1] == Z\n"},
      {[](PdbAtom& a) { a.setResName("GLY"); },
       "Error: resName_ == ALA, does not match resName for pdbAtoms_[1] == GLY\n"},
      {[](PdbAtom& a) { a.setChainID('B'); },
       "Error: chainID_ == A, does not match chainID for pdbAtoms_[1] == B\n"},
      {[](PdbAtom& a) { a.setResSeq(-3); },
       "Error: resSeq_ == 5, does not match resSeq for pdbAtom_[1] == -3\n"},
      {[](PdbAtom& a) { a.setICode('X'); },
       "Error: iCode_ ==  , does not match iCode for pdbAtoms_[1] == X\n"},
  };
  for (const Case& c : cases) {
    // The stream accumulates text across the cases, so it is emptied before each exact comparison.
    diagnostics_.str("");
    PdbResidue residue = Alanine();
    // Changing the atom through its pointer bypasses the residue's setters, which would have
    // updated the residue's key along with its atoms.
    c.breakAtom(*residue.pdbAtom(1));
    // In the resSeq and iCode cases this also pins the order of the search: atom 1 is reported
    // although atom 2 differs in chainID, so the atoms are checked one after the other, not field
    // by field across the residue.
    residue.pdbAtom(2)->setChainID('C');  // a later mismatch is not reported
    EXPECT_EQ(residue.check(), 0);
    EXPECT_EQ(Diagnostics(), c.line);
  }
}

TEST_F(PdbResidueTest, CheckLooksAtTheFirstAtomToo) {
  PdbResidue residue = Alanine();
  // The residue keeps its own copy of the key, so it still holds 5 after its first atom, which
  // once supplied that value, moves to 6.
  residue.pdbAtom(0)->setResSeq(6);
  EXPECT_EQ(residue.check(), 0);
  EXPECT_EQ(Diagnostics(), "Error: resSeq_ == 5, does not match resSeq for pdbAtom_[0] == 6\n");
}

TEST_F(PdbResidueTest, RenumbersAndSortsAtoms) {
  PdbResidue residue = Alanine();
  // The result is the next unused serial, 1 + 3 atoms = 4, which can be passed on as the start for
  // another residue. With no atoms the start value comes back unchanged.
  EXPECT_EQ(residue.renumberPdbAtoms(1), 4);
  EXPECT_EQ(Serials(residue), (std::vector<std::int32_t>{1, 2, 3}));
  PdbResidue empty;
  EXPECT_EQ(empty.renumberPdbAtoms(17), 17);

  // The arguments are index, then serial, so the order becomes 3, 1, 2 for N, CA and C.
  residue.setSerial(0, 3);
  residue.setSerial(2, 2);
  residue.setSerial(1, 1);
  const unsigned long last = residue.noOfPdbAtoms() - 1;
  // A value that is neither direction leaves the order alone and still returns 1.
  EXPECT_EQ(residue.sortPdbAtoms(static_cast<DIRECTION>(2), 0, last), 1);
  EXPECT_EQ(Serials(residue), (std::vector<std::int32_t>{3, 1, 2}));
  // Both bounds are inclusive. Positions 1 and 2 already hold 1 and 2, while a sort of the whole
  // list would have moved the leading 3 to the end.
  EXPECT_EQ(residue.sortPdbAtoms(ASCENDING, 1, 2), 1);  // only the range moves
  EXPECT_EQ(Serials(residue), (std::vector<std::int32_t>{3, 1, 2}));
  EXPECT_EQ(residue.sortPdbAtoms(ASCENDING, 0, last), 1);
  EXPECT_EQ(Serials(residue), (std::vector<std::int32_t>{1, 2, 3}));
  // Whole atoms move, not just their numbers: CA was given serial 1 and now comes first.
  EXPECT_EQ(residue.pdbAtom(0)->name(), " CA ");
  EXPECT_EQ(residue.sortPdbAtoms(DESCENDING, 0, last), 1);
  EXPECT_EQ(Serials(residue), (std::vector<std::int32_t>{3, 2, 1}));
  // With no atoms, 0 - 1 wraps to the largest unsigned long, so the sort must cope with that upper
  // bound on an empty list.
  EXPECT_EQ(empty.sortPdbAtoms(ASCENDING, 0, empty.noOfPdbAtoms() - 1), 1);
}

TEST_F(PdbResidueTest, ValueIdiom) {
  PdbResidue a;
  PdbResidue b;
  EXPECT_EQ(a.exists(), 0);
  EXPECT_EQ(a == b, 1);
  b.setShortResName('A');
  EXPECT_EQ(b.exists(), 1);
  EXPECT_EQ(a == b, 0);

  PdbResidue alanine = Alanine();
  PdbResidue copy(alanine);
  EXPECT_EQ(copy == alanine, 1);
  EXPECT_NE(copy.pdbAtom(0), alanine.pdbAtom(0));  // deep
  copy.setX(1, 5.0f);
  EXPECT_EQ(copy == alanine, 0);
  EXPECT_EQ(alanine.pdbAtom(1)->x(), 3.0f);
  // Self-assignment must not clear the atoms before copying them; the x of 5.0 set above has to
  // survive.
  copy = copy;
  EXPECT_EQ(copy.pdbAtom(1)->x(), 5.0f);
  copy = alanine;
  EXPECT_EQ(copy == alanine, 1);
  EXPECT_TRUE(*alanine.clone() == alanine);

  EXPECT_EQ(copy.removePdbAtom(0), 1);
  EXPECT_EQ(copy.noOfPdbAtoms(), 2u);
  EXPECT_EQ(copy.pdbAtom(0)->name(), " CA ");
  // The new atom is blank and goes in behind the existing ones, without having to match the key.
  PdbAtom* added = copy.newPdbAtom();
  EXPECT_EQ(added->exists(), 0);
  EXPECT_EQ(copy.noOfPdbAtoms(), 3u);
  EXPECT_EQ(copy.translate(1.0f, 0.0f, 0.0f), 1);
  // CA moved to index 0 when N was removed, so its x goes from 3.0 to 4.0.
  EXPECT_EQ(copy.pdbAtom(0)->x(), 4.0f);
  EXPECT_EQ(copy.clear(), 1);
  EXPECT_EQ(copy.exists(), 0);
}

// Two residues with the same atoms that differ in one of the seven fields
// are unequal, and assignment and copying carry that field.
TEST_F(PdbResidueTest, EveryFieldCountsForEquality) {
  const PdbResidue alanine = Alanine();
  for (const testing::ResidueChange& c : testing::kResidueChanges) {
    PdbResidue changed = alanine;
    c.change(changed);
    EXPECT_EQ(changed == alanine, 0) << c.name;
    EXPECT_EQ(changed != alanine, 1) << c.name;
    PdbResidue assigned;
    assigned = changed;
    EXPECT_EQ(assigned == changed, 1) << c.name;
    EXPECT_EQ(PdbResidue(changed) == changed, 1) << c.name;
    // Without atoms, the single changed field is all that can make this residue exist.
    PdbResidue single;
    c.change(single);
    EXPECT_EQ(single.exists(), 1) << c.name;
  }
}

TEST_F(PdbResidueTest, TextRoundTrip) {
  PdbResidue residue = Alanine(-12);
  residue.setICode('A');
  std::ostringstream text;
  // The pointer selects the overload that writes the records. Each resulting line must be accepted
  // by addPdbAtom, the first one restoring the key, including the negative number.
  text << &residue;
  std::istringstream lines(text.str());
  PdbResidue read;
  std::string line;
  while (std::getline(lines, line)) EXPECT_EQ(read.addPdbAtom(line), 1) << line;
  EXPECT_TRUE(read == residue);
}

// The atom of the fixtures in a residue record: key fields, equivalence,
// one-letter code and the atom count ahead of the atom record.
const std::string kResidueRecord =
    Bytes({'A', 'G', 'L', 'Y', 0x00, 'B', 0xFF, 0xFF, 0xFF, 0xFE, 'C', 0x00, 0x00, 0x01, 0x00,
           'G', 0x00, 0x00, 0x00, 0x01}) +
    kAtomRecord;

TEST_F(PdbResidueTest, BinaryRecordMatchesHandAssembledBytes) {
  PdbResidue residue;
  // The atom has to come before the setters: a residue that already exists would compare its blank
  // key with the atom's and refuse it.
  ASSERT_EQ(residue.addPdbAtom(MakeAtom(kRecordAtom)), 1);
  residue.setEquivalence(256);
  residue.setShortResName('G');
  EXPECT_EQ(RecordBytes(residue), kResidueRecord);

  BinaryFile file(kResidueRecord);
  PdbResidue read = Alanine();  // three atoms become one
  ASSERT_EQ(read.read(file.in()), 1);
  EXPECT_TRUE(read == residue);
}

TEST_F(PdbResidueTest, BinaryRoundTrip) {
  PdbResidue residue = Alanine();
  residue.setEquivalence(-9);
  residue.removePdbAtom(2);
  const std::string bytes = RecordBytes(residue);
  // 20 bytes of residue fields and atom count, plus two atoms of 51 bytes each: 20 + 2 * 51 = 122.
  EXPECT_EQ(bytes.size(), 122u);
  // Two records back to back show that a read stops exactly at the end of its own record; the
  // second would otherwise start at the wrong byte.
  BinaryFile file(bytes + bytes);
  PdbResidue read;
  ASSERT_EQ(read.read(file.in()), 1);
  EXPECT_TRUE(read == residue);
  ASSERT_EQ(read.read(file.in()), 1);
  EXPECT_TRUE(read == residue);
  EXPECT_EQ(read.read(file.in()), 0);  // at the end of the file
  // A failed read leaves the previous contents in place.
  EXPECT_TRUE(read == residue);
}

TEST_F(PdbResidueTest, InfoFramesFieldsAndAtoms) {
  PdbResidue residue;
  residue.setEquivalence(3);
  residue.setShortResName('K');
  residue.info();
  EXPECT_EQ(Diagnostics(),
            "#####\n## Begin PdbResidue info\n#####\npdbAtoms_ size == 0\n\n"
            "altLoc_ ==  \n\nresName_ == \"\"\n\nchainID_ ==  \n\nresSeq_ == 0\n\niCode_ ==  \n\n"
            "equivalence_ == 3\n\nshortResName_ == \"K\"\n\n"
            "#####\n## End PdbResidue info\n#####\n\n");
  diagnostics_.str("");
  // The residue already exists through its equivalence and one-letter code, but its key fields are
  // still cleared, so a default atom matches them.
  residue.addPdbAtom(PdbAtom());  // an atom that matches the empty key
  residue.info();
  // Searching for the start of the atom's block keeps this test independent of how the atom prints
  // its own fields.
  EXPECT_NE(Diagnostics().find("pdbAtoms_ size == 1\n\n#####\n## Begin PdbAtom info\n"),
            std::string::npos);
}

}  // namespace
}  // namespace pelorvaine
