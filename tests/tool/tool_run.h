// Runs the built tool in a fresh temporary directory and captures its
// transcript (standard output, standard error, exit status).
#ifndef PELORVAINE_TESTS_TOOL_TOOL_RUN_H
#define PELORVAINE_TESTS_TOOL_TOOL_RUN_H

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace pelorvaine::testing {

struct Transcript {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or -1 when the process did not exit normally
};

// Runs `program` with the arguments in directory `dir`, with `input` as its
// standard input.
inline Transcript RunProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::string& dir, const std::string& input = "") {
  const std::string outPath = dir + "/.stdout";
  const std::string errPath = dir + "/.stderr";
  const std::string inPath = dir + "/.stdin";
  std::ofstream(inPath, std::ios::binary) << input;
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int in = open(inPath.c_str(), O_RDONLY);
    if (out < 0 || err < 0 || in < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  Transcript t;
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) t.status = WEXITSTATUS(status);
  t.out = ReadWholeFile(outPath);
  t.err = ReadWholeFile(errPath);
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  std::remove(inPath.c_str());
  return t;
}

inline Transcript RunTool(const std::vector<std::string>& args, const std::string& dir) {
  return RunProgram(PELORVAINE_TOOL, args, dir);
}

}  // namespace pelorvaine::testing

#endif
