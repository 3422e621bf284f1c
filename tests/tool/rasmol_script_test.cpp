// RasMol script writers on small built chains: residue runs, the command
// part of both scripts as whole texts, letters of "super.rsm", and the
// failure paths.
#include "tool/rasmol_script.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "compare/engine_context.h"
#include "pdb/chain.h"
#include "support/strings.h"
#include "tests/support/process_state.h"
#include "tests/tool/tool_run.h"

namespace pelorvaine {
namespace {

using testing::ReadWholeFile;
using testing::TempDir;

// C-alpha atoms with the given residue numbers, one per residue.
std::unique_ptr<Chain> CalphaChain(const std::vector<short>& numbers, const char* fileName) {
  auto chain = std::make_unique<Chain>();
  double x = 0.0;
  for (short n : numbers) {
    // Atoms go 3.8 along x whatever their numbers, so a jump such as 7 to 10 is a gap in numbering
    // only. The first atom is at (0, 1, 2), the starting point for the moved coordinates checked
    // below.
    chain->AppendAtom(new Atom(x, 1.0, 2.0, " CA ", "GLY", n, ' '));
    x += 3.8;
  }
  ReplaceString(chain->fileName, fileName);
  return chain;
}

// The script's commands, up to and including "exit".
std::string Commands(const std::string& script) {
  // The searched text is 6 characters long, so end + 6 keeps the newline after "exit". A script
  // without that line comes back whole, and a failed comparison then shows all of it.
  const std::size_t end = script.find("\nexit\n");
  return end == std::string::npos ? script : script.substr(0, end + 6);
}

// The scripts are written into the current directory, here a fresh one;
// "super.rsm" and the engine options the scripts echo are process-wide.
class InTempDir : public testing::KeptStateTest<testing::KeptSuperScript, testing::KeptEngine,
                                                testing::KeptLogger> {
 protected:
  // Must stay ahead of inDir_, which is built from its path. Members are destroyed in reverse
  // order, so inDir_ goes first, while the directory still exists.
  TempDir dir_;
  testing::InDirectory inDir_{dir_.path()};
};

using RmsdAlignScript = InTempDir;

TEST_F(RmsdAlignScript, RunsOfMatchedResidues) {
  const std::string head =
      "#!/usr/bin/rasmol -script\nload inline\nselect :A\ncolour [102,204,255]\nbackbone 60\n"
      "select :B\ncolour [204,255,153]\nbackbone 60\n";
  const std::string tail =
      "select all\nwireframe off\n"
      "echo ***************************************************\necho\n"
      "echo Chain 'A' - Experiment : ref.pdb\necho Chain 'B' - Prediction : model.pdb\necho\n"
      "echo Sequence dependent model-reference superposition.\n"
      "echo Superposition generated from RMSD analysis.\n"
      "echo Residues used to obtain superposition are shown in\n"
      "echo thick lines with a darker colour.\necho\n"
      "echo ***************************************************\nexit\n";
  struct Case {
    std::vector<short> numbers;  // residues of both chains
    std::vector<int> matched;    // residue indexes of the pair list, in list order
    std::string runs;            // for chain A; chain B has the same with :B and its colour
  };
  // In the first case 7 to 10 and 11 to 20 are jumps, so each ends a run, and the lone 20 is
  // written as 20-20. In the second the list order gives the numbers 5, 6, 4, 9: 4 stays in the
  // run, 9 jumps ahead of 4 and starts a new one. A run is thus written as its first and last
  // number in list order, 5-4, not as lowest and highest. Without pairs there is no select line at
  // all.
  const std::vector<Case> cases = {
      {{5, 6, 7, 10, 11, 20}, {0, 1, 2, 3, 4, 5}, "select 5-7:A\nselect 10-11:A\nselect 20-20:A\n"},
      // A number that does not increase continues the run.
      {{4, 5, 6, 9}, {1, 2, 0, 3}, "select 5-4:A\nselect 9-9:A\n"},
      {{1, 2, 3}, {}, ""},
  };
  for (const Case& c : cases) {
    auto experiment = CalphaChain(c.numbers, "ref.pdb");
    auto prediction = CalphaChain(c.numbers, "model.pdb");
    SolutionPairList pairs;
    for (int i : c.matched) pairs.append({i, i, i, i});
    WriteRmsdAlignScript("align.rsm", *experiment, *prediction, pairs, SuperpositionTransform());

    std::string expected = head;
    // Turns each ":A" line end of the case into the chain's own letter, followed by the colour and
    // backbone commands that belong to that run.
    auto addRuns = [&](char letter, const char* colour) {
      std::string runs = c.runs;
      for (std::size_t at = runs.find(":A\n"); at != std::string::npos; at = runs.find(":A\n", at)) {
        runs.replace(at, 3, std::string(":") + letter + "\ncolour " + colour + "\nbackbone 130\n");
        // Steps over the letter just written. For chain A the replacement itself begins with ":A"
        // and a newline, so a search from the same place would find it again and never end.
        at += 3;
      }
      expected += runs;
    };
    addRuns('A', "[102,102,255]");
    addRuns('B', "[051,255,051]");
    expected += tail;
    const std::string script = ReadWholeFile("align.rsm");
    EXPECT_EQ(Commands(script), expected);
    // The 23 characters compared are the full length of the literal. They must follow "exit"
    // directly, where the inline data begin.
    EXPECT_EQ(script.compare(Commands(script).size(), 23, "REMARK  99  Residues : "), 0);
    struct stat st;
    ASSERT_EQ(stat("align.rsm", &st), 0);
    // The mask drops the file type and keeps the permission bits. The execute bits let the script
    // be started through its "#!" line.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
  }
}

TEST_F(RmsdAlignScript, PredictionIsMovedAndRenamed) {
  auto experiment = CalphaChain({1, 2, 3}, "ref.pdb");
  auto prediction = CalphaChain({1, 2, 3}, "model.pdb");
  SuperpositionTransform shift;
  shift.experimentCentre[0] = 10.0;  // x + 10
  // An empty pair list leaves out the thick runs, but the coordinates are still written.
  WriteRmsdAlignScript("align.rsm", *experiment, *prediction, SolutionPairList(), shift);
  EXPECT_EQ(experiment->chainID, 'A');
  EXPECT_EQ(prediction->chainID, 'B');
  // The writer moves the caller's chain itself, not just the text it prints: x goes from 0 to 10.
  EXPECT_DOUBLE_EQ(prediction->firstAtom->coord[0], 10.0);
  EXPECT_NE(ReadWholeFile("align.rsm").find("ATOM      1  CA  GLY B   1      10.000   1.000   2.000"),
            std::string::npos);
}

TEST_F(RmsdAlignScript, UnopenableFileIsReported) {
  // A directory of that name makes opening for writing fail even for root, which a file without
  // write permission would not.
  ASSERT_EQ(mkdir("align.rsm", 0755), 0);
  auto experiment = CalphaChain({1, 2, 3}, "ref.pdb");
  auto prediction = CalphaChain({1, 2, 3}, "model.pdb");
  ::testing::internal::CaptureStderr();
  WriteRmsdAlignScript("align.rsm", *experiment, *prediction, SolutionPairList(),
                       SuperpositionTransform());
  // Comparing the whole of standard error also shows that no second message follows, for instance
  // from a chmod.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "ERROR : Failed to open output file 'align.rsm'\n");
}

TEST(MakeExecutable, ReportsAFailedChmod) {
  ::testing::internal::CaptureStderr();
  // The folder does not exist, so errno is ENOENT, the 2 in the message.
  EXPECT_EQ(MakeExecutable("/nonexistent-dir/x.rsm"), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "ERROR : chmod failed on file '/nonexistent-dir/x.rsm', errno = 2\n\n");
}

TEST(ScriptLineText, ControlCharactersBecomeQuestionMarks) {
  // The literal is split after \x7f because a hex escape takes every hex digit that follows and
  // would swallow the "e". DEL is replaced like the other control characters, while the UTF-8
  // bytes above it stay.
  EXPECT_EQ(ScriptLineText("a\nb\rc\td\x7f" "e f/\xc3\xa9.pdb"), "a?b?c?d?e f/\xc3\xa9.pdb");
  EXPECT_EQ(ScriptLineText(nullptr), "");
}

using SuperScript = InTempDir;

// Follows the order of a full run: open, one echo per model, trailer, moved models, close.
TEST_F(SuperScript, HeaderEchoesAndLettersWrapAfterZ) {
  auto reference = CalphaChain({1, 2, 3}, "ref.pdb");
  OpenSuperScript(*reference);
  EXPECT_EQ(reference->chainID, '0');
  std::vector<std::unique_ptr<Chain>> models;
  std::string echoes;
  for (int i = 0; i < 27; ++i) {
    models.push_back(CalphaChain({1, 2, 3}, ("m" + std::to_string(i) + ".pdb").c_str()));
    // Steps of an eighth are exact in binary, so the scores print as short decimals: 0.5, 0.625,
    // and 3.75 for i = 26.
    WriteSuperEcho(*models.back(), 0.5 + i / 8.0);
  }
  EXPECT_EQ(models[0]->chainID, 'A');
  EXPECT_EQ(models[25]->chainID, 'Z');
  EXPECT_EQ(models[26]->chainID, 'A');
  WriteSuperTrailer(*reference);
  SuperpositionTransform shift;
  shift.experimentCentre[1] = -1.0;  // y - 1
  // The model is written under the letter its echo gave it, here the second 'A', and y goes from 1
  // to 0.
  WriteSuperModel(*models[26], shift);
  EXPECT_DOUBLE_EQ(models[26]->firstAtom->coord[1], 0.0);
  CloseSuperScript();

  const std::string stars = "***************************************************";
  std::string expected =
      "#!/usr/bin/rasmol -script\nload inline\nselect all\nbackbone 60\ncolor group\nselect :0\n"
      "backbone 130\ncolor white\nselect all\nwireframe off\necho " + stars +
      "\necho\necho Chain '0' - Experiment : ref.pdb\necho\n";
  expected += "echo Chain 'A' - Prediction : m0.pdb   (0.5)\n";
  expected += "echo Chain 'B' - Prediction : m1.pdb   (0.625)\n";
  const std::string script = ReadWholeFile(kSuperScriptName);
  EXPECT_EQ(script.substr(0, expected.size()), expected);
  EXPECT_NE(script.find("echo Chain 'A' - Prediction : m26.pdb   (3.75)\necho\necho " + stars +
                        "\nexit\nREMARK  99  Residues : 3\n"),
            std::string::npos);
  EXPECT_NE(script.find("ATOM      1  CA  GLY A   1       0.000   0.000   2.000"), std::string::npos);
}

TEST_F(SuperScript, AFileThatCannotOpenIsReportedAndNothingIsWritten) {
  ASSERT_EQ(mkdir(kSuperScriptName, 0755), 0);
  auto reference = CalphaChain({1, 2, 3}, "ref.pdb");
  auto model = CalphaChain({1, 2, 3}, "m.pdb");
  ::testing::internal::CaptureStderr();
  // After the failed open the later calls are made as usual. They must add no message, so standard
  // error holds the one line from here.
  EXPECT_EQ(OpenSuperScript(*reference), 0);
  WriteSuperEcho(*model, 0.9);
  WriteSuperTrailer(*reference);
  WriteSuperModel(*model, SuperpositionTransform());
  EXPECT_EQ(CloseSuperScript(), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "ERROR : Failed to open output file 'super.rsm'\n");
  // Blank is the ID the chains started with: letters are given out only when the script is open.
  EXPECT_EQ(reference->chainID, ' ');
  EXPECT_EQ(model->chainID, ' ');
}

}  // namespace
}  // namespace pelorvaine
