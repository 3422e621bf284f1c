// Tests of the chain-file writers: ".bin" in both forms (exact bytes, and a
// real chain written and read back), ".pz2" written and read back with every
// atom and score term, the ".bz2" PDB text against a whole expected text,
// and the failures, write errors included.
#include "pdb/chain_file_writer.h"

#include <bzlib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pdb/atom.h"
#include "pdb/chain.h"
#include "pdb/chain_file.h"
#include "pdb/chain_stats.h"
#include "support/logger.h"
#include "tests/energy/corpus_fixture.h"
#include "tests/pdb/file_fixtures.h"
#include "tests/pdb/real_chain_fixture.h"
#include "tests/support/captured_output.h"
#include "tests/support/process_state.h"

namespace pelorvaine {
namespace {

using testing::CapturedOutput;
using testing::ReadExampleChain;
using testing::ReadWholeFile;
using testing::TempDir;

constexpr const char* kRealChain = "1hpv_A.pdb";

// ALA 300 with N CA C O CB at small exact coordinates, then GLY 301.
std::unique_ptr<Chain> SmallChain() {
  auto chain = std::make_unique<Chain>();
  const char* names[] = {" N  ", " CA ", " C  ", " O  ", " CB "};
  for (int k = 0; k < 5; ++k) {
    chain->AppendAtom(new Atom(1.0 + k, -2.5, 0.25 * k, names[k], "ALA", 300, ' '));
  }
  for (int k = 0; k < 4; ++k) {
    chain->AppendAtom(new Atom(10.0 + k, 0.5, -1.0, names[k], "GLY", 301, ' '));
  }
  return chain;
}

std::string Hex(const std::string& bytes) {
  std::string text;
  char pair[4];
  for (unsigned char byte : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", byte);
    text += pair;
  }
  return text;
}

// A path in dir that leads to /dev/full: it opens, but nothing can be
// written to it.
std::string FullDevice(const TempDir& dir, const std::string& name) {
  const std::string path = dir.File(name);
  if (symlink("/dev/full", path.c_str()) != 0) ADD_FAILURE() << "cannot link " << path;
  return path;
}

std::string Bunzip2(const std::string& bytes) {
  std::string out(1 << 20, '\0');
  unsigned length = static_cast<unsigned>(out.size());
  if (BZ2_bzBuffToBuffDecompress(out.data(), &length, const_cast<char*>(bytes.data()),
                                 static_cast<unsigned>(bytes.size()), 0, 0) != BZ_OK) {
    return "<not bzip2>";
  }
  out.resize(length);
  return out;
}

// --- Binary chain files -----------------------------------------------------------

// Big-endian 16-bit integers and single-precision reals, record by record:
// 1.0f is 3F800000, -2.5f C0200000, 0.25f 3E800000, 300 012C.
TEST(WriteBinaryChainFile, ExactBytesOfBothForms) {
  TempDir dir;
  auto chain = SmallChain();
  const std::string stem = dir.File("small");

  ASSERT_EQ(WriteBinaryChainFile(chain.get(), stem.c_str(), 0), 1);
  const std::string backbone = ReadWholeFile(stem + ".bin");
  ASSERT_EQ(backbone.size(), 80u);
  EXPECT_EQ(Hex(backbone.substr(0, 40)),
            "00050000"                  // ALA, two bytes of no meaning
            "3F800000C020000000000000"  // N (1, -2.5, 0)
            "40000000C02000003E800000"  // CA (2, -2.5, 0.25)
            "40400000C02000003F000000");  // C (3, -2.5, 0.5)
  EXPECT_EQ(Hex(backbone.substr(40, 4)), "00000000");  // GLY

  Residue* first = chain->firstResidue;
  first->phi = -1.0;
  first->psi = 2.0;
  first->omega = 3.0;
  first->ssCode = 'H';
  ASSERT_EQ(WriteBinaryChainFile(chain.get(), stem.c_str(), 1), 1);
  const std::string full = ReadWholeFile(stem + ".bin");
  ASSERT_EQ(full.size(), 2u + 2 * 80u);
  EXPECT_EQ(Hex(full.substr(0, 6)), "FF9C0005012C");
  EXPECT_EQ(Hex(full.substr(2 + 40, 40)),
            "40800000C02000003F400000"  // O (4, -2.5, 0.75)
            "40A00000C02000003F800000"  // CB (5, -2.5, 1)
            "BF800000400000004040000048000000");  // phi psi omega, 'H'
  EXPECT_EQ(Hex(full.substr(82, 4)), "0000012D");  // GLY 301
}

// A real chain through both forms and the reader: every backbone atom (and
// CB in the full form) comes back at single precision; the backbone form
// numbers residues by position, the full form keeps the numbers and the
// torsions.
TEST(WriteBinaryChainFile, RealChainWrittenAndReadBack) {
  std::unique_ptr<Chain> chain = ReadExampleChain(kRealChain);
  ASSERT_TRUE(chain) << "cannot read examples/" << kRealChain;
  chain->ComputeTorsions();
  TempDir dir;
  for (int form : {0, 1}) {
    SCOPED_TRACE(form);
    const std::string stem = dir.File("form" + std::to_string(form));
    ASSERT_EQ(WriteBinaryChainFile(chain.get(), stem.c_str(), form), 1);
    Chain* raw = nullptr;
    std::vector<BinaryResidueInfo> info;
    ASSERT_EQ(ReadBinaryChainFile((stem + ".bin").c_str(), &raw, 0, 0, &info), 99);
    EXPECT_EQ(info.size(), form == 0 ? 0u : 99u);
    std::unique_ptr<Chain> back(raw);

    const Atom* atom = back->firstAtom;
    unsigned index = 0;
    for (const Residue* residue = chain->firstResidue; residue != nullptr;
         residue = residue->next, ++index) {
      const Atom* expected[] = {residue->n, residue->ca, residue->c, residue->o,
                                residue->sideChainRef};
      const int count = form == 0 ? 3 : (residue->residueType == kGlycine ? 4 : 5);
      for (int k = 0; k < count; ++k, atom = atom->next) {
        ASSERT_NE(atom, nullptr);
        EXPECT_STREQ(atom->name, expected[k]->name);
        EXPECT_EQ(atom->residueType, residue->residueType);
        EXPECT_EQ(atom->resSeq, form == 0 ? static_cast<int>(index) + 1
                                          : residue->firstAtom->resSeq);
        for (int axis = 0; axis < 3; ++axis) {
          EXPECT_EQ(atom->coord[axis], static_cast<float>(expected[k]->coord[axis]));
        }
      }
      if (form == 1) {
        EXPECT_EQ(info[index].phi, static_cast<float>(residue->phi));
        EXPECT_EQ(info[index].psi, static_cast<float>(residue->psi));
        EXPECT_EQ(info[index].omega, static_cast<float>(residue->omega));
      }
    }
    EXPECT_EQ(atom, nullptr);
  }
}

// Form 2 computes the torsions and three-state letters itself; the letters
// come back from the file.
TEST(WriteBinaryChainFile, Form2CarriesThreeStateLetters) {
  std::unique_ptr<Chain> chain = ReadExampleChain(kRealChain);
  ASSERT_TRUE(chain) << "cannot read examples/" << kRealChain;
  TempDir dir;
  const std::string stem = dir.File("form2");
  ASSERT_EQ(WriteBinaryChainFile(chain.get(), stem.c_str(), 2), 1);
  Chain* raw = nullptr;
  std::vector<BinaryResidueInfo> info;
  ASSERT_EQ(ReadBinaryChainFile((stem + ".bin").c_str(), &raw, 0, 0, &info), 99);
  std::unique_ptr<Chain> back(raw);
  std::string letters;
  for (const BinaryResidueInfo& entry : info) letters += entry.ssCode;
  EXPECT_EQ(letters, chain->ssString);
  EXPECT_EQ(letters.find_first_not_of("HEC"), std::string::npos);
  EXPECT_NE(letters.find('E'), std::string::npos);
  EXPECT_NE(letters.find('H'), std::string::npos);
  EXPECT_EQ(info[1].phi, static_cast<float>(chain->residues[1].phi));
  EXPECT_NE(info[1].phi, static_cast<float>(kUndefinedTorsion));
}

// The full form of the residues from first up to, not including, stop.
TEST(WriteBinaryChainRange, WritesTheRangeOnly) {
  TempDir dir;
  auto chain = SmallChain();
  chain->AppendAtom(new Atom(20.0, 0.0, 0.0, " N  ", "GLY", 302, ' '));
  chain->AppendAtom(new Atom(21.0, 0.0, 0.0, " CA ", "GLY", 302, ' '));
  chain->AppendAtom(new Atom(22.0, 0.0, 0.0, " C  ", "GLY", 302, ' '));
  chain->AppendAtom(new Atom(23.0, 0.0, 0.0, " O  ", "GLY", 302, ' '));
  chain->AssignResidues(true, true);
  const std::string stem = dir.File("range");
  Residue* second = chain->firstResidue->next;
  ASSERT_EQ(WriteBinaryChainRange(chain.get(), stem.c_str(), second, second->next, 1), 1);
  const std::string bytes = ReadWholeFile(stem + ".bin");
  ASSERT_EQ(bytes.size(), 82u);
  EXPECT_EQ(Hex(bytes.substr(2, 4)), "0000012D");
  ASSERT_EQ(WriteBinaryChainRange(chain.get(), stem.c_str(), second, nullptr, 1), 1);
  EXPECT_EQ(ReadWholeFile(stem + ".bin").size(), 162u);
}

// Each failure has its message and result 0; records written before a
// missing atom stay in the file.
TEST(WriteBinaryChainFile, Failures) {
  TempDir dir;
  struct Case {
    const char* remove;  // atom of residue 301 to delete, or null
    int form;
    const char* message;
    long size;  // of the file left behind, -1 for none
  };
  const Case cases[] = {
      {" C  ", 0, "ERROR : C missing at position 301\n", 40},
      {" O  ", 1, "ERROR : O missing at position 301\n", 82},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto chain = SmallChain();
    for (Atom* atom = chain->firstAtom; c.remove != nullptr && atom != nullptr; atom = atom->next) {
      if (atom->resSeq == 301 && std::strcmp(atom->name, c.remove) == 0) {
        chain->DeleteAtom(atom);
        break;
      }
    }
    const std::string stem = dir.File("fail" + std::to_string(n++));
    CapturedOutput errors(stderr);
    EXPECT_EQ(WriteBinaryChainFile(chain.get(), stem.c_str(), c.form), 0);
    EXPECT_EQ(errors.Release().rfind(c.message, 0), 0u);
    const std::string path = stem + ".bin";
    if (c.size < 0) {
      EXPECT_NE(access(path.c_str(), F_OK), 0);
    } else {
      EXPECT_EQ(static_cast<long>(ReadWholeFile(path).size()), c.size);
    }
  }

  // A glycine needs no CB, every other residue does.
  auto chain = SmallChain();
  chain->DeleteAtom(chain->firstAtom->next->next->next->next);
  CapturedOutput errors(stderr);
  EXPECT_EQ(WriteBinaryChainFile(chain.get(), dir.File("nocb").c_str(), 1), 0);
  EXPECT_EQ(errors.Release(), "ERROR : CB missing at position 300\n");
}

// 301 and 301A: the full form would store both as 301 and its reader would
// make one residue of them, so the torsions and letters of the records
// after them would sit on the wrong residues. Refused before any file is
// made; the backbone form numbers residues by position and keeps both, and
// an insertion code that shares no number is written like any residue.
TEST(WriteBinaryChainFile, SharedResidueNumbersAreRefusedInTheFullForm) {
  TempDir dir;
  auto chain = SmallChain();
  const char* names[] = {" N  ", " CA ", " C  ", " O  "};
  for (int k = 0; k < 4; ++k) {
    chain->AppendAtom(new Atom(20.0 + k, 0.5, -1.0, names[k], "GLY", 301, 'A'));
  }
  for (int form : {1, 2}) {
    SCOPED_TRACE(form);
    const std::string stem = dir.File("shared" + std::to_string(form));
    CapturedOutput errors(stderr);
    EXPECT_EQ(WriteBinaryChainFile(chain.get(), stem.c_str(), form), 0);
    EXPECT_EQ(errors.Release(),
              "ERROR : Residues 301 and 301A share a residue number, which a binary chain file "
              "cannot keep apart\n");
    EXPECT_NE(access((stem + ".bin").c_str(), F_OK), 0);
  }
  const std::string backbone = dir.File("backbone");
  ASSERT_EQ(WriteBinaryChainFile(chain.get(), backbone.c_str(), 0), 1);
  Chain* raw = nullptr;
  EXPECT_EQ(ReadBinaryChainFile((backbone + ".bin").c_str(), &raw, 0, 0, nullptr), 3);
  delete raw;

  auto lone = SmallChain();
  for (Atom* atom = lone->firstAtom; atom != nullptr; atom = atom->next) {
    if (atom->resSeq == 301) atom->iCode = 'A';
  }
  const std::string stem = dir.File("lone");
  ASSERT_EQ(WriteBinaryChainFile(lone.get(), stem.c_str(), 2), 1);
  std::vector<BinaryResidueInfo> info;
  ASSERT_EQ(ReadBinaryChainFile((stem + ".bin").c_str(), &raw, 0, 0, &info), 2);
  std::unique_ptr<Chain> back(raw);
  EXPECT_EQ(info.size(), 2u);
  EXPECT_EQ(back->lastAtom->resSeq, 301);
  EXPECT_EQ(back->lastAtom->iCode, ' ');
}

// Over the corpus: a chain is refused exactly when two of its residues share
// a number (counted here from its atoms), and every chain written reads back
// with one residue per record, its letters in order.
TEST(WriteBinaryChainFile, CorpusChainsWithSharedNumbers) {
  if (testing::DataDir().empty()) GTEST_SKIP() << "no corpus: no data folder at " << PELORVAINE_DATA_DIR;
  TempDir dir;
  unsigned refused = 0, written = 0;
  const unsigned chains = testing::ForEachCorpusChain([&](const std::string& name, Chain& chain) {
    std::map<int, std::set<char>> codes;
    for (const Atom* atom = chain.firstAtom; atom != nullptr; atom = atom->next) {
      codes[atom->resSeq].insert(atom->iCode);
    }
    bool shared = false;
    for (const auto& entry : codes) shared = shared || entry.second.size() > 1;
    const std::string stem = dir.File("corpus");
    CapturedOutput errors(stderr);
    const int result = WriteBinaryChainFile(&chain, stem.c_str(), 2);
    const std::string said = errors.Release();
    if (said.find("missing at position") != std::string::npos) return;  // an incomplete backbone
    EXPECT_EQ(result, shared ? 0 : 1) << name << ": " << said;
    if (result == 0) {
      EXPECT_NE(said.find("share a residue number"), std::string::npos) << name;
      ++refused;
      return;
    }
    Chain* raw = nullptr;
    std::vector<BinaryResidueInfo> info;
    EXPECT_EQ(ReadBinaryChainFile((stem + ".bin").c_str(), &raw, 0, 0, &info),
              chain.ResidueCount(false))
        << name;
    std::unique_ptr<Chain> back(raw);
    std::string letters;
    for (const BinaryResidueInfo& entry : info) letters += entry.ssCode;
    EXPECT_EQ(letters, chain.ssString) << name;
    ++written;
  });
  ASSERT_GT(chains, 0u) << "no corpus chain read under " << PELORVAINE_DATA_DIR;
  EXPECT_GT(refused, 0u);
  EXPECT_GT(written, 300u);
}

// The writers report through the process-wide logger, INFO lines from
// verbosity 2.
using ChainFileWriters = testing::KeptStateTest<testing::KeptLogger>;

TEST_F(ChainFileWriters, OpenFailure) {
  TempDir dir;
  const std::string stem = dir.File("missing/dir/x");
  auto chain = SmallChain();
  using Writer = int (*)(Chain*, const char*);
  const Writer writers[] = {
      [](Chain* c, const char* s) { return WriteBinaryChainFile(c, s, 1); },
      WriteCompressedChainFile, WriteCompressedPdbFile};
  const char* suffixes[] = {".bin", ".pz2", ".bz2"};
  for (int k = 0; k < 3; ++k) {
    CapturedOutput errors(stderr);
    EXPECT_EQ(writers[k](chain.get(), stem.c_str()), 0);
    EXPECT_EQ(errors.Release(),
              "ERROR : Can't open output file '" + stem + suffixes[k] + "' - Unknown error.\n");
  }
}

// Writes that fail only when the buffers are flushed (a full disk) are
// failures, not successes, and the message names the file.
TEST_F(ChainFileWriters, WriteErrorsAreFailures) {
  TempDir dir;
  auto chain = SmallChain();
  const std::string paths[] = {FullDevice(dir, "full.bin"), FullDevice(dir, "full.pz2"),
                               FullDevice(dir, "full.bz2")};
  const std::string stem = dir.File("full");
  verbosityLevel = 2;
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    CapturedOutput output(stdout);
    CapturedOutput errors(stderr);
    const int result = k == 0   ? WriteBinaryChainFile(chain.get(), stem.c_str(), 0)
                       : k == 1 ? WriteCompressedChainFile(chain.get(), stem.c_str())
                                : WriteCompressedPdbFile(chain.get(), stem.c_str());
    EXPECT_EQ(result, 0);
    const std::string said = errors.Release();
    EXPECT_NE(said.find("ERROR : "), std::string::npos);
    EXPECT_NE(said.find("'" + paths[k] + "'"), std::string::npos) << said;
    EXPECT_EQ(output.Release().find("Compressed chain"), std::string::npos);
  }
}

// --- Compressed chain files -------------------------------------------------------

// The header holds the chain's numbers and 18 terms; read back, a term
// written as 0.000 has its bit clear and any other has it set.
TEST(WriteCompressedChainFile, RealChainAndScoresReadBack) {
  std::unique_ptr<Chain> chain = ReadExampleChain(kRealChain);
  ASSERT_TRUE(chain) << "cannot read examples/" << kRealChain;
  chain->chainNumber = 7;
  chain->iterations = 3;
  chain->refine = 2;
  chain->temperature = 1.5;
  chain->stats = std::make_unique<ChainStats>();
  chain->stats->Energy = -12.25;
  chain->stats->RoG = 13.1234;
  chain->stats->SSm = 0.5;
  chain->stats->HOL = 0.0004;  // written as 0.000
  chain->stats->TE = 9.0;      // not a field of the file
  TempDir dir;
  const std::string stem = dir.File("real");
  const testing::KeptLogger kept;
  verbosityLevel = 2;
  CapturedOutput output(stdout);
  ASSERT_EQ(WriteCompressedChainFile(chain.get(), stem.c_str()), 1);
  const std::string path = stem + ".pz2";
  const std::string bytes = ReadWholeFile(path);
  EXPECT_EQ(output.Release(), "INFO  : Compressed chain 7 to '" + path + "' (" +
                                  std::to_string(bytes.size()) + " bytes)\n");
  EXPECT_EQ(bytes.substr(0, bytes.find('\n') + 1),
            "7:3:2:1.500:-12.250:13.123:0.000:0.000:0.000:0.000:0.000:0.000:0.000:0.000:0.000:"
            "0.000:0.000:0.000:0.000:0.000:0.000:0.500\n");

  Chain* raw = nullptr;
  ASSERT_EQ(ReadCompressedChainFile(path.c_str(), &raw), 1);
  std::unique_ptr<Chain> back(raw);
  EXPECT_EQ(back->chainNumber, 7u);
  EXPECT_EQ(back->iterations, 3u);
  EXPECT_EQ(back->refine, 2u);
  EXPECT_NEAR(back->temperature, 1.5, 1e-6);
  ASSERT_TRUE(back->stats);
  EXPECT_NEAR(back->stats->Energy, -12.25, 1e-6);
  EXPECT_NEAR(back->stats->RoG, 13.123, 1e-4);
  EXPECT_NEAR(back->stats->SSm, 0.5, 1e-6);
  EXPECT_EQ(back->stats->HOL, 0.0);
  EXPECT_EQ(back->stats->TE, 0.0);
  EXPECT_EQ(back->stats->firstMask, 0x1u | 0x20u);
  EXPECT_EQ(back->stats->secondMask, 0x20000u);

  ASSERT_EQ(back->atomCount, chain->atomCount);
  const Atom* b = back->firstAtom;
  for (const Atom* a = chain->firstAtom; a != nullptr; a = a->next, b = b->next) {
    EXPECT_EQ(b->residueType, a->residueType);
    EXPECT_STREQ(b->name, a->name);
    EXPECT_EQ(b->resSeq, a->resSeq);
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(b->coord[axis], a->coord[axis], 5e-4);
  }
}

TEST(WriteCompressedChainFile, ChainWithoutScores) {
  auto chain = SmallChain();
  TempDir dir;
  const std::string stem = dir.File("plain");
  ASSERT_EQ(WriteCompressedChainFile(chain.get(), stem.c_str()), 1);
  const std::string bytes = ReadWholeFile(stem + ".pz2");
  std::string zeros;
  for (int k = 5; k <= 22; ++k) zeros += ":0.000";
  const std::string header = "0:0:0:0.000" + zeros + "\n";
  ASSERT_EQ(bytes.substr(0, header.size()), header);
  // The records, one after another without separators.
  EXPECT_EQ(Bunzip2(bytes.substr(header.size())).substr(0, 68),
            " 5 N   300   1.000  -2.500   0.000"
            " 5 CA  300   2.000  -2.500   0.250");
  Chain* raw = nullptr;
  ASSERT_EQ(ReadCompressedChainFile((stem + ".pz2").c_str(), &raw), 1);
  std::unique_ptr<Chain> back(raw);
  ASSERT_TRUE(back->stats);
  EXPECT_EQ(back->stats->firstMask, 0u);
  EXPECT_EQ(back->stats->secondMask, 0u);
  EXPECT_EQ(back->atomCount, 9u);
}

// A value that does not fit its columns would shift every later record
// for the fixed-width reader: the write fails instead.
TEST(WriteCompressedChainFile, ValuesThatDoNotFitFail) {
  TempDir dir;
  struct Case {
    double x;
    short resSeq;
  };
  for (const Case& c : {Case{-1000.0, 300}, Case{10000.0, 300}, Case{1.0, 10000},
                        Case{std::nan(""), 300}}) {
    SCOPED_TRACE(c.x);
    auto chain = SmallChain();
    chain->lastAtom->coord[0] = c.x;
    chain->lastAtom->resSeq = c.resSeq;
    CapturedOutput errors(stderr);
    EXPECT_EQ(WriteCompressedChainFile(chain.get(), dir.File("wide").c_str()), 0);
    EXPECT_EQ(errors.Release().rfind("ERROR : Atom ' O  ' of residue ", 0), 0u);
  }
  auto chain = SmallChain();
  chain->lastAtom->coord[0] = -999.999;
  chain->lastAtom->resSeq = 9999;
  EXPECT_EQ(WriteCompressedChainFile(chain.get(), dir.File("edge").c_str()), 1);
}

// --- Compressed PDB files ---------------------------------------------------------

TEST(WriteCompressedPdbFile, WholeText) {
  Chain chain;
  chain.chainID = 'B';
  chain.chainNumber = 4;
  chain.iterations = 10;
  chain.refine = 2;
  chain.temperature = 0.75;
  chain.fileName = new char[8];
  std::strcpy(chain.fileName, "m.pdb");
  chain.stats = std::make_unique<ChainStats>();
  ChainStats& s = *chain.stats;
  s.Energy = -3.5;
  s.Age = 2.5;
  s.RoG = 12.0;
  s.RoGE = 0.25;
  s.SSm = 1.0;
  s.TM = 0.8123;
  s.CE2 = 5.0;   // its bit is set, but the file has no such term
  s.RMS = 7.0;   // its bit is clear
  s.firstMask = 0x1 | 0x200 | 0x20 | 0x2000;
  s.secondMask = 0x800;
  const double xyz[3] = {1.0, 2.0, 3.0};
  auto* full = new FullAtom(xyz, " N  ", "SER", 5, ' ');
  full->altLoc = 'A';
  full->occupancy = 0.5;
  full->tempFactor = 20.0;
  std::strcpy(full->segID, "SEG1");
  std::strcpy(full->element, " N");
  chain.AppendAtom(full);
  chain.AppendAtom(new Atom(-1.5, 0.0, 10.125, " CA ", "SER", 5, ' '));
  chain.AppendAtom(new Atom(0.0, 0.0, 0.0, " HA ", "SER", 5, ' '));
  chain.AppendAtom(new Atom(0.0, 1.0, 0.0, "1HB ", "SER", 5, ' '));
  chain.AppendAtom(new Atom(4.0, 4.0, 4.0, " XX ", "SER", 5, ' '));
  TempDir dir;
  const std::string stem = dir.File("model");
  const testing::KeptLogger kept;
  verbosityLevel = 2;
  CapturedOutput output(stdout);
  ASSERT_EQ(WriteCompressedPdbFile(&chain, stem.c_str()), 1);
  const std::string bytes = ReadWholeFile(stem + ".bz2");
  EXPECT_EQ(output.Release(), "INFO  : Compressed chain 4 to '" + stem + ".bz2' (" +
                                  std::to_string(bytes.size()) + " bytes)\n");
  EXPECT_EQ(Bunzip2(bytes),
            "REMARK  99  Chain ID : 4\n"
            "REMARK  99  Residues : 1\n"
            "REMARK  99  Atoms    : 5\n"
            "REMARK  99  File     : m.pdb\n"
            "REMARK  99  Iters    : 10\n"
            "REMARK  99  Refine   : 2\n"
            "REMARK  99  T\t     : 0.750\n"
            "REMARK  99  Energy   : -3.500\n"
            "REMARK  99  Age      :      2.500\n"
            "REMARK  99  RG       :     12.000\n"
            "REMARK  99  RGE      :      0.250\n"
            "REMARK  99  SSM      :      1.000\n"
            "REMARK  99  TM       :      0.812\n"
            "ATOM      1  N  ASER B   5       1.000   2.000   3.000  0.50 20.00      SEG1 N  \n"
            "ATOM      2  CA  SER B   5      -1.500   0.000  10.125  1.00  0.00           C  \n"
            "ATOM      3  HA  SER B   5       0.000   0.000   0.000  1.00  0.00           H  \n"
            "ATOM      4 1HB  SER B   5       0.000   1.000   0.000  1.00  0.00           H  \n"
            "ATOM      5  XX  SER B   5       4.000   4.000   4.000  1.00  0.00           X  \n");
}

// Chain number 0, no file name, no iterations and no scores: only the
// residue and atom counts before the atoms.
TEST(WriteCompressedPdbFile, BareChain) {
  Chain chain;
  chain.AppendAtom(new Atom(1.0, 1.0, 1.0, " CA ", "GLY", 1, ' '));
  TempDir dir;
  const std::string stem = dir.File("bare");
  ASSERT_EQ(WriteCompressedPdbFile(&chain, stem.c_str()), 1);
  EXPECT_EQ(Bunzip2(ReadWholeFile(stem + ".bz2")),
            "REMARK  99  Residues : 1\n"
            "REMARK  99  Atoms    : 1\n"
            "ATOM      1  CA  GLY     1       1.000   1.000   1.000  1.00  0.00           C  \n");
}

}  // namespace
}  // namespace pelorvaine
