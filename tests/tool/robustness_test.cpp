// The pairwise road of the tool on bad and odd input: unreadable files end
// the run with status 1, degenerate comparisons complete without a script,
// unusable option values are refused, and output that cannot be written is
// reported instead of passing for success.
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
// every kind completes, reports nothing superposed and writes no script.
TEST(Robustness, NoResidueInCommonCompletesWithoutScript) {
  TempDir dir;
  WriteFile(dir.File("reference.pdb"), CalphaChain(1, 12));
  WriteFile(dir.File("model.pdb"), CalphaChain(501, 12));
  struct Case {
    std::string kind;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"-rmsd", "RMSD=-1.000 (Pairs=   0, rRMSD=0.000 (  0.00))"},
      {"-gdt", "GDT=  0.000\n"},
      {"-TM", "Iter 1: Less than 5 mapped residues - NOTHING DONE!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Transcript t = RunTool({"-e", "reference.pdb", "-p", "model.pdb", c.kind}, dir.path());
    EXPECT_EQ(t.status, 0) << t.err;
    EXPECT_NE(t.out.find(c.line), std::string::npos) << t.out;
    EXPECT_FALSE(Exists(dir.File("align.rsm")));
  }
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
// goes on but must say so.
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
    EXPECT_EQ(t.status, 0) << t.err;
    EXPECT_NE(t.err.find("ERROR : Failed to write output file 'align.rsm'\n"), std::string::npos)
        << t.err;
  }
}

TEST(Robustness, SuperScriptThatCannotBeWrittenIsReported) {
  TempDir dir;
  WriteFile(dir.File("model.pdb"), CalphaChain(1, 12));
  WriteFile(dir.File("models.list"), dir.File("model.pdb") + "\n" + dir.File("model.pdb") + "\n");
  Transcript t = RunThroughShell("trap '' XFSZ; ulimit -f 1; exec >/dev/null",
                                 {"-e", "model.pdb", "-l", "models.list", "-super", "2"}, dir.path());
  EXPECT_EQ(t.status, 0) << t.err;
  EXPECT_NE(t.err.find("ERROR : Failed to write output file 'super.rsm'\n"), std::string::npos)
      << t.err;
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
