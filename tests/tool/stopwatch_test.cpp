// Run stopwatch: processor seconds, and the calendar fallback when the
// processor clock shows nothing.
#include "tool/stopwatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/process_state.h"

namespace pelorvaine {
namespace {

// The stopwatch and its clocks are process-wide.
using Stopwatch = testing::KeptStateTest<testing::KeptStopwatch, testing::KeptLogger>;

// Scripted readings for the two fake clocks, kept at namespace scope because the clock functions
// take no arguments. Assigning new vectors for a case discards whatever the previous case left
// unread.
std::vector<double> processorReadings;
std::vector<long> calendarReadings;

// Hands out the readings in order. Calling front() on an empty vector is undefined, so a case must
// list at least as many readings as the stopwatch takes.
double NextProcessor() {
  const double v = processorReadings.front();
  processorReadings.erase(processorReadings.begin());
  return v;
}

long NextCalendar() {
  const long v = calendarReadings.front();
  calendarReadings.erase(calendarReadings.begin());
  return v;
}

TEST_F(Stopwatch, ReportsProcessorTimeOrElapsedCalendarSeconds) {
  struct Case {
    std::vector<double> processor;
    std::vector<long> calendar;
    std::string line;
  };
  // The first case gives 4.5 - 2.0 = 2.50 and ignores the 7 calendar seconds. In the second the
  // processor clock stands still, so 101 - 100 = 1.00 is reported; in the third neither clock
  // moves.
  const std::vector<Case> cases = {
      {{2.0, 4.5}, {100, 107}, "INFO  : CPU time = 2.50 seconds\n"},
      {{3.0, 3.0}, {100, 101}, "INFO  : CPU time = 1.00 seconds\n"},
      {{3.0, 3.0}, {100, 100}, "INFO  : CPU time = 0.00 seconds\n"},
  };
  for (const Case& c : cases) {
    processorReadings = c.processor;
    calendarReadings = c.calendar;
    ResetStopwatch();
    SetStopwatchClocks(NextProcessor, NextCalendar);
    ::testing::internal::CaptureStdout();
    StartStopwatch();
    ReportCpuTime();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.line);
  }
}

}  // namespace
}  // namespace pelorvaine
