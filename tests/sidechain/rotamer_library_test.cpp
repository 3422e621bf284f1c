// Rotamer libraries: the angle cell rule, every file form written here and
// read back (categories, ranks, energies, cut-offs, indexes), the dump and
// its mode (and its failures on a full disk), the default paths from the
// environment, one table of bad inputs, each refused without reading or
// writing outside the tables, and one of damaged files, each refused with
// the library in force kept.
#include "sidechain/rotamer_library.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/logger.h"
#include "tests/sidechain/rotamer_fixtures.h"
#include "tests/sidechain/side_chain_state.h"
#include "tests/support/captured_output.h"
#include "tests/test_support.h"

namespace pelorvaine {
namespace {

using testing::BbdepLine;
using testing::BbindLine;
using testing::CapturedOutput;
using testing::RawRecord;
using testing::TempDir;
using testing::WritePlain;

constexpr double kDeg = 0.017453292519943295;
constexpr unsigned kNone = 0xFFFFFFFFu;
constexpr ResidueType kCys = 1, kSer = 15, kThr = 16, kTyr = 19;

// Every test starts and ends without libraries and with the logger as at
// start-up, whatever ran before.
class RotamerLibrary : public testing::SideChainState {};

// Reads a backbone-dependent file with the messages captured; returns them.
std::string ReadBbdep(const std::string& path, double cutOff, int* result,
                      const char* dump = nullptr) {
  CapturedOutput err(stderr);
  CapturedOutput out(stdout);
  *result = ReadBbdepRotamerLibrary(path.c_str(), cutOff, dump);
  return out.Release() + err.Release();
}

std::string ReadBbind(const std::string& path, double cutOff, int* result) {
  CapturedOutput err(stderr);
  CapturedOutput out(stdout);
  *result = ReadBbindRotamerLibrary(path.c_str(), cutOff);
  return out.Release() + err.Release();
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(RotamerLibrary, AngleCellRule) {
  struct Case {
    double angle;  // radians
    int cell;
  };
  const Case cases[] = {
      {-180 * kDeg, 0}, {-175 * kDeg, 0},  {-170 * kDeg, 1}, {-5 * kDeg, 18}, {0.0, 18},
      {170 * kDeg, 35}, {175 * kDeg, 0},   {180 * kDeg, 0},  {999.9, 0},      {1e300, 0},
      {-194 * kDeg, 0}, {-196 * kDeg, -1}, {NAN, -1},        {-1e300, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(AngleCell(c.angle), c.cell) << c.angle;
  // -175 degrees sits just below the cell edge before truncation.
  EXPECT_LT((-175 * kDeg + 3.2288591161895095) * 5.729577951308232, 1.0);
}

// Category A (SER at -60, -40) of 0.5, 0.3, 0.15, 0.05 and category B (SER
// at -50, -40) of 0.6, 0.4.
std::string TwoSerineCategories() {
  return BbdepLine("SER", -60, -40, 1, 0, 0.5, 62.5) + BbdepLine("SER", -60, -40, 2, 0, 0.3) +
         BbdepLine("SER", -60, -40, 3, 0, 0.15) + BbdepLine("SER", -60, -40, 1, 0, 0.05) +
         BbdepLine("SER", -50, -40, 3, 0, 0.6) + BbdepLine("SER", -50, -40, 1, 0, 0.4);
}

TEST_F(RotamerLibrary, BbdepTextCategoriesRanksEnergiesAndCutOff) {
  TempDir dir;
  WritePlain(dir.File("lib"), TwoSerineCategories());
  int result = -1;
  const std::string messages = ReadBbdep(dir.File("lib"), 0.9, &result);
  EXPECT_EQ(result, 0);  // every other cell is empty
  EXPECT_TRUE(Contains(messages, "Successfully read 5 bbdep rotamers (2 categories)"));
  EXPECT_TRUE(Contains(messages, "WARN  : No rotamer for TYR [ 170][ 170]"));
  ASSERT_EQ(BbdepRotamerCount(), 5u);
  const double energies[] = {0.0, -3 * std::log(0.6), -3 * std::log(0.3)};
  for (unsigned i = 0; i < 3; ++i) {
    const RotamerRecord* r = BbdepRotamer(i);
    EXPECT_EQ(r->index, i);
    EXPECT_EQ(r->category, 0u);
    EXPECT_EQ(r->rank, static_cast<int16_t>(i + 1));
    EXPECT_EQ(r->type, kSer);
    EXPECT_NEAR(r->relativeEnergy, energies[i], 1e-6);
  }
  EXPECT_NEAR(BbdepRotamer(0)->probabilityEnergy, -std::log(1.5), 1e-7);
  EXPECT_NEAR(BbdepRotamer(0)->chi1, 62.5 * kDeg, 1e-7);
  EXPECT_NEAR(BbdepRotamer(0)->phi, -60 * kDeg, 1e-7);
  EXPECT_NEAR(BbdepRotamer(0)->sigma4, 13 * kDeg, 1e-7);
  // The second category starts its cumulative sum again.
  EXPECT_EQ(BbdepRotamer(3)->category, 1u);
  EXPECT_EQ(BbdepRotamer(3)->rank, 1);
  EXPECT_EQ(BbdepRotamer(4)->rank, 2);
  EXPECT_EQ(BbdepRotamer(5), nullptr);
  EXPECT_EQ(BbdepFirstRotamer(kSer, -60 * kDeg, -40 * kDeg), 0u);
  EXPECT_EQ(BbdepLastRotamer(kSer, -58 * kDeg, -42 * kDeg), 2u);
  EXPECT_EQ(BbdepFirstRotamer(kSer, -50 * kDeg, -40 * kDeg), 3u);
  EXPECT_EQ(BbdepLastRotamer(kSer, -50 * kDeg, -40 * kDeg), 4u);
  EXPECT_EQ(BbdepLastRotamer(kThr, -60 * kDeg, -40 * kDeg), kNone);
  EXPECT_EQ(BbdepFirstRotamer(kThr, -60 * kDeg, -40 * kDeg), 0u);

  // Cut-off 0 keeps only CYS; above every total keeps everything.
  WritePlain(dir.File("cys"), BbdepLine("CYS", 0, 0, 1, 0, 0.7) +
                                  BbdepLine("CYS", 0, 0, 2, 0, 0.3) + TwoSerineCategories());
  ReadBbdep(dir.File("cys"), 0.0, &result);
  ASSERT_EQ(BbdepRotamerCount(), 2u);
  EXPECT_EQ(BbdepRotamer(1)->type, kCys);
  ReadBbdep(dir.File("cys"), -1.0, &result);
  EXPECT_EQ(BbdepRotamerCount(), 2u);
  ReadBbdep(dir.File("cys"), 1.01, &result);
  EXPECT_EQ(BbdepRotamerCount(), 8u);
}

TEST_F(RotamerLibrary, BbdepWithEveryCellAndReadsThatReplace) {
  TempDir dir;
  std::string text;
  for (int t = 1; t < 20; ++t) {
    if (t == 5) continue;
    for (int phi = -180; phi < 180; phi += 10) {
      for (int psi = -180; psi < 180; psi += 10) {
        text += BbdepLine(testing::kTypeNames[t], phi, psi, 1, 0, 1.0);
      }
    }
  }
  WritePlain(dir.File("full"), text);
  int result = -1;
  ReadBbdep(dir.File("full"), 0.9, &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(BbdepRotamerCount(), 18u * 1296u);
  EXPECT_FALSE(RotamerLibraryMissing(true));
  // 175 degrees and the undefined torsion share cell 0 with -180.
  const unsigned first = BbdepFirstRotamer(kTyr, 175 * kDeg, 999.9);
  EXPECT_EQ(first, BbdepLastRotamer(kTyr, -180 * kDeg, -180 * kDeg));
  EXPECT_NEAR(BbdepRotamer(first)->phi, -180 * kDeg, 1e-7);

  // A single category replaces all of it, and its cell is indexed.
  WritePlain(dir.File("one"), BbdepLine("THR", 30, 40, 1, 0, 1.0));
  ReadBbdep(dir.File("one"), 0.9, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(BbdepRotamerCount(), 1u);
  EXPECT_EQ(BbdepFirstRotamer(kThr, 30 * kDeg, 40 * kDeg), 0u);
  EXPECT_EQ(BbdepLastRotamer(kThr, 30 * kDeg, 40 * kDeg), 0u);
  EXPECT_EQ(BbdepLastRotamer(kTyr, -180 * kDeg, -180 * kDeg), kNone);
  // A file that cannot be opened keeps the library in force.
  EXPECT_TRUE(Contains(ReadBbdep(dir.File("missing"), 0.9, &result),
                       "ERROR : Failed to open BB dependant rotamer library file '" +
                           dir.File("missing") + "' - Unknown error."));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(BbdepRotamerCount(), 1u);
}

TEST_F(RotamerLibrary, BbindPercentCutOffAndTypes) {
  EXPECT_TRUE(RotamerLibraryMissing(false));
  TempDir dir;
  WritePlain(dir.File("bbind"),
             BbindLine("SER", 1, 0, 0, 0, 60.0, 64.0) + BbindLine("SER", 3, 0, 0, 0, 4.5) +
                 BbindLine("SER", 2, 0, 0, 0, 5.0) + BbindLine("THR", 1, 0, 0, 0, 50.0));
  SetVerbosity(3);
  int result = -1;
  const std::string messages = ReadBbind(dir.File("bbind"), 0.05, &result);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(Contains(messages, "WARN  : Skipping bbind rotamer SER  3 0 0 0 == 0.045000"));
  EXPECT_TRUE(Contains(messages, "INFO  : Successfully read 3 bbind rotamers"));
  EXPECT_TRUE(Contains(messages, "WARN  : No rotamer for TYR"));
  EXPECT_FALSE(Contains(messages, "No rotamer for SER"));
  ASSERT_EQ(BbindRotamerCount(), 3u);
  const RotamerRecord* five = BbindRotamer(1);
  EXPECT_EQ(five->r1, 2);
  EXPECT_EQ(five->rank, 3);  // the skipped record was counted in its category
  EXPECT_NEAR(five->relativeEnergy, -3 * std::log(5.0 / 60.0), 1e-6);
  EXPECT_EQ(five->phi, 0.0);
  EXPECT_EQ(five->count, 12u);
  EXPECT_NEAR(BbindRotamer(0)->chi1, 64 * kDeg, 1e-7);
  EXPECT_NEAR(BbindRotamer(0)->sigma1, 9 * kDeg, 1e-7);
  EXPECT_EQ(BbindRotamer(2)->category, 1u);
  EXPECT_EQ(BbindFirstRotamer(kSer), 0u);
  EXPECT_EQ(BbindLastRotamer(kSer), 1u);
  EXPECT_EQ(BbindFirstRotamer(kTyr), 0u);
  EXPECT_EQ(BbindLastRotamer(kTyr), kNone);
  EXPECT_EQ(LibraryRotamer(2, false), BbindRotamer(2));
  EXPECT_EQ(LibraryRotamer(3, false), nullptr);

  WritePlain(dir.File("complete"), testing::CompleteBbindLibrary());
  ReadBbind(dir.File("complete"), 0.05, &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(BbindRotamerCount(), 18u);
}

TEST_F(RotamerLibrary, RawRecordsAreRecategorised) {
  TempDir dir;
  std::string bytes;
  const double probabilities[] = {0.5, 0.3, 0.2};
  for (int k = 0; k < 3; ++k) {
    RawRecord r;
    r.index = 77;
    r.category = 9;
    r.rank = 40;
    r.type = kSer;
    r.phi = -1.0;
    r.psi = k < 2 ? 2.0 : 2.5;  // the third opens a category of its own
    r.count = 5;
    r.bins[0] = static_cast<int16_t>(k + 1);
    r.values[0] = probabilities[k];
    r.values[1] = 123.0;    // relativeEnergy: recomputed
    r.values[2] = -0.25;    // probabilityEnergy: taken as it stands
    r.values[3] = 1.0 + k;  // chi1
    r.values[10] = 0.125;   // sigma4
    bytes += testing::EncodeRaw(r);
  }
  ASSERT_EQ(bytes.size(), 3u * 128u);
  WritePlain(dir.File("lib.bin"), bytes);
  int result = -1;
  ReadBbdep(dir.File("lib.bin"), 0.9, &result);
  ASSERT_EQ(BbdepRotamerCount(), 3u);
  const RotamerRecord* second = BbdepRotamer(1);
  EXPECT_EQ(second->index, 1u);
  EXPECT_EQ(second->category, 0u);
  EXPECT_EQ(second->rank, 2);
  EXPECT_NEAR(second->relativeEnergy, -3 * std::log(0.6), 1e-12);
  EXPECT_EQ(second->probabilityEnergy, -0.25);
  EXPECT_EQ(second->chi1, 2.0);
  EXPECT_EQ(second->sigma4, 0.125);
  EXPECT_EQ(second->r1, 2);
  EXPECT_EQ(second->count, 5u);
  EXPECT_EQ(BbdepRotamer(2)->category, 1u);
  EXPECT_EQ(BbdepRotamer(2)->relativeEnergy, 0.0);
  EXPECT_EQ(BbdepLastRotamer(kSer, -1.0, 2.5), 2u);
}

TEST_F(RotamerLibrary, PathSuffixChoosesTheForm) {
  TempDir dir;
  const std::string text = BbdepLine("SER", 0, 0, 1, 0, 1.0) + BbdepLine("SER", 0, 0, 2, 0, 1.0);
  int result = -1;
  // Text under names that are not ".bin": both records read.
  for (const char* name : {"lib.bin.gz", "lib.BIN", "noextension"}) {
    WritePlain(dir.File(name), text);
    ReadBbdep(dir.File(name), 2.0, &result);
    EXPECT_EQ(BbdepRotamerCount(), 2u) << name;
  }
  // ".bin" alone is text; "x.bin" is raw records (these text bytes hold no
  // complete record of a known type).
  const std::string here = std::filesystem::current_path().string();
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  WritePlain(".bin", text);
  ReadBbdep(".bin", 2.0, &result);
  EXPECT_EQ(BbdepRotamerCount(), 2u);
  WritePlain("x.bin", text);
  ReadBbdep("x.bin", 2.0, &result);
  EXPECT_EQ(BbdepRotamerCount(), 0u);
  ASSERT_EQ(chdir(here.c_str()), 0);
}

void SetOrUnset(const char* name, const char* value) {
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

// Sets HOME and the library variables as given (null: unset) and exits with
// status 0 when body returns true.
[[noreturn]] void RunInEnvironment(const char* home, const char* bbdep, const char* bbind,
                                   const char* dump, const std::function<bool()>& body) {
  SetOrUnset("HOME", home);
  SetOrUnset("BBDEP_ROTAMER_LIBRARY", bbdep);
  SetOrUnset("BBIND_ROTAMER_LIBRARY", bbind);
  SetOrUnset("BBDEP_ROTAMER_LIBRARY_DUMP", dump);
  std::exit(body() ? 0 : 1);
}

// The same in a child process of its own.
void ExpectInChild(const char* home, const char* bbdep, const char* bbind, const char* dump,
                   const std::function<bool()>& body) {
  EXPECT_EXIT(RunInEnvironment(home, bbdep, bbind, dump, body), ::testing::ExitedWithCode(0), "");
}

TEST_F(RotamerLibrary, DumpWrittenFieldByFieldAndReadInDumpMode) {
  TempDir dir;
  WritePlain(dir.File("lib"), TwoSerineCategories());
  int result = -1;
  const std::string messages = ReadBbdep(dir.File("lib"), 0.9, &result, dir.File("dump").c_str());
  EXPECT_TRUE(Contains(
      messages, "INFO  : Dumping BB dependant rotamer library file '" + dir.File("dump") + "'"));
  const std::string bytes = testing::ReadWholeFile(dir.File("dump"));
  ASSERT_EQ(bytes.size(), 5u * 128u);
  for (unsigned i = 0; i < 5; ++i) {
    const RotamerRecord* r = BbdepRotamer(i);
    const size_t o = 128u * i;
    EXPECT_EQ(testing::GetBytes(bytes, o, 4), i);
    EXPECT_EQ(testing::GetBytes(bytes, o + 4, 4), r->category);
    EXPECT_EQ(static_cast<int16_t>(testing::GetBytes(bytes, o + 8, 2)), r->rank);
    EXPECT_EQ(static_cast<int16_t>(testing::GetBytes(bytes, o + 10, 2)), kSer);
    EXPECT_EQ(testing::GetDoubleBytes(bytes, o + 12), r->phi);
    EXPECT_EQ(testing::GetDoubleBytes(bytes, o + 20), r->psi);
    EXPECT_EQ(testing::GetBytes(bytes, o + 28, 4), 7u);
    EXPECT_EQ(static_cast<int16_t>(testing::GetBytes(bytes, o + 32, 2)), r->r1);
    EXPECT_EQ(testing::GetDoubleBytes(bytes, o + 40), r->probability);
    EXPECT_EQ(testing::GetDoubleBytes(bytes, o + 48), r->relativeEnergy);
    EXPECT_EQ(testing::GetDoubleBytes(bytes, o + 56), r->probabilityEnergy);
    EXPECT_EQ(testing::GetDoubleBytes(bytes, o + 64), r->chi1);
    EXPECT_EQ(testing::GetDoubleBytes(bytes, o + 120), r->sigma4);
  }
  // Dump mode, fixed by the first path call, reads every later path as a
  // dump: nothing recomputed, every result 1, categories counted as the runs
  // of equal numbers that the dump holds.
  WritePlain(dir.File("dump-as.txt"), bytes);
  const std::string dump = dir.File("dump");
  const std::string copy = dir.File("dump-as.txt");
  // A dump whose records have no place in the indexes: type 25, phi -4 rad.
  std::string bad;
  for (const auto& [type, phi] : {std::pair<int16_t, double>{25, 0.0}, {kSer, -4.0}, {kSer, 0.0}}) {
    RawRecord r;
    r.type = type;
    r.phi = phi;
    bad += testing::EncodeRaw(r);
  }
  const std::string badDump = dir.File("bad.dump");
  WritePlain(badDump, bad);
  // Categories as a dump gives them: 0, then 0xFFFFFFFF (whose + 1 is 0).
  std::string far;
  for (uint32_t category : {0u, 0xFFFFFFFFu}) {
    RawRecord r;
    r.type = kSer;
    r.category = category;
    r.psi = category == 0 ? 0.0 : 1.0;
    r.values[0] = 0.5;
    far += testing::EncodeRaw(r);
  }
  const std::string farDump = dir.File("far.dump");
  WritePlain(farDump, far);
  // A stored relative energy that is not a number: the dump is damaged.
  RawRecord damaged;
  damaged.type = kSer;
  damaged.values[0] = 0.5;
  damaged.values[1] = NAN;
  const std::string nanDump = dir.File("nan.dump");
  WritePlain(nanDump, testing::EncodeRaw(damaged));
  ExpectInChild(nullptr, nullptr, nullptr, dump.c_str(), [&] {
    int first = -1, second = -1, third = -1, fourth = -1, fifth = -1;
    const bool path = std::string(BbdepLibraryPath()) == dump;
    const std::string read = ReadBbdep(dump, 0.0, &first);
    const bool dumped = first == 1 && BbdepRotamerCount() == 5 &&
                        Contains(read, "Successfully read 5 bbdep rotamers (2 categories)");
    ReadBbdep(copy, 0.0, &second);
    const bool again = second == 1 && BbdepRotamerCount() == 5 && BbdepRotamer(4)->rank == 2 &&
                       BbdepLastRotamer(kSer, -50 * kDeg, -40 * kDeg) == 4;
    const std::string skipped = ReadBbdep(badDump, 0.0, &third);
    const bool skips =
        third == 1 && BbdepRotamerCount() == 1 &&
        Contains(skipped, "2 records of a residue type outside 0..19 or without a torsion");
    const bool categories = Contains(ReadBbdep(farDump, 0.0, &fourth),
                                     "Successfully read 2 bbdep rotamers (2 categories)") &&
                            fourth == 1;
    const std::string refused = ReadBbdep(nanDump, 0.0, &fifth);
    const bool kept = fifth == 0 && BbdepRotamerCount() == 2 &&
                      Contains(refused,
                               "ERROR : Bad relative energy in record 1 of rotamer "
                               "library file '" +
                                   nanDump + "'");
    return path && dumped && again && skips && categories && kept;
  });
}

// In a child process: the dump of a 100-record library under a limit of
// 4096 bytes per file fails, says so and leaves no dump behind.
bool DumpUnderAFileSizeLimit(const std::string& library, const std::string& dump) {
  std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
  rlimit limit;
  limit.rlim_cur = limit.rlim_max = 4096;
  setrlimit(RLIMIT_FSIZE, &limit);
  int status = -1;
  const std::string said = ReadBbdep(library, 2.0, &status, dump.c_str());
  return status == 0 && BbdepRotamerCount() == 100 && !std::filesystem::exists(dump) &&
         Contains(said, "Failed to write BB dependant rotamer library dump file '" + dump + "'");
}

// A dump that cannot be made or written fails the read (0) with an ERROR
// that names it as the dump; the library read stays loaded, and what was
// written of a regular file goes.
TEST_F(RotamerLibrary, DumpThatCannotBeWrittenFailsTheRead) {
  TempDir dir;
  WritePlain(dir.File("lib"), TwoSerineCategories());
  int result = -1;
  EXPECT_TRUE(Contains(ReadBbdep(dir.File("lib"), 0.9, &result, dir.File("no/dir").c_str()),
                       "ERROR : Failed to open BB dependant rotamer library dump file '" +
                           dir.File("no/dir") + "' - Unknown error."));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(BbdepRotamerCount(), 5u);

  ResetRotamerLibraries();
  const std::string full = ReadBbdep(dir.File("lib"), 0.9, &result, "/dev/full");
  EXPECT_TRUE(Contains(full,
                       "ERROR : Failed to write BB dependant rotamer library dump file "
                       "'/dev/full'"))
      << full;
  EXPECT_FALSE(Contains(full, "ABEND"));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(BbdepRotamerCount(), 5u);
  EXPECT_EQ(BbdepLastRotamer(kSer, -50 * kDeg, -40 * kDeg), 4u);
  EXPECT_TRUE(std::filesystem::exists("/dev/full"));

  // A file size limit stands in for a full disk under a regular file.
  std::string text;
  for (int k = 0; k < 100; ++k) text += BbdepLine("SER", -60, -40, 1, 0, 0.001);
  WritePlain(dir.File("many"), text);
  const std::string many = dir.File("many"), dump = dir.File("cut.dump");
  EXPECT_EXIT(std::exit(DumpUnderAFileSizeLimit(many, dump) ? 0 : 1), ::testing::ExitedWithCode(0),
              "");
}

bool Paths(const std::string& bbdep, const std::string& bbind) {
  return BbdepLibraryPath() == bbdep && BbindLibraryPath() == bbind;
}

TEST_F(RotamerLibrary, DefaultPathsFromTheEnvironment) {
  ExpectInChild(nullptr, nullptr, nullptr, nullptr, [] {
    return Paths("/potentials/bbdep02.sortlib.bin", "/potentials/bbind02.sortlib");
  });
  ExpectInChild("/home/u", nullptr, nullptr, nullptr, [] {
    return Paths("/home/u/potentials/bbdep02.sortlib.bin", "/home/u/potentials/bbind02.sortlib");
  });
  ExpectInChild("/home/u", "/lib/dep", "/lib/ind", nullptr,
                [] { return Paths("/lib/dep", "/lib/ind"); });
  ExpectInChild("/home/u", "/lib/dep", nullptr, "/lib/dump",
                [] { return Paths("/lib/dump", "/home/u/potentials/bbind02.sortlib"); });
  // Dumps disallowed before the first call: the dump variable is ignored.
  ExpectInChild("/home/u", "/lib/dep", nullptr, "/lib/dump", [] {
    DisallowRotamerLibraryDump();
    return std::string(BbdepLibraryPath()) == "/lib/dep";
  });
  // The first call fixes the paths.
  ExpectInChild("/home/u", "/lib/dep", "/lib/ind", nullptr, [] {
    const bool first = Paths("/lib/dep", "/lib/ind");
    setenv("BBDEP_ROTAMER_LIBRARY", "/other", 1);
    setenv("BBIND_ROTAMER_LIBRARY", "/other", 1);
    setenv("BBDEP_ROTAMER_LIBRARY_DUMP", "/other", 1);
    return first && Paths("/lib/dep", "/lib/ind");
  });
  // A null path reads the default file.
  TempDir dir;
  WritePlain(dir.File("ind"), testing::CompleteBbindLibrary());
  const std::string ind = dir.File("ind");
  ExpectInChild("/home/u", nullptr, ind.c_str(), nullptr, [] {
    int result = -1;
    CapturedOutput out(stdout);
    result = ReadBbindRotamerLibrary(nullptr, 0.0);
    return result == 1 && BbindRotamerCount() == 18;
  });
}

// One bad input: the file's bytes, the reader, what is left and what is said.
struct BadInput {
  const char* what;
  const char* fileName;
  std::function<std::string()> bytes;
  bool bbdep;
  unsigned records;     // records held afterwards
  const char* message;  // part of what the reader reports
};

std::string RawOfType(int16_t type, double phi) {
  RawRecord r;
  r.type = type;
  r.phi = phi;
  r.values[0] = 1.0;
  return testing::EncodeRaw(r);
}

std::string ManyRaw(unsigned count) {
  const std::string one = RawOfType(kCys, 0.0);  // CYS records pass any cut-off
  std::string bytes;
  bytes.reserve(one.size() * count);
  for (unsigned i = 0; i < count; ++i) bytes += one;
  return bytes;
}

TEST_F(RotamerLibrary, BadInputsAreRefusedWithinTheTables) {
  const std::string serine = BbdepLine("SER", 0, 0, 1, 0, 1.0);
  const std::vector<BadInput> cases = {
      {"long residue name", "long",
       [&] { return serine + BbdepLine(std::string(300, 'S'), 0, 0, 1, 0, 1.0) + serine; }, true, 1,
       "is longer than 7 characters; reading stops"},
      {"long bbind name", "longind",
       [] { return BbindLine(std::string(50, 'T'), 1, 0, 0, 0, 50.0); }, false, 0,
       "is longer than 7 characters"},
      {"unknown name", "unknown", [&] { return BbdepLine("XYZ", 0, 0, 1, 0, 1.0) + serine; }, true,
       1, "1 records of a residue type outside 0..19"},
      {"type above 19", "unk", [&] { return BbdepLine("UNK", 0, 0, 1, 0, 1.0) + serine; }, true, 1,
       "outside 0..19"},
      {"bbind type above 19", "unkind",
       [] { return BbindLine("UNK", 1, 0, 0, 0, 50.0) + BbindLine("SER", 1, 0, 0, 0, 50.0); },
       false, 1, "outside 0..19"},
      {"type 25 in raw records", "t25.bin",
       [] { return RawOfType(25, 0.0) + RawOfType(kSer, 0.0); }, true, 1, "outside 0..19"},
      {"negative type in raw records", "tneg.bin", [] { return RawOfType(-2, 0.0); }, true, 0,
       "outside 0..19"},
      {"phi below -195 degrees", "phi.bin",
       [] { return RawOfType(kSer, -3.5) + RawOfType(kSer, 0.0); }, true, 1,
       "without a torsion cell"},
      {"NaN phi", "nan.bin", [] { return RawOfType(kSer, NAN); }, true, 0,
       "without a torsion cell"},
      {"truncated raw records", "cut.bin",
       [] {
         const std::string two = ManyRaw(3);
         return two.substr(0, 2 * 128 + 64);
       },
       true, 2, "ends inside a record; its last 64 bytes are ignored"},
      {"bbind over capacity", "fullind",
       [] {
         std::string t;
         for (int i = 0; i < 501; ++i) t += BbindLine("SER", 1, 0, 0, 0, 50.0);
         return t;
       },
       false, 500, "holds more than 500 records; reading stops"},
      {"bbdep over capacity", "full.bin", [] { return ManyRaw(kBbdepCapacity + 1); }, true,
       kBbdepCapacity, "holds more than 500000 records; reading stops"},
      {"reference probability 0", "zero",
       [] { return BbdepLine("SER", 0, 0, 1, 0, 0.0) + BbdepLine("SER", 0, 0, 2, 0, 0.5); }, true,
       2, "Successfully read 2 bbdep rotamers"},
      {"bbind probability 0", "zeroind",
       [] { return BbindLine("SER", 1, 0, 0, 0, 0.0) + BbindLine("SER", 2, 0, 0, 0, 30.0); }, false,
       2, "Successfully read 2 bbind rotamers"},
      {"bbind text cut inside a record", "cutind",
       [] {
         const std::string two =
             BbindLine("SER", 1, 0, 0, 0, 50.0) + BbindLine("THR", 1, 0, 0, 0, 50.0);
         return two.substr(0, two.size() - 20);
       },
       false, 1, "ends inside record 2; the record is ignored"},
  };
  TempDir dir;
  for (const BadInput& c : cases) {
    WritePlain(dir.File(c.fileName), c.bytes());
    int result = -1;
    const std::string messages = c.bbdep ? ReadBbdep(dir.File(c.fileName), 2.0, &result)
                                         : ReadBbind(dir.File(c.fileName), 0.0, &result);
    EXPECT_EQ(c.bbdep ? BbdepRotamerCount() : BbindRotamerCount(), c.records) << c.what;
    EXPECT_TRUE(Contains(messages, c.message)) << c.what << ": " << messages.substr(0, 400);
    // Whatever was read has finite energies, so the packer's sorts hold.
    for (unsigned i = 0; i < c.records; ++i) {
      const RotamerRecord* r = c.bbdep ? BbdepRotamer(i) : BbindRotamer(i);
      EXPECT_TRUE(std::isfinite(r->relativeEnergy)) << c.what << " " << i;
    }
  }
}

// One damaged file: its bytes (null: the name is made a directory), the
// library it is read as, and what is said. Each read gives 0 and keeps the
// library read before it.
struct DamagedLibrary {
  const char* what;
  const char* fileName;
  std::function<std::string()> bytes;
  bool bbdep;
  const char* message;
};

std::string RawWith(int field, double value) {
  RawRecord r;
  r.type = kSer;
  r.values[0] = 0.5;
  r.values[field] = value;
  return testing::EncodeRaw(r);
}

// The bundled backbone-independent library with the first `word` replaced.
std::string BundledBbindWith(const std::string& word, const std::string& by) {
  std::string text = testing::ReadWholeFile(testing::SourceFile("data/rotamers/bbind02.sortlib"));
  const size_t at = text.find(word);
  if (at == std::string::npos)
    ADD_FAILURE() << "no '" << word << "' in data/rotamers/bbind02.sortlib";
  return at == std::string::npos ? text : text.replace(at, word.size(), by);
}

TEST_F(RotamerLibrary, DamagedFilesAreRefusedAndTheLibraryInForceStays) {
  const std::string serine = BbindLine("SER", 1, 0, 0, 0, 50.0);
  auto bbind = [](const std::string& line) { return [line] { return line; }; };
  const std::vector<DamagedLibrary> cases = {
      // The first record of the bundled file is "CYS 3 0 0 0 0 439  48.4013 0 0 0   -65.20 ...".
      {"NaN chi1 in the bundled library", "bundled-nan",
       [] { return BundledBbindWith("-65.20", "nan"); }, false,
       "ERROR : Bad chi1 'nan' in record 1 of rotamer library file"},
      {"an infinite spread", "inf",
       bbind(BbindLine("SER", 1, 0, 0, 0, 50.0) + "SER 2 0 0 0 0 12 40 0 0 0 60 inf 0 9 0 9 0 9\n"),
       false, "Bad sigma1 'inf' in record 2"},
      {"a chi past single precision", "huge",
       bbind("SER 1 0 0 0 0 12 40 0 0 0 60 9 1e999 9 0 9 0 9\n"), false,
       "Bad chi2 '1e999' in record 1"},
      {"a hexadecimal chi", "hex", bbind("SER 1 0 0 0 0 12 40 0 0 0 0x10 9 0 9 0 9 0 9\n"), false,
       "Bad chi1 '0x10'"},
      {"a hexadecimal bin", "hexbin", bbind("SER 0x10 0 0 0 0 12 40 0 0 0 60 9 0 9 0 9 0 9\n"),
       false, "Bad r1 '0x10'"},
      {"a bin past 16 bits", "widebin", bbind("SER 70000 0 0 0 0 12 40 0 0 0 60 9 0 9 0 9 0 9\n"),
       false, "Bad r1 '70000'"},
      {"a word in the count", "count", bbind("SER 1 0 0 0 0 12abc 40 0 0 0 60 9 0 9 0 9 0 9\n"),
       false, "Bad count '12abc'"},
      {"a percentage above 100", "percent", bbind(serine + BbindLine("SER", 2, 0, 0, 0, 150.0)),
       false, "Bad probability in record 2 of rotamer library file"},
      {"bbdep text: NaN probability", "depnan",
       bbind("SER 0 0 7 1 0 0 0 nan 60 180 0 0 10 11 12 13\n"), true, "Bad probability 'nan'"},
      {"bbdep text: negative probability", "depneg", bbind(BbdepLine("SER", 0, 0, 1, 0, -0.5)),
       true, "Bad probability in record 1"},
      {"bbdep text: hexadecimal phi", "dephex",
       bbind("SER 0x10 0 7 1 0 0 0 0.5 60 180 0 0 10 11 12 13\n"), true, "Bad phi '0x10'"},
      {"raw records: NaN probability", "nanp.bin", [] { return RawWith(0, NAN); }, true,
       "Bad probability in record 1"},
      {"raw records: probability above 1", "big.bin",
       [] { return RawWith(0, 0.5) + RawWith(0, 1.5); }, true, "Bad probability in record 2"},
      {"raw records: NaN probability energy", "nane.bin", [] { return RawWith(2, NAN); }, true,
       "Bad probability energy in record 1"},
      {"raw records: infinite chi3", "chi.bin", [] { return RawWith(5, INFINITY); }, true,
       "Bad chi3 in record 1"},
      {"a directory as the bbdep library", "depdir", nullptr, true,
       "ERROR : Failed to read BB dependant rotamer library file"},
      {"a directory as the bbind library", "inddir", nullptr, false,
       "ERROR : Failed to read BB indepenadant rotamer library file"},
  };
  TempDir dir;
  WritePlain(dir.File("dep"), TwoSerineCategories());
  WritePlain(dir.File("ind"), testing::CompleteBbindLibrary());
  for (const DamagedLibrary& c : cases) {
    SCOPED_TRACE(c.what);
    int result = -1;
    c.bbdep ? ReadBbdep(dir.File("dep"), 0.9, &result) : ReadBbind(dir.File("ind"), 0.0, &result);
    const unsigned held = c.bbdep ? BbdepRotamerCount() : BbindRotamerCount();
    ASSERT_EQ(held, c.bbdep ? 5u : 18u);
    const std::string path = dir.File(c.fileName);
    testing::MakeInput(path, c.bytes);
    const std::string messages =
        c.bbdep ? ReadBbdep(path, 0.9, &result) : ReadBbind(path, 0.0, &result);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(Contains(messages, c.message)) << messages.substr(0, 400);
    EXPECT_FALSE(Contains(messages, "Successfully read")) << messages.substr(0, 400);
    EXPECT_FALSE(Contains(messages, "No rotamer for"));
    // The library read before is in force: its count, its records, its index.
    EXPECT_EQ(c.bbdep ? BbdepRotamerCount() : BbindRotamerCount(), held);
    if (c.bbdep) {
      EXPECT_EQ(BbdepLastRotamer(kSer, -50 * kDeg, -40 * kDeg), 4u);
      EXPECT_NEAR(BbdepRotamer(0)->chi1, 62.5 * kDeg, 1e-7);
    } else {
      EXPECT_EQ(BbindLastRotamer(kTyr), 17u);
      EXPECT_EQ(BbindRotamer(0)->type, kCys);
    }
  }
}

TEST_F(RotamerLibrary, ZeroProbabilitiesGiveFiniteEnergiesAndEmptyRangesOutside) {
  TempDir dir;
  WritePlain(dir.File("zero"), BbdepLine("SER", 0, 0, 1, 0, 0.0) +
                                   BbdepLine("SER", 0, 0, 2, 0, 0.5) +
                                   BbdepLine("SER", 0, 0, 3, 0, 0.0));
  int result = -1;
  ReadBbdep(dir.File("zero"), 2.0, &result);
  ASSERT_EQ(BbdepRotamerCount(), 3u);
  for (unsigned i = 0; i < 3; ++i) {
    EXPECT_TRUE(std::isfinite(BbdepRotamer(i)->relativeEnergy)) << i;
    EXPECT_TRUE(std::isfinite(BbdepRotamer(i)->probabilityEnergy)) << i;
  }
  EXPECT_EQ(BbdepRotamer(0)->relativeEnergy, 0.0);
  EXPECT_LT(BbdepRotamer(1)->relativeEnergy, 0.0);
  EXPECT_EQ(BbdepRotamer(2)->relativeEnergy, 0.0);
  WritePlain(dir.File("zeroind"),
             BbindLine("SER", 1, 0, 0, 0, 0.0) + BbindLine("SER", 2, 0, 0, 0, 30.0));
  ReadBbind(dir.File("zeroind"), 0.0, &result);
  ASSERT_EQ(BbindRotamerCount(), 2u);
  EXPECT_TRUE(std::isfinite(BbindRotamer(1)->relativeEnergy));

  // Lookups outside the tables give the empty range.
  for (ResidueType type :
       {static_cast<ResidueType>(-1), static_cast<ResidueType>(20), static_cast<ResidueType>(25)}) {
    EXPECT_EQ(BbdepFirstRotamer(type, 0.0, 0.0), 0u);
    EXPECT_EQ(BbdepLastRotamer(type, 0.0, 0.0), kNone);
    EXPECT_EQ(BbindFirstRotamer(type), 0u);
    EXPECT_EQ(BbindLastRotamer(type), kNone);
  }
  EXPECT_EQ(BbdepLastRotamer(kSer, -4.0, 0.0), kNone);
  EXPECT_EQ(BbdepLastRotamer(kSer, 0.0, NAN), kNone);
  EXPECT_EQ(BbdepLastRotamer(kSer, 0.0, 0.0), 2u);
}

TEST_F(RotamerLibrary, BundledLibrariesReadCompletely) {
  const std::string bbdep = testing::SourceFile("data/rotamers/bbdep02.sortlib");
  const std::string bbind = testing::SourceFile("data/rotamers/bbind02.sortlib");
  int result = -1;
  ReadBbind(bbind, 0.0, &result);
  EXPECT_EQ(result, 1);
  ReadBbdep(bbdep, 0.9, &result);
  EXPECT_EQ(result, 1);
  // Every category's probabilities fall and add up to at most 1.
  double total = 0.0;
  for (unsigned i = 0; i < BbdepRotamerCount(); ++i) {
    const RotamerRecord* r = BbdepRotamer(i);
    if (r->rank == 1) total = 0.0;
    if (r->rank > 1) {
      EXPECT_LE(r->probability, BbdepRotamer(i - 1)->probability) << i;
    }
    total += r->probability;
    EXPECT_LE(total, 1.0 + 1e-4) << i;
  }
  EXPECT_EQ(LibraryRotamersOfType(14), 81);
  EXPECT_EQ(LibraryRotamersOfType(5), 0);
}

// SER at phi -60 and at -58 are two categories (their phi differ) in one
// cell (12): the later one takes the cell's index entry, both its numbers.
TEST_F(RotamerLibrary, ALaterCategoryInTheSameCellTakesItsIndexEntry) {
  TempDir dir;
  WritePlain(dir.File("lib"),
             BbdepLine("SER", -60, -40, 1, 0, 0.6) + BbdepLine("SER", -60, -40, 2, 0, 0.4) +
                 BbdepLine("SER", -58, -40, 1, 0, 0.5) + BbdepLine("SER", -58, -40, 2, 0, 0.3) +
                 BbdepLine("SER", -58, -40, 3, 0, 0.2));
  int result = -1;
  ReadBbdep(dir.File("lib"), 1.01, &result);
  ASSERT_EQ(BbdepRotamerCount(), 5u);
  ASSERT_EQ(BbdepRotamer(2)->category, 1u);
  ASSERT_EQ(AngleCell(-60 * kDeg), 12);
  ASSERT_EQ(AngleCell(-58 * kDeg), 12);
  for (double phi : {-60.0, -58.0}) {
    EXPECT_EQ(BbdepFirstRotamer(kSer, phi * kDeg, -40 * kDeg), 2u) << phi;
    EXPECT_EQ(BbdepLastRotamer(kSer, phi * kDeg, -40 * kDeg), 4u) << phi;
  }
}

// The bundled library without the CYS records of one cell: that cell is
// reported and the read gives 0, as for any other type.
TEST_F(RotamerLibrary, AnEmptyCysteineCellIsReported) {
  std::ifstream in(testing::SourceFile("data/rotamers/bbdep02.sortlib"));
  ASSERT_TRUE(in) << "cannot read data/rotamers/bbdep02.sortlib";
  std::string text, line;
  unsigned dropped = 0;
  while (std::getline(in, line)) {
    if (line.rfind("CYS -60 60 ", 0) == 0) {
      ++dropped;
      continue;
    }
    text += line + "\n";
  }
  ASSERT_GT(dropped, 0u);
  TempDir dir;
  WritePlain(dir.File("lib"), text);
  int result = -1;
  const std::string messages = ReadBbdep(dir.File("lib"), 0.9, &result);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(Contains(messages, "WARN  : No rotamer for CYS [ -60][  60]")) << messages;
  EXPECT_FALSE(Contains(messages, "No rotamer for SER"));
}

// The number of bin combinations of each type: the product over its chis
// of the bins each chi's rule can give (three for chi1, PRO two; ASP chi2
// three, PHE and TYR two, ...).
TEST_F(RotamerLibrary, RotamerClassesOfEveryType) {
  const int expected[20] = {0, 3, 9, 27, 6, 0, 9, 9, 81, 9, 27, 18, 2, 36, 81, 3, 3, 3, 9, 6};
  for (int type = 0; type < 20; ++type) {
    EXPECT_EQ(LibraryRotamersOfType(static_cast<ResidueType>(type)), expected[type]) << type;
  }
  EXPECT_EQ(LibraryRotamersOfType(static_cast<ResidueType>(20)), 0);
  EXPECT_EQ(LibraryRotamersOfType(static_cast<ResidueType>(-1)), 0);
}

}  // namespace
}  // namespace pelorvaine
