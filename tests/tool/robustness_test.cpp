// The tool on bad and odd input: unreadable or damaged files, comparisons
// that score nothing and unusable option values end the run with status 1
// and a message; output that cannot be written is reported and ends the run
// with status 1 instead of passing for success; redirected output is clean.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// Bad input and output that cannot be written: each case ends with its
// message and exit status, and never passes for a complete run.
TEST(Robustness, BadInputsAndOutputsGiveTheirMessageAndStatus) {
  const bool deviceFull = Exists("/dev/full");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string message;              // on standard error
    const char* directory = nullptr;  // made first, where a script would go
  };
  const std::string damaged = "ERROR : Coordinate is not a decimal number in '";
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
       "ERROR : Can't open MaxSub output file 'none/all.maxsub'"},
      {"align.rsm that cannot be written",
       {"-e", "model.pdb", "-p", "model.pdb", "-rmsd"},
       1,
       "ERROR : Failed to open output file 'align.rsm'\n",
       "align.rsm"},
      {"super.rsm that cannot be written",
       {"-e", "model.pdb", "-l", "models.list", "-super", "2"},
       1,
       "ERROR : Failed to open output file 'super.rsm'\n",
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
      {"a default GDT all-against-all run finds its cluster",
       {"-l", "similar.list", "-gdt"},
       0,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!deviceFull && c.message.find("/dev/full") != std::string::npos) continue;
    TempDir dir;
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
    std::string similar;
    for (int seed = 0; seed < 6; ++seed) {
      const std::string name = "similar" + std::to_string(seed) + ".pdb";
      WriteFile(dir.File(name), ShiftedChain(30, seed, 1.0));
      similar += name + "\n";
    }
    WriteFile(dir.File("similar.list"), similar);
    if (c.directory != nullptr) std::filesystem::create_directory(dir.File(c.directory));
    Transcript t = RunTool(c.args, dir.path());
    EXPECT_EQ(t.status, c.status) << t.err;
    if (c.message.empty()) {
      EXPECT_EQ(t.err.find("ERROR"), std::string::npos) << t.err;
    } else {
      EXPECT_NE(t.err.find(c.message), std::string::npos) << t.err;
    }
    if (c.status == 0) {
      // GDT in percent clusters under its own defaults (50 to 80 on 100 - GDT).
      EXPECT_NE(t.out.find("INFO  : 1 Clusters @ Threshold"), std::string::npos) << t.out;
      EXPECT_EQ(t.out.find("No clusters assigned"), std::string::npos) << t.out;
    }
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
