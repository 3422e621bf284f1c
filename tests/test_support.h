// Test helpers every test program may use: a fresh temporary directory,
// whole-file reads and writes, paths into the shared data folder and the
// source tree, and a minimal ATOM-record reader for the real structures,
// independent of the project's PDB reader.
#ifndef PELORVAINE_TESTS_TEST_SUPPORT_H
#define PELORVAINE_TESTS_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "pdb/atom.h"
#include "pdb/chain.h"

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

// Everything in the file. A file that cannot be read is a test failure
// naming it (and gives an empty string), never an empty file in silence.
inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in || std::filesystem::is_directory(path)) {
    ADD_FAILURE() << "cannot read " << path;
    return std::string();
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WritePlain(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// What a reader is given at path: a file of the bytes, or a directory when
// there are no bytes to write (bytes is null).
inline void MakeInput(const std::string& path, const std::function<std::string()>& bytes) {
  if (bytes) {
    WritePlain(path, bytes());
  } else {
    std::filesystem::create_directory(path);
  }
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

// FullAtoms of the ATOM records of a file (first alternate location only);
// null when the file cannot be opened.
inline std::unique_ptr<Chain> ReadAtomRecords(const std::string& path) {
  std::ifstream in(path);
  if (!in) return nullptr;
  auto chain = std::make_unique<Chain>();
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, 6, "ENDMDL") == 0) break;
    if (line.compare(0, 6, "ATOM  ") != 0 || line.size() < 54) continue;
    if (line[16] != ' ' && line[16] != 'A') continue;
    double xyz[3] = {std::atof(line.substr(30, 8).c_str()), std::atof(line.substr(38, 8).c_str()),
                     std::atof(line.substr(46, 8).c_str())};
    auto* atom = new FullAtom(xyz, line.substr(12, 4).c_str(), line.substr(17, 3).c_str(),
                              static_cast<short>(std::atoi(line.substr(22, 4).c_str())), line[26]);
    atom->chainID = line[21];
    atom->altLoc = line[16];
    if (line.size() >= 66) {
      atom->occupancy = std::atof(line.substr(54, 6).c_str());
      atom->tempFactor = std::atof(line.substr(60, 6).c_str());
    }
    chain->AppendAtom(atom);
  }
  if (chain->firstAtom != nullptr)
    chain->chainID = static_cast<FullAtom*>(chain->firstAtom)->chainID;
  return chain;
}

// A structure bundled in the project's examples/ (the two chains of PDB
// entry 1HPV), there in every clone: one that is missing fails the test,
// naming it.
inline std::string ExampleFile(const std::string& name) {
  const std::string path = SourceFile("examples/" + name);
  if (!std::filesystem::is_regular_file(path)) ADD_FAILURE() << "bundled example missing: " << path;
  return path;
}

}  // namespace pelorvaine::testing

#endif
