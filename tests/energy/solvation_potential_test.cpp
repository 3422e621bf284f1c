// The solvation potential: text and binary files, the ".b" rules, bins,
// three sets by chain length with the fall-back to text, profile weighting,
// default paths and the hydrophobicity file.
#include "energy/solvation_potential.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "energy/residue_profile.h"
#include "pdb/chain.h"
#include "tests/support/captured_output.h"
#include "tests/test_support.h"

namespace pelorvaine {
namespace {

using testing::CapturedOutput;
using testing::TempDir;
using testing::WritePlain;

constexpr ResidueType kAla = 5, kLeu = 9, kTyr = 19;

// Big-endian records: each type's inner row i + 100 * base, outer row -i,
// for the given types (20 records unless told otherwise).
std::string BinaryPotential(const std::string& header, unsigned bins, double base,
                            const std::vector<int>& types) {
  std::string bytes = header;
  auto put = [&bytes](uint32_t word, int size) {
    for (int shift = 8 * (size - 1); shift >= 0; shift -= 8) {
      bytes.push_back(static_cast<char>((word >> shift) & 0xFF));
    }
  };
  auto putFloat = [&put](float value) {
    uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    put(word, 4);
  };
  for (int type : types) {
    put(static_cast<uint16_t>(type), 2);
    for (unsigned i = 0; i < bins; ++i) putFloat(static_cast<float>(base * 100 + type + 0.5 * i));
    for (unsigned i = 0; i < bins; ++i) putFloat(static_cast<float>(-type - 0.25 * i));
  }
  return bytes;
}

std::vector<int> AllTypes() {
  std::vector<int> types;
  for (int t = 0; t < 20; ++t) types.push_back(t);
  return types;
}

TEST(SolvationPotential, TextRowsScaleBinsAndBlanks) {
  TempDir dir;
  const std::string path = dir.File("pot.txt");
  WritePlain(path,
             "8.0 11.5\n 2.0 4 2.0   \n"
             "ALA 1 2 3 4 -1 -2 -3 -4\n"
             "XYZ 9 9 9 9 9 9 9 9\n"
             "LEU  5   6\n"
             "TYR\t7 8 9\n"  // a tab is no separator: the name word is "TYR\t7"
             "LEU 50\n");
  ASSERT_EQ(ReadSolvationPotential(path.c_str(), 0), 1);
  EXPECT_DOUBLE_EQ(SolvationInnerRadius(), 8.0);
  EXPECT_DOUBLE_EQ(SolvationOuterRadius(), 11.5);
  // Width 2: counts 0 and 1 share bin 0; bin 3 is the last, for 6 and up.
  EXPECT_DOUBLE_EQ(InnerSolvationTerm(kAla, 1), 2.0);  // scaled by S = 2
  EXPECT_DOUBLE_EQ(InnerSolvationTerm(kAla, 2), 4.0);
  EXPECT_DOUBLE_EQ(InnerSolvationTerm(kAla, 1000), 8.0);
  EXPECT_DOUBLE_EQ(OuterSolvationTerm(kAla, 7), -4.0);  // not scaled
  EXPECT_DOUBLE_EQ(ResidueSolvationEnergy(kAla, 3, 0), 4.0 - 1.0);
  EXPECT_DOUBLE_EQ(InnerSolvationTerm(kLeu, 0), 100.0);  // the later line wins
  EXPECT_DOUBLE_EQ(InnerSolvationTerm(kLeu, 2), 12.0);   // and leaves the rest
  EXPECT_DOUBLE_EQ(InnerSolvationTerm(kTyr, 0), 16.0);
  EXPECT_DOUBLE_EQ(OuterSolvationTerm(kTyr, 0), 0.0);
  EXPECT_DOUBLE_EQ(InnerSolvationTerm(0, 0), 0.0);
}

TEST(SolvationPotential, BinarySuffixRules) {
  const struct {
    const char* name;
    bool binary;
  } cases[] = {
      {"pot.b", true}, {"pot.0.b", true},  {"pot.bin", false},
      {"potb", false}, {".b", false},      {"pot.b.txt", false},
  };
  // Relative names, so that ".b" is the whole path.
  TempDir dir;
  const std::string before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WritePlain(c.name, BinaryPotential("8.0 11.5 1.0 3 1.0\n", 3, 1.0, AllTypes()));
    ASSERT_EQ(ReadSolvationPotential(c.name, 0), 1);
    EXPECT_DOUBLE_EQ(InnerSolvationTerm(kAla, 2), c.binary ? 106.0 : 0.0);
    EXPECT_DOUBLE_EQ(OuterSolvationTerm(kLeu, 5), c.binary ? -9.5 : 0.0);
  }
  std::filesystem::current_path(before);
}

// Files "<stub>.n" hold inner [ALA][0] = 10 + n, the ".b" files 20 + n.
void WriteSets(const TempDir& dir, bool withBinarySet1) {
  for (int n = 0; n < 3; ++n) {
    const std::string stub = dir.File("pot." + std::to_string(n));
    WritePlain(stub, "8.0 11.5 1.0 2 1.0\nALA " + std::to_string(10 + n) + "\n");
    if (n == 1 && !withBinarySet1) continue;
    WritePlain(stub + ".b", BinaryPotential("8.0 11.5 1.0 1 1.0\n", 1, 0.0, {kAla}) +
                                std::string(10 * 19, '\0'));
  }
}

double AlaInnerAt(unsigned residueCount) {
  SelectSolvationPotentialSet(residueCount);
  return InnerSolvationTerm(kAla, 0);
}

TEST(SolvationPotential, ThreeSetsByChainLength) {
  TempDir dir;
  WriteSets(dir, true);
  const std::string stub = dir.File("pot");
  ASSERT_EQ(LoadSolvationPotential((stub + ".1").c_str()), 1);
  EXPECT_DOUBLE_EQ(AlaInnerAt(500), 11.0);  // one set: every length uses set 0

  ASSERT_EQ(LoadSolvationPotentialSets(stub.c_str()), 1);
  EXPECT_DOUBLE_EQ(InnerSolvationTerm(kAla, 0), 5.0);  // set 0, read last, is current
  const struct {
    unsigned residues;
    int set;
  } cases[] = {{1, 0}, {100, 0}, {101, 1}, {200, 1}, {201, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.residues);
    // Binary record values are 100 * 0 + type (5) for every set.
    EXPECT_DOUBLE_EQ(AlaInnerAt(c.residues), 5.0);
  }
  // Text sets: the fall-back when the binary file of set 1 is missing reads
  // all three text files, set 2 included.
  TempDir textDir;
  WriteSets(textDir, false);
  CapturedOutput errors(stderr);
  ASSERT_EQ(LoadSolvationPotentialSets(textDir.File("pot").c_str()), 1);
  EXPECT_NE(errors.Release().find("Failed to open solvation-potential file '" +
                                  textDir.File("pot.1.b") + "' - Unknown error."),
            std::string::npos);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.residues);
    EXPECT_DOUBLE_EQ(AlaInnerAt(c.residues), 10.0 + c.set);
  }
}

TEST(SolvationPotential, ProfileWeightedTables) {
  TempDir dir;
  const std::string profile = dir.File("profile");
  // Position 1: ALA 0.75, LEU 0.25; position 2 missing; position 3 is
  // beyond the covered run.
  WritePlain(profile,
             "SIZE : 3\n"
             "PROB : 1 A 0 0 0 0 0 3 0 0 0 1 0 0 0 0 0 0 0 0 0 0\n"
             "PROB : 3 A 0 0 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
  ASSERT_EQ(ReadResidueProbabilityFile(profile.c_str(), 0.0, 0), 1);
  const std::string path = dir.File("pot");
  WritePlain(path, "8.0 11.5 1.0 3 1.0\nALA 1 2 3 10 20 30\nLEU 5 6 7 50 60 70\n");
  CapturedOutput errors(stderr);
  ASSERT_EQ(ReadSolvationPotential(path.c_str(), 0), 1);
  EXPECT_NE(errors.Release().find("WARN  : Unknown residue probabilities for residue 1"),
            std::string::npos);
  EXPECT_NEAR(ProfileSolvationEnergy(kAla, 0, 1, 9), 0.75 * 2 + 0.25 * 6 + 0.75 * 30 + 0.25 * 70,
              1e-5);
  EXPECT_DOUBLE_EQ(ProfileSolvationEnergy(kLeu, 1, 0, 1), 5.0 + 60.0);
  EXPECT_DOUBLE_EQ(ProfileSolvationEnergy(kAla, 2, 0, 1), 1.0 + 20.0);
}

TEST(SolvationPotential, NothingLoaded) {
  EXPECT_DOUBLE_EQ(SolvationInnerRadius(), 8.0);
  EXPECT_DOUBLE_EQ(SolvationOuterRadius(), 11.5);
  EXPECT_DOUBLE_EQ(ResidueSolvationEnergy(kAla, 3, 12), 0.0);
  EXPECT_DOUBLE_EQ(ProfileSolvationEnergy(kAla, 0, 3, 12), 0.0);
  SetInnerSolvationValue(kAla, 0, 1.0);  // no table to write into
  EXPECT_DOUBLE_EQ(InnerSolvationTerm(kAla, 0), 0.0);
}

// The defaults are fixed on first use, so each case runs in a child.
TEST(SolvationPotential, DefaultPathsFromTheEnvironment) {
  EXPECT_EXIT(
      {
        setenv("SOLV_POTENTIAL_FILE", "/data/one.sp", 1);
        setenv("HOME", "/home/someone", 1);
        unsetenv("SOLV_POTENTIAL_FILE_STUB");
        const bool ok = std::string(DefaultSolvationPotentialFile()) == "/data/one.sp" &&
                        std::string(DefaultSolvationPotentialStub()) ==
                            "/home/someone/potentials/default.sp";
        setenv("SOLV_POTENTIAL_FILE", "/elsewhere", 1);
        std::exit(ok && std::string(DefaultSolvationPotentialFile()) == "/data/one.sp" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        unsetenv("SOLV_POTENTIAL_FILE");
        unsetenv("HOME");
        const bool ok =
            std::string(DefaultSolvationPotentialFile()) == "/potentials/default.sp.0";
        std::exit(ok && LoadSolvationPotential(nullptr) == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0),
      "Failed to open solvation-potential file '/potentials/default.sp.0'");
  EXPECT_EXIT(
      {
        setenv("SOLV_POTENTIAL_FILE_STUB", "", 1);
        std::exit(LoadSolvationPotentialSets(nullptr) == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "No solvation-potential file detected in environment");
}

TEST(SolvationPotential, HydrophobicityFile) {
  EXPECT_DOUBLE_EQ(Hydrophobicity(7), 4.5);  // ILE
  EXPECT_DOUBLE_EQ(Hydrophobicity(20), 0.0);
  TempDir dir;
  std::string text = "# scale\nnot a number\n";
  for (int i = 0; i < 22; ++i) text += std::to_string(i) + ".5\n";
  WritePlain(dir.File("hyd"), text);
  ASSERT_EQ(ReadHydrophobicityFile(dir.File("hyd").c_str()), 1);
  EXPECT_DOUBLE_EQ(Hydrophobicity(0), 0.5);
  EXPECT_DOUBLE_EQ(Hydrophobicity(19), 19.5);
  EXPECT_EQ(ReadHydrophobicityFile(dir.File("none").c_str()), 0);
  EXPECT_DOUBLE_EQ(Hydrophobicity(19), 19.5);
}

}  // namespace
}  // namespace pelorvaine
