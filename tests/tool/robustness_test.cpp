// The tool on bad and odd input: unreadable or damaged files, comparisons
// that score nothing and unusable option values end the run with status 1
// and a message; output that cannot be written is reported and ends the run
// with status 1 instead of passing for success; redirected output is clean.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pdb/chain.h"
#include "pdb/chain_file_writer.h"
#include "pdb/pdb_reader.h"
#include "tests/tool/tool_run.h"

namespace pelorvaine {
namespace {

using testing::ReadWholeFile;
using testing::RunProgram;
using testing::RunTool;
using testing::TempDir;
using testing::Transcript;

// A chain of `count` alanine C-alphas numbered from `first`, 3.8 apart on a
// helix-like path, as 80-column ATOM records.
std::string CalphaChain(int first, int count) {
  std::string text;
  char line[96];
  for (int k = 0; k < count; ++k) {
    const double x = 2.3 * std::cos(1.75 * k), y = 2.3 * std::sin(1.75 * k), z = 1.5 * k;
    std::snprintf(line, sizeof line,
                  "ATOM  %5d  CA  ALA A%4d    %8.3f%8.3f%8.3f  1.00  0.00           C  \n", k + 1,
                  first + k, x, y, z);
    text += line;
  }
  return text;
}

// The chain above with every C-alpha moved by up to `shift` angstrom in a
// pattern of its own (`seed`): models of one fold that differ a little.
std::string ShiftedChain(int count, int seed, double shift) {
  std::string text;
  char line[96];
  for (int k = 0; k < count; ++k) {
    const double x = 2.3 * std::cos(1.75 * k) + shift * std::sin(1.3 * k + seed);
    const double y = 2.3 * std::sin(1.75 * k) + shift * std::cos(2.1 * k + 2 * seed);
    const double z = 1.5 * k + shift * std::sin(0.7 * k + 3 * seed);
    std::snprintf(line, sizeof line,
                  "ATOM  %5d  CA  ALA A%4d    %8.3f%8.3f%8.3f  1.00  0.00           C  \n", k + 1,
                  k + 1, x, y, z);
    text += line;
  }
  return text;
}

// The chain with the z field of its third record replaced by `field`.
std::string DamagedChain(const std::string& field) {
  std::string text = CalphaChain(1, 12);
  const std::size_t third = 2 * 81;  // records are 80 columns and a newline
  text.replace(third + 46, 8, field);
  return text;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The first half of a gzip file of the text: its data stop early.
void WriteTruncatedGzip(const std::string& path, const std::string& text) {
  gzFile gz = gzopen(path.c_str(), "wb");
  ASSERT_NE(gz, nullptr);
  gzwrite(gz, text.data(), static_cast<unsigned>(text.size()));
  gzclose(gz);
  const std::string whole = ReadWholeFile(path);
  WriteFile(path, whole.substr(0, whole.size() / 2));
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The lines of the text.
std::size_t LineCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The bundled 1HPV chain as the library's own writer stores it: a full-form
// binary chain file (a 2-byte header, then 80 bytes per residue).
std::string WrittenBinaryChain() {
  TempDir dir;
  Chain* chain = nullptr;
  const std::string source = testing::SourceFile("examples/1hpv_A.pdb");
  if (!ReadChainFile(source.c_str(), chain, kReadModelAllAtoms, nullptr, 0, 1)) {
    ADD_FAILURE() << "cannot read " << source;
    return std::string();
  }
  std::unique_ptr<Chain> owned(chain);
  const std::string stem = dir.File("chain");
  EXPECT_EQ(WriteBinaryChainFile(chain, stem.c_str(), 1), 1);
  return ReadWholeFile(stem + ".bin");
}

constexpr std::size_t kBinaryHeader = 2;
constexpr std::size_t kBinaryRecord = 80;

// The file with the big-endian bytes of `value` put at `offset` in record 1.
std::string DamagedRecord(std::string bytes, std::size_t offset, uint32_t value, int size) {
  const std::size_t at = kBinaryHeader + kBinaryRecord + offset;
  for (int k = 0; k < size; ++k) {
    bytes[at + k] = static_cast<char>((value >> (8 * (size - 1 - k))) & 0xff);
  }
  return bytes;
}

uint32_t FloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Pairs of atoms with equal residue number, insertion code and atom name
// among the ATOM records of the text, counted from columns 13-16 and 23-27
// (only " CA " atoms when `calphaOnly`).
unsigned long long DuplicatePairs(const std::string& text, bool calphaOnly) {
  std::map<std::string, unsigned long long> copies;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, 6, "ATOM  ") != 0) continue;
    const std::string name = line.substr(12, 4);
    if (calphaOnly && name != " CA ") continue;
    ++copies[name + line.substr(22, 5)];
  }
  unsigned long long pairs = 0;
  for (const auto& entry : copies) pairs += entry.second * (entry.second - 1) / 2;
  return pairs;
}

// Runs the tool through /bin/sh, which first runs `setup` (redirections,
// limits); the tool's arguments follow.
Transcript RunThroughShell(const std::string& setup, const std::vector<std::string>& args,
                           const std::string& dir) {
  std::vector<std::string> shellArgs = {"-c", setup + "; exec \"$0\" \"$@\"", PELORVAINE_TOOL};
  shellArgs.insert(shellArgs.end(), args.begin(), args.end());
  return RunProgram("/bin/sh", shellArgs, dir);
}

TEST(Robustness, UnreadableInputsEndTheRunWithStatusOne) {
  TempDir dir;
  WriteFile(dir.File("model.pdb"), CalphaChain(1, 12));
  std::filesystem::create_directory(dir.File("folder.pdb"));
  WriteTruncatedGzip(dir.File("cut.pdb.gz"), CalphaChain(1, 40));
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string failedPath;
  };
  const std::vector<Case> cases = {
      {{"-e", "folder.pdb", "-p", "model.pdb"}, "", "folder.pdb"},
      {{"-e", "cut.pdb.gz", "-p", "model.pdb", "-rmsd"}, "", "cut.pdb.gz"},
      // Standard input is read to its end by the first reader.
      {{"-e", "-", "-p", "-"}, CalphaChain(1, 12), "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failedPath);
    Transcript t = RunProgram(PELORVAINE_TOOL, c.args, dir.path(), c.input);
    EXPECT_EQ(t.status, 1);
    const std::string last = "ABEND : Failed to read PDB file '" + c.failedPath + "'\n";
    ASSERT_GE(t.err.size(), last.size()) << t.err;
    EXPECT_EQ(t.err.substr(t.err.size() - last.size()), last) << t.err;
    EXPECT_FALSE(Exists(dir.File("align.rsm")));
  }
}

// A model numbered 501-512 shares no residue with a reference numbered 1-12:
// no kind can score the pair, each says why on standard error, prints no
// score, writes no script and ends with status 1.
TEST(Robustness, NoResidueInCommonIsAFailedComparison) {
  TempDir dir;
  WriteFile(dir.File("reference.pdb"), CalphaChain(1, 12));
  WriteFile(dir.File("model.pdb"), CalphaChain(501, 12));
  struct Case {
    std::string kind;
    std::string why;
    std::string score;
  };
  const std::vector<Case> cases = {
      {"-rmsd", "0 equivalent atoms, a fit needs at least 3", "RMSD="},
      {"-gdt", "no superposition found (residues paired by residue number: 0; a search needs 5)", "GDT="},
      {"-TM", "no superposition found (residues paired by residue number: 0; a search needs 5)", "MaxSub="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Transcript t = RunTool({"-e", "reference.pdb", "-p", "model.pdb", c.kind}, dir.path());
    EXPECT_EQ(t.status, 1) << t.err;
    EXPECT_NE(t.err.find("ERROR : Failed to compare 'model.pdb' with 'reference.pdb': " + c.why),
              std::string::npos)
        << t.err;
    EXPECT_EQ(t.out.find(c.score), std::string::npos) << t.out;
    EXPECT_FALSE(Exists(dir.File("align.rsm")));
  }
}

// A search that finds nothing to score says why, and only what is true of
// the pair: the 99 residues of the 1HPV chains all pair, so the reason is
// the cut-off, the significance rule of -noscore or the -mS / -mP limits. A
// TM-driven search accepts a solution by its TM-score and still scores.
TEST(Robustness, FailedSearchSaysWhy) {
  TempDir dir;
  const std::string a = testing::ExampleFile("1hpv_A.pdb"), b = testing::ExampleFile("1hpv_B.pdb");
  struct Case {
    std::vector<std::string> options;
    std::string why;  // empty: the pair scores
  };
  const std::vector<Case> cases = {
      {{"-d", "0.001"},
       "no superposition found (residues paired by residue number: 99; the search scored no "
       "superposition with 3 of them within the cut-off)"},
      {{"-d", "0.001", "-gdt"},
       "no superposition found (residues paired by residue number: 99; the search scored no "
       "superposition with 3 of them within the cut-off)"},
      {{"-d", "0.05", "-noscore"}, " pairs within the cut-off are too few to score under -noscore)"},
      {{"-mS", "2", "-mP", "1000"},
       "no superposition found (the best scores 0.996 with 99 pairs, below -mS 2 with fewer than -mP "
       "1000 pairs)"},
      {{"-d", "0.001", "-TM"}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-e", a, "-p", b};
    args.insert(args.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(c.options[0] + " " + c.options[1]);
    Transcript t = RunTool(args, dir.path());
    if (c.why.empty()) {
      EXPECT_EQ(t.status, 0) << t.err;
      EXPECT_NE(t.out.find("Iter 1: Pairs="), std::string::npos) << t.out;
      continue;
    }
    EXPECT_EQ(t.status, 1) << t.err;
    EXPECT_NE(t.err.find(c.why + "\n"), std::string::npos) << t.err;
  }
}

// With -in residues pair by structure, and the reason says so.
TEST(Robustness, TooShortForTheStructureMappingNamesIt) {
  TempDir dir;
  WriteFile(dir.File("reference.pdb"), CalphaChain(1, 2));
  Transcript t = RunTool({"-e", "reference.pdb", "-p", "reference.pdb", "-in"}, dir.path());
  EXPECT_EQ(t.status, 1) << t.err;
  EXPECT_NE(t.err.find("no superposition found (residues paired by structure: "), std::string::npos)
      << t.err;
  EXPECT_NE(t.err.find("; a search needs 5)"), std::string::npos)
      << t.err;
}

// A GDT cut-off of 0 or below matches no pair, yet a negative base squared
// would count pairs as if it were positive.
TEST(Robustness, GdtBaseDistanceMustBePositive) {
  TempDir dir;
  WriteFile(dir.File("model.pdb"), CalphaChain(1, 12));
  for (const char* base : {"-4", "0"}) {
    SCOPED_TRACE(base);
    Transcript t = RunTool({"-e", "model.pdb", "-p", "model.pdb", "-gdt", base}, dir.path());
    EXPECT_EQ(t.status, 1);
    EXPECT_EQ(t.err.rfind("ABEND : Invalid GDT base distance " + std::string(base) + " (-gdt)", 0),
              0u)
        << t.err;
    EXPECT_EQ(t.out.find("GDT="), std::string::npos) << t.out;
  }
  Transcript t = RunTool({"-e", "model.pdb", "-p", "model.pdb", "-gdt", "2"}, dir.path());
  EXPECT_EQ(t.status, 0) << t.err;
  EXPECT_NE(t.out.find("GDT=100.000\n"), std::string::npos) << t.out;
}

// A script that does not fit under the file-size limit is cut short; the run
// goes on, says so, and ends with status 1.
TEST(Robustness, ScriptThatCannotBeWrittenIsReported) {
  TempDir dir;
  WriteFile(dir.File("model.pdb"), CalphaChain(1, 12));
  for (const char* kind : {"-rmsd", "-O"}) {
    SCOPED_TRACE(kind);
    std::vector<std::string> args = {"-e", "model.pdb", "-p", "model.pdb", kind};
    if (std::string(kind) == "-O") args.push_back("2");
    // One block of file size, which the script outgrows; the result lines
    // go to a device, where the limit does not apply.
    Transcript t = RunThroughShell("trap '' XFSZ; ulimit -f 1; exec >/dev/null", args, dir.path());
    EXPECT_EQ(t.status, 1) << t.err;
    EXPECT_NE(t.err.find("ERROR : Failed to write output file 'align.rsm'\n"), std::string::npos)
        << t.err;
  }
}

TEST(Robustness, SuperScriptThatCannotBeWrittenIsReported) {
  TempDir dir;
  WriteFile(dir.File("model.pdb"), CalphaChain(1, 12));
  WriteFile(dir.File("models.list"), dir.File("model.pdb") + "\n" + dir.File("model.pdb") + "\n");
  Transcript t =
      RunThroughShell("trap '' XFSZ; ulimit -f 1; exec >/dev/null",
                      {"-e", "model.pdb", "-l", "models.list", "-super", "2"}, dir.path());
  EXPECT_EQ(t.status, 1) << t.err;
  EXPECT_NE(t.err.find("ERROR : Failed to write output file 'super.rsm'\n"), std::string::npos)
      << t.err;
}

// Files the bad-input cases run on, made afresh in each case's directory.
void WriteBadInputFixture(const TempDir& dir) {
  WriteFile(dir.File("model.pdb"), CalphaChain(1, 12));
  WriteFile(dir.File("other.pdb"), ShiftedChain(12, 1, 0.5));
  WriteFile(dir.File("models.list"), "model.pdb\nother.pdb\n");
  WriteFile(dir.File("abc.pdb"), DamagedChain("     abc"));
  WriteFile(dir.File("hex.pdb"), DamagedChain("  0x1p10"));
  WriteFile(dir.File("blank.pdb"), DamagedChain("        "));
  WriteFile(dir.File("two.pdb"), CalphaChain(1, 2));
  const std::string head = "SIZE : 2\nPDB  : 1 a.pdb\nPDB  : 2 b.pdb\n";
  WriteFile(dir.File("nan.dist"), head + "DIST : 1 2 nan\n");
  WriteFile(dir.File("negative.dist"), head + "DIST : 1 2 -1.5\n");
  WriteFile(dir.File("good.dist"), head + "DIST : 1 2 1.5\n");
  // Without chain records the IDs take the rows in order of use: 1, 9, 3.
  WriteFile(dir.File("ids.dist"),
            "SIZE : 3\nDIST : 1 9 0.5\nDIST : 1 3 1.0\nDIST : 2 3 1.0\n");
  WriteFile(dir.File("zero.dist"), "SIZE : 2\nDIST : 0 2 0.5\nDIST : 1 2 0.5\n");
  const std::string lite = "SIZE : 2\nPDB: 1 model.pdb\nPDB: 2 other.pdb\nMS : 1 1 1.0 1.0 12\n"
                           "MS : 2 2 1.0 1.0 12\n";
  WriteFile(dir.File("negative.lite"), lite + "MS : 1 2 -0.5 0.5 12\n");
  std::string similar;
  for (int seed = 0; seed < 6; ++seed) {
    const std::string name = "similar" + std::to_string(seed) + ".pdb";
    WriteFile(dir.File(name), ShiftedChain(30, seed, 1.0));
    similar += name + "\n";
  }
  WriteFile(dir.File("similar.list"), similar);
  WriteFile(dir.File("empty.list"), "");
  WriteFile(dir.File("comments.list"), "# models to come\n\n   # none yet\n");
  WriteFile(dir.File("absent.list"), "none1.pdb\nnone2.pdb\n");
  std::filesystem::create_directory(dir.File("folder.list"));
  // A list beside its model, read from elsewhere: the entry is looked for
  // in the current directory.
  std::filesystem::create_directory(dir.File("lists"));
  WriteFile(dir.File("lists/beside.pdb"), CalphaChain(1, 12));
  WriteFile(dir.File("lists/beside.list"), "model.pdb\nbeside.pdb\n");
  // A UTF-8 name: its bytes above 0x7F are part of the name, not blanks.
  WriteFile(dir.File("mod\xc3\xa8le_\xc3\xa9.pdb"), ShiftedChain(12, 2, 0.5));
  WriteFile(dir.File("utf8.list"), "model.pdb\nmod\xc3\xa8le_\xc3\xa9.pdb \r\n");
  WriteFile(dir.File("text.bin"), CalphaChain(1, 12));
  WriteFile(dir.File("garbage.pz2"), std::string("\x89PNG\r\x1a\x01\x02GARBAGE\xff\n", 17) +
                                         std::string(64, '\x07'));
}

// Bad input and output that cannot be written: each case ends with its
// message and exit status, and never passes for a complete run. Options that
// cannot be used as given are named with the value used instead (a WARN,
// and the run goes on) or, where no value is sound, end the run.
TEST(Robustness, BadInputsAndOutputsGiveTheirMessageAndStatus) {
  const bool deviceFull = Exists("/dev/full");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string message;              // on standard error; $ is the case's directory
    std::string out = "";             // on standard output
    std::string absent = "";          // nowhere on standard error
    const char* directory = nullptr;  // made first, where a script would go
    std::size_t mostLines = 0;        // lines on standard error at most, unless 0
  };
  const std::string damaged = "ERROR : Coordinate is not a decimal number in '";
  const std::string binary = WrittenBinaryChain();
  ASSERT_GT(binary.size(), kBinaryHeader + 2 * kBinaryRecord);
  const std::string records = binary.substr(kBinaryHeader);
  // Five copies of the chain's records after one header: every atom of the
  // chain (N, CA, C, O, and CB unless glycine) is there five times.
  std::size_t binaryAtoms = 0;
  for (std::size_t at = 0; at + kBinaryRecord <= records.size(); at += kBinaryRecord) {
    binaryAtoms += records[at] == 0 && records[at + 1] == 0 ? 4 : 5;
  }
  const std::string fiveCopies = "ERROR : Chain ' ' has " + std::to_string(binaryAtoms * 10) +
                                 " pairs of duplicate atoms in all; the first 5 are shown\n";
  const std::string twelveTimesTen =
      "ERROR : Chain 'A' has 120 pairs of duplicate atoms in all; the first 5 are shown\n";
  const std::vector<std::string> pair = {"-e", "model.pdb", "-p", "other.pdb", "-noalign"};
  auto withPair = [&pair](std::vector<std::string> options) {
    options.insert(options.begin(), pair.begin(), pair.end());
    return options;
  };
  const std::string replaced = "WARN  : Value '";
  const std::string noList = "ABEND : Failed to read PDB list file '";
  const std::vector<Case> cases = {
      {"-R of a distance file to a full disk",
       {"-l", "models.list", "-rmsd", "-C", "0", "-R", "/dev/full"},
       1,
       "ERROR : Failed to write output file '/dev/full'\n"},
      {"-Rl of a distance file to a full disk",
       {"-l", "models.list", "-rmsd", "-C", "0", "-Rl", "/dev/full"},
       1,
       "ERROR : Failed to write output file '/dev/full'\n"},
      {"-Ru to a full disk",
       {"-l", "models.list", "-rmsd", "-C", "0", "-Ru", "/dev/full"},
       1,
       "ERROR : Failed to write output file '/dev/full'\n"},
      {"-R of a MaxSub file to a full disk",
       {"-l", "models.list", "-C", "0", "-R", "/dev/full"},
       1,
       "ERROR : Failed to write output file '/dev/full'\n"},
      {"-Rl of a MaxSub file to a full disk",
       {"-l", "models.list", "-C", "0", "-Rl", "/dev/full"},
       1,
       "ERROR : Failed to write output file '/dev/full'\n"},
      {"a log file on a full disk",
       {"-e", "model.pdb", "-p", "model.pdb", "-log", "/dev/full"},
       1,
       "ERROR : Failed to write output file '/dev/full'\n"},
      {"-R that cannot be opened",
       {"-l", "models.list", "-C", "0", "-R", "none/all.maxsub"},
       1,
       "ERROR : Can't open MaxSub output file 'none/all.maxsub' - No such file or directory\n"},
      {"align.rsm that cannot be written",
       {"-e", "model.pdb", "-p", "model.pdb", "-rmsd"},
       1,
       "ERROR : Failed to open output file 'align.rsm'\n",
       "",
       "",
       "align.rsm"},
      {"super.rsm that cannot be written",
       {"-e", "model.pdb", "-l", "models.list", "-super", "2"},
       1,
       "ERROR : Failed to open output file 'super.rsm'\n",
       "",
       "",
       "super.rsm"},
      {"a word for a coordinate",
       {"-e", "abc.pdb", "-p", "model.pdb"},
       1,
       damaged + "abc.pdb' at line 3\n"},
      {"a hexadecimal coordinate",
       {"-e", "hex.pdb", "-p", "model.pdb"},
       1,
       damaged + "hex.pdb' at line 3\n"},
      {"a blank coordinate",
       {"-e", "model.pdb", "-p", "blank.pdb"},
       1,
       damaged + "blank.pdb' at line 3\n"},
      {"a NaN distance",
       {"-F", "nan.dist"},
       1,
       "ABEND : Distance is not a finite number in distance record - Check: 'DIST : 1 2 nan'\n"},
      {"a negative distance",
       {"-F", "negative.dist"},
       1,
       "ABEND : Negative distance in distance record - Check: 'DIST : 1 2 -1.5'\n"},
      {"a threshold step that never gets there",
       {"-F", "good.dist", "-a", "1e-300"},
       1,
       "ABEND : Clustering threshold scan from 4 (-T) to 8 (-Tm) in steps of 1e-300 (-a) needs "
       "more "
       "than 1e+06 steps\n"},
      {"an upper threshold out of reach",
       {"-F", "good.dist", "-Tm", "1e308"},
       1,
       "(-Tm) in steps of 0.2 (-a) needs more than 1e+06 steps\n"},
      {"two 2-residue chains, RMSD",
       {"-e", "two.pdb", "-p", "two.pdb", "-rmsd"},
       1,
       "ERROR : Failed to compare 'two.pdb' with 'two.pdb': 2 equivalent atoms, a fit needs at "
       "least 3\n"},
      {"two 2-residue chains, MaxSub",
       {"-e", "two.pdb", "-p", "two.pdb"},
       1,
       "ERROR : Failed to compare 'two.pdb' with 'two.pdb': no superposition found"},
      {"a PDB file of two models",
       {"-e", "models.pdb", "-p", "model.pdb"},
       1,
       "WARN  : 'models.pdb' holds 2 models; MODEL records are not read, so give one model per "
       "file\nERROR : Chain 'A' has duplicate atoms:  CA   @ 1\n"},
      {"a PDB file whose residues repeat five times",
       {"-e", "model.pdb", "-p", "repeat.pdb"},
       1,
       twelveTimesTen,
       "",
       "",
       nullptr,
       9},
      {"the same file in a list",
       {"-l", "repeat.list"},
       0,
       twelveTimesTen,
       "",
       "",
       nullptr,
       9},
      {"a binary chain file whose residues repeat five times",
       {"-e", "chain.bin", "-p", "repeat.bin"},
       1,
       fiveCopies,
       "",
       "",
       nullptr,
       10},
      {"a binary residue type of 999",
       {"-e", "chain.bin", "-p", "type999.bin"},
       1,
       "ERROR : Residue type 999 out of range in 'type999.bin' at record 1\n"},
      {"a binary residue type of -5",
       {"-e", "typeminus5.bin", "-p", "chain.bin"},
       1,
       "ERROR : Residue type -5 out of range in 'typeminus5.bin' at record 1\n"},
      {"a binary coordinate of 3e38",
       {"-e", "chain.bin", "-p", "huge.bin", "-rmsd"},
       1,
       "ERROR : Coordinate out of range in 'huge.bin' at record 1\n"},
      // GDT in percent clusters under its own defaults (50 to 80 on 100 - GDT).
      {"a default GDT all-against-all run finds its cluster",
       {"-l", "similar.list", "-gdt"},
       0,
       "",
       "INFO  : 1 Clusters @ Threshold"},

      // Option values out of their range: the typed value is no longer the
      // mark of a threshold not given, and counts do not wrap around.
      {"a negative threshold step", {"-F", "good.dist", "-L", "3", "-a", "-1"}, 0,
       replaced + "-1' for option -a is out of range (0 or more): the default 0.2 is used\n",
       "INFO  : Processing threshold 4 -> 8 (interval 0.2)\n"},
      {"a small negative threshold step", withPair({"-a", "-0.05"}), 0,
       replaced + "-0.05' for option -a is out of range (0 or more): the default 0.05 is used\n"},
      {"a negative initial threshold", {"-F", "good.dist", "-L", "3", "-T", "-3"}, 0,
       replaced + "-3' for option -T is out of range (0 or more): the default 4 is used\n",
       "INFO  : Processing threshold 4 -> 8 (interval 0.2)\n"},
      {"a negative solution count", withPair({"-i", "-3"}), 0,
       replaced + "-3' for option -i is out of range (0 to 200): 0 is used\n"},
      {"too many solutions", withPair({"-i", "100000"}), 0,
       replaced + "100000' for option -i is out of range (0 to 200): 200 is used\n"},
      {"a solution count past 32 bits", withPair({"-i", "4294967297"}), 0,
       replaced + "4294967297' for option -i is out of range (0 to 200): 200 is used\n"},
      {"an output choice that names none", withPair({"-O", "9"}), 0,
       replaced + "9' for option -O is out of range (0 to 2): the default 0 is used\n"},
      {"an initial cluster size of 0", {"-F", "good.dist", "-is", "0"}, 0,
       replaced + "0' for option -is is out of range (1 to 4294967295): 1 is used\n"},
      {"negative minimum pairs", withPair({"-mP", "-1"}), 0,
       replaced + "-1' for option -mP is out of range (0 to 4294967295): 0 is used\n"},
      {"a negative 3D-Jury pair threshold", {"-l", "models.list", "-C", "0", "-P", "-5"}, 0,
       replaced + "-5' for option -P is out of range (0 to 2147483647): 0 is used\n",
       "3Djury (Threshold: >     0 pairs"},
      {"a line width of 0", withPair({"-lws", "0"}), 0,
       replaced + "0' for option -lws is out of range (1 to 2147483647): the default 60 is used\n"},
      {"a negative line width", withPair({"-lws", "-5"}), 0,
       replaced + "-5' for option -lws is out of range (1 to 2147483647): the default 60 is used\n"},
      {"a residue gap past 32 bits", withPair({"-gap", "99999999999"}), 0,
       replaced +
           "99999999999' for option -gap is out of range (0 to 2147483647): 2147483647 is used\n"},
      {"a cut-off that overflows a double", withPair({"-d", "1e400"}), 0,
       "WARN  : Invalid value '1e400' for option -d ignored: the default is used\n"},
      {"an exponent without digits before it", withPair({"-d", "-e5"}), 0,
       "WARN  : Invalid value '-e5' for option -d ignored: the default is used\n"},
      {"a point in the exponent", withPair({"-d", "1e5.5"}), 0,
       "WARN  : Invalid value '1e5.5' for option -d ignored: the default is used\n"},
      {"a level past a long", withPair({"-L", "99999999999999999999"}), 0,
       "WARN  : Invalid value '99999999999999999999' for option -L ignored: the default is "
       "used\n"},
      {"a scale factor beyond use", withPair({"-TSF", "1e300"}), 1,
       "ABEND : Invalid cut-off scale factor 1e+300 (-TSF): give a number above 0, up to 100\n"},
      {"a GDT base beyond use", withPair({"-gdt", "1e300"}), 1,
       "ABEND : Invalid GDT base distance 1e+300 (-gdt): give a positive distance, up to 1000 "
       "angstrom\n"},
      {"a cut-off beyond use", withPair({"-d", "2000"}), 1,
       "ABEND : Invalid distance cut-off 2000: give 0 for the automatic cut-off, or a positive "
       "distance up to 1000 angstrom\n"},

      // Words the options do not take.
      {"a stray word", withPair({"stray"}), 0,
       "WARN  : Argument 'stray' belongs to no option and is ignored\n"},
      {"a word after a flag", withPair({"-rmsd", "5"}), 0,
       "WARN  : Argument '5' belongs to no option and is ignored\n", "RMSD="},
      {"a repeated reference", withPair({"-e", "other.pdb"}), 0,
       "WARN  : Option -e is given more than once: the first value 'model.pdb' is used\n"},
      {"a model without a reference", {"-p", "model.pdb"}, 1,
       "ABEND : Option -p gives the model 'model.pdb', but no reference: add -e <reference "
       "file>\n"},
      {"a reference without a model", {"-e", "model.pdb", "-gdt"}, 1,
       "ABEND : Option -e gives the reference 'model.pdb', but no model: add -p <model file> or "
       "-l <list file>\n"},
      {"-e alone", {"-e"}, 1, "ABEND : Option -e needs a file name\n"},
      {"-e last", {"-p", "model.pdb", "-e"}, 1, "ABEND : Option -e needs a file name\n"},
      {"-e before another option", {"-e", "-p", "model.pdb"}, 1,
       "ABEND : Option -e needs a file name, but the option -p follows it\n"},

      // Messages that say what is wrong, and where.
      {"a distance file with more IDs than rows", {"-F", "ids.dist"}, 1,
       "ERROR : No matrix row left for ID 2: the file names more IDs than its size 3 - Check: "
       "'DIST : 2 3 1.0'\nERROR : Missing distance record for 9 - 3\n"
       "ABEND : Distance file 'ids.dist' failed its checks (2 errors)\n"},
      {"a distance record with ID 0", {"-F", "zero.dist"}, 1,
       "ABEND : Invalid ID 0 in distance record, IDs are positive - Check: 'DIST : 0 2 0.5'\n"},
      {"an empty list", {"-l", "empty.list"}, 1,
       "ERROR : Model list file 'empty.list' names no model file: it is empty or holds only "
       "comments\n" + noList + "empty.list'\n"},
      {"a list of comments only", {"-l", "comments.list", "-rmsd"}, 1,
       "ERROR : Model list file 'comments.list' names no model file: it is empty or holds only "
       "comments\n" + noList + "comments.list'\n"},
      {"a directory as list", {"-l", "folder.list"}, 1,
       "ERROR : Can't open model list file 'folder.list' - Is a directory\n" + noList +
           "folder.list'\n"},
      {"a list that is not there", {"-l", "none.list", "-gdt"}, 1,
       "ERROR : Can't open model list file 'none.list' - No such file or directory\n" + noList +
           "none.list'\n"},
      {"a list of models that are not there", {"-l", "absent.list"}, 1,
       noList + "absent.list': none of its 2 models could be read\n"},
      {"a model that is not there", {"-e", "none.pdb", "-p", "model.pdb"}, 1,
       "ERROR : Can't open input file 'none.pdb' - No such file or directory\n"},
      {"a directory as distance file", {"-F", "folder.list"}, 1,
       "ABEND : Can't open distance file 'folder.list' - Is a directory\n"},
      {"a MaxSub file that is not there", {"-M", "none.lite"}, 1,
       "ABEND : Can't open MaxSub file 'none.lite' - No such file or directory\n"},
      {"a log file in no directory", withPair({"-log", "none/run.log"}), 1,
       "ABEND : Failed to open log file 'none/run.log' - No such file or directory\n"},
      {"a list entry beside the list, not in the current directory",
       {"-e", "model.pdb", "-l", "lists/beside.list"}, 0,
       "ERROR : Model 'beside.pdb' of list file 'lists/beside.list' was looked for as "
       "'$/beside.pdb' (list entries are relative to the current directory)\n",
       "Successfully read 1 / 2 PDBs"},
      {"a list entry with a UTF-8 name", {"-e", "model.pdb", "-l", "utf8.list"}, 0, "",
       "Successfully read 2 / 2 PDBs"},
      {"a negative score in a lite MaxSub file", {"-M", "negative.lite"}, 1,
       "ABEND : Negative MaxSub score - Check: 'MS : 1 2 -0.5 0.5 12'\n"},
      {"a compressed chain file with a garbage header", {"-e", "garbage.pz2", "-p", "model.pdb"},
       1,
       "ERROR : Failed to read data header of compressed chain file 'garbage.pz2': its first "
       "line must hold 22 fields separated by ':'\n",
       "", "GARBAGE"},
      {"a PDB text file named .bin", {"-e", "text.bin", "-p", "model.pdb"}, 1,
       "ERROR : Binary chain file 'text.bin' holds text, not the binary chain records of a .bin "
       "file (a PDB text file needs another suffix)\n",
       "", "ends inside record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!deviceFull && c.message.find("/dev/full") != std::string::npos) continue;
    TempDir dir;
    WriteBadInputFixture(dir);
    WriteFile(dir.File("models.pdb"), "MODEL        1\n" + CalphaChain(1, 12) +
                                          "ENDMDL\nMODEL        2\n" + ShiftedChain(12, 1, 0.5) +
                                          "ENDMDL\nEND\n");
    std::string repeat;
    for (int copy = 0; copy < 5; ++copy) repeat += ShiftedChain(12, copy, 0.5);
    WriteFile(dir.File("repeat.pdb"), repeat);
    WriteFile(dir.File("repeat.list"), "model.pdb\nrepeat.pdb\nother.pdb\n");
    WriteFile(dir.File("chain.bin"), binary);
    WriteFile(dir.File("repeat.bin"), binary + records + records + records + records);
    WriteFile(dir.File("type999.bin"), DamagedRecord(binary, 0, 999, 2));
    WriteFile(dir.File("typeminus5.bin"), DamagedRecord(binary, 0, 0xfffb, 2));
    // The x of the record's C-alpha, after the type, the number and N.
    WriteFile(dir.File("huge.bin"), DamagedRecord(binary, 16, FloatBits(3e38f), 4));
    if (c.directory != nullptr) std::filesystem::create_directory(dir.File(c.directory));
    Transcript t = RunTool(c.args, dir.path());
    EXPECT_EQ(t.status, c.status) << t.err;
    std::string message = c.message;
    if (const std::size_t at = message.find('$'); at != std::string::npos)
      message.replace(at, 1, std::filesystem::canonical(dir.path()).string());
    if (message.empty()) {
      EXPECT_EQ(t.err.find("ERROR"), std::string::npos) << t.err;
    } else {
      EXPECT_NE(t.err.find(message), std::string::npos) << t.err;
    }
    if (c.mostLines != 0) {
      EXPECT_LE(LineCount(t.err), c.mostLines) << t.err;
    }
    if (!c.out.empty()) {
      EXPECT_NE(t.out.find(c.out), std::string::npos) << t.out;
    }
    if (!c.absent.empty()) {
      EXPECT_EQ(t.err.find(c.absent), std::string::npos) << t.err;
    }
  }
}

// The 20 NMR models of 1NI7 given 15 times over as the models of one file:
// the models land in one chain, which the duplicate check refuses at once,
// in a few lines, with a note on the models; alone and inside a list.
TEST(MultiModelFile, ThreeHundredModelsAreRefusedInAFewLines) {
  if (testing::DataDir().empty()) GTEST_SKIP() << "no shared data at " << PELORVAINE_DATA_DIR;
  TempDir dir;
  std::string text;
  char line[32];
  for (int model = 0; model < 300; ++model) {
    std::snprintf(line, sizeof line, "MODEL     %4d\n", model + 1);
    char name[32];
    std::snprintf(name, sizeof name, "nmr-1ni7/model_%02d.pdb", model % 20 + 1);
    const std::string models = ReadWholeFile(testing::DataPath(name));
    ASSERT_FALSE(models.empty()) << name;
    text += line + models.substr(0, models.find("TER")) + "ENDMDL\n";
  }
  text += "END\n";
  WriteFile(dir.File("models.pdb"), text);
  const std::string reference = testing::DataPath("nmr-1ni7/model_01.pdb");
  WriteFile(dir.File("models.list"),
            reference + "\nmodels.pdb\n" + testing::DataPath("nmr-1ni7/model_02.pdb") + "\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    bool calphaOnly;  // what the run reads
  };
  const Case cases[] = {
      {{"-e", "models.pdb", "-p", reference}, 1, false},
      {{"-l", "models.list"}, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    Transcript t = RunTool(c.args, dir.path());
    EXPECT_EQ(t.status, c.status) << t.err;
    EXPECT_EQ(t.err.rfind("WARN  : 'models.pdb' holds 300 models; MODEL records are not read, so "
                          "give one model per file\n"
                          "ERROR : Chain 'A' has duplicate atoms: ",
                          0),
              0u)
        << t.err;
    const std::string count = "ERROR : Chain 'A' has " +
                              std::to_string(DuplicatePairs(text, c.calphaOnly)) +
                              " pairs of duplicate atoms in all; the first 5 are shown\n";
    EXPECT_NE(t.err.find(count), std::string::npos) << t.err;
    // The note, five pairs, their count, the refusal and how the run ends.
    EXPECT_LE(LineCount(t.err), 10u) << t.err;
  }
}

// Progress lines overwrite each other only on a terminal: into a pipe a list
// run writes no backspace, and each count leaves its last line only.
TEST(Robustness, ListRunIntoAPipeWritesNoBackspace) {
  TempDir dir;
  std::string list;
  for (int seed = 0; seed < 8; ++seed) {
    const std::string name = "m" + std::to_string(seed) + ".pdb";
    WriteFile(dir.File(name), ShiftedChain(30, seed, 1.0));
    list += name + "\n";
  }
  WriteFile(dir.File("models.list"), list);
  Transcript t = RunProgram(
      "/bin/sh",
      {"-c", "\"$0\" \"$@\" | cat", PELORVAINE_TOOL, "-l", "models.list", "-gdt", "-C", "0"},
      dir.path());
  EXPECT_EQ(t.status, 0) << t.err;
  EXPECT_EQ(t.out.find('\b'), std::string::npos);
  EXPECT_NE(t.out.find("INFO  : Processed 28 of 28 GDTs\n"), std::string::npos) << t.out;
  EXPECT_EQ(t.out.find("Processed 20 of 28"), std::string::npos) << t.out;
  EXPECT_NE(t.out.find("INFO  : Successfully read 8 / 8 PDBs from list file"), std::string::npos)
      << t.out;
}

TEST(Robustness, ResultsThatCannotBeWrittenEndTheRun) {
  if (!Exists("/dev/full")) GTEST_SKIP() << "/dev/full not available";
  TempDir dir;
  WriteFile(dir.File("model.pdb"), CalphaChain(1, 12));
  for (const char* kind : {"-rmsd", "-gdt", "-TM"}) {
    SCOPED_TRACE(kind);
    Transcript t = RunThroughShell("exec >/dev/full", {"-e", "model.pdb", "-p", "model.pdb", kind},
                                   dir.path());
    EXPECT_EQ(t.status, 1);
    EXPECT_NE(t.err.find("ABEND : Failed to write the results to standard output\n"),
              std::string::npos)
        << t.err;
  }
}

}  // namespace
}  // namespace pelorvaine
