// The energy terms' data files: the shared open and default-path helpers,
// and one table of bad inputs to every reader and table, each run in a
// child process of its own (the default paths and tables are process-wide),
// each giving its message and leaving the tables in force as they were.
#include "energy/data_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "energy/residue_profile.h"
#include "energy/solvation.h"
#include "energy/solvation_potential.h"
#include "energy/steric.h"
#include "energy/vdw_energy.h"
#include "pdb/chain.h"
#include "tests/energy/potential_fixture.h"
#include "tests/support/captured_output.h"
#include "tests/test_support.h"

namespace pelorvaine {
namespace {

using testing::PotentialText;
using testing::TempDir;
using testing::WritePlain;

// Index of ALA in the residue numbering that starts with GLY at 0. The binary cases below depend
// on the same numbering when they overwrite types[5] or types[0].
constexpr ResidueType kAla = 5;

TEST(EnergyDataFiles, OpenFailureAndDefaultPath) {
  TempDir dir;
  testing::CapturedOutput errors(stderr);
  EXPECT_FALSE(OpenDataFile(dir.File("none").c_str(), "test-data"));
  EXPECT_NE(errors.Release().find("ERROR : Failed to open test-data file '" + dir.File("none") +
                                  "' - Unknown error."),
            std::string::npos);
  // The block runs in a child process, so its changes to the environment do not reach other tests.
  // A variable that is set wins over HOME; an unset one gives HOME, a slash and the relative path.
  // With HOME gone too the prefix is empty, which leaves /x/y.
  EXPECT_EXIT(
      {
        setenv("PELORVAINE_TEST_FILE", "/set/path", 1);
        setenv("HOME", "/h", 1);
        const bool ok = DefaultDataPath("PELORVAINE_TEST_FILE", "x/y") == "/set/path" &&
                        DefaultDataPath("PELORVAINE_UNSET_FILE", "x/y") == "/h/x/y";
        unsetenv("HOME");
        std::exit(ok && DefaultDataPath("PELORVAINE_UNSET_FILE", "x/y") == "/x/y" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A complete potential whose ALA inner value at count 0 is 7 (every other
// value 0): the mark of the tables in force.
bool LoadMarkedPotential(const TempDir& dir) {
  WritePlain(dir.File("good.sp"), PotentialText("8.0 11.5 1.0 40 1.0", 40, [](int t, unsigned i) {
               return t == kAla && i == 0 ? 7.0 : 0.0;
             }));
  return LoadSolvationPotential(dir.File("good.sp").c_str()) == 1;
}

// The 7.0 is what tells the marked table from a refused one: the binary cases below carry the same
// outer radius of 11.5 in their header, but 3.0 for each value.
bool MarkedPotentialInForce() {
  return InnerSolvationTerm(kAla, 0) == 7.0 && SolvationOuterRadius() == 11.5;
}

// A file fails to load and the marked tables stay.
bool RefusedPotential(const TempDir& dir, const std::string& name, const std::string& bytes) {
  // The mark must be in force before the bad file is read, or its survival would prove nothing. A
  // set-up that fails makes the case fail.
  if (!LoadMarkedPotential(dir)) return false;
  WritePlain(dir.File(name), bytes);
  return ReadSolvationPotential(dir.File(name).c_str(), 0) == 0 && MarkedPotentialInForce();
}

// A single ALA line is no complete table under any header, so the refusal alone does not show that
// the header caused it. The message in the table row does.
bool RefusedHeader(const TempDir& dir, const char* header) {
  return RefusedPotential(dir, "bad.sp", std::string(header) + "\nALA 1 2 3\n");
}

// Big-endian binary potential with the given record types and one bin.
std::string BinaryRecords(const int16_t* types, int count) {
  // The header is a line of text even in a binary file. Each record after it takes 10 bytes: two
  // for the type and four for each of the two values a type has with one bin.
  std::string bytes = "8.0 11.5 1.0 1 1.0\n";
  for (int r = 0; r < count; ++r) {
    // Going through the unsigned type keeps the bit pattern, so that -1 is written as the bytes FF
    // FF.
    const auto type = static_cast<uint16_t>(types[r]);
    bytes += static_cast<char>(type >> 8);
    bytes += static_cast<char>(type & 0xFF);
    const float value = 3.0f;
    uint32_t word;
    // Copies the bits of the float, since a cast would convert 3.0 to the integer 3.
    std::memcpy(&word, &value, sizeof word);
    for (int copy = 0; copy < 2; ++copy) {
      // Highest byte first: 3.0 has the bits 0x40400000 and is written as 40 40 00 00, whatever
      // the byte order of the machine.
      for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(word >> shift);
    }
  }
  return bytes;
}

// A straight row of residues with one CB atom each, 4 A apart along x. Neighbour counts can be
// read off the spacing: a residue far from both ends has two neighbours at 4 A, two at 8 A and two
// at 12 A.
std::unique_ptr<Chain> ChainOf(const char* residue, int count) {
  auto chain = std::make_unique<Chain>();
  for (short k = 0; k < count; ++k) {
    chain->AppendAtom(new Atom(4.0 * k, 0, 0, " CB ", residue, static_cast<short>(k + 1), ' '));
  }
  return chain;
}

bool StericTableInForce() {
  // The expected penalty is written to six decimals, so the tolerance is half a unit of the last
  // one. The largest distance is compared as well, because a file that is accepted can change it
  // along with the table.
  return std::fabs(StericPenalty(kAla, kAla, 1, 2, 9.0) - 0.233697) < 5e-7 &&
         MaxStericDistance() == kDefaultMaxStericDistance;
}

bool RefusedStericFile(const TempDir& dir, const std::string& text) {
  WritePlain(dir.File("bad.se"), text);
  return ReadStericEnergyFile(dir.File("bad.se").c_str()) == 0 && StericTableInForce();
}

// Unlike the potential and the steric table, the profile does not survive a refused file: one
// residue is loaded first, and the count must be 0 after the bad read. Both files hold the same
// record, so only the SIZE line can make the difference.
bool RefusedProfileSize(const TempDir& dir, const char* size) {
  const std::string record = "PROB : 1 A 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
  WritePlain(dir.File("good.prob"), "SIZE : 1\n" + record);
  if (ReadResidueProbabilityFile(dir.File("good.prob").c_str(), 0.0, 0) != 1) return false;
  WritePlain(dir.File("bad.prob"), std::string(size) + "\n" + record);
  return ReadResidueProbabilityFile(dir.File("bad.prob").c_str(), 0.0, 0) == 0 &&
         ResidueProbabilityCount() == 0;
}

// One row of the table. run returns true when the case holds, and does all its own set-up, because
// nothing carries over from the row before. The message is a pattern searched for in the child's
// standard error, and an empty pattern matches any output, so a case that demands silence has to
// check it itself.
struct BadInput {
  const char* name;
  const char* message;  // expected on standard error; "" for none
  bool (*run)(const TempDir& dir);
};

const BadInput kBadInputs[] = {
    {"no potential loaded: counts and flags, energies 0.0", "",
     [](const TempDir&) {
       // Even without a table the neighbours are counted: those at 4 and 8 A on both sides make
       // the outer count 4, and only the two at 4 A make the inner count 2.
       auto chain = ChainOf("LEU", 12);
       const double sp = ChainSolvationEnergy(chain.get(), true, true);
       const Residue* middle = chain->GetResidue(6);
       return sp == 0.0 && middle->outerCount == 4 && middle->innerCount == 2 &&
              middle->profileEnergy == 0.0 && InnerSolvationTerm(kAla, 0) == 0.0;
     }},
    {"header with no bins", "Bad header record in file",
     [](const TempDir& dir) { return RefusedHeader(dir, "8.0 11.5 1.0 0 1.0"); }},
    {"header with a negative bin count", "Bad header record in file",
     [](const TempDir& dir) { return RefusedHeader(dir, "8.0 11.5 1.0 -3 1.0"); }},
    {"header with a bin count past any chain", "Bad header record in file",
     [](const TempDir& dir) { return RefusedHeader(dir, "8.0 11.5 1.0 2000000000 1.0"); }},
    {"header with zero bin width", "Bad header record in file",
     [](const TempDir& dir) { return RefusedHeader(dir, "8.0 11.5 0.0 40 1.0"); }},
    {"header with a negative bin width", "Bad header record in file",
     [](const TempDir& dir) { return RefusedHeader(dir, "8.0 11.5 -1.0 40 1.0"); }},
    {"header with a radius that is not a number", "Bad header record in file",
     [](const TempDir& dir) { return RefusedHeader(dir, "nan 11.5 1.0 40 1.0"); }},
    {"header with an infinite scale", "Bad header record in file",
     [](const TempDir& dir) { return RefusedHeader(dir, "8.0 11.5 1.0 40 1e60"); }},
    {"header of four items", "Bad header record in file",
     [](const TempDir& dir) { return RefusedPotential(dir, "bad.sp", "8.0 11.5 1.0 40"); }},
    {"three sets with different headers keep their own", "",
     [](const TempDir& dir) {
       // ALA inner values: 1 2 (set 2), 5 at bin 49 (set 1), 9 at bin 4 (set 0).
       WritePlain(dir.File("p.2"), PotentialText("6.0 9.0 1.0 2 1.0", 2, [](int t, unsigned i) {
                    return t == kAla && i < 2 ? i + 1.0 : 0.0;
                  }));
       // With 50 bins of width 1, count 49 falls in the last bin itself. In the other two sets it
       // lies past the end and takes the last bin's value: 2.0 in set 2 and 9.0 in set 0.
       WritePlain(dir.File("p.1"), PotentialText("8.0 11.5 1.0 50 1.0", 50, [](int t, unsigned i) {
                    return t == kAla && i == 49 ? 5.0 : 0.0;
                  }));
       WritePlain(dir.File("p.0"), PotentialText("7.0 10.0 2.0 5 1.0", 5, [](int t, unsigned i) {
                    return t == kAla && i == 4 ? 9.0 : 0.0;
                  }));
       if (LoadSolvationPotentialSets(dir.File("p").c_str()) != 1) return false;
       // The set is chosen by size: 300 takes set 2, 150 set 1 and 50 set 0. Each check pairs a
       // value with a radius, so that values of one set under the header of another would be
       // noticed.
       SelectSolvationPotentialSet(300);
       const bool set2 = InnerSolvationTerm(kAla, 49) == 2.0 && SolvationOuterRadius() == 9.0;
       SelectSolvationPotentialSet(150);
       const bool set1 = InnerSolvationTerm(kAla, 49) == 5.0 && SolvationInnerRadius() == 8.0;
       SelectSolvationPotentialSet(50);
       const bool set0 = InnerSolvationTerm(kAla, 49) == 9.0 && SolvationOuterRadius() == 10.0;
       auto chain = ChainOf("ALA", 250);  // counted with set 2's radii
       // Set 0 is still selected from the lines above, so the energy call has to choose the set
       // for 250 residues itself. Within 9.0 A lie the neighbours at 4 and 8 A on both sides,
       // hence the count of 4.
       ChainSolvationEnergy(chain.get(), false, false);
       return set2 && set1 && set0 && chain->GetResidue(100)->outerCount == 4;
     }},
    // A record of another type is skipped, and the table then lacks a type.
    {"binary record of residue type 25", "Skipping record of residue type 25",
     [](const TempDir& dir) {
       int16_t types[20];
       for (int t = 0; t < 20; ++t) types[t] = static_cast<int16_t>(t);
       types[5] = 25;  // instead of ALA
       return RefusedPotential(dir, "odd.b", BinaryRecords(types, 20));
     }},
    {"binary record of residue type -1", "GLY has 0 of 2 values",
     [](const TempDir& dir) {
       int16_t types[20];
       // Type -1 takes the place of GLY, type 0, which is then left without its inner and outer
       // value.
       for (int t = 0; t < 20; ++t) types[t] = static_cast<int16_t>(t == 0 ? -1 : t);
       return RefusedPotential(dir, "odd.b", BinaryRecords(types, 20));
     }},
    {"binary file that ends inside its records", "ends before its 20 records",
     [](const TempDir& dir) {
       int16_t types[20];
       for (int t = 0; t < 20; ++t) types[t] = static_cast<int16_t>(t);
       const std::string bytes = BinaryRecords(types, 20);
       // Cutting 3 bytes leaves the last record with 7 of its 10 bytes: its type and first value
       // are whole, its second is not.
       return RefusedPotential(dir, "short.b", bytes.substr(0, bytes.size() - 3));
     }},
    {"residues of unknown type score 0.0", "",
     [](const TempDir& dir) {
       if (!LoadMarkedPotential(dir)) return false;
       SetInnerSolvationValue(23, 0, 1.0);  // UNK: no row to write
       SetOuterSolvationValue(-1, 0, 1.0);
       SetInnerSolvationValue(kAla, 40, 1.0);  // past the last bin
       auto chain = ChainOf("UNK", 3);
       return ChainSolvationEnergy(chain.get(), true, true) == 0.0 &&
              chain->GetResidue(1)->outerCount == 2 && MarkedPotentialInForce();
     }},
    {"steric setter with unknown types and kinds", "",
     [](const TempDir&) {
       // The known types run from 0 to 19, so 20 and -1 lie just outside on either side. A
       // distance of 50.0 that was stored after all would risk showing up in the check at 9.0.
       SetStericMinDistance(20, kAla, 1, 2, 50.0);
       SetStericMinDistance(kAla, -1, 1, 2, 50.0);
       SetStericMinDistance(kAla, kAla, 2, 2, 50.0);
       return StericTableInForce() && StericPenalty(20, kAla, 1, 2, 0.0) == 0.0;
     }},
    {"steric file without a valid line", "No valid line in steric-energy file",
     [](const TempDir& dir) {
       // The first line is taken as a header. The others fail in three ways: one residue name is
       // missing, one name is unknown, and one line has three distances where four are needed.
       return RefusedStericFile(dir, "header\nALA 1 2 3 4\nXYZ ALA 1 2 3 4\nALA ALA 1 2 3\n");
     }},
    {"steric file of one overlong line", "Skipping line 2 of steric-energy file",
     [](const TempDir& dir) {
       return RefusedStericFile(dir, "header\n" + std::string(5000, 'A') + "\n");
     }},
    {"steric file whose distances are all 0: no grid", "",
     [](const TempDir& dir) {
       // This file is valid and replaces the table, unlike those of the two cases before it. No
       // pair then has a distance to violate, and both energies must be 0.0.
       WritePlain(dir.File("zero.se"), "header\nALA ALA 0 0 0 0\n");
       if (ReadStericEnergyFile(dir.File("zero.se").c_str()) != 1) return false;
       auto chain = ChainOf("ALA", 30);
       // Far from the row on all three axes, this atom gives the chain an extent that a grid would
       // have to span.
       chain->AppendAtom(new Atom(1000.0, 1000.0, 1000.0, " CB ", "ALA", 99, ' '));
       // The row's empty message would let any output pass, so the silence is checked here.
       testing::CapturedOutput errors(stderr);
       const bool zero = ChainStericEnergy(chain.get()) == 0.0 &&
                         ChainResidueStericEnergy(chain.get()) == 0.0;
       return zero && errors.Release().empty() && chain->stats->SE == 0.0;
     }},
    {"profile size that overflows", "Failed to determine size of residue probability matrix",
     [](const TempDir& dir) { return RefusedProfileSize(dir, "SIZE : 99999999999999999999999"); }},
    {"profile size past the 32-bit count", "Failed to determine size of residue probability matrix",
     [](const TempDir& dir) { return RefusedProfileSize(dir, "SIZE : 4294967296"); }},
    {"profile size beyond what the file holds",
     "Failed to determine size of residue probability matrix",
     [](const TempDir& dir) { return RefusedProfileSize(dir, "SIZE : 4000000000"); }},
    {"coincident atoms without a Lennard-Jones type", "",
     [](const TempDir&) {
       Chain chain;
       chain.AppendAtom(new Atom(0, 0, 0, " CB ", "ALA", 1, ' '));
       chain.AppendAtom(new Atom(0, 0, 0, " CB ", "ALA", 5, ' '));
       // Shares its position with the other two, so a pair term computed for it at distance 0
       // would show in the sum.
       chain.AppendAtom(new Atom(0, 0, 0, " CX ", "ALA", 5, ' '));  // no type
       ChainVdwEnergy(&chain, 1, true);
       // Kept in a variable because the second run overwrites the stats. Equal sums with and
       // without the untyped atom show that it adds nothing, and the sum above 0 shows that the
       // two typed atoms were scored, with a finite value despite their zero distance.
       const double withUntyped = chain.stats->LJ;
       chain.DeleteAtom(chain.lastAtom);
       ChainVdwEnergy(&chain, 1, true);
       return std::isfinite(withUntyped) && withUntyped == chain.stats->LJ &&
              withUntyped > 0.0;
     }},
};

TEST(EnergyDataFiles, BadInputsGiveTheirMessageAndKeepTheTables) {
  for (const BadInput& input : kBadInputs) {
    SCOPED_TRACE(input.name);
    TempDir dir;
    // The child turns the result of run into its exit code. std::exit does not destroy automatic
    // objects, so the directory is left to the parent, which made it and outlives the child.
    EXPECT_EXIT(std::exit(input.run(dir) ? 0 : 1), ::testing::ExitedWithCode(0), input.message);
  }
}

}  // namespace
}  // namespace pelorvaine
