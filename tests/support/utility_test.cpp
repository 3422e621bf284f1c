// Tests of BaseName and the seed-word random number service.
#include "support/utility.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "tests/support/process_state.h"

namespace pelorvaine {
namespace {

// UniformRandom draws from the C library's process-wide generator.
using Utility = testing::KeptStateTest<testing::KeptCRandom>;

TEST_F(Utility, BaseName) {
  const char* path = "dir/sub/model.pdb";
  EXPECT_EQ(BaseName(path), path + 8);
  const char* plain = "model.pdb";
  EXPECT_EQ(BaseName(plain), plain);
  EXPECT_STREQ(BaseName("dir/"), "");
  EXPECT_STREQ(BaseName("/model"), "model");
}

TEST_F(Utility, PositiveSeedIsNegatedUntilTheFirstDraw) {
  long state = 1;
  long seed = 7;
  SetRandomSeed(&state, &seed);
  EXPECT_EQ(seed, -7);
  EXPECT_EQ(state, -7);

  std::srand(7);
  const int first = std::rand();
  const int second = std::rand();

  std::srand(12345);  // disturbed: the next draw must reseed with 7
  const double u = UniformRandom(&state);
  EXPECT_EQ(state, first);
  EXPECT_EQ(u, static_cast<double>(static_cast<float>(first) * 4.656613e-10f));
  EXPECT_NEAR(u, first / 2147483648.0, 1e-7);
  UniformRandom(&state);
  EXPECT_EQ(state, second);

  // Negative and zero words are applied as they stand.
  long keep = 0;
  EXPECT_EQ(SetRandomSeedValue(&keep, -9), -9);
  EXPECT_EQ(keep, -9);
}

TEST_F(Utility, ClockSeedIsTheNegatedCalendarTime) {
  const long before = static_cast<long>(std::time(nullptr));
  long a = 0;
  long b = 0;
  const long seedA = SeedFromClock(&a);
  const long seedB = SeedFromClock(&b);
  const long after = static_cast<long>(std::time(nullptr));
  EXPECT_EQ(a, seedA);
  EXPECT_EQ(b, seedB);
  // Both are readings of the clock between the two taken here, in order.
  EXPECT_GE(-seedA, before);
  EXPECT_LE(-seedA, -seedB);
  EXPECT_LE(-seedB, after);
}

TEST_F(Utility, UniformValuesStayInTheUnitInterval) {
  long state = 0;
  SetRandomSeedValue(&state, 3);
  for (int i = 0; i < 10000; ++i) {
    const double u = UniformRandom(&state);
    ASSERT_GE(u, 0.0);
    ASSERT_LE(u, 1.0);
    ASSERT_GE(state, 0);
  }
}

}  // namespace
}  // namespace pelorvaine
