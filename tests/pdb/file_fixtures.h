// Test helpers for structure-file tests: a fresh temporary directory, and
// plain, gzip and bzip2 copies of a text made with zlib and libbz2 directly.
#ifndef PELORVAINE_TESTS_PDB_FILE_FIXTURES_H
#define PELORVAINE_TESTS_PDB_FILE_FIXTURES_H

#include <bzlib.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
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

  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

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

inline std::string GzipBytes(const std::string& text) {
  z_stream stream{};
  // 15 + 16: zlib's window with a gzip wrapper.
  if (deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return "";
  std::string out(deflateBound(&stream, text.size()) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

inline std::string Bzip2Bytes(const std::string& text) {
  std::string out(text.size() + text.size() / 100 + 1024, '\0');
  unsigned length = static_cast<unsigned>(out.size());
  if (BZ2_bzBuffToBuffCompress(out.data(), &length, const_cast<char*>(text.data()),
                               static_cast<unsigned>(text.size()), 9, 0, 30) != BZ_OK) {
    return "";
  }
  out.resize(length);
  return out;
}

// Real structures beside the clone; empty when the folder is absent.
inline std::string DataDir() {
  const std::string dir = PELORVAINE_DATA_DIR;
  return std::filesystem::is_directory(dir) ? dir : std::string();
}

}  // namespace pelorvaine::testing

#endif
