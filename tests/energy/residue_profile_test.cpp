// Residue probability profiles: normalisation and the cut-off, dropped
// rows, the two slots, malformed records that are skipped, and files that
// do not give every position of their size.
#include "energy/residue_profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/energy/potential_fixture.h"
#include "tests/support/captured_output.h"
#include "tests/test_support.h"

namespace pelorvaine {
namespace {

using testing::CapturedOutput;
using testing::TempDir;
using testing::WritePlain;

using ResidueProfile = testing::EnergyTablesTest;

// A PROB record with the given value at each type and 0 elsewhere.
std::string ProbLine(unsigned position, const std::string& values) {
  return "PROB : " + std::to_string(position) + " A " + values + "\n";
}

// Values 4, 3, 2 and 1 at types ALA (5), GLY (0), LEU (9) and TYR (19).
const char* const kFourValues = "3 0 0 0 0 4 0 0 0 2 0 0 0 0 0 0 0 0 0 1";

std::string WriteProfile(const TempDir& dir, const std::string& text) {
  const std::string path = dir.File("profile.txt");
  WritePlain(path, text);
  return path;
}

TEST_F(ResidueProfile, NormalisesAndAppliesTheCutOff) {
  TempDir dir;
  const std::string path = WriteProfile(
      dir, "# comment\nSIZE : 3\n" + ProbLine(1, kFourValues) + ProbLine(3, kFourValues) +
               ProbLine(2, "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1"));
  EXPECT_EQ(ResidueProbabilityCount(), 0u);

  ASSERT_EQ(ReadResidueProbabilityFile(path.c_str(), 0.0, 0), 1);
  ASSERT_EQ(ResidueProbabilityCount(), 3u);
  const double* row = ResidueProbabilities(0);
  ASSERT_NE(row, nullptr);
  EXPECT_NEAR(row[5], 0.4, 1e-7);
  EXPECT_NEAR(row[0], 0.3, 1e-7);
  EXPECT_NEAR(row[9], 0.2, 1e-7);
  EXPECT_NEAR(row[19], 0.1, 1e-7);
  ASSERT_NE(ResidueProbabilities(1), nullptr);
  EXPECT_EQ(ResidueProbabilities(1)[19], 1.0);
  EXPECT_EQ(ResidueProbabilities(3), nullptr);  // beyond the size

  // The running sum from the smallest passes 0.25 at the 0.2 entry: only
  // 0.1 goes, the rest is scaled by 1 / 0.9.
  ASSERT_EQ(ReadResidueProbabilityFile(path.c_str(), 0.25, 0), 1);
  row = ResidueProbabilities(2);
  ASSERT_NE(row, nullptr);
  EXPECT_NEAR(row[5], 0.4 / 0.9, 1e-7);
  EXPECT_NEAR(row[0], 0.3 / 0.9, 1e-7);
  EXPECT_NEAR(row[9], 0.2 / 0.9, 1e-7);
  EXPECT_EQ(row[19], 0.0);
  EXPECT_EQ(row[1], 0.0);

  // A cut-off that everything stays below leaves nothing: the row goes.
  ASSERT_EQ(ReadResidueProbabilityFile(path.c_str(), 1.0, 0), 1);
  EXPECT_EQ(ResidueProbabilities(0), nullptr);
}

TEST_F(ResidueProfile, SlotsAreSeparateAndASecondSizeStartsAgain) {
  TempDir dir;
  const std::string path = WriteProfile(
      dir, ProbLine(1, kFourValues) + "SIZE : 5\n" + ProbLine(1, kFourValues) + "SIZE :  2 \n" +
               ProbLine(2, kFourValues) + ProbLine(2, "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 7") +
               ProbLine(1, "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 3 0"));
  ASSERT_EQ(ReadResidueProbabilityFile(path.c_str(), 0.0, 7), 1);
  EXPECT_EQ(ResidueProbabilityCount(), 0u);
  ASSERT_EQ(SecondResidueProbabilityCount(), 2u);
  const double* row = SecondResidueProbabilities(1);
  ASSERT_NE(row, nullptr);
  EXPECT_DOUBLE_EQ(row[19], 1.0);  // the later record for a position wins
  EXPECT_EQ(row[5], 0.0);
  ASSERT_NE(SecondResidueProbabilities(0), nullptr);
  EXPECT_DOUBLE_EQ(SecondResidueProbabilities(0)[18], 1.0);

  // The records before the second size are lost with the first matrix: the
  // second one then lacks position 1.
  const std::string lost = WriteProfile(
      dir, "SIZE : 1\n" + ProbLine(1, kFourValues) + "SIZE : 2\n" + ProbLine(2, kFourValues));
  CapturedOutput errors(stderr);
  EXPECT_EQ(ReadResidueProbabilityFile(lost.c_str(), 0.0, 1), 0);
  EXPECT_NE(errors.Release().find("holds records for 1 of its 2 positions"), std::string::npos);
  EXPECT_EQ(SecondResidueProbabilityCount(), 0u);
}

// Each is reported and skipped; the records after it still fill the
// profile.
TEST_F(ResidueProfile, MalformedRecordsAreSkipped) {
  const struct {
    const char* record;
    const char* message;
  } cases[] = {
      {"PROB : 1 A 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1",
       "ERROR : Incorrect PROB record, require 'PROB : nnnn X <%f x 20>' - Check: "
       "'PROB : 1 A 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1'"},
      {"PROB : 0 A 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1",
       "residue number out of range (1 <= 0 <= 2)"},
      {"PROB : 3 A 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1",
       "residue number out of range (1 <= 3 <= 2)"},
      {"PROB : 1 A 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", "must add up to a positive number"},
      {"PROB : 1 A nan 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1", "must add up to a positive number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    TempDir dir;
    const std::string path =
        WriteProfile(dir, std::string("SIZE : 2\n") + c.record + "\n" + ProbLine(2, kFourValues) +
                              ProbLine(1, "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 5"));
    CapturedOutput errors(stderr);
    EXPECT_EQ(ReadResidueProbabilityFile(path.c_str(), 0.0, 0), 1);
    EXPECT_NE(errors.Release().find(c.message), std::string::npos);
    ASSERT_NE(ResidueProbabilities(0), nullptr);
    EXPECT_EQ(ResidueProbabilities(0)[19], 1.0);
    EXPECT_NE(ResidueProbabilities(1), nullptr);
  }
}

// A size that is not a positive number fails the read and empties the
// slot; a file that cannot be opened leaves it as it was.
TEST_F(ResidueProfile, BadSizeEmptiesTheSlot) {
  const struct {
    const char* size;
    const char* message;
  } cases[] = {
      {"SIZE :", "ERROR : Cannot have zero size residue probability matrix: 'SIZE :'"},
      {"SIZE : 0", "Cannot have zero size residue probability matrix: 'SIZE : 0'"},
      {"SIZE : 12a",
       "ERROR : Failed to determine size of residue probability matrix from line: 'SIZE : 12a'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    TempDir dir;
    const std::string good = dir.File("good.txt");
    WritePlain(good, "SIZE : 1\n" + ProbLine(1, kFourValues));
    ASSERT_EQ(ReadResidueProbabilityFile(good.c_str(), 0.0, 0), 1);
    EXPECT_EQ(ReadResidueProbabilityFile(dir.File("missing.txt").c_str(), 0.0, 0), 0);
    EXPECT_EQ(ResidueProbabilityCount(), 1u);

    const std::string path =
        WriteProfile(dir, std::string(c.size) + "\n" + ProbLine(1, kFourValues));
    CapturedOutput errors(stderr);
    EXPECT_EQ(ReadResidueProbabilityFile(path.c_str(), 0.0, 0), 0);
    EXPECT_NE(errors.Release().find(c.message), std::string::npos);
    EXPECT_EQ(ResidueProbabilityCount(), 0u);
    EXPECT_EQ(ResidueProbabilities(0), nullptr);
  }
}

// A file without a size record, or with fewer valid records than its size,
// fails and leaves the slot empty, like a bad size; every one of these
// read as a profile of 0 positions, or of the positions before a cut.
TEST_F(ResidueProfile, FilesThatDoNotFillTheirSizeFail) {
  std::string full = "SIZE : 150\n";
  for (unsigned p = 1; p <= 150; ++p) full += ProbLine(p, kFourValues);
  std::string noise;
  for (int i = 0; i < 4096; ++i) noise += static_cast<char>((i * 7919 + 13) % 251);
  const struct {
    const char* what;
    std::string bytes;  // empty with a name ending in '/': a directory
    const char* name;
    const char* message;
  } inputs[] = {
      {"an empty file", "", "empty", "No size record in residue probability file"},
      {"random bytes", noise, "noise", "No size record in residue probability file"},
      {"a file of another kind",
       "ATOM      1  N   ALA A   1      11.104   6.134  -6.504  1.00  0.00           N\n", "pdb",
       "No size record in residue probability file"},
      {"a size that is not a number", "SIZE : nan\n" + ProbLine(1, kFourValues), "nan",
       "Failed to determine size of residue probability matrix from line: 'SIZE : nan'"},
      {"records before any size", ProbLine(1, kFourValues), "nosize",
       "No size record in residue probability file"},
      {"a file cut after 50 of 150 records", full.substr(0, full.find("PROB : 51 ") + 20), "cut",
       "holds records for 50 of its 150 positions"},
      {"a position without a record",
       "SIZE : 3\n" + ProbLine(1, kFourValues) + ProbLine(3, kFourValues), "gap",
       "holds records for 2 of its 3 positions"},
      {"a directory", "", "folder/", "Failed to read residue probability file"},
  };
  TempDir dir;
  const std::string good = dir.File("good");
  WritePlain(good, "SIZE : 1\n" + ProbLine(1, kFourValues));
  for (const auto& input : inputs) {
    SCOPED_TRACE(input.what);
    ASSERT_EQ(ReadResidueProbabilityFile(good.c_str(), 0.0, 0), 1);
    const std::string path = dir.File(input.name);
    if (path.back() == '/') {
      std::filesystem::create_directory(path);
    } else {
      WritePlain(path, input.bytes);
    }
    CapturedOutput errors(stderr);
    EXPECT_EQ(ReadResidueProbabilityFile(path.c_str(), 0.0, 0), 0);
    const std::string said = errors.Release();
    EXPECT_NE(said.find(input.message), std::string::npos) << said;
    EXPECT_EQ(ResidueProbabilityCount(), 0u);
    EXPECT_EQ(ResidueProbabilities(0), nullptr);
  }
  // /dev/null is an empty file that is not a regular one.
  CapturedOutput errors(stderr);
  EXPECT_EQ(ReadResidueProbabilityFile("/dev/null", 0.0, 0), 0);
  EXPECT_NE(errors.Release().find("No size record in residue probability file '/dev/null'"),
            std::string::npos);
}

TEST_F(ResidueProfile, ComparatorTolerance) {
  const ProbabilityEntry a{0.5, 0}, b{0.5 + 5e-7, 1}, c{0.5 + 2e-6, 2};
  EXPECT_EQ(probabilitiesByValueAscending(&a, &b), 0);
  EXPECT_EQ(probabilitiesByValueAscending(&c, &a), 1);
  EXPECT_EQ(probabilitiesByValueAscending(&a, &c), -1);
}

}  // namespace
}  // namespace pelorvaine
