// Run stopwatch: times a scoring loop by processor time, falling back to the
// calendar clock when the processor clock shows nothing for a short run.
#ifndef PELORVAINE_TOOL_STOPWATCH_H
#define PELORVAINE_TOOL_STOPWATCH_H

namespace pelorvaine {

// Starts both clocks with their accumulations at 0.
void StartStopwatch();

// Stops the processor clock and logs INFO level 0 "CPU time = %.2f seconds";
// when no processor time accumulated, the elapsed calendar seconds are logged.
void ReportCpuTime();

// The clock sources; tests replace them to make the fallback visible. Null
// restores the C library's processor and calendar clocks.
using ProcessorClock = double (*)();
using CalendarClock = long (*)();
void SetStopwatchClocks(ProcessorClock processor, CalendarClock calendar);

// Back to the start-up state (both clocks stopped and cleared, library clocks).
void ResetStopwatch();

}  // namespace pelorvaine

#endif
