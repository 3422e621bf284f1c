// Tests of the structure-file readers: the ATOM-record parser, the four ways
// of reading PDB text, the dispatcher, its refusals and messages, model list
// files, the residue exclusion file, a real model set and mutated inputs.
#include "pdb/pdb_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "pdb/atom.h"
#include "pdb/chain.h"
#include "pdb/containers.h"
#include "pdb/pdb_writer.h"
#include "support/logger.h"
#include "tests/pdb/file_fixtures.h"
#include "tests/support/process_state.h"

namespace pelorvaine {
namespace {

using testing::TempDir;

// The tool's word: C-alpha atoms, duplicate check, every problem reported.
constexpr PdbReadOptions kToolWord = kReadCalphaOnly | kReadDuplicateCheck | kReadReportAll;
// Holds both the C-alpha and the all-atoms bit. The all-atoms bit wins, as SelectionByOptions
// below shows for that pair.
constexpr PdbReadOptions kAllAtomsWord = kToolWord | kReadAllAtoms;

// Header and remark lines, a HETATM, a TER between two runs of chain A, a
// CRLF line of 78 columns, a record of 66 columns, one of 80 with a charge,
// and an ATOM line too short to hold its z field.
const char* const kFixture =
    "HEADER    HYDROLASE(ACID PROTEINASE)              10-MAR-94   1HPV\n"
    "REMARK   2 RESOLUTION. 1.9 ANGSTROMS.\n"
    "ATOM      1  N   PRO A   1      13.120  39.003   5.159  1.00 55.41      1HPV 186\n"
    "ATOM      2  CA  PRO A   1      12.941  39.418   6.575  1.00 31.00      1HPV 187\n"
    "ATOM      3  C   PRO A   1      13.681  38.470   7.506  0.50 29.68           C\r\n"
    "ATOM      4  O   PRO A   1      14.085  37.394   7.087  1.00 45.26\n"
    "HETATM  900  O   HOH A 201      10.000  10.000  10.000  1.00 20.00           O\n"
    "ATOM      8  N   GLN B   2      13.878  38.878   8.756  1.00 37.97           N1+\n"
    "TER       9      GLN B   2\n"
    "ATOM      9  CA  GLN A   2      14.536  38.012   9.717  1.00 39.24      1HPV 194\n"
    "ATOM     10  C   GLN A   2      13.473\n"
    "END\n";

// What kFixture must become for chain A. Serial numbers start again at 1, the HETATM and the short
// record are gone, and the residue after the TER joins the same chain. The 66-column record loses
// its temperature factor of 45.26 and is written with the defaults 1.00 and 0.00.
const char* const kFixtureChainA =
    "REMARK  99  Chain ID : 1\n"
    "REMARK  99  Residues : 2\n"
    "REMARK  99  Atoms    : 5\n"
    "ATOM      1  N   PRO A   1      13.120  39.003   5.159  1.00 55.41      1HPV 186\n"
    "ATOM      2  CA  PRO A   1      12.941  39.418   6.575  1.00 31.00      1HPV 187\n"
    "ATOM      3  C   PRO A   1      13.681  38.470   7.506  0.50 29.68           C  \n"
    "ATOM      4  O   PRO A   1      14.085  37.394   7.087  1.00  0.00              \n"
    "ATOM      5  CA  GLN A   2      14.536  38.012   9.717  1.00 39.24      1HPV 194\n"
    "TER\n";

// Chain B gets number 2 because its first atom comes after chain A's. The charge columns of its
// 80-column record survive the round trip.
const char* const kFixtureChainB =
    "REMARK  99  Chain ID : 2\n"
    "REMARK  99  Residues : 1\n"
    "REMARK  99  Atoms    : 1\n"
    "ATOM      1  N   GLN B   2      13.878  38.878   8.756  1.00 37.97           N1+\n"
    "TER\n";

// Turns all chains into one text, so that two readings can be compared in full with a single
// string comparison.
std::string ChainBlocks(const PDB& pdb) {
  std::ostringstream out;
  for (const Chain* chain = pdb.firstChain; chain != nullptr; chain = chain->next) out << *chain;
  return out.str();
}

// A structure file written in the form its suffix names.
std::string WriteStructure(const TempDir& dir, const std::string& name, const std::string& text) {
  const std::string path = dir.File(name);
  // The length must exceed the suffix, so a file named only ".gz" is written as plain text, which
  // matches the dispatcher's rule for such a name.
  if (name.size() > 3 && name.compare(name.size() - 3, 3, ".gz") == 0) {
    testing::WritePlain(path, testing::GzipBytes(text));
  } else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bz2") == 0) {
    testing::WritePlain(path, testing::Bzip2Bytes(text));
  } else {
    testing::WritePlain(path, text);
  }
  return path;
}

struct ReadOutcome {
  unsigned result = 0;
  std::unique_ptr<PDB> pdb;
  std::string errors;
};

// Captures standard error around the call, so a test must not have its own stderr capture active
// when it calls this. The PDB is owned by the outcome afterwards and is null when the file was
// refused.
ReadOutcome Read(const std::string& path, PdbReadOptions options) {
  ReadOutcome outcome;
  PDB* pdb = nullptr;
  ::testing::internal::CaptureStderr();
  outcome.result = ReadStructureFile(path.c_str(), pdb, options, nullptr, 0, 1);
  outcome.errors = ::testing::internal::GetCapturedStderr();
  outcome.pdb.reset(pdb);
  return outcome;
}

// --- The parser ---------------------------------------------------------------

TEST(IsHydrogenName, SecondCharacterHAfterADigitOrBlank) {
  // The first character has to be a digit or a blank. "HG1 " begins with the H itself and "AHB "
  // with a letter, so neither counts as a hydrogen.
  const std::pair<const char*, bool> cases[] = {
      {"1HB ", true}, {" H  ", true}, {"9H  ", true}, {"HG1 ", false}, {" CA ", false},
      {" HA ", true}, {"AHB ", false}};
  for (const auto& [name, hydrogen] : cases) EXPECT_EQ(IsHydrogenName(name), hydrogen) << name;
}

// Builds the record by columns: name must have exactly four characters and residue exactly three,
// otherwise the coordinates shift out of their fields.
std::string Record(const char* name, const char* residue) {
  std::string line = "ATOM      1 " + std::string(name) + " " + residue +
                     " A  12      11.104  -2.500   3.000  1.00 20.00           C\n";
  return line;
}

TEST(ParseAtomRecord, SelectionByOptions) {
  const char* const names[] = {" N  ", " CA ", " CB ", " HA ", " CG ", "1HB "};
  struct Case {
    PdbReadOptions options;
    const char* kept;  // one letter per name: y kept, n refused
  };
  // Without option bits everything is read. The backbone word refuses " CG " but keeps both
  // hydrogens, which only kReadNoHydrogens removes. The all-atoms bit overrides the C-alpha bit
  // but not the hydrogen bit.
  const Case cases[] = {
      {0, "yyyyyy"},
      {kReadCalphaOnly, "nynnnn"},
      {kReadBackboneAndCB, "yyyyny"},
      {kReadBackboneAndCB | kReadNoHydrogens, "yyynnn"},
      {kReadAllAtoms, "yyyyyy"},
      {kReadCalphaOnly | kReadAllAtoms, "yyyyyy"},
      {kReadAllAtoms | kReadNoHydrogens, "yyynyn"},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 6; ++i) {
      // A fresh null slot for each record makes the parser allocate the atom. It is deleted
      // whatever the result, because a refused record can leave an atom in the slot too.
      FullAtom* slot = nullptr;
      const int accepted = ParseAtomRecord(Record(names[i], "ALA").c_str(), c.options, slot);
      EXPECT_EQ(accepted == 1, c.kept[i] == 'y')
          << "options 0x" << std::hex << c.options << " name '" << names[i] << "'";
      delete slot;
    }
  }
}

TEST(ParseAtomRecord, FieldsOfAFullRecord) {
  FullAtom* slot = nullptr;
  // Each field fills its columns, so some touch: 999.999-100.250 has no blank between y and z, and
  // SEGAXH1- runs segment, element and charge together. Splitting the line at blanks would misread
  // it.
  ASSERT_EQ(ParseAtomRecord(
                "ATOM    123 1HB BALA C-123X     -1.500 999.999-100.250  0.33 12.75      SEGAXH1-\n",
                0, slot),
            1);
  std::unique_ptr<FullAtom> atom(slot);
  EXPECT_STREQ(atom->name, "1HB ");
  EXPECT_EQ(atom->altLoc, 'B');
  EXPECT_STREQ(atom->resName, "ALA");
  EXPECT_EQ(atom->residueType, 5);
  EXPECT_EQ(atom->chainID, 'C');
  // The minus sign takes the first of the four number columns. The X behind the number is the
  // insertion code and not part of it.
  EXPECT_EQ(atom->resSeq, -123);
  EXPECT_EQ(atom->iCode, 'X');
  EXPECT_DOUBLE_EQ(atom->coord[0], -1.5);
  EXPECT_DOUBLE_EQ(atom->coord[1], 999.999);
  EXPECT_DOUBLE_EQ(atom->coord[2], -100.25);
  EXPECT_DOUBLE_EQ(atom->occupancy, 0.33);
  EXPECT_DOUBLE_EQ(atom->tempFactor, 12.75);
  EXPECT_STREQ(atom->segID, "SEGA");
  EXPECT_STREQ(atom->element, " H");  // blank first character for a hydrogen name
  EXPECT_STREQ(atom->charge, "1-");
  EXPECT_EQ(atom->flags, ComputeAtomFlags("1HB ", 5));
}

TEST(ParseAtomRecord, LineEndsNeverReachTheFields) {
  struct Case {
    const char* record;
    double occupancy;
    const char* element;
    const char* charge;
  };
  const Case cases[] = {
      // 79 columns and a newline: the optional fields are read, the missing
      // column 80 is a blank.
      {"ATOM      1  CA  ALA A   1       1.000   2.000   3.000  0.50 10.00           C1\n", 0.5,
       " C", "1 "},
      // 78 columns and CRLF.
      {"ATOM      1  CA  ALA A   1       1.000   2.000   3.000  0.50 10.00           C\r\n",
       0.5, " C", "  "},
      // 80 columns and no line end.
      {"ATOM      1  CA  ALA A   1       1.000   2.000   3.000  0.50 10.00           C2+",
       0.5, " C", "2+"},
      // 66 columns: defaults.
      {"ATOM      1  CA  ALA A   1       1.000   2.000   3.000  0.50 10.00\r\n", 1.0, "", ""},
  };
  for (const Case& c : cases) {
    FullAtom* slot = nullptr;
    ASSERT_EQ(ParseAtomRecord(c.record, 0, slot), 1) << c.record;
    std::unique_ptr<FullAtom> atom(slot);
    // The last record carries 0.50 in its occupancy columns, yet the default of 1.0 is expected: a
    // 66-column record is too short for the optional fields to be read.
    EXPECT_DOUBLE_EQ(atom->occupancy, c.occupancy) << c.record;
    EXPECT_STREQ(atom->element, c.element) << c.record;
    EXPECT_STREQ(atom->charge, c.charge) << c.record;
    // A line end taken into a text field would later be written out in the middle of a record.
    EXPECT_EQ(std::strpbrk(atom->segID, "\r\n"), nullptr);
  }
}

TEST(ParseAtomRecord, RefusedRecordLeavesTheAtomInTheSlot) {
  FullAtom* slot = nullptr;
  // A nucleotide is refused before selection, even its " CA ".
  EXPECT_EQ(ParseAtomRecord(Record(" CA ", "  A").c_str(), kReadCalphaOnly, slot), 0);
  // Callers own whatever the slot holds even after a result of 0. The parser fills the same atom
  // again on the next call instead of allocating one per record, so the slot must not be dropped
  // between calls.
  ASSERT_NE(slot, nullptr);
  FullAtom* kept = slot;
  EXPECT_EQ(ParseAtomRecord(Record(" CB ", "ALA").c_str(), kReadCalphaOnly, slot), 0);
  EXPECT_EQ(slot, kept);
  // This record has an unknown residue name and is accepted into the atom that the two refused
  // records left behind.
  EXPECT_EQ(ParseAtomRecord(Record(" CA ", "XYZ").c_str(), kReadCalphaOnly, slot), 1);
  EXPECT_EQ(slot, kept);
  EXPECT_EQ(slot->residueType, -1);  // unknown names are read
  delete slot;
}

// Every amino-acid name is read, the ambiguous and unknown ones too; only
// the four nucleotides are refused.
TEST(ParseAtomRecord, NucleotidesAreTheOnlyRefusedResidueNames) {
  const std::pair<const char*, bool> cases[] = {
      {"ALA", true}, {"TYR", true}, {"PCA", true}, {"ASX", true}, {"GLX", true}, {"UNK", true},
      {"XYZ", true}, {"  A", false}, {"  T", false}, {"  C", false}, {"  G", false},
  };
  for (const auto& [residue, read] : cases) {
    FullAtom* slot = nullptr;
    EXPECT_EQ(ParseAtomRecord(Record(" CA ", residue).c_str(), kReadCalphaOnly, slot), read ? 1 : 0)
        << "'" << residue << "'";
    delete slot;
  }
}

TEST(ReadResidueExclusionFile, KeysAreColumnsTwentyThreeToTwentySeven) {
  // The exclusions are state of the whole process: ParseAtomRecord takes no list as an argument,
  // so keys left behind would make later tests lose residues.
  const testing::KeptState<testing::KeptLogger, testing::KeptResidueExclusions> kept;
  TempDir dir;
  const std::string path = dir.File("exclude");
  // A key is five characters, the right-aligned number and the insertion code. "  12 " therefore
  // needs its trailing blank to match residue 12 without a code.
  testing::WritePlain(path, "  12 \n   7A\n  30\n");
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(ReadResidueExclusionFile(path.c_str()));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "INFO  : Reading residue exclusion file '" + path + "'\n");
  // Takes exactly those five characters and puts them in columns 23 to 27 of an otherwise valid
  // record.
  auto parse = [](const char* numberAndCode) {
    std::string line = "ATOM      1  CA  ALA A" + std::string(numberAndCode) +
                       "     11.104  -2.500   3.000  1.00 20.00           C\n";
    FullAtom* slot = nullptr;
    const int accepted = ParseAtomRecord(line.c_str(), 0, slot);
    delete slot;
    return accepted;
  };
  EXPECT_EQ(parse("  12 "), 0);
  // The insertion code is part of the key, so excluding residue 12 leaves 12A readable, and
  // excluding 7A leaves 7.
  EXPECT_EQ(parse("  12A"), 1);
  EXPECT_EQ(parse("   7A"), 0);
  EXPECT_EQ(parse("   7 "), 1);
  // A line of only the residue number holds the line end as its fifth
  // character, which no record has.
  EXPECT_EQ(parse("  30 "), 1);
  // After the reset the residue that was refused above is read again.
  ResetResidueExclusions();
  EXPECT_EQ(parse("  12 "), 1);

  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(ReadResidueExclusionFile(dir.File("missing").c_str()));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "ERROR : Can't open residue exclusion file '" + dir.File("missing") +
                "' - No such file or directory\n");
}

// --- The text readers -------------------------------------------------------------

TEST(ReadStructureFile, PlainText) {
  TempDir dir;
  const std::string path = WriteStructure(dir, "fixture.pdb", kFixture);
  ReadOutcome read = Read(path, kAllAtomsWord);
  // The result is the number of chains, so 0 stands for failure and 2 for chains A and B.
  ASSERT_EQ(read.result, 2u) << read.errors;
  EXPECT_EQ(read.errors, "");
  EXPECT_STREQ(read.pdb->fileName, path.c_str());
  EXPECT_EQ(read.pdb->id, 0u);
  EXPECT_EQ(ChainBlocks(*read.pdb), std::string(kFixtureChainA) + kFixtureChainB);
}

TEST(ReadStructureFile, SameChainsFromGzipBzip2AndStandardInput) {
  TempDir dir;
  // The plain reading serves as the reference. The whole block text is compared, so a difference
  // in any written field of any atom would show.
  const std::string plain = ChainBlocks(*Read(WriteStructure(dir, "f.pdb", kFixture), kAllAtomsWord).pdb);
  for (const char* name : {"f.pdb.gz", "f.pdb.bz2"}) {
    ReadOutcome read = Read(WriteStructure(dir, name, kFixture), kAllAtomsWord);
    ASSERT_EQ(read.result, 2u) << name << read.errors;
    EXPECT_EQ(ChainBlocks(*read.pdb), plain) << name;
  }
  // Points standard input at the plain file for the rest of the process. A later test that reads
  // "-" has to reopen it for itself.
  ASSERT_NE(std::freopen(dir.File("f.pdb").c_str(), "r", stdin), nullptr);
  ReadOutcome first = Read("-", kAllAtomsWord);
  ASSERT_EQ(first.result, 2u) << first.errors;
  EXPECT_EQ(ChainBlocks(*first.pdb), plain);
  EXPECT_STREQ(first.pdb->fileName, "-");
  // Standard input stays open: a second read finds its end and fails cleanly.
  ReadOutcome second = Read("-", kAllAtomsWord);
  EXPECT_EQ(second.result, 0u);
  EXPECT_EQ(second.pdb, nullptr);
  EXPECT_EQ(second.errors,
            "ERROR : PDB contains no chains\nERROR : Invalid PDB file '-', skipped\n");
}

// Records that straddle the 81-byte chunks at every offset, among remark
// and TER lines of many lengths, read alike from gzip and plain text.
TEST(ReadStructureFile, GzipRecordsAcrossChunkBoundaries) {
  TempDir dir;
  std::string body;
  const char* const atoms[] = {
      "ATOM      1  N   PRO A   1      13.120  39.003   5.159  1.00 55.41      1HPV 186\n",
      "ATOM      2  CA  PRO A   1      12.941  39.418   6.575  1.00 31.00\n",
      "ATOM      3  C   PRO A   1      13.681  38.470   7.506  1.00 29.68           C\n",
      "ATOM      4  CA  GLN A   2      14.536  38.012   9.717\n",
  };
  // The remark lines are 7, 14 and up to 84 characters long, so the records after them start at
  // varying distances. A TER follows every third record and must not split the chain.
  for (int k = 0; k < 12; ++k) {
    body += "REMARK " + std::string(static_cast<std::size_t>(k * 7), 'r') + "\n";
    body += atoms[k % 4];
    if (k % 3 == 0) body += "TER\n";
  }
  std::set<std::string> seen;
  // A chunk has 81 bytes, so 81 shifts move the body through every possible offset once.
  for (int shift = 0; shift < 81; ++shift) {
    const std::string text = "REMARK" + std::string(static_cast<std::size_t>(shift), ' ') + "\n" + body;
    // Option word 0 leaves the duplicate check off. That is needed because the four records are
    // repeated three times each.
    const std::string expected = ChainBlocks(*Read(WriteStructure(dir, "s.pdb", text), 0).pdb);
    ReadOutcome read = Read(WriteStructure(dir, "s.pdb.gz", text), 0);
    ASSERT_EQ(read.result, 1u) << "shift " << shift << read.errors;
    EXPECT_EQ(ChainBlocks(*read.pdb), expected) << "shift " << shift;
    // The padding sits in a remark and must not affect the chains, so all shifts together may
    // leave only one distinct text in the set.
    seen.insert(expected);
  }
  EXPECT_EQ(seen.size(), 1u);
  // Guards against both readers losing the same record, which the comparison between them would
  // not reveal.
  EXPECT_NE(seen.begin()->find("REMARK  99  Atoms    : 12\n"), std::string::npos);
}

TEST(ReadStructureFile, RemarkQuotingAnAtomTagIsNoRecordInAnyForm) {
  TempDir dir;
  const std::string text =
      "REMARK 999 THIS LINE QUOTES ATOM  RECORDS  AND IS LONG ENOUGH TO BE PARSED AS ONE OF THEM\n"
      "ATOM      1  CA  GLN A   2      14.536  38.012   9.717  1.00 39.24\n";
  for (const char* name : {"q.pdb", "q.pdb.gz", "q.pdb.bz2"}) {
    // Taken as a record, the quote would make a second chain.
    ReadOutcome read = Read(WriteStructure(dir, name, text), kReadOneChain);
    ASSERT_EQ(read.result, 1u) << name << read.errors;
    // Only the GLN record counts. Reading one chain is requested, so a second chain from the
    // quoted tag would also fail the check of the result.
    EXPECT_EQ(read.pdb->firstChain->atomCount, 1u) << name;
  }
}

// MODEL records count at the start of a line only, wherever the line falls
// in the pieces that each reader takes; the note comes once per file.
TEST(ReadStructureFile, ModelRecordsAreCountedInEveryForm) {
  TempDir dir;
  std::string text = "MODEL        1\n";
  for (int model = 0; model < 3; ++model) {
    if (model > 0) text += "ENDMDL\nMODEL        " + std::to_string(model + 1) + "\n";
    // A remark of 80 columns and more: the plain reader takes its rest as
    // a piece of its own, which begins "MODEL " but starts no line.
    text += "REMARK " + std::string(73, 'x') + "MODEL  9 IS QUOTED\n";
    text += "REMARK QUOTES MODEL  8\n";
    // Each model gets its own chain letter, A to C, so the models do not collide as duplicate
    // atoms and the warning can be seen without a refusal.
    text += "ATOM      1  CA  GLN " + std::string(1, static_cast<char>('A' + model)) +
            "   2      14.536  38.012   9.717  1.00 39.24\n";
  }
  text += "ENDMDL\n";
  const std::string note =
      "WARN  : '$' holds 3 models; MODEL records are not read, so give one model per file\n";
  // Fills the path into the note. Comparing it with the whole of the errors proves that the
  // warning comes once per file, not once per model.
  auto expected = [&](const std::string& path) {
    std::string errors = note;
    errors.replace(errors.find('$'), 1, path);
    return errors;
  };
  for (const char* name : {"m.pdb", "m.pdb.gz", "m.pdb.bz2"}) {
    const std::string path = WriteStructure(dir, name, text);
    ReadOutcome read = Read(path, kToolWord);
    // One chain per model: nothing is refused, yet the note is given.
    EXPECT_EQ(read.result, 3u) << name << read.errors;
    EXPECT_EQ(read.errors, expected(path)) << name;
  }
  // Standard input takes the place of a file here, so the warning names it "-".
  ASSERT_NE(std::freopen(dir.File("m.pdb").c_str(), "r", stdin), nullptr);
  EXPECT_EQ(Read("-", kToolWord).errors, expected("-"));
  // One model in a file is what the readers expect.
  const std::string single = WriteStructure(dir, "one.pdb.gz", text.substr(0, text.find("ENDMDL")));
  ReadOutcome read = Read(single, kToolWord);
  EXPECT_EQ(read.result, 1u);
  EXPECT_EQ(read.errors, "");
}

TEST(ReadStructureFile, ChainsInOrderOfTheirFirstAtom) {
  TempDir dir;
  const std::string text =
      "ATOM      1  CA  ALA A   1       1.000   0.000   0.000\n"
      "ATOM      2  CA  ALA B   1       2.000   0.000   0.000\n"
      "ATOM      3  CA  ALA A   2       3.000   0.000   0.000\n";
  ReadOutcome read = Read(WriteStructure(dir, "aba.pdb", text), 0);
  ASSERT_EQ(read.result, 2u);
  const Chain* a = read.pdb->firstChain;
  const Chain* b = a->next;
  EXPECT_EQ(a->chainID, 'A');
  EXPECT_EQ(a->chainNumber, 1u);
  EXPECT_EQ(a->atomCount, 2u);
  // The third record returns to chain A after B has begun, and it is appended to the existing
  // chain instead of opening a third one.
  EXPECT_DOUBLE_EQ(a->lastAtom->coord[0], 3.0);
  EXPECT_EQ(b->chainID, 'B');
  EXPECT_EQ(b->chainNumber, 2u);
  EXPECT_EQ(b, read.pdb->lastChain);
}

TEST(ReadStructureFile, RefusalsAndTheirMessages) {
  TempDir dir;
  const std::string model =
      "ATOM      1  N   ALA A   1       1.000   0.000   0.000\n"
      "ATOM      2  CA  ALA A   1       2.000   0.000   0.000\n";
  // Both models use chain A and the same residue, so reading them as one structure yields every
  // atom twice. The message names only " CA " because the C-alpha selection drops the nitrogen
  // before the check.
  const std::string twoModels = "MODEL        1\n" + model + "ENDMDL\nMODEL        2\n" + model +
                                "ENDMDL\n";
  // The two positions differ in their alternate-location letter and coordinates, but the duplicate
  // check still sees the same atom of residue 12.
  const std::string alternates =
      "ATOM      1  CA AALA A  12       2.000   0.000   0.000  0.50 10.00\n"
      "ATOM      2  CA BALA A  12       2.100   0.000   0.000  0.50 10.00\n";
  // The second record is named " CA ", so it would pass the C-alpha selection. It is the
  // nucleotide name that refuses it.
  const std::string nucleotides =
      "ATOM      1  P     A A   1       2.000   0.000   0.000\n"
      "ATOM      2  CA    G A   2       2.000   0.000   0.000\n";
  // The line ends after the y field and is skipped without a message of its own. The file then
  // fails for having no chains.
  const std::string shortLines = "ATOM      1  CA  ALA A   1       1.000   0.000\n";
  struct Case {
    const char* name;
    // A reference, so the texts above must outlive the table.
    const std::string& text;
    std::string errors;  // with $ for the path
  };
  const Case cases[] = {
      {"models.pdb", twoModels,
       "WARN  : '$' holds 2 models; MODEL records are not read, so give one model per file\n"
       "ERROR : Chain 'A' has duplicate atoms:  CA   @ 1\nERROR : Invalid chain 'A'\n"
       "ERROR : Invalid PDB file '$', skipped\n"},
      {"altloc.pdb.gz", alternates,
       "ERROR : Chain 'A' has duplicate atoms:  CA   @ 12\nERROR : Invalid chain 'A'\n"
       "ERROR : Invalid PDB file '$', skipped\n"},
      {"dna.pdb", nucleotides,
       "ERROR : PDB contains no chains\nERROR : Invalid PDB file '$', skipped\n"},
      {"short.pdb.bz2", shortLines,
       "ERROR : PDB contains no chains\nERROR : Invalid PDB file '$', skipped\n"},
  };
  for (const Case& c : cases) {
    const std::string path = WriteStructure(dir, c.name, c.text);
    ReadOutcome read = Read(path, kToolWord);
    EXPECT_EQ(read.result, 0u) << c.name;
    EXPECT_EQ(read.pdb, nullptr) << c.name;
    std::string expected = c.errors;
    // Puts the path in for each $, since the two-model message names the file twice.
    for (std::size_t at; (at = expected.find('$')) != std::string::npos;) expected.replace(at, 1, path);
    EXPECT_EQ(read.errors, expected) << c.name;
  }
}

TEST(ReadStructureFile, FilesThatCannotBeOpened) {
  TempDir dir;
  const std::string stem = dir.File("none");
  // Only the plain reader adds the system's reason. None of the three adds the "Invalid PDB file"
  // line, which belongs to files that were opened and then refused.
  const std::pair<std::string, std::string> cases[] = {
      {stem + ".pdb",
       "ERROR : Can't open input file '" + stem + ".pdb' - No such file or directory\n"},
      {stem + ".gz", "ERROR : Can't open z-compressed input file '" + stem + ".gz'\n"},
      {stem + ".bz2", "ERROR : Can't open bz2-compressed input file '" + stem + ".bz2'\n"},
  };
  for (const auto& [path, errors] : cases) {
    ReadOutcome read = Read(path, kToolWord);
    EXPECT_EQ(read.result, 0u);
    EXPECT_EQ(read.errors, errors);
  }
}

// A record needs 54 characters, its line end counted, to be read: one cut
// shorter is skipped in every form, whatever its z field still shows.
TEST(ReadStructureFile, RecordsCutBeforeColumnFiftyFourAreSkipped) {
  TempDir dir;
  const std::string whole = Record(" CA ", "ALA");  // 80 columns and the line end
  // The z field fills columns 47 to 54. Cut after column 53 it still shows 3.00, and the line end
  // makes up the 54 characters, so the record is read with z = 3.
  const std::string read = whole.substr(0, 53) + "\n";
  // One column less makes 53 characters with the line end. The field would still show 3.0, so only
  // the length rule can refuse it.
  const std::string cut = whole.substr(0, 52) + "\n";
  ASSERT_EQ(read.size(), 54u);
  for (const char* name : {"m.pdb", "m.pdb.gz"}) {
    SCOPED_TRACE(name);
    // A cut record on each side of the readable one shows that skipping does not disturb the lines
    // that follow.
    ReadOutcome outcome = Read(WriteStructure(dir, name, cut + read + cut), kAllAtomsWord);
    ASSERT_EQ(outcome.result, 1u) << outcome.errors;
    ASSERT_EQ(outcome.pdb->firstChain->atomCount, 1u);
    EXPECT_DOUBLE_EQ(outcome.pdb->firstChain->firstAtom->coord[2], 3.0);
  }
}

TEST(ReadStructureFile, SuffixDecidesTheReaderCaseSensitively) {
  TempDir dir;
  const std::string text = "ATOM      1  CA  ALA A   1       1.000   0.000   0.000\n";
  // bzip2 data under names the bzip2 reader does not get are read as text.
  for (const char* name : {"m.BZ2", "m.bz2.pdb", "m"}) {
    testing::WritePlain(dir.File(name), testing::Bzip2Bytes(text));
    // Compressed bytes read as text yield no atom records, so the result is 0. The same bytes
    // under m.bz2 give one chain below.
    EXPECT_EQ(Read(dir.File(name), 0).result, 0u) << name;
  }
  testing::WritePlain(dir.File("m.bz2"), testing::Bzip2Bytes(text));
  EXPECT_EQ(Read(dir.File("m.bz2"), 0).result, 1u);
  // A name whose only '.' is its first character has no suffix.
  testing::WritePlain(dir.File(".gz"), text);
  // The path must be the bare name ".gz". With the directory in front of it the '.' would not be
  // the first character, so the test changes into the directory.
  const testing::InDirectory inDir(dir.path());
  EXPECT_EQ(Read(".gz", 0).result, 1u);
}

TEST(ReadStructureFile, NonFiniteCoordinatesAreRefusedWithFileAndLine) {
  TempDir dir;
  // Each value fills the eight columns of the y field. 1e999 looks like an ordinary number but
  // exceeds the range of a double and becomes infinite on conversion.
  for (const char* value : {"     nan", "     inf", "   1e999", "    -INF"}) {
    // The remark makes the bad atom the second record but the third line, so the message has to
    // count every line of the file.
    const std::string text = std::string("REMARK\n") +
                             "ATOM      1  CA  ALA A   1       1.000   0.000   0.000\n"
                             "ATOM      2  CA  ALA A   2       1.000" + value + "   0.000\n"
                             "ATOM      3  CA  ALA A   3       1.000   0.000   0.000\n";
    for (const char* name : {"bad.pdb", "bad.pdb.gz"}) {
      const std::string path = WriteStructure(dir, name, text);
      ReadOutcome read = Read(path, 0);
      // One bad coordinate refuses the whole file, although the atoms before and after it are
      // fine.
      EXPECT_EQ(read.result, 0u) << value << name;
      EXPECT_EQ(read.errors, "ERROR : Non-finite coordinate in '" + path + "' at line 3\n" +
                                 "ERROR : Invalid PDB file '" + path + "', skipped\n")
          << value;
    }
  }
}

// A blank, damaged or hexadecimal field would read as a plausible number.
TEST(ReadStructureFile, CoordinatesThatAreNotDecimalNumbersAreRefusedWithFileAndLine) {
  TempDir dir;
  // A plain strtod would accept several of these: 0x1p10 as 1024, and 1.2.3 and 1.0e up to the
  // first character that does not fit, giving 1.2 and 1.0. A blank field would be left at 0.
  for (const char* value : {"     abc", "  0x1p10", "        ", "  1.2.3 ", "    -   ", "  1.0e  "}) {
    const std::string text = std::string("ATOM      1  CA  ALA A   1       1.000   0.000   0.000\n") +
                             "ATOM      2  CA  ALA A   2       1.000   0.000" + value + "\n";
    for (const char* name : {"bad.pdb", "bad.pdb.gz"}) {
      const std::string path = WriteStructure(dir, name, text);
      ReadOutcome read = Read(path, 0);
      EXPECT_EQ(read.result, 0u) << value << name;
      EXPECT_EQ(read.errors, "ERROR : Coordinate is not a decimal number in '" + path +
                                 "' at line 2\n" + "ERROR : Invalid PDB file '" + path +
                                 "', skipped\n")
          << "'" << value << "'";
    }
  }
  // Digits may be missing on one side of the point, and a plus sign and an exponent are allowed.
  // Each of the three fields is padded to exactly eight columns.
  const std::string fine = std::string("ATOM      1  CA  ALA A   1    ") + "      .5" + "     -5." +
                           "  +1.5E2\n";
  EXPECT_EQ(Read(WriteStructure(dir, "fine.pdb", fine), 0).result, 1u);
}

// A damaged field with an exponent ("1.0e50") is finite but no coordinate
// an ATOM line can hold; it would wreck every score downstream.
TEST(ReadStructureFile, HugeCoordinatesAreRefusedWithFileAndLine) {
  TempDir dir;
  // Together with the accepted value below, these place the limit above 1e7 and at or below 1e8,
  // for both signs.
  for (const char* value : {"  1.0e50", " -7.E49", "   1e+08"}) {
    const std::string text = std::string("ATOM      1  CA  ALA A   1       1.000   0.000   0.000\n") +
                             "ATOM      2  CA  ALA A   2    " + value + "   0.000   0.000\n";
    const std::string path = WriteStructure(dir, "huge.pdb", text);
    ReadOutcome read = Read(path, 0);
    EXPECT_EQ(read.result, 0u) << value;
    EXPECT_EQ(read.errors, "ERROR : Coordinate out of range in '" + path + "' at line 2\n" +
                               "ERROR : Invalid PDB file '" + path + "', skipped\n")
        << value;
  }
  // The largest and smallest values with three decimals fill their eight columns without a gap,
  // and both must stay readable.
  const std::string fine = "ATOM      1  CA  ALA A   1    9999.999-999.999 1.0e+07\n";
  EXPECT_EQ(Read(WriteStructure(dir, "fine.pdb", fine), 0).result, 1u);
}

// The text of a real entry bundled in examples/.
std::string RealEntryText() { return testing::ReadWholeFile(testing::ExampleFile("1hpv_A.pdb")); }

TEST(ReadStructureFile, TruncatedAndCorruptCompressedTextFail) {
  const std::string text = RealEntryText();
  ASSERT_FALSE(text.empty()) << "cannot read examples/1hpv_A.pdb";
  TempDir dir;
  for (const char* suffix : {".gz", ".bz2"}) {
    const std::string packed = std::string(suffix) == ".gz" ? testing::GzipBytes(text)
                                                           : testing::Bzip2Bytes(text);
    std::string corrupt = packed;
    // Changes 16 bytes in the middle. XOR with a non-zero value alters each of them, whatever it
    // held before.
    for (std::size_t i = packed.size() / 2; i < packed.size() / 2 + 16; ++i) corrupt[i] ^= 0x33;
    // The cut files contain many intact records before the damage. They must still be refused as a
    // whole, since a partial chain would look like a valid shorter one.
    const std::pair<std::string, std::string> damaged[] = {
        {"cut", packed.substr(0, packed.size() / 2)},
        {"corrupt", corrupt},
        {"header-only", packed.substr(0, 10)},
    };
    for (const auto& [kind, bytes] : damaged) {
      const std::string path = dir.File(kind + suffix);
      testing::WritePlain(path, bytes);
      ReadOutcome read = Read(path, kAllAtomsWord);
      EXPECT_EQ(read.result, 0u) << kind << suffix;
      // Both decompressors report the same text, and the "contains no chains" message must not
      // appear beside it.
      EXPECT_EQ(read.errors, "ERROR : Problem reading compressed data stream\n"
                             "ERROR : Invalid PDB file '" + path + "', skipped\n")
          << kind << suffix;
    }
  }
}

TEST(ReadChainFile, OneChainWithThePathAsFileName) {
  TempDir dir;
  Chain* chain = nullptr;
  const std::string one = WriteStructure(dir, "one.pdb", "ATOM      1  CA  ALA B   1       1.000   0.000   0.000\n");
  ASSERT_EQ(ReadChainFile(one.c_str(), chain, kToolWord, nullptr, 0, 1), 1u);
  // Takes ownership at once. The raw pointer stays in use below but must not be deleted.
  std::unique_ptr<Chain> owned(chain);
  EXPECT_STREQ(chain->fileName, one.c_str());
  EXPECT_EQ(chain->chainID, 'B');
  EXPECT_EQ(chain->next, nullptr);

  const std::string two = WriteStructure(dir, "two.pdb", kFixture);
  ::testing::internal::CaptureStderr();
  // Starts from a valid address to prove that a refusal sets the caller's pointer to null. The
  // chain itself stays alive through owned.
  Chain* none = chain;
  EXPECT_EQ(ReadChainFile(two.c_str(), none, kAllAtomsWord, nullptr, 0, 1), 0u);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "ERROR : Multiple chains in PDB: 2\nERROR : Invalid PDB file '" + two + "', skipped\n");
  EXPECT_EQ(none, nullptr);
}

// --- Model list files ---------------------------------------------------------------

TEST(ReadPdbListFile, CommentsBlanksAndAnUnreadableEntry) {
  TempDir dir;
  const std::string a = WriteStructure(dir, "a.pdb", kFixture);
  const std::string b = WriteStructure(dir, "b.pdb.gz", kFixture);
  const std::string list = dir.File("models.list");
  // Covers a comment line, an empty line, a line of blanks, an indented path and a comment after a
  // path. Only three lines name a file, and the last path is commented out.
  testing::WritePlain(list, "# models\n\n" + a + "\n   \n" + dir.File("missing.pdb") +
                                "\n\t" + b + "   # the same, compressed\n#" + a + "\n");
  PdbList pdbs;
  unsigned counter = 0;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ReadPdbListFile(list.c_str(), pdbs, counter, kAllAtomsWord, nullptr, 0, 1), 2u);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  const std::string output = ::testing::internal::GetCapturedStdout();
  // The counter moves on for the missing file as well, so ids give the position among the listed
  // files: 1 and 3 for the two that were read.
  EXPECT_EQ(counter, 3u);
  ASSERT_EQ(pdbs.count, 2u);
  EXPECT_EQ(pdbs.first->id, 1u);
  EXPECT_STREQ(pdbs.first->fileName, a.c_str());
  EXPECT_EQ(pdbs.last->id, 3u);
  EXPECT_STREQ(pdbs.last->fileName, b.c_str());
  EXPECT_EQ(pdbs.last->chainCount, 2u);
  // A missing entry costs one message and does not end the reading of the list.
  EXPECT_EQ(errors, "ERROR : Can't open input file '" + dir.File("missing.pdb") +
                        "' - No such file or directory\n");
  EXPECT_EQ(output.rfind("INFO  : Reading PDB list file '" + list + "'\n", 0), 0u) << output;
  // The progress line comes before the first file is read, which is why its count is 0.
  EXPECT_NE(output.find("INFO  : Successfully read 0 PDBs"), std::string::npos);
  EXPECT_NE(output.find("Successfully read 2 / 3 PDBs from list file '" + list + "'"),
            std::string::npos);
  EXPECT_EQ(output.back(), '\n');
}

TEST(ReadPdbListFile, ProgressEveryTwentiethFile) {
  TempDir dir;
  const std::string model = WriteStructure(dir, "m.pdb", kFixture);
  std::string lines;
  // The same file may appear in a list repeatedly; each line gives a PDB of its own.
  for (int i = 0; i < 41; ++i) lines += model + "\n";
  const std::string list = dir.File("41.list");
  testing::WritePlain(list, lines);
  PdbList pdbs;
  unsigned counter = 0;
  const testing::KeptLogger kept;
  SetProgressOverwrite(1);  // every progress line, as on a terminal
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(ReadPdbListFile(list.c_str(), pdbs, counter, kAllAtomsWord, nullptr, 0, 1), 41u);
  const std::string output = ::testing::internal::GetCapturedStdout();
  for (int shown : {0, 20, 40}) {
    EXPECT_NE(output.find("Successfully read " + std::to_string(shown) + " PDBs"),
              std::string::npos)
        << shown;
  }
  // 41 can be listed here although all 41 files are read: the closing message says "41 / 41 PDBs",
  // which does not contain the searched text.
  for (int hidden : {1, 19, 21, 39, 41}) {
    EXPECT_EQ(output.find("Successfully read " + std::to_string(hidden) + " PDBs"),
              std::string::npos)
        << hidden;
  }
  EXPECT_NE(output.find("Successfully read 41 / 41 PDBs"), std::string::npos);
}

TEST(ReadChainListFile, ChainsTakeTheListIndexAndThePath) {
  TempDir dir;
  const std::string one = WriteStructure(dir, "one.pdb", "ATOM      1  CA  ALA B   1       1.000   0.000   0.000\n");
  const std::string two = WriteStructure(dir, "two.pdb", kFixture);  // two chains: refused
  const std::string list = dir.File("chains.list");
  testing::WritePlain(list, one + "\n" + two + "\n" + one + "\n");
  ChainList chains;
  // A non-zero start shows that numbering continues from the caller's counter. The entries get 11,
  // 12 and 13, and the refused file in the middle uses up 12.
  unsigned counter = 10;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ReadChainListFile(list.c_str(), chains, counter, kAllAtomsWord, nullptr, 0, 1), 2u);
  ::testing::internal::GetCapturedStderr();
  ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(chains.count, 2u);
  EXPECT_EQ(chains.firstChain->chainNumber, 11u);
  EXPECT_EQ(chains.lastChain->chainNumber, 13u);
  EXPECT_STREQ(chains.lastChain->fileName, one.c_str());
  EXPECT_EQ(chains.lastChain->owner, &chains);
  // Lookup goes by the number given while reading, not by the position, which is 2 for this chain.
  EXPECT_EQ(chains.FindByNumber(13), chains.lastChain);

  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ReadChainListFile(dir.File("no.list").c_str(), chains, counter, kToolWord, nullptr, 0, 1),
            0u);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "ERROR : Can't open model list file '" + dir.File("no.list") +
                "' - No such file or directory\n");
  ::testing::internal::GetCapturedStdout();
  // A list that cannot be opened leaves the chains from the earlier call in place.
  EXPECT_EQ(chains.count, 2u);
}

// --- A real model set ---------------------------------------------------------------

struct ModelCounts {
  std::size_t residues = 0;  // distinct (number, insertion code) of the ATOM lines
  std::size_t calphas = 0;
  std::size_t atoms = 0;
};

// Counts with plain string operations and none of the code under test, so that an error in the
// parser cannot appear on both sides.
ModelCounts CountByHand(const std::string& path) {
  ModelCounts counts;
  std::set<std::string> residues;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    // getline has removed the newline, so this asks for all 54 columns up to the end of the z
    // field.
    if (line.compare(0, 4, "ATOM") != 0 || line.size() < 54) continue;
    // Columns 23 to 27 hold the residue number and the insertion code, so 52 and 52A count as two
    // residues. The set removes the repeats from the atoms of one residue.
    residues.insert(line.substr(22, 5));
    ++counts.atoms;
    if (line.compare(12, 4, " CA ") == 0) ++counts.calphas;
  }
  counts.residues = residues.size();
  return counts;
}

TEST(RealModelSet, EveryCasp10ModelReadsWithItsResidues) {
  const std::string data = testing::DataDir();
  // Without the data set the test is reported as skipped, not as passed.
  if (data.empty()) GTEST_SKIP() << "no real structures at " << PELORVAINE_DATA_DIR;
  TempDir dir;
  std::ifstream names(data + "/casp10-T0644.list");
  std::vector<std::string> paths;
  std::string lines;
  for (std::string name; std::getline(names, name);) {
    if (name.empty()) continue;
    paths.push_back(data + "/casp10-T0644/" + name);
    lines += paths.back() + "\n";
  }
  // Fixes the size of the set, so a shortened list file cannot make the test pass on fewer models.
  ASSERT_EQ(paths.size(), 246u);
  const std::string list = dir.File("casp.list");
  testing::WritePlain(list, lines);

  for (PdbReadOptions options : {kToolWord, kAllAtomsWord}) {
    ChainList chains;
    unsigned counter = 0;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const unsigned read = ReadChainListFile(list.c_str(), chains, counter, options, nullptr, 0, 1);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(read, 246u);
    EXPECT_EQ(errors, "");
    ASSERT_EQ(chains.count, 246u);
    std::size_t k = 0;
    // The k-th chain belongs to the k-th path only because all 246 files were accepted, as
    // asserted above. With a refused file the two would drift apart.
    for (Chain* chain = chains.firstChain; chain != nullptr; chain = chain->next, ++k) {
      const ModelCounts expected = CountByHand(paths[k]);
      EXPECT_EQ(chain->chainNumber, k + 1);
      // Expected under both option words although the count by hand uses all atoms. With C-alphas
      // alone it holds only if every residue has one.
      EXPECT_EQ(chain->ResidueCount(false), expected.residues) << paths[k];
      EXPECT_EQ(chain->atomCount, options == kToolWord ? expected.calphas : expected.atoms)
          << paths[k];
    }
  }
}

// --- Mutated inputs ---------------------------------------------------------------

// Thousands of messages go to a log file, out of sight; the console comes
// back for the tests that follow.
class MutatedInput : public testing::KeptStateTest<testing::KeptLogger> {
 protected:
  // The directory member is constructed before SetUp runs and is removed after TearDown, so the
  // log file is closed before its directory goes away.
  void SetUp() override { OpenLogFile(dir.File("fuzz.log").c_str()); }
  void TearDown() override { CloseLogFile(); }

  TempDir dir;
};

TEST_F(MutatedInput, NoCrashOnThousandsOfDamagedFiles) {
  std::string text = RealEntryText();
  ASSERT_FALSE(text.empty()) << "cannot read examples/1hpv_A.pdb";
  text = text.substr(0, 200 * 81);  // about 200 records keep it quick
  // A fixed seed makes each run damage the text in the same way, so a failing round can be
  // repeated.
  std::mt19937 random(20240611);
  // Returns a value below n. n must not be 0, because the remainder would be undefined, so callers
  // check for empty text first.
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  // Five words that together switch on the selections, checks and additions of the reader. Round
  // numbers go through them in turn, and since 5 and 2 share no factor, each word meets both plain
  // and gzip input.
  const PdbReadOptions words[] = {
      0,
      kToolWord,
      kAllAtomsWord | kReadStrictBackbone | kReadCalphaDistanceCheck | kReadGapCheck,
      kAllAtomsWord | kReadTolerantBackbone | kReadChainBreakCheck | kReadOneInsertionCode |
          kReadAddAmideH,
      kReadBackboneAndCB | kReadNoHydrogens | kReadRadiusOfGyrationCheck | kReadReportAll |
          kReadAddCentroids,
  };
  // Characters that matter to a line or column reader, among them a null byte, both line ends and
  // a byte with the high bit set. Case 0 draws from these and case 1 from all byte values.
  const char noise[] = {'\0', '\n', '\r', ' ', '-', '.', '9', 'A', 'n', '\x7f', '\xff'};
  unsigned accepted = 0;
  for (int round = 0; round < 2000; ++round) {
    std::string damaged = text;
    const int edits = 1 + static_cast<int>(pick(12));
    // An edit can erase or cut away all the text. The loop then stops early, because the next pick
    // needs a non-empty range.
    for (int e = 0; e < edits && !damaged.empty(); ++e) {
      const std::size_t at = pick(damaged.size());
      switch (pick(5)) {
        case 0: damaged[at] = noise[pick(sizeof noise)]; break;
        case 1: damaged[at] = static_cast<char>(random()); break;
        case 2: damaged.erase(at, pick(120)); break;
        // Copies a stretch of the text to another place, which can repeat whole records or join
        // the halves of two lines.
        case 3: damaged.insert(at, damaged.substr(pick(damaged.size()), pick(200))); break;
        default: damaged.resize(at); break;
      }
    }
    const bool gzip = round % 2 == 1;
    std::string bytes = gzip ? testing::GzipBytes(damaged) : damaged;
    // Every tenth round also flips one bit in the compressed stream, past the first ten bytes that
    // form the gzip header, so that decompression itself meets bad data. The other gzip rounds
    // hold intact streams of damaged text.
    if (gzip && round % 10 == 1 && bytes.size() > 20) bytes[10 + pick(bytes.size() - 10)] ^= 0x40;
    const std::string path = dir.File(gzip ? "m.pdb.gz" : "m.pdb");
    testing::WritePlain(path, bytes);
    PDB* pdb = nullptr;
    const unsigned chains = ReadStructureFile(path.c_str(), pdb, words[round % 5], nullptr, 0, 1);
    // Owns the result from here on, so the continue below and a failing ASSERT release it too.
    std::unique_ptr<PDB> owned(pdb);
    if (chains == 0) {
      EXPECT_EQ(pdb, nullptr);
      continue;
    }
    ++accepted;
    ASSERT_EQ(pdb->chainCount, chains);
    for (const Chain* chain = pdb->firstChain; chain != nullptr; chain = chain->next) {
      for (const Atom* atom = chain->firstAtom; atom != nullptr; atom = atom->next) {
        // Damaged digits may give a wrong number, but an accepted file must not contain NaN or
        // infinity in any coordinate.
        for (double v : atom->coord) ASSERT_TRUE(std::isfinite(v));
      }
      std::ostringstream out;
      out << *chain;  // writing what was read is safe too
    }
  }
  // If every damaged file were refused, the checks on accepted structures would not have run at
  // all.
  EXPECT_GT(accepted, 0u);
}

}  // namespace
}  // namespace pelorvaine
