// Tests of the distance file: the written text, reading it back, and the
// reader's refusals.
#include "tool/distance_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "pdb/chain.h"
#include "pdb/containers.h"
#include "tests/tool/tool_run.h"
#include "tool/record_file.h"

namespace pelorvaine {
namespace {

using testing::ReadWholeFile;
using testing::TempDir;

// The stream is a temporary that closes at the end of the statement, so the bytes are on disk
// before the caller hands the path to the reader. Binary mode keeps the line ends exactly as
// given.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Three models with identifiers 4, 7, 9; the lower triangle holds the values.
struct Fixture {
  ChainList list;
  ScoreMatrix matrix;
  IdList ids;
  // The list, the matrix rows and the ID array share one order: row k belongs to the k-th appended
  // chain and to ids[k]. Changing that order here also changes the expected text in kWritten.
  Fixture() {
    const char* names[] = {"a.pdb", "dir/b.pdb", "c.pdb"};
    const int numbers[] = {4, 7, 9};
    matrix.Resize(3, 0.0f);
    ids.Resize(3, 0);
    for (int k = 0; k < 3; ++k) {
      list.Append(NewPlaceholderChain(numbers[k], names[k]));
      ids[k] = numbers[k];
    }
    // Only cells with row > column are set; the upper triangle keeps the 0 from Resize. A writer
    // that took at(0, 1) instead of at(1, 0) would therefore print 0.0000 for the pair 4 - 7.
    matrix.at(1, 0) = 1.23456f;
    matrix.at(2, 0) = 1000.0f;
    matrix.at(2, 1) = 0.5f;
  }
};

// Compared byte for byte, so the padding counts: IDs and distances are right-aligned, and
// distances have four decimals, which turns 1.23456 into 1.2346. Pairs run down the lower
// triangle: (1,0), (2,0), (2,1).
const char kWritten[] =
    "###################################\n"
    "# Pelorvaine Distance Matrix File\n"
    "###################################\n"
    "SIZE : 3\n"
    "##########################\n"
    "# Chain records\n"
    "# PDB  : <ID> <Filename>\n"
    "##########################\n"
    "PDB  :      4   a.pdb\n"
    "PDB  :      7   dir/b.pdb\n"
    "PDB  :      9   c.pdb\n"
    "###################################\n"
    "# Distance records\n"
    "# DIST : <ID1> <ID2> <Distance>\n"
    "###################################\n"
    "DIST :      4      7     1.2346\n"
    "DIST :      4      9  1000.0000\n"
    "DIST :      7      9     0.5000\n";

TEST(DistanceFile, WrittenTextAndReadBack) {
  TempDir dir;
  Fixture f;
  const std::string path = dir.File("d.dist");
  ASSERT_EQ(WriteDistanceFile(path.c_str(), f.list, &f.matrix, &f.ids), 1);
  EXPECT_EQ(ReadWholeFile(path), kWritten);

  // Fresh containers, so whatever is checked below can only have come from the file.
  ChainList list;
  ScoreMatrix matrix;
  IdList ids;
  ReadDistanceFile(path.c_str(), &matrix, &ids, &list);
  ASSERT_EQ(matrix.rows, 3u);
  // The expected values are the rounded ones of the text, not those of the fixture. The table is
  // symmetric because the reader stores each distance in both triangles, although the file names
  // each pair once.
  const float expected[3][3] = {
      {0.0f, 1.2346f, 1000.0f}, {1.2346f, 0.0f, 0.5f}, {1000.0f, 0.5f, 0.0f}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(matrix.at(i, j), expected[i][j]) << i << j;
  EXPECT_EQ(ids[0], 4);
  EXPECT_EQ(ids[2], 9);
  ASSERT_EQ(list.count, 3u);
  const Chain* b = list.FindByNumber(7);
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(b->fileName, "dir/b.pdb");
  // The test never creates dir/b.pdb: a chain record yields a chain with a number and a name but
  // no atoms.
  EXPECT_EQ(b->atomCount, 0u);
  EXPECT_EQ(b->chainID, ' ');
}

TEST(DistanceFile, UnopenableOutputIsReported) {
  Fixture f;
  testing::TempDir dir;
  // The parent directory "missing" is never created, so opening fails whatever the user's
  // permissions are.
  const std::string path = dir.File("missing/d.dist");
  ::testing::internal::CaptureStderr();
  // The writer reports failure by returning 0 and leaves the decision to its caller, whereas the
  // reader ends the process.
  EXPECT_EQ(WriteDistanceFile(path.c_str(), f.list, &f.matrix, &f.ids), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "ERROR : Can't open distance file '" + path + "' - No such file or directory\n");
}

TEST(DistanceFile, WithoutChainRecordsIdsTakeFreeRows) {
  TempDir dir;
  const std::string path = dir.File("d.dist");
  // A "PDB:" line is not a chain record of this file, and lines of any
  // length are read.
  const std::string longName(3000, 'x');
  WriteText(path, "SIZE : 3\nPDB: 1 " + longName +
                      "\nDIST : 12 30 2.5\nDIST : 12 5 1.0\nDIST : 30 5 4.0\n");
  ChainList list;
  ScoreMatrix matrix;
  IdList ids;
  ReadDistanceFile(path.c_str(), &matrix, &ids, &list);
  EXPECT_EQ(list.count, 0u);
  // Rows go to IDs in order of first appearance: the first record gives 12 row 0 and 30 row 1, and
  // the second gives 5 row 2.
  EXPECT_EQ(ids[0], 12);
  EXPECT_EQ(ids[1], 30);
  EXPECT_EQ(ids[2], 5);
  EXPECT_FLOAT_EQ(matrix.at(1, 0), 2.5f);
  // The record "12 5" joins rows 0 and 2; reading it from the upper triangle checks the mirrored
  // cell too.
  EXPECT_FLOAT_EQ(matrix.at(0, 2), 1.0f);
  EXPECT_FLOAT_EQ(matrix.at(2, 1), 4.0f);

  // A file name of any length in a chain record.
  WriteText(path, "SIZE : 2\nPDB  : 1 " + longName + "\nPDB  : 2 b\nDIST : 1 2 3.0\n");
  // The matrix and IDs still hold the three-row result and are reused for size 2; only the list is
  // new. The single DIST record covers the only pair, so the check for missing distances passes.
  ChainList named;
  ReadDistanceFile(path.c_str(), &matrix, &ids, &named);
  ASSERT_NE(named.FindByNumber(1), nullptr);
  EXPECT_EQ(std::string(named.FindByNumber(1)->fileName), longName);
}

struct Refusal {
  const char* text;
  // A regular expression searched for in the error output, so a leading part of the message is
  // enough and special characters would need escaping.
  const char* message;
};

TEST(DistanceFileDeathTest, MalformedFilesEndTheRun) {
  // Each text breaks one rule. The twenty-digit size exceeds the range of a 64-bit integer, and
  // its message must still quote the digits as written, not a wrapped number.
  const Refusal cases[] = {
      {"SIZE : 0\n", "ABEND : Cannot have zero size distance matrix: '0' SIZE : 0"},
      {"SIZE : 3x\n", "ABEND : Failed to determine size of distance matrix from line: SIZE : 3x"},
      {"DIST : 1 2 3.0\nSIZE : 2\n",
       "ABEND : Failed to determine size of matrix before distance records"},
      {"SIZE : 2\nPDB  : 1 a\nDIST : 1 x 3.0\n",
       "ABEND : Incorrect distance record,  require 'DIST : <ID> <ID> <Distance>' - Check: "
       "'DIST : 1 x 3.0'"},
      {"SIZE : 1\nPDB  : one a\n", "ABEND : Incorrect Chain record"},
      {"SIZE : 1\nPDB  : 1 a\nPDB  : 2 b\n", "ABEND : More chain records than the matrix size 1"},
      // Neither chain records nor distance records can fill four billion rows.
      {"SIZE : 4000000000\nDIST : 1 2 3.0\n", "ABEND : Matrix size 4000000000 is more than"},
      {"SIZE : 99999999999999999999\n", "ABEND : Matrix size 99999999999999999999 is more than"},
      {"# nothing but a comment\n", "ABEND : No size record in distance file"},
      {"SIZE : 2\nDIST : 1 2 nan\n",
       "ABEND : Distance is not a finite number in distance record - Check: 'DIST : 1 2 nan'"},
      {"SIZE : 2\nDIST : 1 2 inf\n", "ABEND : Distance is not a finite number in distance record"},
      {"SIZE : 2\nDIST : 1 2 -0.5\n",
       "ABEND : Negative distance in distance record - Check: 'DIST : 1 2 -0.5'"},
      // 0 marks a free row, so it is no identifier.
      {"SIZE : 2\nDIST : 0 2 0.5\n",
       "ABEND : Invalid ID 0 in distance record, IDs are positive - Check: 'DIST : 0 2 0.5'"},
      {"SIZE : 1\nPDB  : 0 a\n", "ABEND : Invalid ID 0 in Chain record"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.text);
    TempDir dir;
    const std::string path = dir.File("d.dist");
    WriteText(path, c.text);
    ChainList list;
    ScoreMatrix matrix;
    IdList ids;
    // The read runs in a child process, so its exit with status 1 doesn't stop the loop.
    EXPECT_EXIT(ReadDistanceFile(path.c_str(), &matrix, &ids, &list), ::testing::ExitedWithCode(1),
                c.message);
  }
}

TEST(DistanceFileDeathTest, FailedChecksEndTheRunWithStatusOne) {
  TempDir dir;
  const std::string path = dir.File("d.dist");
  // IDs 1, 2, 2 take all three rows. "1 2" fills one of the two 1 - 2 pairs, leaving the other and
  // 2 - 2 missing. One lost record, two duplicate IDs and two missing pairs make the 5 errors, all
  // reported before the run ends.
  WriteText(path, "SIZE : 3\nPDB  : 1 a\nPDB  : 2 b\nPDB  : 2 c\nDIST : 1 2 1.0\nDIST : 1 3 1.0\n");
  ChainList list;
  ScoreMatrix matrix;
  IdList ids;
  // ID 3 finds no row (both 2s took one): that record is lost and counts;
  // the missing pairs are named by the IDs of their rows.
  EXPECT_EXIT(ReadDistanceFile(path.c_str(), &matrix, &ids, &list), ::testing::ExitedWithCode(1),
              "ERROR : No matrix row left for ID 3: the file names more IDs than its size 3 - "
              "Check: 'DIST : 1 3 1.0'\n"
              "ERROR : Missing unique IDs for each Chain file - Check ID: 2\n"
              "ERROR : Missing unique IDs for each Chain file - Check ID: 2\n"
              "ERROR : Missing distance record for 1 - 2\n"
              "ERROR : Missing distance record for 2 - 2\n"
              "ABEND : Distance file '.*' failed its checks \\(5 errors\\)");
  // The containers are still untouched here, since the read above filled only the child's copies.
  // The pattern skips the directory because its name differs in each run.
  EXPECT_EXIT(ReadDistanceFile(dir.File("absent").c_str(), &matrix, &ids, &list),
              ::testing::ExitedWithCode(1), "ABEND : Can't open distance file '.*absent'");
}

}  // namespace
}  // namespace pelorvaine
