// Test helper: a fixture that points the diagnostic stream of the container,
// alignment and record classes at a string for the test's duration.
#ifndef PELORVAINE_TESTS_SUPPORT_CAPTURED_DIAGNOSTICS_H
#define PELORVAINE_TESTS_SUPPORT_CAPTURED_DIAGNOSTICS_H

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/diagnostics.h"

namespace pelorvaine::testing {

class DiagnosticsTest : public ::testing::Test {
 protected:
  void SetUp() override { SetDiagnosticStream(&diagnostics_); }
  void TearDown() override { SetDiagnosticStream(nullptr); }
  std::string Diagnostics() const { return diagnostics_.str(); }
  std::ostringstream diagnostics_;
};

}  // namespace pelorvaine::testing

#endif
