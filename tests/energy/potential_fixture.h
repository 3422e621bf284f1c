// Test helpers for the energy tables: text solvation potentials with every
// row complete, as the reader requires, holding the values a test chooses;
// and a fixture that starts and ends each test with the process-wide state
// of the energy terms as it is at start-up.
#ifndef PELORVAINE_TESTS_ENERGY_POTENTIAL_FIXTURE_H
#define PELORVAINE_TESTS_ENERGY_POTENTIAL_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "energy/disulphide.h"
#include "energy/hbond_secondary.h"
#include "energy/hbonds.h"
#include "energy/residue_profile.h"
#include "energy/secondary_structure.h"
#include "energy/solvation_potential.h"
#include "energy/steric.h"
#include "energy/torsions.h"
#include "pdb/chain.h"
#include "pdb/names.h"
#include "support/logger.h"
#include "tests/energy/backbone_builder.h"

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

// The process-wide state of the energy terms as at start-up, from
// construction to destruction: one at the top of a test that changes or
// reads it. The logger; solvation potentials, residue profiles and the
// steric table; the torsion interpolation switch and the rare-bin masks (as
// their first use builds them); the weak hydrogen-bond switch; the
// disulphide selection; the ladder switch of the secondary-structure
// options in use.
class StartUpEnergyTables {
 public:
  StartUpEnergyTables() { Reset(); }
  ~StartUpEnergyTables() { Reset(); }
  StartUpEnergyTables(const StartUpEnergyTables&) = delete;
  StartUpEnergyTables& operator=(const StartUpEnergyTables&) = delete;

 private:
  static void Reset() {
    ResetLogger();
    ResetSolvationPotential();
    ResetResidueProfiles();
    ResetStericTable();
    interpolateTorsionEnergy = 1;
    BuildRareBinMasks(kStartUpRareFraction);
    KeepWeakHBonds(0);
    Chain noCysteines;
    SelectDisulphides(&noCysteines);
    LaddersAsAtStartUp();
  }
  // Bridge code reads bit kSsHBondShort of the options of the last
  // hydrogen-bond run: clear at start-up, and clear again after a full run.
  static void LaddersAsAtStartUp() {
    if ((SsOptionsInUse() & kSsHBondShort) == 0) return;
    auto helix = BuildHelix(8);
    AssignSecondaryStructure(helix.get(), kSsHBondFull, 0);
  }
  static constexpr double kStartUpRareFraction = 0.0005;
};

// The same for every test of a suite.
class EnergyTablesTest : public ::testing::Test {
 private:
  StartUpEnergyTables tables_;
};

}  // namespace pelorvaine::testing

#endif
