// Tests of the logger: levels, prefixes and streams, progress lines on the
// console and in a log file, long messages, and the ABEND stop.
#include "support/logger.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "support/options.h"
#include "tests/pdb/file_fixtures.h"
#include "tests/support/captured_output.h"
#include "tests/support/process_state.h"

namespace pelorvaine {
namespace {

using testing::CapturedOutput;
using testing::ReadWholeFile;
using testing::TempDir;

// The logger and the program name that names a dated log file are
// process-wide.
class LoggerTest : public testing::KeptStateTest<testing::KeptLogger, testing::KeptProgramName> {
 protected:
  // Progress lines as on a terminal, whatever the captured stream is.
  void SetUp() override { SetProgressOverwrite(1); }
};

// Lets the tables below name a logger function as data; Send maps the value to the call.
enum class Call { kInfo, kWarn, kError, kProgress, kPlain };

// The text goes in as an argument of "%s", so a percent sign in it would not be read as a format.
void Send(Call call, int level, const char* text) {
  switch (call) {
    case Call::kInfo: InfoMsg(level, "%s", text); break;
    case Call::kWarn: WarnMsg(level, "%s", text); break;
    case Call::kError: ErrorMsg(level, "%s", text); break;
    case Call::kProgress: ProgressMsg(level, "%s", text); break;
    case Call::kPlain: PlainMsg(level, "%s", text); break;
  }
}

TEST_F(LoggerTest, VerbosityPrefixAndStreamOfEachKind) {
  struct Case {
    int verbosity;
    Call call;
    int level;
    const char* out;
    const char* err;
  };
  // INFO, WARN, progress and plain messages appear when level < verbosity, compared as signed
  // numbers: -3 is shown at -2, while 0 is not shown at 0. Errors appear whatever the level and
  // verbosity. The progress line has no line end because it is still open when the capture stops.
  const Case cases[] = {
      {1, Call::kInfo, 0, "INFO  : m\n", ""},
      {1, Call::kInfo, 1, "", ""},
      {3, Call::kInfo, 2, "INFO  : m\n", ""},
      {0, Call::kInfo, 0, "", ""},
      {-2, Call::kInfo, -3, "INFO  : m\n", ""},
      {1, Call::kWarn, 0, "", "WARN  : m\n"},
      {1, Call::kWarn, 1, "", ""},
      {0, Call::kWarn, 0, "", ""},
      {1, Call::kError, 7, "", "ERROR : m\n"},
      {0, Call::kError, 0, "", "ERROR : m\n"},
      {1, Call::kProgress, 0, "INFO  : m", ""},
      {0, Call::kProgress, 0, "", ""},
      {1, Call::kPlain, 0, "m\n", ""},
      {1, Call::kPlain, 1, "", ""},
  };
  for (const Case& c : cases) {
    // The reset comes before the captures, so that a progress line left open by the previous case
    // cannot reach this case's text. The overwrite mode is set again after it because the reset
    // returns the logger to its start-up state.
    ResetLogger();
    SetProgressOverwrite(1);
    verbosityLevel = c.verbosity;
    CapturedOutput out(stdout);
    CapturedOutput err(stderr);
    Send(c.call, c.level, "m");
    const std::string outText = out.Release();
    const std::string errText = err.Release();
    EXPECT_EQ(outText, c.out) << "verbosity " << c.verbosity << " level " << c.level;
    EXPECT_EQ(errText, c.err) << "verbosity " << c.verbosity << " level " << c.level;
  }
}

TEST_F(LoggerTest, FormatEndingInLineEndGivesAnEmptyLine) {
  CapturedOutput err(stderr);
  ErrorMsg(0, "bad value %d\n", 4);
  // The logger adds its own line end to the one in the format, hence two.
  EXPECT_EQ(err.Release(), "ERROR : bad value 4\n\n");
}

TEST_F(LoggerTest, ProgressLinesOverwriteEachOtherOnTheConsole) {
  const std::string a(30, 'a'), b(10, 'b'), c(20, 'c');
  CapturedOutput out(stdout);
  ProgressMsg(0, "%s", a.c_str());
  const int clearWhileOpen = IsProgressLineClear();
  ProgressMsg(0, "%s", b.c_str());
  ProgressMsg(0, "%s", c.c_str());
  InfoMsg(0, "done");
  const std::string text = out.Release();
  EXPECT_EQ(clearWhileOpen, 0);
  EXPECT_EQ(IsProgressLineClear(), 1);

  // The prefix takes 8 characters and the first text 30, so 38 backspaces return to the start of
  // the line. Later lines are padded to that same width, 8 + 10 + 20 and 8 + 20 + 10, so that
  // nothing of the longest line stays visible.
  const std::string back(38, '\b');
  const std::string expected = "INFO  : " + a + back + "INFO  : " + b + std::string(20, ' ') +
                               back + "INFO  : " + c + std::string(10, ' ') +
                               "\nINFO  : done\n";
  EXPECT_EQ(text, expected);
}

TEST_F(LoggerTest, EndProgressLineAndWarningsEndTheOpenLine) {
  CapturedOutput out(stdout);
  CapturedOutput err(stderr);
  EndProgressLine();  // nothing open: nothing written
  ProgressMsg(0, "one");
  EndProgressLine();
  ProgressMsg(0, "two");
  // The warning goes to the other stream, yet it must first end the line open on standard output;
  // otherwise the two would run together on a terminal.
  WarnMsg(0, "careful");
  const std::string outText = out.Release();
  const std::string errText = err.Release();
  EXPECT_EQ(outText, "INFO  : one\nINFO  : two\n");
  EXPECT_EQ(errText, "WARN  : careful\n");
}

TEST_F(LoggerTest, LogFileReceivesEveryKindAndTheLastLineOfEachProgressRun) {
  SetProgressOverwrite(-1);
  TempDir dir;
  const std::string path = dir.File("run.log");
  CapturedOutput out(stdout);
  CapturedOutput err(stderr);
  OpenLogFile(path.c_str());
  // This line must not reach the file: the next progress message replaces it before the run ends,
  // and the replacement is written without padding.
  ProgressMsg(0, "%s", std::string(30, 'a').c_str());
  ProgressMsg(0, "%s", std::string(10, 'b').c_str());
  WarnMsg(0, "w");
  ErrorMsg(0, "e");
  InfoMsg(0, "i");
  // A null argument flushes all open output streams, including the log file, which is still open
  // when it is read below.
  std::fflush(nullptr);
  const std::string outText = out.Release();
  const std::string errText = err.Release();

  const std::string expected = "INFO  : Successfully started log file '" + path + "'\n" +
                               "INFO  : " + std::string(10, 'b') + "\n" +
                               "WARN  : w\nERROR : e\nINFO  : i\n";
  EXPECT_EQ(ReadWholeFile(path), expected);
  EXPECT_EQ(outText, "");
  EXPECT_EQ(errText, "");
}

// Off a terminal no backspace is written: each run of progress lines leaves
// its last line only, written when the next message or EndProgressLine
// ends the run, and before a warning on the other stream.
TEST_F(LoggerTest, ProgressOffATerminalKeepsOnlyTheLastLineOfEachRun) {
  for (int mode : {0, -1}) {  // -1: the captured stream is no terminal
    ResetLogger();
    SetProgressOverwrite(mode);
    CapturedOutput out(stdout);
    ProgressMsg(0, "Processed 0 of 3");
    ProgressMsg(0, "Processed 2 of 3");
    // A held line counts as open although nothing of it has been written yet.
    const int clearWhileHeld = IsProgressLineClear();
    ProgressMsg(0, "Processed 3 of 3");
    InfoMsg(0, "done");
    ProgressMsg(0, "Read 1");
    EndProgressLine();
    // The run has already ended, so this second call must add nothing.
    EndProgressLine();
    const std::string text = out.Release();
    EXPECT_EQ(clearWhileHeld, 0);
    EXPECT_EQ(IsProgressLineClear(), 1);
    EXPECT_EQ(text, "INFO  : Processed 3 of 3\nINFO  : done\nINFO  : Read 1\n") << mode;
  }
}

TEST_F(LoggerTest, ClosingTheLogFileReturnsToTheConsole) {
  EXPECT_EQ(CloseLogFile(), 1);  // none open
  TempDir dir;
  OpenLogFile(dir.File("run.log").c_str());
  // Still held when the file is closed, so closing has to write it out first; the file text below
  // ends with it.
  ProgressMsg(0, "held");
  EXPECT_EQ(CloseLogFile(), 1);
  EXPECT_EQ(ReadWholeFile(dir.File("run.log")),
            "INFO  : Successfully started log file '" + dir.File("run.log") + "'\nINFO  : held\n");
  CapturedOutput out(stdout);
  InfoMsg(0, "console");
  EXPECT_EQ(out.Release(), "INFO  : console\n");
}

TEST_F(LoggerTest, ClosingALogFileOnAFullDiskTellsTheFailedWrite) {
  // Linux lets /dev/full be opened but fails writes to it with "no space left", so opening
  // succeeds and the error shows up later.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to stand for a full disk";
  // A warning flushes the file at once: the write fails there, long before
  // the close, and must still make the close fail.
  OpenLogFile("/dev/full");
  WarnMsg(0, "lost");
  EXPECT_EQ(CloseLogFile(), 0);
  OpenLogFile("/dev/full");
  // No warning forces an early flush this time: the held line goes out as part of closing, and
  // that failure must be reported too.
  ProgressMsg(0, "held");
  EXPECT_EQ(CloseLogFile(), 0);
  // Even after a failed close, messages must return to the console.
  CapturedOutput out(stdout);
  InfoMsg(0, "console");
  EXPECT_EQ(out.Release(), "INFO  : console\n");
}

TEST_F(LoggerTest, OverlongMessagesAreCut) {
  const std::string huge(5000, 'x');
  CapturedOutput out(stdout);
  InfoMsg(0, "%s", huge.c_str());
  ProgressMsg(0, "%s", huge.c_str());
  ProgressMsg(0, "short");
  EndProgressLine();
  const std::string text = out.Release();

  // Of the 5000 characters 1998 are kept, with the prefix on top. Backspaces and padding follow
  // the cut length, not the original one: 8 + 5 + 1993 characters of the short line cover the 2006
  // of the long one.
  const std::string cut(1998, 'x');
  const std::string back(1998 + 8, '\b');
  EXPECT_EQ(text, "INFO  : " + cut + "\n" + "INFO  : " + cut + back + "INFO  : short" +
                      std::string(1998 - 5, ' ') + "\n");
}

// The stamp goes with its message: on the output stream for INFO and
// progress lines (a held one too), on the error stream for the others.
TEST_F(LoggerTest, TimestampPrecedesTheMessageOnItsStream) {
  // Matches the shape of the stamp, since its value depends on the clock.
  const std::regex stamp(R"(\d{4}:\d\d:\d\d - \d\d:\d\d:\d\d : )");
  struct Case {
    Call call;
    int overwrite;  // progress lines: 1 as on a terminal, 0 held to the end of the run
    bool onOutput;
    const char* line;
  };
  const Case cases[] = {
      {Call::kInfo, 1, true, "INFO  : stamped\n"},
      {Call::kProgress, 0, true, "INFO  : stamped\n"},
      {Call::kWarn, 1, false, "WARN  : stamped\n"},
      {Call::kError, 1, false, "ERROR : stamped\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ResetLogger();
    SetTimestamps(1);
    SetProgressOverwrite(c.overwrite);
    CapturedOutput out(stdout);
    CapturedOutput err(stderr);
    Send(c.call, 0, "stamped");
    // Writes out the progress line held in mode 0; for the other cases there is no open line to
    // end.
    EndProgressLine();
    const std::string outText = out.Release();
    const std::string errText = err.Release();
    const std::string& stamped = c.onOutput ? outText : errText;
    EXPECT_EQ(c.onOutput ? errText : outText, "");
    // The match results point into the searched string, so that string has to be a named one that
    // outlives them.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(stamped, m, stamp)) << stamped;
    // Position 0 together with the exact suffix means that nothing stands before the stamp and
    // that there is just one.
    EXPECT_EQ(m.position(0), 0) << stamped;
    EXPECT_EQ(m.suffix().str(), c.line);
  }
}

TEST_F(LoggerTest, ResetReturnsToStartUpState) {
  TempDir dir;
  const std::string path = dir.File("first.log");
  OpenLogFile(path.c_str());
  // Leaves a line open, with a log file in use and a changed verbosity, so that the reset has all
  // three to undo.
  ProgressMsg(0, "open");
  SetVerbosity(5);
  ResetLogger();
  EXPECT_EQ(GetVerbosity(), 1);
  EXPECT_EQ(IsProgressLineClear(), 1);
  CapturedOutput out(stdout);
  InfoMsg(0, "back on the console");
  EXPECT_EQ(out.Release(), "INFO  : back on the console\n");
}

TEST_F(LoggerTest, DatedLogFileIsNamedForProgramAndTime) {
  TempDir dir;
  const std::string directory = dir.File("");
  // The file name takes the last path component, tool, and not the whole path.
  SetProgramName("/usr/local/bin/tool");
  OpenDatedLogFile(dir.File("").substr(0, directory.size() - 1).c_str());
  std::fflush(nullptr);
  int found = 0;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(tool_\d{8}_\d{6}\.log)"))) << name;
    // Searching backwards from position 0 can match at the start alone, so this tests for a
    // prefix.
    EXPECT_EQ(ReadWholeFile(entry.path().string()).rfind("INFO  : Successfully started", 0), 0u);
    ++found;
  }
  // Without the count, an empty directory would pass, as the loop body would not run.
  EXPECT_EQ(found, 1);
}

using LoggerDeathTest = LoggerTest;

// The statement runs in a child process, so its exit does not end the test program. The pattern is
// matched against the child's standard error.
TEST_F(LoggerDeathTest, AbendExitsWithStatusOne) {
  EXPECT_EXIT(AbendMsg("cannot read '%s'", "model.pdb"), ::testing::ExitedWithCode(1),
              "ABEND : cannot read 'model.pdb'\n");
}

// The child's standard output is redirected because a death test examines standard error alone.
// Text buffered earlier is flushed before the redirection, to keep it out of the match, and the 64
// KiB buffer is far too large for the short INFO line to fill it and be written early.
TEST_F(LoggerDeathTest, AbendFlushesStandardOutputFirst) {
  // Standard output shares the error pipe and is fully buffered, so the INFO
  // line comes first only when ABEND flushes it before writing its own.
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        dup2(fileno(stderr), fileno(stdout));
        std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
        InfoMsg(0, "before");
        AbendMsg("after");
      },
      ::testing::ExitedWithCode(1), "INFO  : before\nABEND : after\n");
}

TEST_F(LoggerDeathTest, AbendClosesTheLogFile) {
  // The directory belongs to the parent test, so the file the child writes is still there to be
  // read after the child has exited. The empty pattern accepts whatever the child prints.
  TempDir dir;
  const std::string path = dir.File("abend.log");
  EXPECT_EXIT(
      {
        OpenLogFile(path.c_str());
        InfoMsg(0, "working");
        AbendMsg("stopped");
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(ReadWholeFile(path), "INFO  : Successfully started log file '" + path +
                                     "'\nINFO  : working\nABEND : stopped\n");
}

TEST_F(LoggerDeathTest, UnopenableLogFileIsFatal) {
  TempDir dir;
  // The directory "missing" is not created, so opening fails with the system's "No such file or
  // directory", which must end the message.
  const std::string path = dir.File("missing/run.log");
  EXPECT_EXIT(OpenLogFile(path.c_str()), ::testing::ExitedWithCode(1),
              "ABEND : Failed to open log file '.*missing/run.log' - No such file or directory\n");
}

}  // namespace
}  // namespace pelorvaine
