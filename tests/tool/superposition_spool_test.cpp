// Tests of the superposition spool: records kept per entry whatever the
// order they come in, and a temporary file that leaves nothing behind.
#include "tool/superposition_spool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/test_support.h"

namespace pelorvaine {
namespace {

using testing::ReadWholeFile;
using testing::TempDir;

// The words of entry (i, j) as CopyTo writes them.
std::string Copied(SuperpositionSpool& spool, std::uint32_t i, std::uint32_t j, const std::string& path) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  EXPECT_NE(out, nullptr);
  EXPECT_TRUE(spool.CopyTo(i, j, out));
  std::fclose(out);
  return ReadWholeFile(path);
}

// A transform told apart by `tag`: centres (tag, 2 tag, 3 tag) and (-tag,
// 0, tag), and a rotation of 90 degrees about z.
SuperpositionTransform Tagged(double tag) {
  SuperpositionTransform t;
  const double experiment[3] = {tag, 2 * tag, 3 * tag}, prediction[3] = {-tag, 0.0, tag};
  const double rotation[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  std::copy(experiment, experiment + 3, t.experimentCentre);
  std::copy(prediction, prediction + 3, t.predictionCentre);
  std::copy(rotation, rotation + 9, t.rotation);
  return t;
}

TEST(SuperpositionSpool, EntriesComeBackInAnyOrder) {
  TempDir dir;
  SuperpositionSpool spool(dir.File("all.maxsub").c_str(), 4);
  ASSERT_TRUE(spool.ok());
  const PositionPair a[2] = {{1, 2}, {30, 4}}, b[1] = {{65535, 0}}, c[3] = {{7, 8}, {9, 10}, {11, 12}};
  spool.Take(1, 0, Tagged(1), a, 2);
  spool.Take(3, 2, Tagged(2), b, 1);
  spool.Take(2, 0, Tagged(3), c, 3);
  spool.Take(3, 1, Tagged(4), nullptr, 0);  // a superposition without positions
  spool.Take(3, 3, Tagged(5), c, 3);        // not an entry: ignored
  EXPECT_EQ(spool.Count(1, 0), 2u);
  EXPECT_EQ(spool.Count(3, 2), 1u);
  EXPECT_EQ(spool.Count(2, 0), 3u);
  EXPECT_EQ(spool.Count(3, 1), 0u);
  EXPECT_EQ(spool.Count(2, 1), 0u);
  EXPECT_EQ(spool.Count(0, 1), 0u);
  const std::string out = dir.File("out");
  EXPECT_EQ(Copied(spool, 2, 0, out), " 7:8 9:10 11:12");
  EXPECT_EQ(Copied(spool, 1, 0, out), " 1:2 30:4");
  EXPECT_EQ(Copied(spool, 3, 2, out), " 65535:0");
  EXPECT_EQ(Copied(spool, 3, 1, out), "");
  EXPECT_EQ(Copied(spool, 2, 1, out), "");

  // Entry (2, 0) as spooled, and read the other way round its inverse.
  double rotation[9], first[3], second[3];
  ASSERT_EQ(spool.Transform(2, 0, rotation, first, second), 1);
  const SuperpositionTransform t = Tagged(3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(first[k], t.experimentCentre[k]);
    EXPECT_EQ(second[k], t.predictionCentre[k]);
  }
  for (int k = 0; k < 9; ++k) EXPECT_EQ(rotation[k], t.rotation[k]);
  ASSERT_EQ(spool.Transform(0, 2, rotation, first, second), 1);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(first[k], t.predictionCentre[k]);
    EXPECT_EQ(second[k], t.experimentCentre[k]);
  }
  for (int r = 0; r < 3; ++r)
    for (int c2 = 0; c2 < 3; ++c2) EXPECT_EQ(rotation[3 * r + c2], t.rotation[3 * c2 + r]);
  ASSERT_EQ(spool.Transform(1, 3, rotation, first, second), 1);
  EXPECT_EQ(first[0], -4.0);
  EXPECT_EQ(spool.Transform(2, 1, rotation, first, second), 0);  // not spooled
  ASSERT_EQ(spool.Transform(2, 2, rotation, first, second), 1);  // the identity
  EXPECT_EQ(rotation[0], 1.0);
  EXPECT_EQ(rotation[1], 0.0);
  EXPECT_EQ(first[0], 0.0);

  // An entry given again keeps its later record.
  spool.Take(1, 0, Tagged(6), b, 1);
  EXPECT_EQ(spool.Count(1, 0), 1u);
  EXPECT_EQ(Copied(spool, 1, 0, out), " 65535:0");
  ASSERT_EQ(spool.Transform(1, 0, rotation, first, second), 1);
  EXPECT_EQ(first[0], 6.0);
  EXPECT_FALSE(spool.failed());
}

TEST(SuperpositionSpool, LeavesNoFileBehindAndNeedsItsFolder) {
  TempDir dir;
  {
    SuperpositionSpool spool(dir.File("all.maxsub").c_str(), 3);
    ASSERT_TRUE(spool.ok());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }
  SuperpositionSpool nowhere(dir.File("missing/all.maxsub").c_str(), 3);
  EXPECT_FALSE(nowhere.ok());
}

}  // namespace
}  // namespace pelorvaine
