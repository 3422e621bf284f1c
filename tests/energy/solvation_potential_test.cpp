// The solvation potential: text and binary files, the ".b" rules, bins,
// three sets by chain length with the fall-back to text, profile weighting,
// damaged files refused with the tables in force kept, default paths and
// the hydrophobicity file.
#include "energy/solvation_potential.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "energy/residue_profile.h"
#include "pdb/chain.h"
#include "tests/energy/potential_fixture.h"
#include "tests/support/captured_output.h"
#include "tests/test_support.h"

namespace pelorvaine {
namespace {

using testing::CapturedOutput;
using testing::PotentialText;
using testing::TempDir;
using testing::WritePlain;
using testing::ZeroPotentialText;

using SolvationPotential = testing::EnergyTablesTest;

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

TEST_F(SolvationPotential, TextRowsScaleBinsAndBlanks) {
  TempDir dir;
  const std::string path = dir.File("pot.txt");
  // Complete rows (ALA 1 2 3 4 -1 -2 -3 -4, every other type 0), then lines
  // that change some of them.
  const std::string rows = PotentialText("8.0 11.5\n 2.0 4 2.0   ", 4, [](int t, unsigned i) {
    if (t != kAla) return 0.0;
    return i < 4 ? i + 1.0 : 3.0 - i;
  });
  WritePlain(path, rows +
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

TEST_F(SolvationPotential, BinarySuffixRules) {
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
  WritePlain("marked", PotentialText("8.0 11.5 1.0 3 1.0", 3, [](int, unsigned) { return 7.0; }));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(ReadSolvationPotential("marked", 0), 1);
    WritePlain(c.name, BinaryPotential("8.0 11.5 1.0 3 1.0\n", 3, 1.0, AllTypes()));
    // Read as text, the records are no table: refused, the marked one stays.
    CapturedOutput errors(stderr);
    EXPECT_EQ(ReadSolvationPotential(c.name, 0), c.binary ? 1 : 0);
    errors.Release();
    EXPECT_DOUBLE_EQ(InnerSolvationTerm(kAla, 2), c.binary ? 106.0 : 7.0);
    EXPECT_DOUBLE_EQ(OuterSolvationTerm(kLeu, 5), c.binary ? -9.5 : 7.0);
  }
  std::filesystem::current_path(before);
}

// Files "<stub>.n" hold inner [ALA][0] = 10 + n, the ".b" files 20 + n.
void WriteSets(const TempDir& dir, bool withBinarySet1) {
  for (int n = 0; n < 3; ++n) {
    const std::string stub = dir.File("pot." + std::to_string(n));
    WritePlain(stub, PotentialText("8.0 11.5 1.0 2 1.0", 2, [n](int t, unsigned i) {
                 return t == kAla && i == 0 ? 10.0 + n : 0.0;
               }));
    if (n == 1 && !withBinarySet1) continue;
    WritePlain(stub + ".b", BinaryPotential("8.0 11.5 1.0 1 1.0\n", 1, 0.0, AllTypes()));
  }
}

double AlaInnerAt(unsigned residueCount) {
  SelectSolvationPotentialSet(residueCount);
  return InnerSolvationTerm(kAla, 0);
}

TEST_F(SolvationPotential, ThreeSetsByChainLength) {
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

TEST_F(SolvationPotential, ProfileWeightedTables) {
  TempDir dir;
  const std::string profile = dir.File("profile");
  // Position 1: ALA 0.75, LEU 0.25; position 2: LEU; position 3: ALA.
  WritePlain(profile,
             "SIZE : 3\n"
             "PROB : 1 A 0 0 0 0 0 3 0 0 0 1 0 0 0 0 0 0 0 0 0 0\n"
             "PROB : 2 A 0 0 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0 0 0 0\n"
             "PROB : 3 A 0 0 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
  ASSERT_EQ(ReadResidueProbabilityFile(profile.c_str(), 0.0, 0), 1);
  const std::string path = dir.File("pot");
  // ALA 1 2 3 10 20 30, LEU 5 6 7 50 60 70, every other type 0.
  WritePlain(path, PotentialText("8.0 11.5 1.0 3 1.0", 3, [](int t, unsigned i) {
               const double base = t == kAla ? 1.0 : t == kLeu ? 5.0 : 0.0;
               return i < 3 ? base + i : 10.0 * (base + i - 3);
             }));
  ASSERT_EQ(ReadSolvationPotential(path.c_str(), 0), 1);
  EXPECT_NEAR(ProfileSolvationEnergy(kAla, 0, 1, 9), 0.75 * 2 + 0.25 * 6 + 0.75 * 30 + 0.25 * 70,
              1e-5);
  // A weighted position ignores the type it is given.
  EXPECT_DOUBLE_EQ(ProfileSolvationEnergy(kAla, 1, 0, 1), 5.0 + 60.0);
  EXPECT_DOUBLE_EQ(ProfileSolvationEnergy(kLeu, 2, 0, 1), 1.0 + 20.0);
  EXPECT_DOUBLE_EQ(ProfileSolvationEnergy(kAla, 3, 0, 1), 1.0 + 20.0);  // beyond: plain

  // A cut-off that empties every row leaves no position to weight.
  ASSERT_EQ(ReadResidueProbabilityFile(profile.c_str(), 1.0, 0), 1);
  CapturedOutput errors(stderr);
  ASSERT_EQ(ReadSolvationPotential(path.c_str(), 0), 1);
  EXPECT_NE(errors.Release().find("WARN  : Unknown residue probabilities for residue 0"),
            std::string::npos);
  EXPECT_DOUBLE_EQ(ProfileSolvationEnergy(kLeu, 0, 0, 1), 5.0 + 60.0);
}

// A complete all-zero table of 40 bins whose first ALA value is `word`.
std::string ZeroTableWith(const std::string& word) {
  std::string text = ZeroPotentialText("8.0 11.5 1.0 40 1.0", 40);
  return text.replace(text.find("ALA 0") + 4, 1, word);
}

// One input given instead of a potential file: its name and bytes (null
// bytes: the name is made a directory), the result, and what is said.
struct PotentialInput {
  const char* what;
  const char* name;
  std::function<std::string()> bytes;
  int result;
  const char* message;
};

// The marked tables: 7.0 everywhere, outer radius 12.
bool MarkedTablesInForce() {
  return InnerSolvationTerm(kAla, 0) == 7.0 && OuterSolvationTerm(kTyr, 39) == 7.0 &&
         SolvationOuterRadius() == 12.0;
}

TEST_F(SolvationPotential, DamagedFilesAreRefusedAndTheTablesInForceStay) {
  const std::string bundled =
      testing::ReadWholeFile(testing::SourceFile("data/potentials/default.sp.0"));
  ASSERT_FALSE(bundled.empty()) << "cannot read data/potentials/default.sp.0";
  const std::string zeros = ZeroPotentialText("8.0 11.5 1.0 40 1.0", 40);
  std::string binary = BinaryPotential("8.0 11.5 1.0 2 1.0\n", 2, 1.0, AllTypes());
  const std::string nanRecords =
      binary.replace(std::string("8.0 11.5 1.0 2 1.0\n").size() + 2 + 4, 4, "\x7f\xc0\x00\x00");
  std::vector<int> withoutTyr = AllTypes();
  withoutTyr.back() = 18;
  const std::vector<PotentialInput> inputs = {
      {"the bundled file cut at a third", "third.sp",
       [&] { return bundled.substr(0, bundled.size() / 3); }, 0,
       "Incomplete table in solvation-potential file"},
      {"only the header", "header.sp", [] { return std::string("8.0 11.5 1.0 40 1.0\n"); }, 0,
       "GLY has 0 of 80 values"},
      {"the last row cut mid-way", "cut.sp",
       [&] {
         std::string row = "TYR";
         for (int i = 0; i < 70; ++i) row += " 0";
         return zeros.substr(0, zeros.rfind("TYR")) + row + "\n";
       },
       0, "TYR has 70 of 80 values"},
      {"not a number", "nan.sp", [] { return ZeroTableWith("nan"); }, 0,
       "Bad value 'nan' for ALA in solvation-potential file"},
      {"an infinity", "inf.sp", [] { return ZeroTableWith("-inf"); }, 0, "Bad value '-inf'"},
      {"a value past double range", "huge.sp", [] { return ZeroTableWith("1e999"); }, 0,
       "Bad value '1e999'"},
      {"a hexadecimal value", "hex.sp", [] { return ZeroTableWith("0x10"); }, 0,
       "Bad value '0x10'"},
      {"a word after a number", "word.sp", [] { return ZeroTableWith("1.5abc"); }, 0,
       "Bad value '1.5abc'"},
      {"radii of 0", "zero.sp", [&] { return "0 0 1 40 1" + zeros.substr(zeros.find('\n')); }, 0,
       "Bad header record in file"},
      {"a negative inner radius", "negative.sp",
       [&] { return "-8 11.5 1 40 1" + zeros.substr(zeros.find('\n')); }, 0,
       "Bad header record in file"},
      {"a binary record with NaN", "nan.b", [&] { return nanRecords; }, 0,
       "Value 2 of GLY is not a finite number in solvation-potential file"},
      {"binary records without TYR", "short.b",
       [&] { return BinaryPotential("8.0 11.5 1.0 2 1.0\n", 2, 1.0, withoutTyr); }, 0,
       "TYR has 0 of 4 values"},
      {"a directory", "folder", nullptr, 0, "Failed to read solvation-potential file"},
      {"complete rows, the last without its newline", "last.sp",
       [&] { return zeros.substr(0, zeros.size() - 2); }, 1, ""},
      {"the bundled file", "bundled.sp", [&] { return bundled; }, 1, ""},
  };
  TempDir dir;
  WritePlain(dir.File("marked"),
             PotentialText("8.0 12.0 1.0 40 1.0", 40, [](int, unsigned) { return 7.0; }));
  for (const PotentialInput& input : inputs) {
    SCOPED_TRACE(input.what);
    ASSERT_EQ(ReadSolvationPotential(dir.File("marked").c_str(), 0), 1);
    const std::string path = dir.File(input.name);
    testing::MakeInput(path, input.bytes);
    CapturedOutput errors(stderr);
    EXPECT_EQ(ReadSolvationPotential(path.c_str(), 0), input.result);
    const std::string said = errors.Release();
    EXPECT_NE(said.find(input.message), std::string::npos) << said;
    EXPECT_EQ(said.find("ERROR") != std::string::npos, input.result == 0) << said;
    EXPECT_EQ(MarkedTablesInForce(), input.result == 0);
  }
  // Every bundled potential is complete.
  for (const char* name : {"default.sp.0", "default.sp.1", "default.sp.2", "default.sp.0.b",
                           "default.sp.1.b", "default.sp.2.b"}) {
    EXPECT_EQ(ReadSolvationPotential(
                  testing::SourceFile(std::string("data/potentials/") + name).c_str(), 0),
              1)
        << name;
  }
}

TEST_F(SolvationPotential, NothingLoaded) {
  EXPECT_DOUBLE_EQ(SolvationInnerRadius(), 8.0);
  EXPECT_DOUBLE_EQ(SolvationOuterRadius(), 11.5);
  EXPECT_DOUBLE_EQ(ResidueSolvationEnergy(kAla, 3, 12), 0.0);
  EXPECT_DOUBLE_EQ(ProfileSolvationEnergy(kAla, 0, 3, 12), 0.0);
  SetInnerSolvationValue(kAla, 0, 1.0);  // no table to write into
  EXPECT_DOUBLE_EQ(InnerSolvationTerm(kAla, 0), 0.0);
}

// The defaults are fixed on first use, so each case runs in a child.
TEST_F(SolvationPotential, DefaultPathsFromTheEnvironment) {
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

TEST_F(SolvationPotential, HydrophobicityFile) {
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
