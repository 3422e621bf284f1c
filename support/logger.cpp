// Leveled logger: INFO, WARN, ERROR and ABEND messages, progress lines that
// overwrite each other on a terminal (elsewhere only the last is written),
// and an optional log file that receives everything.
#include "support/logger.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include <unistd.h>

#include "support/options.h"
#include "support/strings.h"

namespace pelorvaine {

int verbosityLevel = 1;

namespace {

enum MessageKind { kInfo = 0, kWarn = 1, kError = 2, kAbend = 3, kPlain = 4 };

constexpr const char* kPrefixes[] = {"INFO  : ", "WARN  : ", "ERROR : ", "ABEND : ", ""};

// Width of the "INFO  : " prefix, counted in a progress line's width.
constexpr unsigned kPrefixWidth = 8;
constexpr std::size_t kMessageSize = 2000;
// Room kept in the message buffer for the line end and the terminator.
constexpr std::size_t kMaxTextLength = kMessageSize - 2;

struct LoggerState {
  std::FILE* out = nullptr;  // INFO, progress and plain messages
  std::FILE* err = nullptr;  // WARN, ERROR and ABEND messages
  unsigned pendingWidth = 0;
  std::string heldProgress;  // the last progress line, while it is held back
  int progressOverwrite = -1;
  short logFileOpen = 0;
  int timestamps = 0;
  char message[kMessageSize] = {};
};
LoggerState state;

void ChooseStreams() {
  if (state.out == nullptr) state.out = stdout;
  if (state.err == nullptr) state.err = stderr;
}

void WriteTimestamp(std::FILE* stream) {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &t) == nullptr) return;
  std::fprintf(stream, "%04d:%02d:%02d - %02d:%02d:%02d : ", t.tm_year + 1900, t.tm_mon + 1,
               t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

// Formats the text into the message buffer, cut to kMaxTextLength; returns
// its length.
__attribute__((format(printf, 1, 0))) std::size_t FormatMessage(const char* format,
                                                                va_list args) {
  const int written = std::vsnprintf(state.message, kMaxTextLength + 1, format, args);
  if (written < 0) {
    state.message[0] = '\0';
    return 0;
  }
  return static_cast<std::size_t>(written) < kMaxTextLength ? static_cast<std::size_t>(written)
                                                            : kMaxTextLength;
}

// Backspaces only make sense on a terminal: in a pipe, a file or the log file
// they would pile up as bytes.
bool OverwritesProgress() {
  if (state.progressOverwrite >= 0) return state.progressOverwrite == 1;
  return !state.logFileOpen && isatty(fileno(state.out)) == 1;
}

// Keeps the progress line in place of the one before; EndProgressLine
// writes it.
__attribute__((format(printf, 1, 0))) void HoldProgress(const char* format, va_list args) {
  const std::size_t length = FormatMessage(format, args);
  state.heldProgress.assign(kPrefixes[kInfo]);
  state.heldProgress.append(state.message, length);
}

// The one path of every message.
__attribute__((format(printf, 4, 0))) void Emit(MessageKind kind, int level, bool lineEnd,
                                                const char* format, va_list args) {
  if ((kind == kInfo || kind == kWarn) && level >= verbosityLevel) return;
  ChooseStreams();
  if (!lineEnd && !OverwritesProgress()) {
    HoldProgress(format, args);
    return;
  }

  if (!state.heldProgress.empty()) EndProgressLine();
  if (state.pendingWidth > 0) {
    if (lineEnd) {
      EndProgressLine();
    } else {
      // Step back over the open progress line so the new one covers it.
      for (unsigned i = 0; i < state.pendingWidth; ++i) std::fputc('\b', state.out);
    }
  }

  if (state.timestamps) WriteTimestamp(kind == kInfo ? state.out : state.err);

  std::size_t length = FormatMessage(format, args);
  if (lineEnd) {
    state.message[length++] = '\n';
  } else {
    const unsigned width = static_cast<unsigned>(length) + kPrefixWidth;
    if (width > state.pendingWidth) state.pendingWidth = width;
    while (length + kPrefixWidth < state.pendingWidth) state.message[length++] = ' ';
  }
  state.message[length] = '\0';

  switch (kind) {
    case kInfo:
    case kPlain:
      std::fputs(kPrefixes[kind], state.out);
      std::fputs(state.message, state.out);
      if (!lineEnd) std::fflush(state.out);
      break;
    case kWarn:
    case kError:
    case kAbend:
      std::fflush(state.out);
      std::fputs(kPrefixes[kind], state.err);
      std::fputs(state.message, state.err);
      std::fflush(state.err);
      break;
  }
}

}  // namespace

void InfoMsg(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Emit(kInfo, level, true, format, args);
  va_end(args);
}

void WarnMsg(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Emit(kWarn, level, true, format, args);
  va_end(args);
}

void ErrorMsg(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Emit(kError, level, true, format, args);
  va_end(args);
}

void AbendMsg(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Emit(kAbend, 0, true, format, args);
  va_end(args);
  if (state.err != state.out) std::fclose(state.err);
  std::fclose(state.out);
  std::exit(1);
}

void ProgressMsg(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Emit(kInfo, level, false, format, args);
  va_end(args);
}

void PlainMsg(int level, const char* format, ...) {
  if (level >= verbosityLevel) return;
  va_list args;
  va_start(args, format);
  Emit(kPlain, level, true, format, args);
  va_end(args);
}

void EndProgressLine() {
  if (!state.heldProgress.empty()) {
    ChooseStreams();
    if (state.timestamps) WriteTimestamp(state.out);
    std::fputs(state.heldProgress.c_str(), state.out);
    std::fputc('\n', state.out);
    state.heldProgress.clear();
    return;
  }
  if (state.pendingWidth == 0) return;
  std::fputc('\n', state.out);
  state.pendingWidth = 0;
}

void OpenLogFile(const char* path) {
  std::FILE* file = std::fopen(path, "w");
  if (file == nullptr) AbendMsg("Failed to open log file '%s' - %s", path, SystemErrorText(errno));
  state.out = file;
  state.err = file;
  state.logFileOpen = 1;
  InfoMsg(0, "Successfully started log file '%s'", path);
}

void OpenDatedLogFile(const char* directory) {
  const char* name = GetProgramName() != nullptr ? GetProgramName() : "unknown";
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  auto format = [&](char* buffer, std::size_t size) {
    return std::snprintf(buffer, size, "%s/%s_%04d%02d%02d_%02d%02d%02d.log", directory, name,
                         t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                         t.tm_sec);
  };
  // Sized to the path, so that a long directory is never cut into the name
  // of some other file.
  std::string path(static_cast<std::size_t>(std::max(format(nullptr, 0), 0)), '\0');
  format(&path[0], path.size() + 1);
  OpenLogFile(path.c_str());
}

void OpenDatedLogFile() { OpenDatedLogFile("."); }

int CloseLogFile() {
  if (!state.logFileOpen) return 1;
  EndProgressLine();
  const bool written = std::ferror(state.out) == 0;
  const bool closed = std::fclose(state.out) == 0;
  state.out = nullptr;
  state.err = nullptr;
  state.logFileOpen = 0;
  return written && closed ? 1 : 0;
}

void SetVerbosity(int level) { verbosityLevel = level; }

int GetVerbosity() { return verbosityLevel; }

void SetTimestamps(int flag) { state.timestamps = flag; }

int IsProgressLineClear() { return state.pendingWidth == 0 && state.heldProgress.empty() ? 1 : 0; }

void SetProgressOverwrite(int mode) { state.progressOverwrite = mode; }

void ResetLogger() {
  if (state.logFileOpen && state.out != nullptr) std::fclose(state.out);
  state = LoggerState{};
  verbosityLevel = 1;
}

}  // namespace pelorvaine
