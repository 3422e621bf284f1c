#include "support/logger.h"

#include <gtest/gtest.h>

using namespace pelorvaine;

TEST(Logger, DefaultVerbosityIsOne) { EXPECT_EQ(verbosityLevel, 1); }
