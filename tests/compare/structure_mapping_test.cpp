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

namespace {

// The chain without the residues [from, from + count).
std::vector<Point> Without(const std::vector<Point>& chain, size_t from, size_t count) {
  std::vector<Point> out(chain.begin(), chain.begin() + from);
  out.insert(out.end(), chain.begin() + from + count, chain.end());
  return out;
}

}  // namespace

// Ten residues deleted from one side: windows before the deletion pair with
// their own, windows after it 10 places on, across one gap (7 + 9 x 0.45
// against about 10 per window that follows). With only three windows after
// it, the gap still pays; nothing pairs otherwise.
TEST_F(StructureMapping, ShapeMappingAcrossADeletion) {
  const std::vector<Point> chain = Chain1hpvA();
  ASSERT_EQ(chain.size(), 99u) << "cannot read examples/1hpv_A.pdb";
  struct Case {
    const char* what;
    size_t from;
    bool inPrediction;
    unsigned before, after;  // window centres checked on each side of the gap
  } cases[] = {{"middle of the prediction", 40, true, 33, 46},
               {"middle of the experiment", 40, false, 33, 46},
               {"three windows from the prediction's end", 78, true, 74, 81}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Point> shorter = Without(chain, c.from, 10);
    PositionArray e = RecordsFromPoints(c.inPrediction ? chain : shorter);
    PositionArray p = RecordsFromPoints(c.inPrediction ? shorter : chain);
    PositionArray& longer = c.inPrediction ? e : p;
    PositionArray& cut = c.inPrediction ? p : e;
    ASSERT_GT(MapByLocalShape(p.data(), p.count, e.data(), e.count, 1), 60u);
    // Record i of the shorter side stands for residue i, or i + 10 from the
    // deletion on; a window that spans the deletion may pair either way.
    for (unsigned i = 0; i < cut.count; ++i) {
      const int partner = cut.records[i].partner;
      const bool spans = i + 4 >= c.from && i < c.from + 4;
      const int own = static_cast<int>(i < c.from ? i : i + 10);
      if (partner != -1 && !spans) {
        EXPECT_EQ(partner, own) << i;
      } else if (partner != -1) {
        EXPECT_TRUE(partner == static_cast<int>(i) || partner == static_cast<int>(i + 10)) << i << ": " << partner;
      }
      if ((i >= 3 && i <= c.before) || (i >= c.after && i + 4 < cut.count)) {
        EXPECT_EQ(partner, own) << i;
      }
    }
    EXPECT_EQ(longer.records[2].partner, -1);
  }
}

// Superposed C-alphas of a model that lacks residues 86 .. 95 against the
// whole chain. The similarity of residue i to experiment residue j is
// 1 / (1 + q / d0^2) within dmax (0 beyond), with d0 and dmax of the
// shorter chain (89 residues); the last three residues pair across a gap
// of 10 (-0.6 to open, nothing to extend) for about 1 each.
TEST_F(StructureMapping, RemapOfAShorterModel) {
  const std::vector<Point> chain = Chain1hpvA();
  ASSERT_EQ(chain.size(), 99u) << "cannot read examples/1hpv_A.pdb";
  ChangeOptions([](MaxSubOptions& o) { o.dumpSimilarityMatrix = true; });
  const std::vector<Point> model = Without(chain, 86, 10);
  PositionArray e = RecordsFromPoints(chain);
  PositionArray p = RecordsFromPoints(model);
  EXPECT_EQ(RemapBySuperposition(p.data(), p.count, e.data(), e.count, 1, 2), 89u);
  for (unsigned i = 0; i < p.count; ++i) EXPECT_EQ(p.records[i].partner, static_cast<int>(i < 86 ? i : i + 10)) << i;

  const double d0 = 1.24 * std::pow(89.0 - 15.0, 0.33333) - 1.8;
  const double dmax = 1.5 * std::pow(89.0, 0.3) + 3.5;
  const std::vector<std::string> lines = Lines(ReadWholeFile("align.matrix.1.2"));
  ASSERT_EQ(lines.size(), 3u + 89u);
  unsigned zero = 0, between = 0;
  for (const unsigned i : {0u, 10u, 50u}) {
    std::istringstream row(lines[3 + i]);
    unsigned label = 0;
    row >> label;
    ASSERT_EQ(label, i);
    for (unsigned j = 0; j < 99; ++j) {
      double value = -1.0;
      ASSERT_TRUE(row >> value) << i << ", " << j;
      double q = 0.0;
      for (int k = 0; k < 3; ++k) q += (model[i][k] - chain[j][k]) * (model[i][k] - chain[j][k]);
      const double expected = q <= dmax * dmax ? 1.0 / (1.0 + q / (d0 * d0)) : 0.0;
      EXPECT_NEAR(value, expected, 1e-5 * expected + 1e-9) << i << ", " << j;
      zero += expected == 0.0;
      between += q > d0 * d0 && q <= dmax * dmax;
    }
  }
  EXPECT_GT(zero, 0u);
  EXPECT_GT(between, 0u);
}
