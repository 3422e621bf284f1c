// Tests of the MaxSub file: full and lite forms written from a real
// all-against-all run and read back, and the reader's refusals.
#include "tool/maxsub_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>

#include "compare/all_against_all.h"
#include "compare/engine_context.h"
#include "pdb/atom.h"
#include "pdb/chain.h"
#include "pdb/containers.h"
#include "pdb/pdb_reader.h"
#include "tests/support/process_state.h"
#include "tests/tool/tool_run.h"
#include "tool/superposition_spool.h"

namespace pelorvaine {
namespace {

using testing::TempDir;

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The five 1tii subunits compared all against all, with the engine's
// process-wide options set here.
class MaxSubFile : public testing::KeptStateTest<testing::KeptEngine, testing::KeptLogger> {
 protected:
  void SetUp() override {
    const std::string first = std::string(PELORVAINE_DATA_DIR) + "/pdb-entries/1tii_D.pdb";
    if (!std::ifstream(first)) GTEST_SKIP() << "shared data folder not found: " << first;
    SetMaxSubOptions(DefaultRunOptions());
    for (const char* c : {"D", "E", "F", "G", "H"}) {
      const std::string path = std::string(PELORVAINE_DATA_DIR) + "/pdb-entries/1tii_" + c + ".pdb";
      Chain* chain = nullptr;
      ASSERT_EQ(ReadChainFile(path.c_str(), chain, kReadModelCalpha, nullptr, 0, 1), 1u);
      chain->chainNumber = 10 + list_.count;
      list_.Append(chain);
    }
    tables_ = AllVsAllMaxSub(list_, true);
  }

  ChainList list_;
  ComparisonTables tables_;
};

TEST_F(MaxSubFile, FullFormReadsBackTheSameTables) {
  TempDir dir;
  const std::string path = dir.File("all.maxsub");
  ASSERT_EQ(WriteMaxSubFile(path.c_str(), list_, tables_),
            1);
  std::unique_ptr<ChainList> list;
  ComparisonTables r;
  EXPECT_EQ(ReadMaxSubFile(path.c_str(), &list, &r, false), 0);
  ASSERT_EQ(r.scores.rows, 5u);
  ASSERT_EQ(list->count, 5u);
  EXPECT_STREQ(list->FindByNumber(12)->fileName, list_.FindByNumber(12)->fileName);
  for (unsigned i = 0; i < 5; ++i) {
    EXPECT_EQ(r.ids[i], tables_.ids[i]);
    EXPECT_FLOAT_EQ(r.scores.at(i, i), 1.0f);
    EXPECT_EQ(r.pairs.at(i, i), 98);  // the residue count of the self record
    for (unsigned j = 0; j < 5; ++j) {
      if (i == j) continue;
      EXPECT_NEAR(r.scores.at(i, j), tables_.scores.at(i, j), 5e-5);
      EXPECT_EQ(r.pairs.at(i, j), tables_.pairs.at(i, j));
    }
    for (unsigned j = 0; j < i; ++j) {
      const PositionTable::Span read = r.positions.Get(i, j), kept = tables_.positions.Get(i, j);
      ASSERT_EQ(read.count, kept.count);
      for (unsigned k = 0; k < read.count; ++k) {
        EXPECT_EQ(read.pairs[k].predictionIndex, kept.pairs[k].predictionIndex);
        EXPECT_EQ(read.pairs[k].experimentIndex, kept.pairs[k].experimentIndex);
      }
      // The transforms move a point the same way, to the 3 decimals written.
      const double p[3] = {12.0, -7.5, 30.25};
      double a[3], b[3];
      ApplyTransform(*r.transforms.Entry(i, j), p, a);
      ApplyTransform(*tables_.transforms.Entry(i, j), p, b);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 0.05);
    }
  }
}

// Superpositions and positions spooled to a temporary file as the pairs
// finish give the same file as those held in the tables, and are not held
// in memory.
TEST_F(MaxSubFile, SpooledSuperpositionsWriteTheSameFile) {
  TempDir dir;
  const std::string inMemory = dir.File("memory.maxsub"), spooled = dir.File("spooled.maxsub");
  ASSERT_EQ(WriteMaxSubFile(inMemory.c_str(), list_, tables_), 1);
  SuperpositionSpool spool(spooled.c_str(), list_.count);
  ASSERT_TRUE(spool.ok());
  const ComparisonTables streamed = AllVsAllMaxSub(list_, true, &spool);
  EXPECT_EQ(streamed.positions.size(), 0u);
  EXPECT_EQ(streamed.transforms.size(), 0u);
  ASSERT_EQ(WriteMaxSubFile(spooled.c_str(), list_, streamed, spool), 1);
  const std::string expected = testing::ReadWholeFile(inMemory);
  EXPECT_NE(expected.find("POS  :     10     11    "), std::string::npos);
  EXPECT_EQ(testing::ReadWholeFile(spooled), expected);
}

TEST_F(MaxSubFile, LiteFormReadsBackScoresAndPairs) {
  TempDir dir;
  const std::string path = dir.File("all.lite");
  ASSERT_EQ(WriteMaxSubLiteFile(path.c_str(), list_, tables_), 1);
  std::unique_ptr<ChainList> list;
  ComparisonTables r;
  EXPECT_EQ(ReadMaxSubFile(path.c_str(), &list, &r, false), 1);
  for (unsigned i = 0; i < 5; ++i)
    for (unsigned j = 0; j < 5; ++j) {
      EXPECT_NEAR(r.scores.at(i, j), tables_.scores.at(i, j), 5e-4);
      EXPECT_EQ(r.pairs.at(i, j), i == j ? 98 : tables_.pairs.at(i, j));
    }
  EXPECT_EQ(r.positions.Get(1, 0).count, 0u);
}

TEST_F(MaxSubFile, SeveralSolutionsWriteAFileTheReaderTakes) {
  // Subunit D and a copy whose second half is turned and moved away: two
  // solutions of about half the residues each, the second scored against
  // the residues the first left, so the summed MaxSub score exceeds 1.
  ChainList twoDomains;
  for (int copy = 0; copy < 2; ++copy) {
    const std::string path = std::string(PELORVAINE_DATA_DIR) + "/pdb-entries/1tii_D.pdb";
    Chain* chain = nullptr;
    ASSERT_EQ(ReadChainFile(path.c_str(), chain, kReadModelCalpha, nullptr, 0, 1), 1u);
    chain->chainNumber = copy + 1;
    if (copy == 1)
      for (Atom* atom = chain->firstAtom; atom != nullptr; atom = atom->next)
        if (atom->resSeq >= 50) {
          const double x = atom->coord[0];
          atom->coord[0] = -atom->coord[1] + 40.0;
          atom->coord[1] = x;
        }
    twoDomains.Append(chain);
  }
  MaxSubOptions options = EngineOptions();
  options.maxSolutions = 2;
  options.rankByTm = 0;
  SetMaxSubOptions(options);
  tables_ = AllVsAllMaxSub(twoDomains, true);
  ASSERT_GT(tables_.pairs.at(1, 0), static_cast<int>(tables_.positions.Get(1, 0).count));
  ASSERT_GT(tables_.scores.at(1, 0), 1.0f);

  TempDir dir;
  const std::string path = dir.File("multi.maxsub");
  ASSERT_EQ(
      WriteMaxSubFile(path.c_str(), twoDomains, tables_),
      1);
  std::unique_ptr<ChainList> list;
  ComparisonTables r;
  ReadMaxSubFile(path.c_str(), &list, &r, false);
  // The record's count is the first solution's, the one its positions list.
  EXPECT_EQ(r.pairs.at(1, 0), static_cast<int>(r.positions.Get(1, 0).count));
  EXPECT_EQ(r.positions.Get(1, 0).count, tables_.positions.Get(1, 0).count);
  EXPECT_NEAR(r.scores.at(1, 0), tables_.scores.at(1, 0), 5e-5);
}

// The bundled 1HPV chain A and the first 60 residues of chain B: models of
// unequal length, whose scores differ by direction (each normalised by its
// own model) and whose self records count their own residues.
class UnequalModels : public testing::KeptStateTest<testing::KeptEngine, testing::KeptLogger> {
 protected:
  void SetUp() override {
    SetMaxSubOptions(DefaultRunOptions());
    const std::string cut = dir_.File("1hpv_B_1-60.pdb");
    {
      std::ifstream in(testing::ExampleFile("1hpv_B.pdb"));
      std::ofstream out(cut);
      for (std::string line; std::getline(in, line);)
        if (line.compare(0, 6, "ATOM  ") == 0 && std::stoi(line.substr(22, 4)) <= 60) out << line << "\n";
    }
    for (const std::string& path : {testing::ExampleFile("1hpv_A.pdb"), cut}) {
      Chain* chain = nullptr;
      ASSERT_EQ(ReadChainFile(path.c_str(), chain, kReadModelCalpha, nullptr, 0, 1), 1u) << path;
      chain->chainNumber = 1 + list_.count;
      list_.Append(chain);
    }
    tables_ = AllVsAllMaxSub(list_, true);
  }

  TempDir dir_;
  ChainList list_;
  ComparisonTables tables_;
};

TEST_F(UnequalModels, BothFormsKeepEachDirectionAndEachLength) {
  // The case itself: the two directions differ well beyond the 3 decimals
  // of the lite form.
  ASSERT_GT(std::fabs(tables_.scores.at(0, 1) - tables_.scores.at(1, 0)), 0.05);
  const int residues[2] = {99, 60};
  struct Form {
    const char* name;
    int (*write)(const char*, const ChainList&, const ComparisonTables&);
    double tolerance;
  };
  const Form forms[] = {{"full.maxsub", WriteMaxSubFile, 5e-5}, {"all.lite", WriteMaxSubLiteFile, 5e-4}};
  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    const std::string path = dir_.File(form.name);
    ASSERT_EQ(form.write(path.c_str(), list_, tables_), 1);
    std::unique_ptr<ChainList> list;
    ComparisonTables r;
    ReadMaxSubFile(path.c_str(), &list, &r, false);
    ASSERT_EQ(r.scores.rows, 2u);
    for (unsigned i = 0; i < 2; ++i) {
      EXPECT_EQ(r.pairs.at(i, i), residues[i]);
      const unsigned j = 1 - i;
      EXPECT_NEAR(r.scores.at(i, j), tables_.scores.at(i, j), form.tolerance) << i << j;
    }
  }
}

// A file of two models with identifiers 1 and 2 around the given records.
std::string TwoModels(const std::string& records) {
  return "SIZE : 2\nPDB  : 1 one.pdb\nPDB  : 2 two.pdb\n"
         "TRANS: 1 1 1.0 1.0 3 0 0 0 0 0 0 1 0 0 0 1 0 0 0 1\n"
         "TRANS: 2 2 1.0 1.0 3 0 0 0 0 0 0 1 0 0 0 1 0 0 0 1\n" +
         records;
}

TEST(MaxSubFileReader, RecordsAreStoredByTheirIdentifiers) {
  // The pair record names the models in the order 2, 1: its first score is
  // relative to model 2 and its transform moves model 1 onto model 2.
  TempDir dir;
  const std::string path = dir.File("swapped.maxsub");
  WriteText(path, TwoModels("TRANS: 2 1 0.9 0.6 2 1 2 3 0 0 0 0 -1 0 1 0 0 0 0 1\n"
                            "POS  : 2 1 4:7 5:8\n"));
  std::unique_ptr<ChainList> list;
  ComparisonTables r;
  ReadMaxSubFile(path.c_str(), &list, &r, false);
  EXPECT_FLOAT_EQ(r.scores.at(1, 0), 0.9f);
  EXPECT_FLOAT_EQ(r.scores.at(0, 1), 0.6f);
  // Positions in model 1 (row 0) are the prediction side of entry (1, 0).
  const PositionTable::Span entry = r.positions.Get(1, 0);
  ASSERT_EQ(entry.count, 2u);
  EXPECT_EQ(entry.pairs[0].predictionIndex, 7);
  EXPECT_EQ(entry.pairs[0].experimentIndex, 4);
  // Entry (1, 0) moves model 1 (row 0) onto model 2 (row 1) as the record.
  const double p[3] = {1.0, 0.0, 0.0};
  double moved[3];
  ApplyTransform(*r.transforms.Entry(1, 0), p, moved);
  EXPECT_NEAR(moved[0], 1.0, 1e-6);
  EXPECT_NEAR(moved[1], 3.0, 1e-6);
  EXPECT_NEAR(moved[2], 3.0, 1e-6);
}

TEST(MaxSubFileReader, LongLinesAndScoresAboveOneAreRead) {
  TempDir dir;
  const std::string path = dir.File("long.maxsub");
  // 600 positions make a POS line of about 4,000 characters; a summed score
  // of several solutions may exceed 1.
  std::string pos = "POS  : 1 2  ";
  for (int k = 0; k < 600; ++k) pos += " " + std::to_string(k) + ":" + std::to_string(k);
  ASSERT_GT(pos.size(), 4000u);
  std::string file =
      "SIZE : 2\nPDB  : 1 one.pdb\nPDB  : 2 two.pdb\n"
      "TRANS: 1 1 1.0 1.0 600 0 0 0 0 0 0 1 0 0 0 1 0 0 0 1\n"
      "TRANS: 2 2 1.0 1.0 600 0 0 0 0 0 0 1 0 0 0 1 0 0 0 1\n"
      "TRANS: 1 2 1.0001 1.7 600 0 0 0 0 0 0 0.995 0 0 0 1 0 0 0 1\n" +
      pos + "\n";
  WriteText(path, file);
  std::unique_ptr<ChainList> list;
  ComparisonTables r;
  ReadMaxSubFile(path.c_str(), &list, &r, false);
  EXPECT_EQ(r.positions.Get(1, 0).count, 600u);
  EXPECT_FLOAT_EQ(r.scores.at(0, 1), 1.0001f);
  EXPECT_FLOAT_EQ(r.scores.at(1, 0), 1.7f);
}

TEST(MaxSubFileReader, LiteFileWithoutChainRecordsGetsPlaceholders) {
  TempDir dir;
  const std::string path = dir.File("bare.lite");
  WriteText(path, "SIZE : 2\nMS : 5 8 0.5 0.25 30\nMS : 5 5 1.0 1.0 40\nMS : 8 8 1.0 1.0 60\n");
  std::unique_ptr<ChainList> list;
  ComparisonTables r;
  EXPECT_EQ(ReadMaxSubFile(path.c_str(), &list, &r, false), 1);
  ASSERT_EQ(list->count, 2u);
  ASSERT_NE(list->FindByNumber(8), nullptr);
  EXPECT_STREQ(list->FindByNumber(8)->fileName, "");
  EXPECT_EQ(r.pairs.at(1, 1), 60);
  EXPECT_FLOAT_EQ(r.scores.at(1, 0), 0.25f);
}

struct Refusal {
  std::string text;
  std::string message;
};

TEST(MaxSubFileReaderDeathTest, MalformedFilesEndTheRun) {
  const Refusal cases[] = {
      {"SIZE : 0\n", "ABEND : Cannot have zero size distance matrix: '0' SIZE : 0"},
      {TwoModels("TRANS: 1 2 0.5 0.5 3 0 0 0 0 0 0 0.98 0 0 0 1 0 0 0 1\n"),
       "ABEND : Invalid rotation matrix, determinant should be 1:  0.980 - Check 'TRANS: 1 2"},
      {TwoModels("TRANS: 1 2 -0.0001 0.5 3 0 0 0 0 0 0 1 0 0 0 1 0 0 0 1\n"),
       "ABEND : Negative MaxSub score - Check: 'TRANS: 1 2 -0.0001"},
      {TwoModels("MS : 1 2 nan 0.5 3\n"), "ABEND : MaxSub score is not a finite number"},
      // 0 marks a free row, so it is no identifier.
      {TwoModels("MS : 0 2 0.5 0.5 3\n"),
       "ABEND : Invalid ID 0 in MaxSub record, IDs are positive - Check: 'MS : 0 2"},
      {"SIZE : 1\nPDB  : 0 one.pdb\n", "ABEND : Invalid ID 0 in Chain record"},
      {TwoModels("MS : 1 2 0.5 0.5 -3\n"), "ABEND : MaxSub pairs below zero"},
      {TwoModels("TRANS: 1 2 0.5 0.5\n"),
       "ABEND : Incorrect transformation record, require "
       "'TRANS: <ID1> <ID2>"},
      {TwoModels("MS : 1 x 0.5 0.5 3\n"),
       "ABEND : Incorrect transformation record, require "
       "'MS : <ID1> <ID2>"},
      {TwoModels("TRANS: 1 2 0.5 0.5 3 0 0 0 0 0 0 1 0 0 0 1 0 0 0 1\nPOS  : 1 2 1:1 2:2\n"),
       "ABEND : Incorrect number of positions \\(2 != 3\\) in POS record"},
      {TwoModels("TRANS: 1 2 0.5 0.5 1 0 0 0 0 0 0 1 0 0 0 1 0 0 0 1\nPOS  : 1 2 1-1\n"),
       "ABEND : Invalid number pair in position record \\(1-1\\)- check: 'POS  : 1 2 1-1'"},
      {TwoModels("TRANS: 1 2 0.5 0.5 1 0 0 0 0 0 0 1 0 0 0 1 0 0 0 1\nPOS  : 1 2 70000:1\n"),
       "ABEND : Invalid number pair in position record \\(70000:1\\)"},
      {TwoModels("POS  : x 2 1:1\n"), "ABEND : ID in position record is not a number"},
      {"POS  : 1 2 1:1\n", "ABEND : Failed to determine size of matrix before position records"},
      {"SIZE : 1\nPDB  one.pdb\n", "ABEND : Incorrect Chain record"},
      {"", "ABEND : No size record in MaxSub file"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.text);
    TempDir dir;
    const std::string path = dir.File("bad.maxsub");
    WriteText(path, c.text);
    std::unique_ptr<ChainList> list;
  ComparisonTables r;
    EXPECT_EXIT(ReadMaxSubFile(path.c_str(), &list, &r, false), ::testing::ExitedWithCode(1), c.message);
  }
}

TEST(MaxSubFileReaderDeathTest, MissingRecordsEndTheRunWithStatusOne) {
  const Refusal cases[] = {
      {TwoModels(""),
       "ERROR : Missing MaxSub record for 1 - 2\n"
       "ERROR : Missing transform record for 1 - 2\n"
       "ABEND : MaxSub file '.*' failed its checks \\(2 errors\\)"},
      // Pairs 12 without positions; pairs 0 may go without.
      {TwoModels("TRANS: 1 2 0.5 0.5 12 0 0 0 0 0 0 1 0 0 0 1 0 0 0 1\n"),
       "ERROR : Missing position record for 1 - 2\nABEND : MaxSub file"},
      {"SIZE : 2\nPDB  : 1 a\nPDB  : 2 b\nTRANS: 1 2 0.5 0.5 0 0 0 0 0 0 0 1 0 0 0 1 0 0 0 1\n"
       "TRANS: 2 2 1.0 1.0 3 0 0 0 0 0 0 1 0 0 0 1 0 0 0 1\n",
       "ERROR : Missing transform record for 1 - 1\nABEND : MaxSub file"},
      // An identifier that no chain record names finds no row: the record is
      // reported by its identifier and counts as lost.
      {TwoModels("MS : 1 2 0.5 0.5 3\nMS : 1 9 0.5 0.5 3\n"),
       "ERROR : No matrix row left for ID 9: the file names more IDs than its size 2 - Check: "
       "'MS : 1 9 0.5 0.5 3'\n"
       "ABEND : MaxSub file '.*' failed its checks \\(1 errors\\)"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.text);
    TempDir dir;
    const std::string path = dir.File("incomplete.maxsub");
    WriteText(path, c.text);
    std::unique_ptr<ChainList> list;
  ComparisonTables r;
    EXPECT_EXIT(ReadMaxSubFile(path.c_str(), &list, &r, false), ::testing::ExitedWithCode(1), c.message);
  }
}

TEST(MaxSubFileReader, PairsZeroNeedNoPositionsAndDeterminantNearOneIsAccepted) {
  TempDir dir;
  const std::string path = dir.File("ok.maxsub");
  WriteText(path, TwoModels("TRANS: 1 2 0.0 0.0 0 0 0 0 0 0 0 0.995 0 0 0 1 0 0 0 1\n"));
  std::unique_ptr<ChainList> list;
  ComparisonTables r;
  EXPECT_EQ(ReadMaxSubFile(path.c_str(), &list, &r, false), 0);
  EXPECT_EQ(r.pairs.at(0, 1), 0);
  EXPECT_FLOAT_EQ(r.scores.at(0, 1), 0.0f);
}

}  // namespace
}  // namespace pelorvaine
