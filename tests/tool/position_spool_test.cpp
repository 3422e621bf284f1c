// Tests of the position spool: words kept per entry whatever the order they
// come in, and a temporary file that leaves nothing behind.
#include "tool/position_spool.h"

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
std::string Copied(PositionSpool& spool, std::uint32_t i, std::uint32_t j, const std::string& path) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  EXPECT_NE(out, nullptr);
  EXPECT_TRUE(spool.CopyTo(i, j, out));
  std::fclose(out);
  return ReadWholeFile(path);
}

TEST(PositionSpool, EntriesComeBackInAnyOrder) {
  TempDir dir;
  PositionSpool spool(dir.File("all.maxsub").c_str(), 4);
  ASSERT_TRUE(spool.ok());
  const PositionPair a[2] = {{1, 2}, {30, 4}}, b[1] = {{65535, 0}}, c[3] = {{7, 8}, {9, 10}, {11, 12}};
  spool.Take(1, 0, a, 2);
  spool.Take(3, 2, b, 1);
  spool.Take(2, 0, c, 3);
  spool.Take(3, 3, c, 3);  // not an entry: ignored
  EXPECT_EQ(spool.Count(1, 0), 2u);
  EXPECT_EQ(spool.Count(3, 2), 1u);
  EXPECT_EQ(spool.Count(2, 0), 3u);
  EXPECT_EQ(spool.Count(2, 1), 0u);
  EXPECT_EQ(spool.Count(0, 1), 0u);
  const std::string out = dir.File("out");
  EXPECT_EQ(Copied(spool, 2, 0, out), " 7:8 9:10 11:12");
  EXPECT_EQ(Copied(spool, 1, 0, out), " 1:2 30:4");
  EXPECT_EQ(Copied(spool, 3, 2, out), " 65535:0");
  EXPECT_EQ(Copied(spool, 2, 1, out), "");
  // An entry given again keeps its later words.
  spool.Take(1, 0, b, 1);
  EXPECT_EQ(spool.Count(1, 0), 1u);
  EXPECT_EQ(Copied(spool, 1, 0, out), " 65535:0");
}

TEST(PositionSpool, LeavesNoFileBehindAndNeedsItsFolder) {
  TempDir dir;
  {
    PositionSpool spool(dir.File("all.maxsub").c_str(), 3);
    ASSERT_TRUE(spool.ok());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }
  PositionSpool nowhere(dir.File("missing/all.maxsub").c_str(), 3);
  EXPECT_FALSE(nowhere.ok());
}

}  // namespace
}  // namespace pelorvaine
