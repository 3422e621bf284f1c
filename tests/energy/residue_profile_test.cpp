// Residue probability profiles: normalisation and the cut-off, dropped
// rows, the two slots, and malformed records that are skipped.
#include "energy/residue_profile.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/captured_output.h"
#include "tests/test_support.h"

namespace pelorvaine {
namespace {

using testing::CapturedOutput;
using testing::TempDir;
using testing::WritePlain;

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

TEST(ResidueProfile, NormalisesAndAppliesTheCutOff) {
  TempDir dir;
  const std::string path =
      WriteProfile(dir, "# comment\nSIZE : 3\n" + ProbLine(1, kFourValues) +
                            ProbLine(3, kFourValues));
  EXPECT_EQ(ResidueProbabilityCount(), 0u);

  ASSERT_EQ(ReadResidueProbabilityFile(path.c_str(), 0.0, 0), 1);
  ASSERT_EQ(ResidueProbabilityCount(), 3u);
  const double* row = ResidueProbabilities(0);
  ASSERT_NE(row, nullptr);
  EXPECT_NEAR(row[5], 0.4, 1e-7);
  EXPECT_NEAR(row[0], 0.3, 1e-7);
  EXPECT_NEAR(row[9], 0.2, 1e-7);
  EXPECT_NEAR(row[19], 0.1, 1e-7);
  EXPECT_EQ(ResidueProbabilities(1), nullptr);  // no record: dropped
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

TEST(ResidueProfile, SlotsAreSeparateAndASecondSizeStartsAgain) {
  TempDir dir;
  const std::string path = WriteProfile(
      dir, ProbLine(1, kFourValues) + "SIZE : 5\n" + ProbLine(1, kFourValues) + "SIZE :  2 \n" +
               ProbLine(2, kFourValues) + ProbLine(2, "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 7"));
  ASSERT_EQ(ReadResidueProbabilityFile(path.c_str(), 0.0, 7), 1);
  EXPECT_EQ(ResidueProbabilityCount(), 0u);
  ASSERT_EQ(SecondResidueProbabilityCount(), 2u);
  EXPECT_EQ(SecondResidueProbabilities(0), nullptr);  // lost with the first matrix
  const double* row = SecondResidueProbabilities(1);
  ASSERT_NE(row, nullptr);
  EXPECT_DOUBLE_EQ(row[19], 1.0);  // the later record for a position wins
  EXPECT_EQ(row[5], 0.0);
}

TEST(ResidueProfile, MalformedRecordsAreSkipped) {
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
        WriteProfile(dir, std::string("SIZE : 2\n") + c.record + "\n" + ProbLine(2, kFourValues));
    CapturedOutput errors(stderr);
    EXPECT_EQ(ReadResidueProbabilityFile(path.c_str(), 0.0, 0), 1);
    EXPECT_NE(errors.Release().find(c.message), std::string::npos);
    EXPECT_EQ(ResidueProbabilities(0), nullptr);
    EXPECT_NE(ResidueProbabilities(1), nullptr);
  }
}

// A size that is not a positive number fails the read and empties the
// slot; a file that cannot be opened leaves it as it was.
TEST(ResidueProfile, BadSizeEmptiesTheSlot) {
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

TEST(ResidueProfile, ComparatorTolerance) {
  const ProbabilityEntry a{0.5, 0}, b{0.5 + 5e-7, 1}, c{0.5 + 2e-6, 2};
  EXPECT_EQ(probabilitiesByValueAscending(&a, &b), 0);
  EXPECT_EQ(probabilitiesByValueAscending(&c, &a), 1);
  EXPECT_EQ(probabilitiesByValueAscending(&a, &c), -1);
}

}  // namespace
}  // namespace pelorvaine
