// Leveled logger: INFO, WARN, ERROR and ABEND messages, progress lines that
// overwrite each other, and an optional log file that receives everything.
#ifndef PELORVAINE_SUPPORT_LOGGER_H
#define PELORVAINE_SUPPORT_LOGGER_H

#define PELORVAINE_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

namespace pelorvaine {

// A message of level L is shown when L < verbosityLevel (INFO, WARN and
// progress messages only); ERROR and ABEND always print.
extern int verbosityLevel;

// Messages are printf-style; a text longer than 1998 characters is cut.
// Outside text (file names, input lines) goes in as an argument of "%s".

void InfoMsg(int level, const char* format, ...) PELORVAINE_PRINTF(2, 3);
void WarnMsg(int level, const char* format, ...) PELORVAINE_PRINTF(2, 3);
void ErrorMsg(int level, const char* format, ...) PELORVAINE_PRINTF(2, 3);
[[noreturn]] void AbendMsg(const char* format, ...) PELORVAINE_PRINTF(1, 2);
void ProgressMsg(int level, const char* format, ...) PELORVAINE_PRINTF(2, 3);
void PlainMsg(int level, const char* format, ...) PELORVAINE_PRINTF(2, 3);
void EndProgressLine();

void OpenLogFile(const char* path);
void OpenDatedLogFile(const char* directory);
void OpenDatedLogFile();
// Closes the log file, if one is open, and sends later messages to the
// console again; 0 when a write to the file or its close failed.
int CloseLogFile();

void SetVerbosity(int level);
int GetVerbosity();
void SetTimestamps(int flag);
int IsProgressLineClear();

// Progress lines overwrite each other with backspaces only on a terminal
// (mode -1, the default, asks isatty); elsewhere only the last line of each
// run of them is written, when the run ends. Mode 1 always overwrites, 0
// never does.
void SetProgressOverwrite(int mode);

// Back to the start-up state (streams unchosen, no progress line, no log
// file, verbosity 1); for tests that exercise the logger in one process.
void ResetLogger();

}  // namespace pelorvaine

#endif
