// Tests of the model output files: numbered model files in a directory, the
// base-name option, a missing directory, and write errors.
#include "pdb/model_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "pdb/atom.h"
#include "pdb/chain.h"
#include "pdb/containers.h"
#include "support/logger.h"
#include "support/strings.h"
#include "tests/pdb/file_fixtures.h"
#include "tests/support/captured_output.h"
#include "tests/support/process_state.h"

namespace pelorvaine {
namespace {

using testing::CapturedOutput;
using testing::ReadWholeFile;
using testing::TempDir;

// The caller takes over the new chain, either by appending it to a list or PDB or by holding it in
// a unique_ptr.
Chain* NumberedChain(unsigned number, const char* fileName) {
  auto* chain = new Chain();
  chain->chainNumber = number;
  chain->chainID = 'A';
  ReplaceString(chain->fileName, fileName);
  chain->AppendAtom(new Atom(1.0, 2.0, 3.0, " CA ", "GLY", 7, ' '));
  return chain;
}

// The full text for the single glycine atom of NumberedChain. Serial number, occupancy 1.00 and
// temperature factor 0.00 are not set by the fixture and come from the defaults.
std::string ExpectedBlock(unsigned number, const std::string& fileName) {
  return "REMARK  99  Chain ID : " + std::to_string(number) +
         "\n"
         "REMARK  99  Residues : 1\n"
         "REMARK  99  Atoms    : 1\n"
         "REMARK  99  File     : " +
         fileName +
         "\n"
         "ATOM      1  CA  GLY A   7       1.000   2.000   3.000  1.00  0.00           C  \n"
         "TER\n";
}

TEST(WriteModelFiles, NumberedFilesInADirectory) {
  const testing::KeptLogger kept;
  TempDir dir;
  const std::string directory = dir.File("models");
  std::filesystem::create_directory(directory);
  // The chains are built anew for each pass because the base-name option replaces their file
  // names. The second pass also writes over the files of the first.
  for (bool useBaseName : {false, true}) {
    SCOPED_TRACE(useBaseName);
    ChainList list;
    // The numbers 3 and 12 differ from the list positions 1 and 2, so the files prove to be named
    // after chainNumber.
    list.Append(NumberedChain(3, "/data/first.pdb"));
    list.Append(NumberedChain(12, "/data/second.pdb"));
    verbosityLevel = 2;
    CapturedOutput output(stdout);
    EXPECT_EQ(WriteModelFiles(&list, directory.c_str(), useBaseName), 1);
    EXPECT_EQ(output.Release(), "INFO  : Outputting models to dir " + directory + "\n");
    // The option changes only the File remark inside the model. The path on disk is the same with
    // and without it.
    EXPECT_EQ(ReadWholeFile(directory + "/model.3.pdb"),
              ExpectedBlock(3, useBaseName ? "model.3.pdb" : "/data/first.pdb"));
    EXPECT_EQ(ReadWholeFile(directory + "/model.12.pdb"),
              ExpectedBlock(12, useBaseName ? "model.12.pdb" : "/data/second.pdb"));
  }
}

// Every chain is tried (its file name is replaced before the open fails),
// and the result is 0.
TEST(WriteModelFiles, MissingDirectory) {
  TempDir dir;
  ChainList list;
  list.Append(NumberedChain(1, "a.pdb"));
  list.Append(NumberedChain(2, "b.pdb"));
  EXPECT_EQ(WriteModelFiles(&list, dir.File("absent").c_str(), true), 0);
  EXPECT_STREQ(list.firstChain->fileName, "model.1.pdb");
  EXPECT_STREQ(list.lastChain->fileName, "model.2.pdb");
  // The single-file writer reports the same failure by itself, without the base-name option.
  EXPECT_EQ(WriteModelFile(list.firstChain, dir.File("absent").c_str(), false), 0);
}

TEST(WriteModelFiles, EmptyList) {
  ChainList list;
  // With no chain there is nothing to open, so the absent directory is not noticed and the call
  // counts as a success.
  EXPECT_EQ(WriteModelFiles(&list, "/nonexistent-directory", false), 1);
}

// A directory name longer than any fixed path buffer still gives its path.
TEST(WriteModelFile, LongDirectoryName) {
  TempDir dir;
  std::string directory = dir.File(std::string(200, 'd'));
  // Six more levels of 200 characters bring the path above 1,400 characters, while each single
  // name stays short enough for common file systems.
  for (int k = 0; k < 6; ++k) directory += "/" + std::string(200, 'e' + k);
  std::filesystem::create_directories(directory);
  std::unique_ptr<Chain> chain(NumberedChain(5, "x.pdb"));
  EXPECT_EQ(WriteModelFile(chain.get(), directory.c_str(), false), 1);
  EXPECT_EQ(ReadWholeFile(directory + "/model.5.pdb"), ExpectedBlock(5, "x.pdb"));
}

// A full disk shows only when the stream is flushed: still a failure.
TEST(ModelFileWriters, WriteErrorsAreFailures) {
  std::unique_ptr<Chain> chain(NumberedChain(1, "a.pdb"));
  // On Linux this device opens normally and fails on writing with a no-space error, so a check of
  // the open alone would report success.
  EXPECT_EQ(WriteChainFile(chain.get(), "/dev/full", false), 0);
  PDB pdb;
  pdb.AppendChain(NumberedChain(2, "b.pdb"));
  EXPECT_EQ(WritePdbFile(&pdb, "/dev/full", false), 0);
}

// The path may be the file name that the base name replaces.
TEST(WriteChainFile, PathIsTheChainsOwnFileName) {
  TempDir dir;
  std::unique_ptr<Chain> chain(NumberedChain(9, dir.File("own.pdb").c_str()));
  // The path argument points into the string that the base name replaces. The writer must be done
  // with it, or hold a copy, before it changes fileName; otherwise it would use a stale pointer or
  // write to own.pdb in the working directory.
  EXPECT_EQ(WriteChainFile(chain.get(), chain->fileName, true), 1);
  EXPECT_STREQ(chain->fileName, "own.pdb");
  EXPECT_EQ(ReadWholeFile(dir.File("own.pdb")), ExpectedBlock(9, "own.pdb"));
}

TEST(WritePdbFile, BlockWithBaseName) {
  TempDir dir;
  PDB pdb;
  pdb.id = 4;
  ReplaceString(pdb.fileName, "/elsewhere/in.pdb");
  pdb.AppendChain(NumberedChain(1, "in.pdb"));
  const std::string path = dir.File("out.pdb");
  EXPECT_EQ(WritePdbFile(&pdb, path.c_str(), true), 1);
  // The PDB header takes the base name of the output path in place of /elsewhere/in.pdb, while the
  // chain block keeps its own file name.
  EXPECT_EQ(ReadWholeFile(path),
            "REMARK  99  PDB ID   : 4\n"
            "REMARK  99  File     : out.pdb\n"
            "REMARK  99  Chains   : 1\n" +
                ExpectedBlock(1, "in.pdb"));
  EXPECT_EQ(WritePdbFile(&pdb, dir.File("absent/out.pdb").c_str(), false), 0);
}

}  // namespace
}  // namespace pelorvaine
