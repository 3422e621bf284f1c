// The tool's command line end to end: texts and exit statuses of usage, help
// and version, and the order in which the driver decides what to run.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "compare/engine_context.h"
#include "tests/support/process_state.h"
#include "tests/tool/tool_run.h"
#include "tool/driver.h"

namespace pelorvaine {
namespace {

using testing::ReadWholeFile;
using testing::RunTool;
using testing::SourceFile;
using testing::TempDir;
using testing::Transcript;

std::string Golden(const std::string& name) {
  return ReadWholeFile(SourceFile("tests/tool/golden/" + name));
}

struct TextCase {
  std::vector<std::string> args;
  std::string golden;
};

TEST(DriverTexts, UsageHelpAndShortUsageAreExactWithStatusZero) {
  const std::vector<TextCase> cases = {
      {{}, "short_usage.txt"},
      {{"-h"}, "usage.txt"},
      {{"model.pdb"}, "usage.txt"},           // one argument that is no option
      {{"-h", "a.pdb", "b.pdb"}, "usage.txt"},  // -h wins over the positional form
      {{"-help"}, "help.txt"},
  };
  TempDir dir;
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.args.empty() ? std::string("(no arguments)") : c.args[0]);
    Transcript t = RunTool(c.args, dir.path());
    EXPECT_EQ(t.status, 0);
    EXPECT_EQ(t.out, Golden(c.golden));
    EXPECT_EQ(t.err, "");
  }
}

TEST(DriverTexts, UsageNamesTheProgramWhateverItsPath) {
  TempDir dir;
  std::filesystem::create_symlink(PELORVAINE_TOOL, dir.File("other-name"));
  Transcript t = testing::RunProgram(dir.File("other-name"), {"-h"}, dir.path());
  EXPECT_EQ(t.status, 0);
  EXPECT_EQ(t.out, Golden("usage.txt"));
}

TEST(DriverTexts, HelpShowsTheLineWidthInForce) {
  TempDir dir;
  Transcript t = RunTool({"-help", "-lws", "80"}, dir.path());
  std::string expected = Golden("help.txt");
  const std::string line60 = "Line wrap size for alignment output (default = 60)";
  expected.replace(expected.find(line60), line60.size(),
                   "Line wrap size for alignment output (default = 80)");
  EXPECT_EQ(t.status, 0);
  EXPECT_EQ(t.out, expected);
}

TEST(DriverTexts, VersionNamesTheProgramAndBuildTime) {
  TempDir dir;
  const std::regex version(
      "Pelorvaine 0\\.6\\.6\n"
      "Built on [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} at [0-9]{2}:[0-9]{2}:[0-9]{2}\\.\n");
  for (const char* flag : {"-V", "-version", "--version"}) {
    SCOPED_TRACE(flag);
    Transcript t = RunTool({flag}, dir.path());
    EXPECT_EQ(t.status, 0);
    EXPECT_TRUE(std::regex_match(t.out, version)) << t.out;
    EXPECT_EQ(t.err, "");
  }
}

// The positional form is taken before version and help are considered, so
// an option in the first two places is read as a file name (but -e or -p
// alone names the other file as missing).
// A run inside the test process installs its options in the engine and sets
// the logger's verbosity.
using DriverDecisions = testing::KeptStateTest<testing::KeptEngine, testing::KeptLogger>;

TEST_F(DriverDecisions, PositionalFormComesBeforeVersion) {
  TempDir dir;
  Transcript t = RunTool({"-V", "a.pdb", "b.pdb"}, dir.path());
  EXPECT_EQ(t.status, 1);
  EXPECT_EQ(t.err, "ABEND : Failed to read PDB file '-V'\n");
}

TEST_F(DriverDecisions, PositionalFilesAreCheckedPredictionFirst) {
  TempDir dir;
  std::ofstream(dir.File("model.pdb")) << "END\n";
  Transcript t = RunTool({"missing.pdb", "model.pdb"}, dir.path());
  EXPECT_EQ(t.status, 1);
  EXPECT_EQ(t.err, "ABEND : Failed to read PDB file 'missing.pdb'\n");
  t = RunTool({"model.pdb", "missing.pdb"}, dir.path());
  EXPECT_EQ(t.status, 1);
  EXPECT_EQ(t.err, "ABEND : Failed to read PDB file 'missing.pdb'\n");
}

// -F wins over -M, which wins over -l: the mode that runs is the one whose
// file the run then fails on.
TEST_F(DriverDecisions, FileModesTakePrecedenceInOrder) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    std::string chosen;
  };
  const std::vector<Case> cases = {
      {{"-rmsd", "-l", "no.list", "-M", "no.maxsub", "-F", "no.dist"}, "no.dist"},
      {{"-rmsd", "-l", "no.list", "-M", "no.maxsub"}, "no.maxsub"},
      {{"-rmsd", "-e", "ref.pdb", "-p", "model.pdb", "-l", "no.list"}, "no.list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    Transcript t = RunTool(c.args, dir.path());
    EXPECT_EQ(t.status, 1);
    EXPECT_NE(t.err.find("ABEND : "), std::string::npos) << t.err;
    for (const char* name : {"no.dist", "no.maxsub", "no.list"}) {
      EXPECT_EQ(t.err.find(name) != std::string::npos, c.chosen == name) << t.err;
    }
  }
}

TEST_F(DriverDecisions, HelpInfoLineShowsOnlyFromLevelOne) {
  TempDir dir;
  Transcript t = RunTool({"-L", "1", "-F", "no.dist"}, dir.path());
  EXPECT_EQ(t.out.rfind("INFO  : help\n", 0), 0u) << t.out;
  t = RunTool({"-F", "no.dist"}, dir.path());
  EXPECT_EQ(t.out.find("INFO  : help"), std::string::npos) << t.out;
}

// Without options the driver installs exactly the run's defaults, the block
// the benchmarks and tests start from.
TEST_F(DriverDecisions, InstallsTheRunDefaultsWhenNoOptionIsGiven) {
  const std::string a = testing::ExampleFile("1hpv_A.pdb");
  const std::string b = testing::ExampleFile("1hpv_B.pdb");
  std::vector<std::string> args = {"pelorvaine", "-noalign", "-e", a, "-p", b};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(::pelorvaine::RunTool(static_cast<int>(argv.size()), argv.data()), 0);
  ::testing::internal::GetCapturedStdout();
  const MaxSubOptions& o = EngineOptions();
  const MaxSubOptions d = DefaultRunOptions();
  EXPECT_EQ(o.distanceCutOff, d.distanceCutOff);
  EXPECT_EQ(o.tmLength, d.tmLength);
  EXPECT_EQ(o.maxSolutions, d.maxSolutions);
  EXPECT_EQ(o.solutionCapacity, d.solutionCapacity);
  EXPECT_EQ(o.tmScaleFactor, d.tmScaleFactor);
  EXPECT_EQ(o.keepPairLists, d.keepPairLists);
  EXPECT_EQ(o.scorePoorAlignments, d.scorePoorAlignments);
  EXPECT_EQ(o.rankByTm, d.rankByTm);
  EXPECT_EQ(o.contactDistance, d.contactDistance);
  EXPECT_EQ(o.contactMinSeparation, d.contactMinSeparation);
  EXPECT_EQ(o.contactScores, d.contactScores);
  EXPECT_EQ(o.tmSearch, d.tmSearch);
  EXPECT_EQ(o.minSolutionPairs, d.minSolutionPairs);
  EXPECT_EQ(o.minSolutionScore, d.minSolutionScore);
  EXPECT_EQ(o.rmsdBoundSelection, d.rmsdBoundSelection);
  EXPECT_EQ(o.sequenceIndependent, d.sequenceIndependent);
  EXPECT_EQ(o.dumpSimilarityMatrix, d.dumpSimilarityMatrix);
  EXPECT_EQ(o.maxOptimisations, d.maxOptimisations);
  EXPECT_EQ(o.gapOpen, d.gapOpen);
  EXPECT_EQ(o.gapExtension, d.gapExtension);
  EXPECT_EQ(o.seedHalvings, d.seedHalvings);
  EXPECT_EQ(o.gdtBase, d.gdtBase);
  // The values the usage text promises.
  EXPECT_TRUE(d.scorePoorAlignments);
  EXPECT_EQ(d.minSolutionPairs, 4u);
  EXPECT_EQ(d.seedHalvings, 2);
  EXPECT_EQ(d.gdtBase, 4.0);
}

// Values that would silently give wrong numbers, or an enormous contact
// grid, end the run before anything is read.
TEST_F(DriverDecisions, RefusesUnusableValues) {
  TempDir dir;
  std::ofstream(dir.File("a.pdb")) << "END\n";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"-dist", "0"}, "Invalid contact distance 0 (-dist)"},
      {{"-dist", "-7.5"}, "Invalid contact distance -7.5 (-dist)"},
      {{"-dist", "0.001"}, "Invalid contact distance 0.001 (-dist)"},
      {{"-dist", "1e9"}, "Invalid contact distance 1e+09 (-dist)"},
      {{"-N", "-5"}, "Invalid TM-score normalisation length -5 (-N)"},
      {{"-TSF", "0"}, "Invalid cut-off scale factor 0 (-TSF)"},
      {{"-TSF", "-1"}, "Invalid cut-off scale factor -1 (-TSF)"},
      {{"-d", "-2"}, "Invalid distance cut-off -2:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = {"-e", "a.pdb", "-p", "a.pdb"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Transcript t = RunTool(args, dir.path());
    EXPECT_EQ(t.status, 1);
    EXPECT_EQ(t.err.rfind("ABEND : " + c.message, 0), 0u) << t.err;
  }
  // The cut-off of the positional form is checked the same way.
  Transcript t = RunTool({"a.pdb", "a.pdb", "-3"}, dir.path());
  EXPECT_EQ(t.status, 1);
  EXPECT_EQ(t.err.rfind("ABEND : Invalid distance cut-off -3:", 0), 0u) << t.err;
}

}  // namespace
}  // namespace pelorvaine
