// Tests of the chain-file readers: binary chain files in both forms (from
// hand-made bytes, also through a pipe) and compressed chain files made by a
// small writer in the test, directly and through the structure dispatcher.
#include "pdb/chain_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "pdb/chain.h"
#include "pdb/containers.h"
#include "pdb/pdb_reader.h"
#include "support/logger.h"
#include "tests/pdb/file_fixtures.h"
#include "tests/support/process_state.h"

namespace pelorvaine {
namespace {

using testing::TempDir;

// --- Binary chain files ---------------------------------------------------------

void PutInt16(std::string& bytes, int value) {
  // High byte first. Masking keeps the two's complement bits of negative values: -2 becomes FF FE
  // and -1 becomes FF FF.
  bytes += static_cast<char>((value >> 8) & 0xff);
  bytes += static_cast<char>(value & 0xff);
}

void PutFloat(std::string& bytes, float value) {
  // The bits are copied out as an integer so that the shifts below give the same byte order on any
  // host: 1.0f becomes 3F 80 00 00.
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((bits >> shift) & 0xff);
}

// One full-form record: atoms k of the residue sit at (base + k, 2k, -k).
std::string FullRecord(int type, int number, float base, float phi, char ss) {
  // The parts add up to 80 bytes: two 2-byte integers, 15 floats for the atoms, 3 floats for the
  // torsions, the letter and 3 filler bytes.
  std::string bytes;
  PutInt16(bytes, type);
  PutInt16(bytes, number);
  // Five positions are written whatever the type, since the record has a fixed size. For a glycine
  // the reader is expected to leave the fifth one out.
  for (int k = 0; k < 5; ++k) {
    PutFloat(bytes, base + static_cast<float>(k));
    PutFloat(bytes, 2.0f * static_cast<float>(k));
    PutFloat(bytes, -static_cast<float>(k));
  }
  PutFloat(bytes, phi);
  // psi is the negated phi, so that a reader which swapped the two would be noticed.
  PutFloat(bytes, -phi);
  PutFloat(bytes, 3.0f);
  bytes += ss;
  bytes += std::string(3, '\0');
  return bytes;
}

std::string BackboneRecord(int type, float base) {
  // The record takes 40 bytes: the type, two filler bytes and three atoms of 12 bytes. No residue
  // number is stored.
  std::string bytes;
  PutInt16(bytes, type);
  bytes += std::string(2, '\x55');  // not significant
  for (int k = 0; k < 3; ++k) {
    PutFloat(bytes, base + static_cast<float>(k));
    PutFloat(bytes, 0.5f);
    PutFloat(bytes, 0.25f);
  }
  return bytes;
}

std::string AtomList(const Chain& chain) {
  std::string text;
  for (const Atom* atom = chain.firstAtom; atom != nullptr; atom = atom->next) {
    // Names keep their padding blanks, so a shifted or trimmed name shows up in the comparison as
    // well as a wrong order.
    text += std::string(atom->name) + atom->resName + std::to_string(atom->resSeq) + ";";
  }
  return text;
}

TEST(ReadBinaryChainFile, FullFormWithTorsionsAndSecondaryStructure) {
  TempDir dir;
  const std::string path = dir.File("full.bin");
  // FF 9C, a glycine (four atoms) and an alanine (five).
  testing::WritePlain(path, std::string("\xff\x9c", 2) + FullRecord(0, 5, 10.0f, 1.25f, 'H') +
                                FullRecord(5, 6, 20.0f, -0.5f, 'E'));
  Chain* chain = nullptr;
  // Starts with five entries although the file has two records; the size check below shows that
  // the reader replaces the old contents.
  std::vector<BinaryResidueInfo> info(5);
  // The result is the number of residues read. Passing 0 for both ends of the range takes the
  // whole file.
  ASSERT_EQ(ReadBinaryChainFile(path.c_str(), &chain, 0, 0, &info), 2);
  ASSERT_EQ(info.size(), 2u);
  // The reader hands over a chain that the caller must delete.
  std::unique_ptr<Chain> owned(chain);
  EXPECT_EQ(AtomList(*chain),
            " N  GLY5; CA GLY5; C  GLY5; O  GLY5; N  ALA6; CA ALA6; C  ALA6; O  ALA6; CB ALA6;");
  EXPECT_STREQ(chain->fileName, path.c_str());
  const Atom* cb = chain->lastAtom;
  // The CB is atom 4 of the second record: 20 + 4 = 24, 2 * 4 = 8 and -4.
  EXPECT_DOUBLE_EQ(cb->coord[0], 24.0);
  EXPECT_DOUBLE_EQ(cb->coord[1], 8.0);
  EXPECT_DOUBLE_EQ(cb->coord[2], -4.0);
  EXPECT_EQ(cb->iCode, ' ');
  EXPECT_DOUBLE_EQ(info[0].phi, 1.25);
  EXPECT_DOUBLE_EQ(info[0].psi, -1.25);
  EXPECT_DOUBLE_EQ(info[0].omega, 3.0);
  EXPECT_EQ(info[0].ssCode, 'H');
  EXPECT_EQ(info[1].ssCode, 'E');
}

TEST(ReadBinaryChainFile, BackboneFormNumbersResiduesByPosition) {
  TempDir dir;
  const std::string path = dir.File("bb.bin");
  // This form has no leading mark. The first two bytes are already the type of record 0, here 00
  // 05, and FF 9C cannot be mistaken for one: as a 16-bit integer it is -100, below the lowest
  // type, -1.
  testing::WritePlain(path, BackboneRecord(5, 1.0f) + BackboneRecord(0, 2.0f) +
                                BackboneRecord(14, 3.0f));
  Chain* chain = nullptr;
  // The residue details are optional, so null is accepted for them.
  ASSERT_EQ(ReadBinaryChainFile(path.c_str(), &chain, 0, 0, nullptr), 3);
  std::unique_ptr<Chain> all(chain);
  EXPECT_EQ(AtomList(*chain),
            " N  ALA1; CA ALA1; C  ALA1; N  GLY2; CA GLY2; C  GLY2; N  ARG3; CA ARG3; C  ARG3;");
  EXPECT_DOUBLE_EQ(chain->firstAtom->coord[0], 1.0);

  // Starts at record 1, counted from 0, and an end of 0 still means the end of the file. The
  // residues keep the numbers of their place in the file, so the first one is 2, not 1.
  ASSERT_EQ(ReadBinaryChainFile(path.c_str(), &chain, 1, 0, nullptr), 2);
  // The first chain still belongs to all, so reusing the raw pointer loses nothing.
  std::unique_ptr<Chain> fromSecond(chain);
  EXPECT_EQ(AtomList(*chain), " N  GLY2; CA GLY2; C  GLY2; N  ARG3; CA ARG3; C  ARG3;");
  EXPECT_DOUBLE_EQ(chain->firstAtom->coord[0], 2.0);
}

TEST(ReadBinaryChainFile, ARangeIncludesItsLastRecord) {
  TempDir dir;
  const std::string path = dir.File("range.bin");
  testing::WritePlain(path, BackboneRecord(5, 1.0f) + BackboneRecord(0, 2.0f) +
                                BackboneRecord(14, 3.0f));
  Chain* chain = nullptr;
  // Both ends are included: 1 to 1 is a single record, and 0 to 2 below is three.
  EXPECT_EQ(ReadBinaryChainFile(path.c_str(), &chain, 1, 1, nullptr), 1);
  delete chain;
  EXPECT_EQ(ReadBinaryChainFile(path.c_str(), &chain, 0, 2, nullptr), 3);
  delete chain;
  // Record 3 is not in the file: the range is not there.
  EXPECT_EQ(ReadBinaryChainFile(path.c_str(), &chain, 1, 3, nullptr), 0);
  // The variable still held the address of the chain deleted above, so null here shows that a
  // failed read clears the output.
  EXPECT_EQ(chain, nullptr);
}

TEST(ReadBinaryChainFile, BackboneFormThroughAPipe) {
  // Standard input on a pipe cannot be rewound: the two bytes that tell the
  // form apart must be kept, not re-read.
  const std::string bytes = BackboneRecord(8, 7.0f) + BackboneRecord(9, 8.0f);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // Eighty bytes fit in the pipe's buffer, so the write finishes before anything reads from the
  // other end.
  ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  // The write end must be closed before the read, or the reader would wait for more data and never
  // see the end of input.
  close(fds[1]);
  ASSERT_EQ(dup2(fds[0], STDIN_FILENO), STDIN_FILENO);
  close(fds[0]);
  // Clears an end-of-file or error mark that earlier use may have left on the stream; dup2 changes
  // the descriptor beneath it, not the stream's state.
  std::clearerr(stdin);
  Chain* chain = nullptr;
  // The name "-" selects standard input.
  ASSERT_EQ(ReadBinaryChainFile("-", &chain, 0, 0, nullptr), 2);
  std::unique_ptr<Chain> owned(chain);
  EXPECT_EQ(AtomList(*chain), " N  LYS1; CA LYS1; C  LYS1; N  LEU2; CA LEU2; C  LEU2;");
  EXPECT_DOUBLE_EQ(chain->firstAtom->coord[0], 7.0);
  EXPECT_DOUBLE_EQ(chain->lastAtom->coord[2], 0.25);
}

TEST(ReadBinaryChainFile, UnknownAndNucleotideTypesAreRead) {
  TempDir dir;
  const std::string path = dir.File("ends.bin");
  // The two ends of the accepted range. Type -1 is stored as FF FF, which shares its first byte
  // with the mark FF 9C, so both bytes have to be compared to tell the forms apart.
  testing::WritePlain(path, BackboneRecord(-1, 1.0f) + BackboneRecord(27, 2.0f));
  Chain* chain = nullptr;
  ASSERT_EQ(ReadBinaryChainFile(path.c_str(), &chain, 0, 0, nullptr), 2);
  std::unique_ptr<Chain> owned(chain);
  // The one-letter nucleotide name is padded on the left to three columns.
  EXPECT_EQ(AtomList(*chain), " N  UNK1; CA UNK1; C  UNK1; N    G2; CA   G2; C    G2;");
}

TEST(ReadBinaryChainFile, Failures) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    std::string errors;  // $ stands for the path
  };
  // Adding k to a NaN base leaves NaN, so the x of each atom in record 1 is not finite.
  const std::string nan =
      BackboneRecord(5, 1.0f) + BackboneRecord(5, std::numeric_limits<float>::quiet_NaN());
  // Records count from 0. The 39 bytes are one short of a backbone record, so the fault lies in
  // record 0; 40 + 20 bytes break off in record 1, as do 2 + 80 + 40 in the full form. A file
  // holding just the two mark bytes has no records: the result is 0, yet nothing is reported.
  const Case cases[] = {
      {"empty.bin", "", "ERROR : Failed to read header in binary chain file '$'\n"},
      {"one.bin", "\x01", "ERROR : Failed to read header in binary chain file '$'\n"},
      {"partial.bin", std::string(39, '\0'),
       "ERROR : Binary chain file '$' ends inside record 0\n"},
      {"cut.bin", BackboneRecord(5, 1.0f) + std::string(20, '\x01'),
       "ERROR : Binary chain file '$' ends inside record 1\n"},
      {"headeronly.bin", std::string("\xff\x9c", 2), ""},
      {"fullcut.bin", std::string("\xff\x9c", 2) + FullRecord(0, 5, 10.0f, 1.25f, 'H') +
                          std::string(40, '\0'),
       "ERROR : Binary chain file '$' ends inside record 1\n"},
      {"nan.bin", nan, "ERROR : Non-finite coordinate in '$' at record 1\n"},
      // Types run from -1 (unknown) to 27; 1e8 is out of the text reader's range.
      {"type28.bin", BackboneRecord(5, 1.0f) + BackboneRecord(28, 2.0f),
       "ERROR : Residue type 28 out of range in '$' at record 1\n"},
      {"typeminus2.bin", std::string("\xff\x9c", 2) + FullRecord(-2, 5, 10.0f, 1.25f, 'H'),
       "ERROR : Residue type -2 out of range in '$' at record 0\n"},
      {"huge.bin", BackboneRecord(5, 1.0f) + BackboneRecord(5, -1e8f),
       "ERROR : Coordinate out of range in '$' at record 1\n"},
  };
  for (const Case& c : cases) {
    const std::string path = dir.File(c.name);
    testing::WritePlain(path, c.bytes);
    Chain* chain = nullptr;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ReadBinaryChainFile(path.c_str(), &chain, 0, 0, nullptr), 0) << c.name;
    std::string expected = c.errors;
    // Replacing one $ is enough, as no expected message holds more than one. A case without a
    // message is left as it is.
    if (const std::size_t at = expected.find('$'); at != std::string::npos) expected.replace(at, 1, path);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), expected) << c.name;
    EXPECT_EQ(chain, nullptr);
  }
  ::testing::internal::CaptureStderr();
  Chain* chain = nullptr;
  // This file was never created, so the message ends with the system's reason.
  EXPECT_EQ(ReadBinaryChainFile(dir.File("none.bin").c_str(), &chain, 0, 0, nullptr), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "ERROR : Failed to open binary chain file '" + dir.File("none.bin") +
                "' - No such file or directory\n");
}

// --- Compressed chain files -------------------------------------------------------

struct TestAtom {
  // May lie outside 0..27, to try how the reader treats such types.
  int type;
  // Four characters, blanks included, to fill its column exactly.
  const char* name;
  int number;
  double x, y, z;
};

// The header line and the bzip2 stream of 34-character records.
std::string CompressedChain(const std::string& header, const std::vector<TestAtom>& atoms,
                            const std::string& extraRecord = "") {
  std::string records;
  for (const TestAtom& a : atoms) {
    // The columns are 2 + 4 + 4 + 3 * 8 = 34 characters wide. A value too wide for its column
    // would lengthen the record and shift those after it.
    char record[64];
    std::snprintf(record, sizeof record, "%2d%4s%4d%8.3f%8.3f%8.3f", a.type, a.name, a.number,
                  a.x, a.y, a.z);
    records += record;
    // True just once, after the first atom, so the extra text becomes record 1. It must itself be
    // 34 characters long, or the later records would be read from the wrong columns.
    if (records.size() == 34 && !extraRecord.empty()) records += extraRecord;
  }
  // The header and its line end stay outside the bzip2 stream.
  return header + "\n" + testing::Bzip2Bytes(records);
}

// 22 fields: chain number, iterations, refine and temperature, then 18 terms. Four terms are not
// zero: Energy and RoG in fields 5 and 6, PP in field 10 and RMS in field 21.
const char* const kHeader =
    "7:3:2:0.500:-12.250:14.100:0.000:0.000:0.000:1.500:0.000:0.000:0.000:0.000:0.000:0.000:"
    "0.000:0.000:0.000:0.000:0.750:0.000";

// Three of the five atoms are CA, which the filter test below counts on. The x of -999.5 prints as
// -999.500 and fills its eight columns, leaving no blank before it.
const std::vector<TestAtom> kAtoms = {
    {5, " N  ", 1, 1.0, 2.0, 3.0},      {5, " CA ", 1, 1.5, -2.25, 3.125},
    {0, " CA ", 2, -999.5, 10.0, 0.0},  {99, " CA ", 3, 4.0, 5.0, 6.0},
    {-1, " CB ", 3, 7.0, 8.0, 9.0},
};

TEST(ReadCompressedChainFile, EveryAtomIncludingTheLast) {
  TempDir dir;
  const std::string path = dir.File("c.pz2");
  testing::WritePlain(path, CompressedChain(kHeader, kAtoms));
  Chain* chain = nullptr;
  // Here 1 means success and is not a count, unlike the result of the binary reader.
  ASSERT_EQ(ReadCompressedChainFile(path.c_str(), &chain), 1);
  std::unique_ptr<Chain> owned(chain);
  // Stops the test on a mismatch, because the loop below uses k to index kAtoms without a bound of
  // its own.
  ASSERT_EQ(chain->atomCount, kAtoms.size());
  std::size_t k = 0;
  for (const Atom* atom = chain->firstAtom; atom != nullptr; atom = atom->next, ++k) {
    const TestAtom& want = kAtoms[k];
    EXPECT_STREQ(atom->name, want.name);
    EXPECT_EQ(atom->resSeq, want.number);
    EXPECT_EQ(atom->iCode, ' ');
    // Coordinates are stored with three decimals, so the tolerance is half a unit of the last one.
    EXPECT_NEAR(atom->coord[0], want.x, 5e-4);
    EXPECT_NEAR(atom->coord[1], want.y, 5e-4);
    EXPECT_NEAR(atom->coord[2], want.z, 5e-4);
    // Types outside 0..27 become unknown.
    EXPECT_EQ(atom->residueType, want.type >= 0 && want.type <= 27 ? want.type : -1);
  }
  EXPECT_STREQ(chain->firstAtom->resName, "ALA");
  EXPECT_STREQ(chain->lastAtom->resName, "UNK");
  EXPECT_EQ(chain->chainNumber, 7u);
  EXPECT_EQ(chain->iterations, 3u);
  EXPECT_EQ(chain->refine, 2u);
  EXPECT_DOUBLE_EQ(chain->temperature, 0.5);
  ASSERT_TRUE(chain->stats);
  EXPECT_DOUBLE_EQ(chain->stats->Energy, -12.25);
  // 14.1 has no exact binary form, hence a tolerance here, while values such as -12.25 and 1.5 are
  // compared directly.
  EXPECT_NEAR(chain->stats->RoG, 14.1, 1e-6);
  EXPECT_DOUBLE_EQ(chain->stats->PP, 1.5);
  EXPECT_DOUBLE_EQ(chain->stats->RMS, 0.75);
  EXPECT_EQ(chain->stats->firstMask, 0x1u | 0x2u | 0x4000u);  // RoG, PP, RMS; TM 0 stays clear
  EXPECT_EQ(chain->stats->secondMask, 0x20000u);              // Energy
  EXPECT_STREQ(chain->fileName, path.c_str());
}

// Terms are written with "%f", so large values make header lines longer
// than any fixed buffer; the bzip2 stream starts right after the line end.
TEST(ReadCompressedChainFile, HeaderLineOfAnyLength) {
  TempDir dir;
  const std::string path = dir.File("long.pz2");
  std::string header = "7:3:2:0.500";
  // Each term takes 86 characters with its colon, so the line grows to 11 + 18 * 86 = 1559
  // characters. The leading zeros do not change the value, which stays 2.
  for (int k = 0; k < 18; ++k) header += ":" + std::string(80, '0') + "2.000";
  testing::WritePlain(path, CompressedChain(header, kAtoms));
  Chain* chain = nullptr;
  ASSERT_EQ(ReadCompressedChainFile(path.c_str(), &chain), 1);
  std::unique_ptr<Chain> owned(chain);
  EXPECT_EQ(chain->atomCount, kAtoms.size());
  ASSERT_TRUE(chain->stats);
  // RMS is the last field but one, so a line cut short would not give this value.
  EXPECT_DOUBLE_EQ(chain->stats->RMS, 2.0);
}

TEST(ReadCompressedChainFile, BadRecordIsSkippedAndReadingGoesOn) {
  TempDir dir;
  const std::string path = dir.File("bad.pz2");
  // The extra record has the full 34 characters but letters where the coordinates should hold
  // digits. It can therefore be dropped alone, with the records after it still in place.
  testing::WritePlain(path, CompressedChain(kHeader, kAtoms, " 5 CB    1   x.000   y.000   z.000"));
  const testing::KeptLogger kept;
  // The skipped record is reported as a warning, not an error, and the captured text below depends
  // on this level.
  verbosityLevel = 3;
  ::testing::internal::CaptureStderr();
  Chain* chain = nullptr;
  ASSERT_EQ(ReadCompressedChainFile(path.c_str(), &chain), 1);
  std::unique_ptr<Chain> owned(chain);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "WARN  : Incorrect format in compressed data stream:  5 CB    1   x.000   y.000   "
            "z.000\n");
  EXPECT_EQ(chain->atomCount, kAtoms.size());
}

TEST(ReadCompressedChainFile, Failures) {
  TempDir dir;
  const std::string full = CompressedChain(kHeader, kAtoms);
  // The header has no line break of its own, so the first one marks where the compressed bytes
  // start. They are joined to a shorter header below.
  const std::string stream = full.substr(full.find('\n') + 1);
  struct Case {
    const char* name;
    std::string bytes;
    std::string errors;  // $ stands for the path
  };
  // An unreadable number merely costs its record, but 1.0e+30 reads as a number outside the range
  // and fails the whole file. The short header has 4 fields instead of 22, in front of an intact
  // stream. The last two cases have a good header, followed by a stream missing its final 20 bytes
  // or by plain text.
  const Case cases[] = {
      {"empty.pz2", "", "ERROR : Failed to read data header\n"},
      {"huge.pz2", CompressedChain(kHeader, kAtoms, " 5 CB    1   1.000   2.000 1.0e+30"),
       "ERROR : Coordinate out of range in '$' at record 1\n"},
      {"short.pz2", "1:2:3:0.0\n" + stream,
       "ERROR : Failed to read data header of compressed chain file '$': its first line must hold "
       "22 fields separated by ':'\n"},
      {"cut.pz2", full.substr(0, full.size() - 20), "ERROR : Failed to read compressed data stream\n"},
      {"plain.pz2", std::string(kHeader) + "\nnot compressed at all\n",
       "ERROR : Failed to read compressed data stream\n"},
  };
  for (const Case& c : cases) {
    const std::string path = dir.File(c.name);
    testing::WritePlain(path, c.bytes);
    Chain* chain = nullptr;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ReadCompressedChainFile(path.c_str(), &chain), 0) << c.name;
    std::string expected = c.errors;
    if (const std::size_t at = expected.find('$'); at != std::string::npos) expected.replace(at, 1, path);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), expected) << c.name;
    // Also holds where atoms came before the fault, as in the case with the huge coordinate: no
    // partial chain is handed out.
    EXPECT_EQ(chain, nullptr);
  }
}

// --- Through the dispatcher -----------------------------------------------------

TEST(ChainFileDispatch, SelectionFilterAndCheck) {
  TempDir dir;
  const std::string bin = dir.File("m.bin");
  // Nine atoms, four of the glycine and five of the alanine, two of them CA.
  testing::WritePlain(bin, std::string("\xff\x9c", 2) + FullRecord(0, 5, 10.0f, 1.0f, 'H') +
                               FullRecord(5, 6, 20.0f, 1.0f, 'E'));
  struct Case {
    PdbReadOptions options;
    unsigned atoms;
  };
  // With both options set, kReadAllAtoms wins over kReadCalphaOnly and all nine atoms stay. The
  // backbone filter also keeps nine, since the file holds nothing but N, CA, C, O and CB.
  for (const Case& c : {Case{kReadCalphaOnly, 2}, Case{kReadCalphaOnly | kReadAllAtoms, 9},
                        Case{kReadBackboneAndCB, 9}, Case{0, 9}}) {
    PDB* pdb = nullptr;
    ASSERT_EQ(ReadStructureFile(bin.c_str(), pdb, c.options | kReadDuplicateCheck, nullptr, 0, 1), 1u);
    // Each round reads a new structure, which is freed here before the next one.
    std::unique_ptr<PDB> owned(pdb);
    EXPECT_EQ(pdb->chainCount, 1u);
    EXPECT_EQ(pdb->firstChain->atomCount, c.atoms) << std::hex << c.options;
    EXPECT_STREQ(pdb->fileName, bin.c_str());
  }
  const std::string pz2 = dir.File("m.pz2");
  testing::WritePlain(pz2, CompressedChain(kHeader, kAtoms));
  Chain* chain = nullptr;
  // This entry point returns a bare chain instead of a PDB, and the caller owns it in the same
  // way.
  ASSERT_EQ(ReadChainFile(pz2.c_str(), chain, kReadCalphaOnly, nullptr, 0, 1), 1u);
  std::unique_ptr<Chain> owned(chain);
  // The CA atoms of residues 1, 2 and 3 remain of the five. The chain number from the header is
  // not affected by the filter.
  EXPECT_EQ(chain->atomCount, 3u);
  EXPECT_EQ(chain->chainNumber, 7u);
}

TEST(ChainFileDispatch, FailureMessages) {
  TempDir dir;
  const std::string bin = dir.File("bad.bin");
  // One byte is too short for the two that tell the forms apart.
  testing::WritePlain(bin, "x");
  const std::string pz2 = dir.File("bad.pz2");
  testing::WritePlain(pz2, "");
  // Two residues numbered 5 and 7 fail the gap check.
  const std::string gap = dir.File("gap.bin");
  testing::WritePlain(gap, std::string("\xff\x9c", 2) + FullRecord(0, 5, 10.0f, 1.0f, 'H') +
                               FullRecord(0, 7, 20.0f, 1.0f, 'H'));
  // The messages build up from the inside out: the reader names the cause, then its callers add
  // their own lines. The third file reads without error and fails later, in the gap check, because
  // 5 to 7 is a step of 2 where 1 is allowed.
  const std::pair<std::string, std::string> cases[] = {
      {bin, "ERROR : Failed to read header in binary chain file '" + bin + "'\n" +
                "ERROR : Failed to read binary chain file '" + bin + "'\n" +
                "ERROR : Invalid PDB file '" + bin + "', skipped\n"},
      {pz2, "ERROR : Failed to read data header\nERROR : Failed to decompress file '" + pz2 +
                "'\nERROR : Invalid PDB file '" + pz2 + "', skipped\n"},
      {gap, "ERROR : Chain ' ' has adjacent residues exceeding gap 1: 5 - 7\n"
            "ERROR : Invalid chain ' '\nERROR : Invalid PDB file '" + gap + "', skipped\n"},
  };
  for (const auto& [path, errors] : cases) {
    PDB* pdb = nullptr;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ReadStructureFile(path.c_str(), pdb, kReadGapCheck | kReadDuplicateCheck, nullptr,
                                0, 1),
              0u);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), errors);
    // After a failure the pointer is still null, so there is nothing to free.
    EXPECT_EQ(pdb, nullptr);
  }
}

}  // namespace
}  // namespace pelorvaine
