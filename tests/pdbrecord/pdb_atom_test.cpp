// Tests of PdbAtom: ATOM lines column by column, parsing of cut lines, the
// binary record byte by byte, and the value idiom (existence, equality,
// assignment, info).
#include "pdbrecord/pdb_atom.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/pdbrecord/record_fixtures.h"

namespace pelorvaine {
namespace {

using testing::AtomFields;
using testing::kAtomRecord;
using testing::kRecordAtom;
using testing::BinaryFile;
using testing::Bytes;
using testing::MakeAtom;
using testing::RecordBytes;

// Takes PdbAtom through its outward forms, the ATOM line, the binary record and the info text, and
// checks how it compares, copies and clears. kGoldenLines drives writing, and some of its entries
// also drive parsing; tests pick entries by index, so their order must stay. kRecordAtom and
// kAtomRecord give one atom as fields and as bytes, so writing and reading are each held against
// fixed bytes and not just against each other. kColumnFields and kFieldChanges have one row per
// field, and a new field needs a row in both.
std::string LineOf(const PdbAtom& atom) {
  std::ostringstream out;
  out << &atom;
  return out.str();
}

// The line is stored without its line end: the writing tests add the newline, and the parser gets
// the text bare.
struct GoldenLine {
  const char* what;
  AtomFields fields;
  const char* line;
};

// Entries 0 and 3 are used by index below. Short texts are padded on the left to their width, so
// the name CA is written as "  CA", not " CA ", and the element C as " C". Widths are minimums:
// serial 123456 takes six columns and pushes the rest one to the right. In entry 0 the numbers
// fill their fields and touch without a blank.
const GoldenLine kGoldenLines[] = {
    {"every field at its widest",
     {99999, "HD21", 'B', "ASN", 'Z', 9999, 'A', -999.999f, 9999.999f, -99.999f, 999.99f, -99.99f,
      "SEG1", "SE", "2-"},
     "ATOM  99999 HD21BASN Z9999A   -999.9999999.999 -99.999999.99-99.99      SEG1SE2-"},
    {"every field at its narrowest",
     {0, "", ' ', "", ' ', 0, ' ', 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, "", "", ""},
     "ATOM      0              0       0.000   0.000   0.000  0.00  0.00              "},
    {"negative coordinates, a two-letter name, a blank element",
     {12, "CA", ' ', "GLY", 'A', -5, ' ', -1.5f, -22.25f, -333.125f, 0.5f, 10.0f, "", "", ""},
     "ATOM     12   CA GLY A  -5      -1.500 -22.250-333.125  0.50 10.00              "},
    {"alternate location, insertion code, short trailing texts",
     {100, " CB ", 'A', "SER", 'B', 52, 'C', 0.001f, 12.345f, 100.0f, 1.0f, 5.5f, "AB", "C", "1+"},
     "ATOM    100  CB ASER B  52C      0.001  12.345 100.000  1.00  5.50        AB C1+"},
    {"a six-digit serial shifts the rest of the line",
     {123456, " N  ", ' ', "PRO", 'A', 1, ' ', 1.0f, 2.0f, 3.0f, 1.0f, 0.0f, "1HPV", " N", "  "},
     "ATOM  123456  N   PRO A   1       1.000   2.000   3.000  1.00  0.00      1HPV N  "},
    {"a five-character name is written whole",
     {7, "ABCDE", ' ', "A", 'A', 1, ' ', 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, "", "", ""},
     "ATOM      7 ABCDE   A A   1       0.000   0.000   0.000  0.00  0.00              "},
};

TEST(PdbAtom, WritesGoldenAtomLines) {
  for (const GoldenLine& g : kGoldenLines) {
    EXPECT_EQ(LineOf(MakeAtom(g.fields)), std::string(g.line) + "\n") << g.what;
  }
  std::ostringstream out;
  // The cast gives the null the pointer type that selects the atom's stream operator. A null atom
  // writes nothing, not even a newline.
  out << static_cast<const PdbAtom*>(nullptr);
  EXPECT_EQ(out.str(), "");
}

// A line longer than any fixed buffer is still written whole.
TEST(PdbAtom, WritesOverlongLinesWhole) {
  PdbAtom atom = MakeAtom(kGoldenLines[0].fields);
  const std::string longSegment(300, 'S');
  // The setter keeps all 300 characters, and element and charge must still follow them.
  atom.setSegID(longSegment);
  const std::string line = LineOf(atom);
  EXPECT_EQ(line, "ATOM  99999 HD21BASN Z9999A   -999.9999999.999 -99.999999.99-99.99      " +
                      longSegment + "SE2-\n");
}

// Lines whose strings fill their widths read back to the atom written.
TEST(PdbAtom, ParsesGoldenLinesBackToTheAtom) {
  // The other entries would not come back equal: an empty text, for one, is written as blanks and
  // read as blanks.
  for (const GoldenLine& g : {kGoldenLines[0], kGoldenLines[3]}) {
    PdbAtom atom;
    ASSERT_EQ(atom.parse(g.line), 1) << g.what;
    PdbAtom written = MakeAtom(g.fields);
    // The parser keeps the padding in a text field, so the AB of entry 3 returns as "  AB" and its
    // C as " C". These two literals fit that entry alone; another entry with short texts would
    // need its own.
    if (written.segID().size() < 4) written.setSegID("  AB");
    if (written.element().size() < 2) written.setElement(" C");
    EXPECT_TRUE(atom == written) << g.what;
    EXPECT_EQ(LineOf(atom), std::string(g.line) + "\n") << g.what;
  }
}

TEST(PdbAtom, ParsesOnlyTheColumnsTheLineReaches) {
  const std::string full = kGoldenLines[0].line;
  PdbAtom atom;

  // The six-character tag is enough for success. With no field reached, the atom is cleared and
  // does not exist, so a result of 1 does not mean that there is data.
  ASSERT_EQ(atom.parse("ATOM  "), 1);
  EXPECT_EQ(atom.exists(), 0);

  // 54 characters end with the last column of z, so occupancy and all after it stay cleared.
  ASSERT_EQ(atom.parse(full.substr(0, 54)), 1);
  EXPECT_EQ(atom.serial(), 99999);
  EXPECT_EQ(atom.name(), "HD21");
  EXPECT_EQ(atom.altLoc(), 'B');
  EXPECT_EQ(atom.resName(), "ASN");
  EXPECT_EQ(atom.chainID(), 'Z');
  EXPECT_EQ(atom.resSeq(), 9999);
  EXPECT_EQ(atom.iCode(), 'A');
  EXPECT_EQ(atom.x(), -999.999f);
  EXPECT_EQ(atom.y(), 9999.999f);
  EXPECT_EQ(atom.z(), -99.999f);
  EXPECT_EQ(atom.occupancy(), 0.0f);
  EXPECT_EQ(atom.tempFactor(), 0.0f);
  EXPECT_EQ(atom.segID(), "");

  // A cut inside a field leaves it and all after it cleared.
  ASSERT_EQ(atom.parse(full.substr(0, 25)), 1);
  EXPECT_EQ(atom.chainID(), 'Z');
  // The parse before this one left 9999 here. The zero shows that an accepted line clears the old
  // values first instead of mixing two atoms.
  EXPECT_EQ(atom.resSeq(), 0);
  EXPECT_EQ(atom.x(), 0.0f);

  // 79 characters hold one of the two charge columns; half a field counts as none.
  ASSERT_EQ(atom.parse(full.substr(0, 79)), 1);
  EXPECT_EQ(atom.element(), "SE");
  EXPECT_EQ(atom.charge(), "");
  ASSERT_EQ(atom.parse(full), 1);
  EXPECT_EQ(atom.charge(), "2-");

  // Numbers as atoi and atof read them: leading blanks, a sign, then digits.
  ASSERT_EQ(atom.parse("ATOM     -7 O1  X"), 1);
  EXPECT_EQ(atom.serial(), -7);
  EXPECT_EQ(atom.name(), "O1  ");
  EXPECT_EQ(atom.altLoc(), 'X');
  // The serial columns hold 12x45 and give 12; the residue number columns hold " 1x2" and give 1.
  // The x columns hold " 1.5e1xx", where the exponent counts, so x is 15. The line is 44
  // characters long and ends before the last column of y, which stays 0.
  ASSERT_EQ(atom.parse("ATOM  12x45 CA  ALA A  1x2     1.5e1xxxxxxxx"), 1);
  EXPECT_EQ(atom.serial(), 12);
  EXPECT_EQ(atom.resSeq(), 1);
  EXPECT_EQ(atom.x(), 15.0f);
  EXPECT_EQ(atom.y(), 0.0f);
}

// Every field of the widest golden line, with the last column it occupies
// and a test of whether the parsed atom still holds its cleared value.
struct ColumnField {
  const char* name;
  // Counted from 0, so the serial in columns 6 to 10 has 10 here.
  std::size_t lastColumn;
  bool (*cleared)(const PdbAtom&);
};

const ColumnField kColumnFields[] = {
    {"serial", 10, [](const PdbAtom& a) { return a.serial() == 0; }},
    {"name", 15, [](const PdbAtom& a) { return a.name().empty(); }},
    {"altLoc", 16, [](const PdbAtom& a) { return a.altLoc() == ' '; }},
    {"resName", 19, [](const PdbAtom& a) { return a.resName().empty(); }},
    {"chainID", 21, [](const PdbAtom& a) { return a.chainID() == ' '; }},
    {"resSeq", 25, [](const PdbAtom& a) { return a.resSeq() == 0; }},
    {"iCode", 26, [](const PdbAtom& a) { return a.iCode() == ' '; }},
    {"x", 37, [](const PdbAtom& a) { return a.x() == 0.0f; }},
    {"y", 45, [](const PdbAtom& a) { return a.y() == 0.0f; }},
    {"z", 53, [](const PdbAtom& a) { return a.z() == 0.0f; }},
    {"occupancy", 59, [](const PdbAtom& a) { return a.occupancy() == 0.0f; }},
    {"tempFactor", 65, [](const PdbAtom& a) { return a.tempFactor() == 0.0f; }},
    {"segID", 75, [](const PdbAtom& a) { return a.segID().empty(); }},
    {"element", 77, [](const PdbAtom& a) { return a.element().empty(); }},
    {"charge", 79, [](const PdbAtom& a) { return a.charge().empty(); }},
};

// A line that ends on a field's last column does not reach the field; one
// more character does.
TEST(PdbAtom, EachFieldIsReadOnlyWhenTheLineReachesPastItsLastColumn) {
  // The widest line is needed because none of its fields equals the cleared value; a blank or zero
  // field would look unread even after it was read.
  const std::string full = kGoldenLines[0].line;
  for (const ColumnField& f : kColumnFields) {
    PdbAtom atom;
    // A line of lastColumn characters lacks the character at that index. For x, 37 characters
    // leave it 0, and the 38 of the second parse give -999.999.
    ASSERT_EQ(atom.parse(full.substr(0, f.lastColumn)), 1) << f.name;
    EXPECT_TRUE(f.cleared(atom)) << f.name << " read from a line of " << f.lastColumn;
    ASSERT_EQ(atom.parse(full.substr(0, f.lastColumn + 1)), 1) << f.name;
    EXPECT_FALSE(f.cleared(atom)) << f.name << " not read from a line of " << f.lastColumn + 1;
  }
}

TEST(PdbAtom, RefusesLinesThatAreNotAtomRecords) {
  const PdbAtom before = MakeAtom(kGoldenLines[3].fields);
  // The second line is one blank short of the six-character tag, and the last shows that case
  // matters.
  for (const char* line : {"HETATM    1  O   HOH A   1       0.000   0.000   0.000  1.00  0.00",
                           "ATOM ", "", "atom      1  N   PRO A   1"}) {
    PdbAtom atom = before;
    EXPECT_EQ(atom.parse(line), 0) << line;
    // A refused line changes nothing, whereas an accepted short line clears the fields it does not
    // reach.
    EXPECT_TRUE(atom == before) << line;
  }
}

TEST(PdbAtom, BinaryRecordMatchesHandAssembledBytes) {
  // The record has a fixed size; the offsets used in the next test rely on it.
  ASSERT_EQ(kAtomRecord.size(), PdbAtom::kRecordSize);
  const PdbAtom atom = MakeAtom(kRecordAtom);
  EXPECT_EQ(RecordBytes(atom), kAtomRecord);

  BinaryFile file(kAtomRecord);
  PdbAtom read;
  ASSERT_EQ(read.read(file.in()), 1);
  EXPECT_TRUE(read == atom);
}

TEST(PdbAtom, BinaryTextsAreCutToTheirFields) {
  PdbAtom atom = MakeAtom(kRecordAtom);
  // The setters keep these longer texts whole, and the cut comes when the record is written. The
  // name field has five bytes, so ABCDE keeps four characters and the NUL.
  atom.setName("ABCDE");
  atom.setResName("LONG");
  atom.setCharge("2-X");
  const std::string bytes = RecordBytes(atom);
  ASSERT_EQ(bytes.size(), PdbAtom::kRecordSize);
  EXPECT_EQ(bytes.substr(4, 5), Bytes({'A', 'B', 'C', 'D', 0}));
  EXPECT_EQ(bytes.substr(10, 4), Bytes({'L', 'O', 'N', 0}));
  EXPECT_EQ(bytes.substr(48, 3), Bytes({'2', '-', 0}));

  // A field whose last byte is not NUL reads as if it were.
  std::string unended = kAtomRecord;
  // Offset 8 is the last byte of the name field, which starts at 4. The Z replaces its NUL and
  // must not turn up in the name read.
  unended[8] = 'Z';
  BinaryFile file(bytes + unended);
  PdbAtom read;
  ASSERT_EQ(read.read(file.in()), 1);
  EXPECT_EQ(read.name(), "ABCD");
  EXPECT_EQ(read.resName(), "LON");
  EXPECT_EQ(read.charge(), "2-");
  // The second read goes on where the first stopped, which also shows that a read takes exactly
  // one record.
  ASSERT_EQ(read.read(file.in()), 1);
  EXPECT_EQ(read.name(), " CA ");
}

TEST(PdbAtom, BinaryReadRefusesAnUnusableStream) {
  const PdbAtom before = MakeAtom(kRecordAtom);
  PdbAtom atom = before;
  std::ifstream closed;
  EXPECT_EQ(atom.read(closed), 0);
  // This file opens, unlike the stream above, but ends before the first field.
  BinaryFile empty("");
  EXPECT_EQ(atom.read(empty.in()), 0);
  EXPECT_TRUE(atom == before);
}

TEST(PdbAtom, ExistenceEqualityAndAssignment) {
  PdbAtom a;
  PdbAtom b;
  EXPECT_EQ(a.exists(), 0);
  EXPECT_EQ(a == b, 1);
  // A blank is the cleared value of this field, so setting it does not make the atom exist:
  // existence depends on values, not on whether a setter was called.
  a.setAltLoc(' ');
  EXPECT_EQ(a.exists(), 0);
  a.setAltLoc('A');
  EXPECT_EQ(a.exists(), 1);
  EXPECT_EQ(a == b, 0);
  EXPECT_EQ(a != b, 1);

  const PdbAtom full = MakeAtom(kRecordAtom);
  PdbAtom copy = full;
  EXPECT_EQ(copy == full, 1);
  copy.setTempFactor(20.5f);
  EXPECT_EQ(copy == full, 0);
  // Assigning an atom to itself must keep its values.
  copy = copy;
  EXPECT_EQ(copy.tempFactor(), 20.5f);
  copy = full;
  EXPECT_EQ(copy == full, 1);
  EXPECT_TRUE(*full.clone() == full);
  // The atom starts at 1, -2, 0.5. These sums have exact float values, so plain equality is
  // enough.
  EXPECT_EQ(copy.translate(1.0f, -1.0f, 0.25f), 1);
  EXPECT_EQ(copy.x(), 2.0f);
  EXPECT_EQ(copy.y(), -3.0f);
  EXPECT_EQ(copy.z(), 0.75f);
  EXPECT_EQ(copy.clear(), 1);
  EXPECT_EQ(copy.exists(), 0);
  EXPECT_TRUE(copy == PdbAtom());
}

// One setter per field, each to a value other than the cleared one.
struct FieldChange {
  const char* name;
  void (*change)(PdbAtom&);
};

// Each change starts from the present value, so it works on a cleared atom and on a full one
// alike. The switch between Q and R gives a different character even where Q is already set.
const FieldChange kFieldChanges[] = {
    {"serial", [](PdbAtom& a) { a.setSerial(a.serial() + 1); }},
    {"name", [](PdbAtom& a) { a.setName(a.name() + "X"); }},
    {"altLoc", [](PdbAtom& a) { a.setAltLoc(a.altLoc() == 'Q' ? 'R' : 'Q'); }},
    {"resName", [](PdbAtom& a) { a.setResName(a.resName() + "X"); }},
    {"chainID", [](PdbAtom& a) { a.setChainID(a.chainID() == 'Q' ? 'R' : 'Q'); }},
    {"resSeq", [](PdbAtom& a) { a.setResSeq(a.resSeq() + 1); }},
    {"iCode", [](PdbAtom& a) { a.setICode(a.iCode() == 'Q' ? 'R' : 'Q'); }},
    {"x", [](PdbAtom& a) { a.setX(a.x() + 1.0f); }},
    {"y", [](PdbAtom& a) { a.setY(a.y() + 1.0f); }},
    {"z", [](PdbAtom& a) { a.setZ(a.z() + 1.0f); }},
    {"occupancy", [](PdbAtom& a) { a.setOccupancy(a.occupancy() + 1.0f); }},
    {"tempFactor", [](PdbAtom& a) { a.setTempFactor(a.tempFactor() + 1.0f); }},
    {"segID", [](PdbAtom& a) { a.setSegID(a.segID() + "X"); }},
    {"element", [](PdbAtom& a) { a.setElement(a.element() + "X"); }},
    {"charge", [](PdbAtom& a) { a.setCharge(a.charge() + "X"); }},
};

// Any one field away from its cleared value makes an atom exist, and any
// one field that differs makes two atoms unequal.
TEST(PdbAtom, EveryFieldCountsForExistenceAndEquality) {
  const PdbAtom full = MakeAtom(kRecordAtom);
  for (const FieldChange& f : kFieldChanges) {
    PdbAtom single;
    f.change(single);
    EXPECT_EQ(single.exists(), 1) << f.name;
    EXPECT_EQ(single == PdbAtom(), 0) << f.name;
    PdbAtom changed = full;
    f.change(changed);
    EXPECT_EQ(changed == full, 0) << f.name;
    EXPECT_EQ(changed != full, 1) << f.name;
    PdbAtom assigned;
    // A field left out of the assignment would keep its cleared value and make the two atoms
    // unequal.
    assigned = changed;
    EXPECT_EQ(assigned == changed, 1) << f.name;
  }
}

// info takes no stream argument; the base fixture gives access to what it prints.
class PdbAtomInfo : public testing::DiagnosticsTest {};

TEST_F(PdbAtomInfo, PrintsEveryFieldInItsFrame) {
  MakeAtom(kRecordAtom).info();
  // Name and residue name stand in quotes, the other texts do not. A blank line separates the
  // fields, but none follows the last one before the closing frame.
  EXPECT_EQ(Diagnostics(),
            "#####\n## Begin PdbAtom info\n#####\n"
            "serial_ == 258\n\nname_ == \" CA \"\n\naltLoc_ == A\n\nresName_ == \"GLY\"\n\n"
            "chainID_ == B\n\nresSeq_ == -2\n\niCode_ == C\n\nx_ == 1\n\ny_ == -2\n\nz_ == 0.5\n\n"
            "occupancy_ == 1\n\ntempFactor_ == 20\n\nsegID_ == AB\n\nelement_ == C\n\n"
            "charge_ == 1+\n"
            "#####\n## End PdbAtom info\n#####\n\n");
}

}  // namespace
}  // namespace pelorvaine
