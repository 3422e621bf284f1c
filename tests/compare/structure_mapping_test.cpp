// Tests of the sequence-independent mappings: window shapes, re-mapping of
// superposed coordinates and the similarity dumps.
#include "compare/structure_mapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "compare/residue_mapping.h"
#include "tests/compare/engine_fixture.h"
#include "tests/compare/record_fixtures.h"

using namespace pelorvaine;
using namespace pelorvaine::testing;

namespace {

// Runs in a directory of its own, where the similarity dumps are written.
class StructureMapping : public EngineTest {
 protected:
  void SetUp() override {
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override { std::filesystem::current_path(saved_); }

  TempDir dir_;
  std::filesystem::path saved_;
};

std::vector<Point> Chain1hpvA() { return ReadCalphaPoints(ExampleFile("1hpv_A.pdb")); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

TEST_F(StructureMapping, SimilarityDistanceLimit) {
  EXPECT_NEAR(SimilarityDistanceLimit(99), 1.5 * std::pow(99.0, 0.3) + 3.5, 1e-12);
  EXPECT_NEAR(SimilarityDistanceLimit(99), 9.45, 0.005);
  EXPECT_NEAR(SimilarityDistanceLimit(1), 5.0, 1e-12);
}

// The chain against itself: every window matches its own (similarity 10),
// so the mapping is the identity on residues 3 .. n - 5; the dump shows the
// windows.
TEST_F(StructureMapping, ShapeMappingOfAChainWithItselfAndItsDump) {
  const std::vector<Point> chain = Chain1hpvA();
  ASSERT_FALSE(chain.empty()) << "cannot read examples/1hpv_A.pdb";
  ChangeOptions([](MaxSubOptions& o) { o.dumpSimilarityMatrix = true; });
  PositionArray e = RecordsFromPoints(chain);
  PositionArray p = RecordsFromPoints(chain, 500);
  ASSERT_EQ(MapByLocalShape(p.data(), p.count, e.data(), e.count, 3), 92u);
  for (unsigned i = 0; i < p.count; ++i) {
    EXPECT_EQ(p.records[i].partner, i >= 3 && i < 95 ? static_cast<int>(i) : -1) << i;
  }
  const std::vector<std::string> lines = Lines(ReadWholeFile("align.matrix.3.0"));
  ASSERT_EQ(lines.size(), 3u + 92u);
  EXPECT_EQ(lines[0], "# View similarity matrix with following command");
  EXPECT_EQ(lines[1],
            "# matrix2png -data align.matrix.3.0 -b -bkgcolor white -mincolor green -maxcolor red "
            "-missingcolor grey -size 10:10 -range 0:10 > out.png");
  EXPECT_EQ(lines[2].rfind("*\t0\t1\t2\t", 0), 0u);
  EXPECT_EQ(lines[2].substr(lines[2].size() - 3), "\t91");
  EXPECT_EQ(lines[3].rfind("0\t10.0\t", 0), 0u) << lines[3].substr(0, 40);
  EXPECT_EQ(lines[94].substr(lines[94].size() - 5), "\t10.0");
}

TEST_F(StructureMapping, TooFewDirectionsMapNothing) {
  const std::vector<Point> chain = Chain1hpvA();
  ASSERT_FALSE(chain.empty()) << "cannot read examples/1hpv_A.pdb";
  PositionArray e = RecordsFromPoints(chain);
  PositionArray p = RecordsFromPoints(std::vector<Point>(chain.begin(), chain.begin() + 7));
  EXPECT_EQ(MapByLocalShape(p.data(), p.count, e.data(), e.count, 1), 0u);
  PositionArray eight = RecordsFromPoints(std::vector<Point>(chain.begin(), chain.begin() + 8));
  EXPECT_EQ(MapByLocalShape(eight.data(), eight.count, e.data(), e.count, 1), 1u);
  EXPECT_EQ(eight.records[3].partner, 3);
}

// A dump that cannot be written is reported once and switched off for the
// run; the mapping goes on.
TEST_F(StructureMapping, UnwritableDumpIsSwitchedOff) {
  const std::vector<Point> chain = Chain1hpvA();
  ASSERT_FALSE(chain.empty()) << "cannot read examples/1hpv_A.pdb";
  ChangeOptions([](MaxSubOptions& o) { o.dumpSimilarityMatrix = true; });
  SetEngineLevel(5);
  std::filesystem::create_directory("align.matrix.1.0");
  PositionArray e = RecordsFromPoints(chain);
  PositionArray p = RecordsFromPoints(chain);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(MapByLocalShape(p.data(), p.count, e.data(), e.count, 1), 92u);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Failed to open alignment similarity matrix 'align.matrix.1.0'\n");
  EXPECT_FALSE(SimilarityDumpWanted());
  std::filesystem::remove("align.matrix.1.0");
  for (unsigned i = 0; i < p.count; ++i) p.records[i].partner = -1, e.records[i].partner = -1;
  EXPECT_EQ(MapByLocalShape(p.data(), p.count, e.data(), e.count, 1), 92u);
  EXPECT_FALSE(std::filesystem::exists("align.matrix.1.0"));
}

// Superposed copies of one chain: every residue pairs with itself; the dump
// holds residue similarities 1 on the diagonal.
TEST_F(StructureMapping, RemapOfSuperposedCoordinates) {
  const std::vector<Point> chain = Chain1hpvA();
  ASSERT_FALSE(chain.empty()) << "cannot read examples/1hpv_A.pdb";
  ChangeOptions([](MaxSubOptions& o) { o.dumpSimilarityMatrix = true; });
  PositionArray e = RecordsFromPoints(chain);
  PositionArray p = RecordsFromPoints(chain);
  ASSERT_EQ(RemapBySuperposition(p.data(), p.count, e.data(), e.count, 2, 4), 99u);
  for (unsigned i = 0; i < p.count; ++i) EXPECT_EQ(p.records[i].partner, static_cast<int>(i));
  const std::vector<std::string> lines = Lines(ReadWholeFile("align.matrix.2.4"));
  ASSERT_EQ(lines.size(), 3u + 99u);
  EXPECT_NE(lines[1].find("-range 0:1 > out.png"), std::string::npos);
  EXPECT_EQ(lines[3].rfind("0\t1\t", 0), 0u) << lines[3].substr(0, 40);
}
