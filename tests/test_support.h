// Test helpers every test program may use: a fresh temporary directory,
// whole-file reads and writes, and paths into the shared data folder and the
// source tree.
#ifndef PELORVAINE_TESTS_TEST_SUPPORT_H
#define PELORVAINE_TESTS_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace pelorvaine::testing {

// A directory of its own under the system's temporary folder, removed with
// everything in it at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pelorvaine-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = mkdtemp(buffer.data());
    if (made == nullptr) ADD_FAILURE() << "cannot create a temporary directory";
    path_ = made != nullptr ? made : "";
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Everything in the file; empty when it cannot be read.
inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WritePlain(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A path below the shared data folder, whether or not it is there.
inline std::string DataPath(const std::string& relative) {
  return std::string(PELORVAINE_DATA_DIR) + "/" + relative;
}

// The shared data folder; empty when it is absent.
inline std::string DataDir() {
  const std::string dir = PELORVAINE_DATA_DIR;
  return std::filesystem::is_directory(dir) ? dir : std::string();
}

// A path below the shared data folder; empty when nothing is there.
inline std::string DataFile(const std::string& relative) {
  const std::string path = DataPath(relative);
  return std::filesystem::exists(path) ? path : std::string();
}

inline std::string SourceFile(const std::string& relative) {
  return std::string(PELORVAINE_SOURCE_DIR) + "/" + relative;
}

}  // namespace pelorvaine::testing

#endif
