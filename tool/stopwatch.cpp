// Run stopwatch: processor time with the calendar clock as fallback.
#include "tool/stopwatch.h"

#include <ctime>

#include "support/logger.h"

namespace pelorvaine {

namespace {

// Measures one run at a time with two clocks held in a single process-wide state. StartStopwatch
// stores both start values, and ReportCpuTime adds the elapsed time and picks the figure to log.
// Replaced clock sources should be set before the start, since a start value and its end value
// must come from the same clock.
double LibraryProcessorSeconds() {
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

long LibraryCalendarSeconds() { return static_cast<long>(std::time(nullptr)); }

struct StopwatchState {
  ProcessorClock processorClock = LibraryProcessorSeconds;
  CalendarClock calendarClock = LibraryCalendarSeconds;
  bool processorRunning = false;
  double processorStart = 0.0;
  double processorSeconds = 0.0;
  bool calendarRunning = false;
  long calendarStart = 0;
  long calendarSeconds = 0;
};

StopwatchState& State() {
  static StopwatchState state;
  return state;
}

}  // namespace

void StartStopwatch() {
  StopwatchState& s = State();
  s.processorRunning = true;
  s.processorSeconds = 0.0;
  s.processorStart = s.processorClock();
  s.calendarRunning = true;
  s.calendarSeconds = 0;
  s.calendarStart = s.calendarClock();
}

void ReportCpuTime() {
  StopwatchState& s = State();
  // Clearing the flag keeps a second report from adding the same span again; it logs the earlier
  // figure.
  if (s.processorRunning) {
    s.processorSeconds += s.processorClock() - s.processorStart;
    s.processorRunning = false;
  }
  double seconds = s.processorSeconds;
  // Calendar time has whole seconds, so a run that falls back may well log 0.00.
  if (!(seconds > 0.0)) {
    if (s.calendarRunning) {
      s.calendarSeconds += s.calendarClock() - s.calendarStart;
      s.calendarRunning = false;
    }
    seconds = static_cast<double>(s.calendarSeconds);
  }
  InfoMsg(0, "CPU time = %.2f seconds", seconds);
}

void SetStopwatchClocks(ProcessorClock processor, CalendarClock calendar) {
  StopwatchState& s = State();
  s.processorClock = processor ? processor : LibraryProcessorSeconds;
  s.calendarClock = calendar ? calendar : LibraryCalendarSeconds;
}

void ResetStopwatch() { State() = StopwatchState(); }

}  // namespace pelorvaine
