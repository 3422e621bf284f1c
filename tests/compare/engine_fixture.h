// Test fixture of the comparison engine: each test runs on an engine
// context of its own (options, print levels, work area, solution table,
// current superposition, reference slots) and leaves the logger's verbosity
// and progress line as it found them, so that a test program passes run
// whole and in any order.
#ifndef PELORVAINE_TESTS_COMPARE_ENGINE_FIXTURE_H
#define PELORVAINE_TESTS_COMPARE_ENGINE_FIXTURE_H

#include <gtest/gtest.h>

#include "compare/engine_context.h"
#include "support/logger.h"

namespace pelorvaine {
namespace testing {

// Set up in the constructor and undone in the destructor, so that a derived
// fixture's SetUp and TearDown need not call these.
class EngineTest : public ::testing::Test {
 protected:
  EngineTest() : use_(context_), verbosity_(verbosityLevel) {}
  ~EngineTest() override {
    // A run of progress lines (all-against-all counts) is held until it ends.
    EndProgressLine();
    verbosityLevel = verbosity_;
  }

 private:
  EngineContext context_;
  UseEngineContext use_;
  int verbosity_;
};

}  // namespace testing
}  // namespace pelorvaine

#endif
