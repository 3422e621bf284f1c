// Test helpers: guards over the library's process-wide state. Each one puts
// its part in the start-up state (or keeps what it found) when it is made,
// and puts it back when it goes, so that a test binary passes run whole, in
// any order and repeated. A test holds the guards of what it touches: as
// the first object of its body, or through a fixture KeptStateTest<...>
// (a suite named after a library function cannot be a fixture, whose name
// would hide the function in the test).
#ifndef PELORVAINE_TESTS_SUPPORT_PROCESS_STATE_H
#define PELORVAINE_TESTS_SUPPORT_PROCESS_STATE_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <tuple>

#include "compare/engine_context.h"
#include "pdb/chain_check.h"
#include "pdb/frag_var.h"
#include "pdb/pdb_reader.h"
#include "sidechain/side_chain_placement.h"
#include "support/logger.h"
#include "support/options.h"
#include "tests/test_support.h"
#include "tool/rasmol_script.h"
#include "tool/stopwatch.h"

namespace pelorvaine::testing {

// A part of the state with a reset to its start-up value: reset when the
// guard is made and again when it goes.
template <void (*Reset)()>
class ResetAround {
 public:
  ResetAround() { Reset(); }
  ~ResetAround() { Reset(); }
  ResetAround(const ResetAround&) = delete;
  ResetAround& operator=(const ResetAround&) = delete;
};

inline void ResetThreadEngine() { Engine().Reset(); }
// The start-up state of the C library's generator, which UniformRandom
// draws from: as seeded with 1.
inline void ResetCRandom() { std::srand(1); }

// Verbosity 1, console streams, no log file, no progress line, no stamps.
using KeptLogger = ResetAround<ResetLogger>;
// The calling thread's engine: default options, level 1, line width 60,
// empty slots and solution table.
using KeptEngine = ResetAround<ResetThreadEngine>;
using KeptCRandom = ResetAround<ResetCRandom>;
// The reader's residue exclusions, empty.
using KeptResidueExclusions = ResetAround<ResetResidueExclusions>;
// The radius-of-gyration limit of the chain check, 0.0.
using KeptRadiusOfGyrationLimit = ResetAround<ResetRadiusOfGyrationLimit>;
// "super.rsm" closed, its model letters back at 'A'.
using KeptSuperScript = ResetAround<ResetSuperScript>;
// The stopwatch stopped, on the library's clocks.
using KeptStopwatch = ResetAround<ResetStopwatch>;

// No program name during the test; the one found is back after it.
class KeptProgramName {
 public:
  KeptProgramName() : saved_(GetProgramName()) { SetProgramName(nullptr); }
  ~KeptProgramName() { SetProgramName(saved_); }
  KeptProgramName(const KeptProgramName&) = delete;
  KeptProgramName& operator=(const KeptProgramName&) = delete;

 private:
  const char* saved_;
};

// The fragment score window and background table as they were.
class KeptFragmentScoring {
 public:
  KeptFragmentScoring() : low_(FragmentScoreWindowLow()), high_(FragmentScoreWindowHigh()) {
    for (unsigned length = kFirstLength; length <= kLastLength; ++length) {
      for (int k = 0; k < kMeasures; ++k)
        background_[length - kFirstLength][k] = BackgroundFragmentSD(k, length);
    }
  }
  ~KeptFragmentScoring() {
    SetFragmentScoreWindow(low_, high_);
    for (unsigned length = kFirstLength; length <= kLastLength; ++length) {
      for (int k = 0; k < kMeasures; ++k)
        SetBackgroundFragmentSD(k, length, background_[length - kFirstLength][k]);
    }
  }
  KeptFragmentScoring(const KeptFragmentScoring&) = delete;
  KeptFragmentScoring& operator=(const KeptFragmentScoring&) = delete;

 private:
  static constexpr unsigned kFirstLength = 3, kLastLength = 9;
  static constexpr int kMeasures = 6;
  double low_, high_;
  double background_[kLastLength - kFirstLength + 1][kMeasures];
};

// The side-chain placement slot that the builders fill with pointers into
// the chain at hand (which the test then frees), as it was.
class KeptSideChainPlacement {
 public:
  KeptSideChainPlacement() : saved_(sideChainPlacement) {}
  ~KeptSideChainPlacement() { sideChainPlacement = saved_; }
  KeptSideChainPlacement(const KeptSideChainPlacement&) = delete;
  KeptSideChainPlacement& operator=(const KeptSideChainPlacement&) = delete;

 private:
  SideChainPlacement saved_;
};

// Several guards as one object.
template <typename... Kept>
class KeptState {
 public:
  KeptState() = default;
  KeptState(const KeptState&) = delete;
  KeptState& operator=(const KeptState&) = delete;

 private:
  std::tuple<Kept...> kept_;
};

// A fixture holding the guards: made before SetUp, gone after TearDown.
template <typename... Kept>
class KeptStateTest : public ::testing::Test {
 private:
  KeptState<Kept...> kept_;
};

// Makes a directory the current one while it lives (the scripts are written
// into the current directory), then returns to the previous one.
class InDirectory {
 public:
  explicit InDirectory(const std::string& dir) {
    if (getcwd(previous_, sizeof previous_) == nullptr) {
      ADD_FAILURE() << "cannot tell the current directory";
      previous_[0] = '\0';
    } else if (chdir(dir.c_str()) != 0) {
      ADD_FAILURE() << "cannot enter " << dir;
      previous_[0] = '\0';
    }
  }
  ~InDirectory() {
    if (previous_[0] != '\0' && chdir(previous_) != 0) ADD_FAILURE() << "cannot return to " << previous_;
  }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  char previous_[4096];
};

}  // namespace pelorvaine::testing

#endif
