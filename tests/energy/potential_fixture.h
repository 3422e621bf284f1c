// Test helpers for the energy tables: text solvation potentials with every
// row complete, as the reader requires, holding the values a test chooses;
// and a fixture that starts and ends each test with the process-wide
// potentials, profiles and steric table of start-up.
#ifndef PELORVAINE_TESTS_ENERGY_POTENTIAL_FIXTURE_H
#define PELORVAINE_TESTS_ENERGY_POTENTIAL_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "energy/residue_profile.h"
#include "energy/solvation_potential.h"
#include "energy/steric.h"
#include "pdb/names.h"
#include "support/logger.h"

namespace pelorvaine::testing {

// The header, then one line per residue type in type order: its name and
// value(type, i) for i = 0 .. 2 bins - 1 (the inner row, then the outer),
// printed so that they read back exactly.
template <typename Value>
std::string PotentialText(const std::string& header, unsigned bins, Value value) {
  std::string text = header + "\n";
  char word[40];
  for (int t = 0; t < kAminoAcidCount; ++t) {
    text += ResidueNameFromTypeStatic(static_cast<ResidueType>(t));
    for (unsigned i = 0; i < 2 * bins; ++i) {
      std::snprintf(word, sizeof word, " %.17g", static_cast<double>(value(t, i)));
      text += word;
    }
    text += " \n";
  }
  return text;
}

// Every value 0.0.
inline std::string ZeroPotentialText(const std::string& header, unsigned bins) {
  return PotentialText(header, bins, [](int, unsigned) { return 0.0; });
}

// Solvation potentials, residue profiles, the steric table and the logger
// as at start-up, from construction to destruction: one at the top of a
// test that changes them.
class StartUpEnergyTables {
 public:
  StartUpEnergyTables() { Reset(); }
  ~StartUpEnergyTables() { Reset(); }
  StartUpEnergyTables(const StartUpEnergyTables&) = delete;
  StartUpEnergyTables& operator=(const StartUpEnergyTables&) = delete;

 private:
  static void Reset() {
    ResetSolvationPotential();
    ResetResidueProfiles();
    ResetStericTable();
    ResetLogger();
  }
};

// The same for every test of a suite.
class EnergyTablesTest : public ::testing::Test {
 private:
  StartUpEnergyTables tables_;
};

}  // namespace pelorvaine::testing

#endif
