// Test helper: captures everything written to a C stream (standard output or
// standard error) by pointing its file descriptor at a temporary file.
#ifndef PELORVAINE_TESTS_SUPPORT_CAPTURED_OUTPUT_H
#define PELORVAINE_TESTS_SUPPORT_CAPTURED_OUTPUT_H

#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/test_support.h"

namespace pelorvaine::testing {

class CapturedOutput {
 public:
  explicit CapturedOutput(std::FILE* stream) : stream_(stream), path_(dir_.File("captured")) {
    std::fflush(stream_);
    saved_ = dup(fileno(stream_));
    std::FILE* file = std::fopen(path_.c_str(), "w");
    dup2(fileno(file), fileno(stream_));
    std::fclose(file);
  }
  ~CapturedOutput() { Restore(); }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  // Ends the capture (so that test failures are printed normally again) and
  // returns everything written meanwhile.
  std::string Release() {
    Restore();
    return ReadWholeFile(path_);
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stream_);
    dup2(saved_, fileno(stream_));
    close(saved_);
    saved_ = -1;
  }

  std::FILE* stream_;
  TempDir dir_;
  std::string path_;
  int saved_ = -1;
};

}  // namespace pelorvaine::testing

#endif
