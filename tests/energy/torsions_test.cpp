// Tests of the torsion statistics and potential: angle acceptance, the
// interpolation between bin corners, classes, rare-bin masks, properties of
// the bundled tables, the profile weighting and one residue's torsions.
#include "energy/torsions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "energy/residue_profile.h"
#include "energy/torsion_tables.h"
#include "tests/energy/potential_fixture.h"
#include "tests/pdb/atom_fixtures.h"
#include "tests/support/reference_dihedral.h"
#include "tests/test_support.h"

namespace pelorvaine {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kW = kPi / 18.0;
constexpr int kGly = 0, kAla = 5, kPro = 12, kVal = 17;

double Node(int k) { return -kPi + k * kW; }
double Centre(int k) { return Node(k) + kW / 2.0; }
double Degrees(double d) { return d * kPi / 180.0; }
int Bin10(double a) { return static_cast<int>((a + kPi) / kW); }

// Each operation's answer at phi = -pi, pi, 3.5 - 2pi, 3.5 and 999.9 for
// glycine in coil at psi -165 degrees, where glycine's slices are populated.
TEST(TorsionAngles, AcceptanceDiffersByOperation) {
  const testing::StartUpEnergyTables state;  // masks and switches as at start-up
  const double psi = Degrees(-165);
  const double wrapped = 3.5 - 2.0 * kPi;
  ASSERT_LT(TorsionEnergy(kGly, -kPi, psi, 'C', 0), 0.0);
  ASSERT_GT(TorsionProbability(kGly, -kPi, psi), 0.0);
  ASSERT_GT(TorsionProbabilitySS(kGly, -kPi, psi, 'C', 0), 0.0);
  ASSERT_GT(TorsionProbability(kGly, wrapped, psi), 0.0);

  // A rare joint bin in phi bin 0, so that a refused angle shows as 0.
  BuildRareBinMasks(0.05);
  int rareBin = -1;
  for (int j = 0; j < 36 && rareBin < 0; ++j) {
    if (IsRareTorsionBinSS(kAla, -kPi, Centre(j), 'H', 0)) rareBin = j;
  }
  ASSERT_GE(rareBin, 0);
  const double rarePsi = Centre(rareBin);

  struct Case {
    const char* what;
    double phi;
    double energy, probability, probabilitySS;
    int mask;
  };
  const double e0 = TorsionEnergy(kGly, -kPi, psi, 'C', 0);
  const double p0 = TorsionProbability(kGly, -kPi, psi);
  const double s0 = TorsionProbabilitySS(kGly, -kPi, psi, 'C', 0);
  const double pWrapped = TorsionProbability(kGly, wrapped, psi);
  const Case cases[] = {
      {"-pi", -kPi, e0, p0, s0, 1},
      {"pi: bin 0 for the energy only", kPi, e0, 0.0, 0.0, 0},
      {"3.5: wrapped once by the probability and the masks", 3.5, 0.0, pWrapped, 0.0,
       IsRareTorsionBinSS(kAla, wrapped, rarePsi, 'H', 0)},
      {"999.9: undefined", 999.9, 0.0, 0.0, 0.0, 0},
      {"-999.9: undefined", -999.9, 0.0, 0.0, 0.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DOUBLE_EQ(TorsionEnergy(kGly, c.phi, psi, 'C', 0), c.energy);
    EXPECT_DOUBLE_EQ(TorsionProbability(kGly, c.phi, psi), c.probability);
    EXPECT_DOUBLE_EQ(TorsionProbabilitySS(kGly, c.phi, psi, 'C', 0), c.probabilitySS);
    EXPECT_EQ(IsRareTorsionBinSS(kAla, c.phi, rarePsi, 'H', 0), c.mask);
  }
  // The same rules for psi.
  const double phi = Degrees(-75);
  EXPECT_EQ(TorsionEnergy(kGly, phi, kPi, 'C', 0), TorsionEnergy(kGly, phi, -kPi, 'C', 0));
  EXPECT_EQ(TorsionEnergy(kGly, phi, 3.5, 'C', 0), 0.0);
  EXPECT_GT(TorsionProbability(kGly, phi, -kPi), 0.0);
  EXPECT_EQ(TorsionProbability(kGly, phi, kPi), 0.0);
  EXPECT_EQ(TorsionProbability(kGly, phi, 3.5), TorsionProbability(kGly, phi, 3.5 - 2.0 * kPi));
  EXPECT_EQ(PhiProbability(kGly, kPi, 'C', 0), 0.0);
  EXPECT_EQ(PsiProbability(kGly, 3.5, 'C', 0), 0.0);
  EXPECT_GT(PsiProbability(kGly, -kPi, 'C', 0), 0.0);
  EXPECT_EQ(IsRarePhi(kGly, 999.9, 'C', 0), 0);
}

// One step below pi, (a + pi) / w rounds to 36: the angle stays in the last
// bin and the interpolation reaches the corner at pi.
TEST(TorsionAngles, JustBelowPiStaysInTheLastBin) {
  const testing::StartUpEnergyTables state;  // masks and switches as at start-up
  const double below = std::nextafter(kPi, 0.0);
  const double psi = Degrees(-165);
  EXPECT_EQ(TorsionProbabilitySS(kGly, below, psi, 'C', 0),
            kJointTorsionTable[0][kGly][35][Bin10(psi)]);
  EXPECT_EQ(PhiProbability(kGly, below, 'C', 0), kPhiTable[0][kGly][35]);
  EXPECT_NEAR(TorsionEnergy(kGly, below, psi, 'C', 0), TorsionEnergy(kGly, -kPi, psi, 'C', 0),
              1e-9);
  EXPECT_NEAR(TorsionProbability(kGly, below, psi), TorsionProbability(kGly, -kPi, psi), 1e-9);
  BuildRareBinMasks(0.0);
  EXPECT_EQ(IsRarePhi(kGly, below, 'C', 0), kPhiTable[0][kGly][35] == 0.0 ? 1 : 0);
}

TEST(TorsionEnergy, InterpolatesBetweenBinCorners) {
  const testing::StartUpEnergyTables state;  // interpolation on, before and after
  const auto& table = kTorsionEnergyTable[2][kAla];
  EXPECT_NEAR(TorsionEnergy(kAla, Node(12), Node(14), 'H', 0), table[12][14], 1e-12);
  const double centre =
      (double{table[12][14]} + table[13][14] + table[12][15] + table[13][15]) / 4.0;
  EXPECT_NEAR(TorsionEnergy(kAla, Centre(12), Centre(14), 'H', 0), centre, 1e-12);
  // A quarter of the way along phi only: a mix of two corners.
  EXPECT_NEAR(TorsionEnergy(kAla, Node(12) + kW / 4.0, Node(14), 'H', 0),
              0.75 * double{table[12][14]} + 0.25 * double{table[13][14]}, 1e-12);
  // The last cell takes its upper corners from bin 0.
  const auto& coil = kTorsionEnergyTable[0][kGly];
  EXPECT_NEAR(TorsionEnergy(kGly, Centre(35), Centre(35), 'C', 0),
              (double{coil[35][35]} + coil[0][35] + coil[35][0] + coil[0][0]) / 4.0, 1e-12);

  interpolateTorsionEnergy = 0;
  EXPECT_EQ(TorsionEnergy(kAla, Centre(12), Centre(14), 'H', 0), table[12][14]);
}

TEST(TorsionProbability, InterpolatesTheResidueTable) {
  const auto& table = kResidueTorsionTable[kVal];
  EXPECT_NEAR(TorsionProbability(kVal, Node(6), Node(31)), table[6][31], 1e-12);
  EXPECT_NEAR(TorsionProbability(kVal, Centre(6), Centre(31)),
              (double{table[6][31]} + table[7][31] + table[6][32] + table[7][32]) / 4.0, 1e-12);
}

TEST(TorsionClasses, PreProlineAndClassesWithoutASlice) {
  const testing::StartUpEnergyTables state;  // the masks of first use
  const double phi = Degrees(-75), psi = Degrees(145);
  const double prePro = TorsionEnergy(kAla, phi, psi, 'C', 1);
  EXPECT_LT(prePro, 0.0);
  EXPECT_NE(prePro, TorsionEnergy(kAla, phi, psi, 'C', 0));
  for (int c : {kGly, kVal, 19, 20, 23, -1}) {
    SCOPED_TRACE(c);
    EXPECT_EQ(TorsionEnergy(c, phi, psi, 'C', 1), prePro);
    EXPECT_EQ(TorsionProbabilitySS(c, phi, psi, 'C', 1),
              TorsionProbabilitySS(kAla, phi, psi, 'C', 1));
  }
  EXPECT_EQ(TorsionProbabilitySS(kAla, phi, psi, 'C', 1),
            kJointTorsionTable[0][20][Bin10(phi)][Bin10(psi)]);

  // Types above 19 (PCA, UNK, nucleotides) and negative ones have no slice.
  for (int c : {20, 23, 27, -1}) {
    SCOPED_TRACE(c);
    EXPECT_EQ(TorsionEnergy(c, phi, psi, 'C', 0), 0.0);
    EXPECT_EQ(TorsionProbability(c, phi, psi), 0.0);
    EXPECT_EQ(TorsionProbabilitySS(c, phi, psi, 'E', 0), 0.0);
    EXPECT_EQ(PhiProbability(c, phi, 'E', 0), 0.0);
    EXPECT_EQ(IsRareTorsionBin(c, 0.0, 0.0), 0);
    EXPECT_EQ(IsRareTorsionBinSS(c, 0.0, 0.0, 'C', 0), 0);
    EXPECT_EQ(IsRarePsi(c, 0.0, 'C', 0), 0);
  }
  for (const char* name : {"UNK", "PCA", "  A", "XYZ"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(TorsionProbabilityByName(name, phi, psi, 'C', 0), 0.0);
    EXPECT_EQ(PsiProbabilityByName(name, psi, 'C', 0), 0.0);
    EXPECT_EQ(IsRareTorsionBinByName(name, 0.0, 0.0, 'C', 0), 0);
  }
  EXPECT_EQ(TorsionProbabilityByName("XYZ", phi, psi, 'C', 1),
            TorsionProbabilitySS(kAla, phi, psi, 'C', 1));
  EXPECT_EQ(TorsionProbabilityByName("VAL", phi, psi, 'E', 0),
            TorsionProbabilitySS(kVal, phi, psi, 'E', 0));
  EXPECT_EQ(PhiProbabilityByName("PRO", phi, 'H', 0), kPhiTable[2][kPro][Bin10(phi)]);
}

TEST(MarkRareTorsionBins, TheWalkStopsAtTheValueThatExceedsTheFraction) {
  // Ascending: 0 (bin 4), 0.0001 (1), 0.00015 (3), 0.0002 (2): sums 0,
  // 0.0001, 0.00025, 0.00045; the next value passes 0.0005.
  const double slice[6] = {0.6, 0.0001, 0.0002, 0.00015, 0.0, 0.39955};
  unsigned char mask[6] = {9, 9, 9, 9, 9, 9};
  MarkRareTorsionBins(slice, 6, 0.0005, mask);
  const unsigned char expected[6] = {0, 1, 1, 1, 1, 0};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(mask[k], expected[k]) << k;

  // A sum that reaches p exactly does not exceed it.
  const double dyadic[3] = {0.5, 0.25, 0.25};
  MarkRareTorsionBins(dyadic, 3, 0.5, mask);
  EXPECT_EQ(mask[0], 0);
  EXPECT_EQ(mask[1], 1);
  EXPECT_EQ(mask[2], 1);
  MarkRareTorsionBins(dyadic, 3, 0.0, mask);
  EXPECT_EQ(mask[0] + mask[1] + mask[2], 0);
}

TEST(BuildRareBinMasks, ZeroFractionMarksExactlyTheEmptyBins) {
  const testing::StartUpEnergyTables state;  // masks and switches as at start-up
  BuildRareBinMasks(0.0);
  int empty = 0;
  for (int s = 0; s < 3; ++s) {
    const char ss = "CEH"[s];
    for (int c = 0; c < 21; ++c) {
      const int type = c == 20 ? 0 : c;
      const int pre = c == 20 ? 1 : 0;
      for (int i = 0; i < 36; ++i) {
        ASSERT_EQ(IsRarePhi(type, Centre(i), ss, pre), kPhiTable[s][c][i] == 0.0 ? 1 : 0);
        ASSERT_EQ(IsRarePsi(type, Centre(i), ss, pre), kPsiTable[s][c][i] == 0.0 ? 1 : 0);
        for (int j = 0; j < 36; ++j) {
          const int isEmpty = kJointTorsionTable[s][c][i][j] == 0.0f ? 1 : 0;
          empty += isEmpty;
          ASSERT_EQ(IsRareTorsionBinSS(type, Centre(i), Centre(j), ss, pre), isEmpty)
              << s << " " << c << " " << i << " " << j;
        }
      }
    }
  }
  for (int c = 0; c < 20; ++c) {
    for (int i = 0; i < 36; ++i) {
      for (int j = 0; j < 36; ++j) {
        ASSERT_EQ(IsRareTorsionBin(c, Centre(i), Centre(j)),
                  kResidueTorsionTable[c][i][j] == 0.0f ? 1 : 0);
      }
    }
  }
  // Real statistics leave whole regions unvisited.
  EXPECT_GT(empty, 1000);
}

TEST(BuildRareBinMasks, DefaultFractionOnFirstUseAndRebuiltForAnotherOne) {
  const testing::StartUpEnergyTables state;  // masks and switches as at start-up
  // The default 0.0005 marks more than the empty bins of a well-filled slice.
  int rare = 0, emptyBins = 0;
  for (int i = 0; i < 36; ++i) {
    for (int j = 0; j < 36; ++j) {
      rare += IsRareTorsionBin(kAla, Centre(i), Centre(j));
      emptyBins += kResidueTorsionTable[kAla][i][j] == 0.0f ? 1 : 0;
    }
  }
  EXPECT_GT(rare, emptyBins);
  BuildRareBinMasks(0.0);
  int rareAtZero = 0;
  for (int i = 0; i < 36; ++i) {
    for (int j = 0; j < 36; ++j) rareAtZero += IsRareTorsionBin(kAla, Centre(i), Centre(j));
  }
  EXPECT_EQ(rareAtZero, emptyBins);
}

// Fraction of a residue-table slice within a phi, psi window (degrees).
double Mass(const float (&slice)[36][36], double phiLow, double phiHigh, double psiLow,
            double psiHigh) {
  double sum = 0.0;
  for (int i = 0; i < 36; ++i) {
    for (int j = 0; j < 36; ++j) {
      const double phi = -175.0 + 10.0 * i, psi = -175.0 + 10.0 * j;
      if (phi > phiLow && phi < phiHigh && psi > psiLow && psi < psiHigh) sum += slice[i][j];
    }
  }
  return sum;
}

TEST(TorsionTables, PropertiesOfRealStatistics) {
  for (int c = 0; c < 20; ++c) {
    double sum = 0.0;
    for (const auto& row : kResidueTorsionTable[c]) {
      for (float v : row) sum += v;
    }
    EXPECT_NEAR(sum, 1.0, 1e-4) << c;
  }
  for (int s = 0; s < 3; ++s) {
    for (int c = 0; c < 21; ++c) {
      double joint = 0.0, energy = 0.0, phi = 0.0, psi = 0.0;
      for (int i = 0; i < 36; ++i) {
        phi += kPhiTable[s][c][i];
        psi += kPsiTable[s][c][i];
        for (int j = 0; j < 36; ++j) {
          joint += kJointTorsionTable[s][c][i][j];
          energy += kTorsionEnergyTable[s][c][i][j];
          EXPECT_LE(kTorsionEnergyTable[s][c][i][j], 0.0f);
        }
      }
      SCOPED_TRACE(::testing::Message() << "ss " << s << " class " << c);
      EXPECT_NEAR(joint, 1.0, 1e-4);
      EXPECT_NEAR(energy, -1.0, 1e-4);
      EXPECT_NEAR(phi, 1.0, 1e-6);
      EXPECT_NEAR(psi, 1.0, 1e-6);
    }
  }
  // The alpha basin and the beta region hold most of every residue type but
  // glycine; glycine alone visits positive phi often; proline's phi stays
  // near -65 degrees.
  for (int c = 1; c < 20; ++c) {
    const auto& slice = kResidueTorsionTable[c];
    const double alpha = Mass(slice, -160, -20, -120, 50);
    const double beta = Mass(slice, -180, -45, 50, 180);
    EXPECT_GT(alpha + beta, 0.8) << c;
    EXPECT_LT(Mass(slice, 0, 180, -180, 180), 0.15) << c;
  }
  EXPECT_GT(Mass(kResidueTorsionTable[kGly], 0, 180, -180, 180), 0.3);
  EXPECT_GT(Mass(kResidueTorsionTable[kPro], -100, -40, -180, 180), 0.9);
  EXPECT_LT(Mass(kResidueTorsionTable[kAla], -100, -40, -180, 180), 0.9);
  // Helix residues peak in the alpha basin, strand residues in the beta one.
  EXPECT_GT(Mass(kResidueTorsionTable[kAla], -100, -40, -70, -10), 0.3);
  double helixPeak = -1.0, strandPeak = -1.0;
  int hi = 0, hj = 0, si = 0, sj = 0;
  for (int i = 0; i < 36; ++i) {
    for (int j = 0; j < 36; ++j) {
      if (kJointTorsionTable[2][kAla][i][j] > helixPeak) {
        helixPeak = kJointTorsionTable[2][kAla][i][j];
        hi = i, hj = j;
      }
      if (kJointTorsionTable[1][kVal][i][j] > strandPeak) {
        strandPeak = kJointTorsionTable[1][kVal][i][j];
        si = i, sj = j;
      }
    }
  }
  EXPECT_TRUE(hi >= 10 && hi <= 12 && hj >= 12 && hj <= 14) << hi << " " << hj;
  EXPECT_TRUE(si >= 4 && si <= 7 && sj >= 29 && sj <= 32) << si << " " << sj;
}

// Every entry of the phi, psi and energy tables from the joint table, by the
// tables' method: the phi and psi tables are its marginals; the energy
// table is minus it smoothed once with the periodic kernel (1 2 1)^T (1 2 1)
// / 16 and normalised (the kernel keeps the sum at 1).
TEST(TorsionTables, MarginalsAndSmoothedEnergyOfTheJointTable) {
  const double kernel[3] = {0.25, 0.5, 0.25};
  for (int s = 0; s < 3; ++s) {
    for (int c = 0; c < 21; ++c) {
      SCOPED_TRACE(::testing::Message() << "ss " << s << " class " << c);
      const auto& joint = kJointTorsionTable[s][c];
      for (int i = 0; i < 36; ++i) {
        double phi = 0.0, psi = 0.0;
        for (int j = 0; j < 36; ++j) {
          phi += joint[i][j];
          psi += joint[j][i];
          double smoothed = 0.0;
          for (int di = -1; di <= 1; ++di) {
            for (int dj = -1; dj <= 1; ++dj) {
              const double p = joint[(i + di + 36) % 36][(j + dj + 36) % 36];
              smoothed += kernel[di + 1] * kernel[dj + 1] * p;
            }
          }
          ASSERT_NEAR(kTorsionEnergyTable[s][c][i][j], -smoothed, 1e-6 * smoothed + 1e-9)
              << i << " " << j;
        }
        ASSERT_NEAR(kPhiTable[s][c][i], phi, 1e-6 * phi + 1e-9) << i;
        ASSERT_NEAR(kPsiTable[s][c][i], psi, 1e-6 * psi + 1e-9) << i;
      }
    }
  }
}

TEST(ProfileTorsionEnergy, WeightsTheTypesByTheProfileRow) {
  const testing::StartUpEnergyTables tables;  // no profile before and after
  const double phi = Degrees(-63), psi = Degrees(-41);
  EXPECT_EQ(ProfileTorsionEnergy(kAla, 0, phi, psi, 'H', 0), TorsionEnergy(kAla, phi, psi, 'H', 0));

  testing::TempDir dir;
  const std::string path = dir.File("profile.txt");
  // Position 1: GLY 0.25, ALA 0.5, VAL 0.25; the profile ends there.
  testing::WritePlain(path,
                      "SIZE : 1\n"
                      "PROB : 1 A 1 0 0 0 0 2 0 0 0 0 0 0 0 0 0 0 0 1 0 0\n");
  ASSERT_EQ(ReadResidueProbabilityFile(path.c_str(), 0.0, 0), 1);
  const double weighted = 0.25 * TorsionEnergy(kGly, phi, psi, 'H', 0) +
                          0.5 * TorsionEnergy(kAla, phi, psi, 'H', 0) +
                          0.25 * TorsionEnergy(kVal, phi, psi, 'H', 0);
  EXPECT_NEAR(ProfileTorsionEnergy(kPro, 0, phi, psi, 'H', 0), weighted, 1e-12);
  EXPECT_EQ(ProfileTorsionEnergy(kPro, 0, phi, psi, 'H', 1), TorsionEnergy(kPro, phi, psi, 'H', 1));
  EXPECT_EQ(ProfileTorsionEnergy(kPro, 1, phi, psi, 'H', 0), TorsionEnergy(kPro, phi, psi, 'H', 0));
  EXPECT_EQ(ProfileTorsionEnergy(kPro, 5, phi, psi, 'H', 0), TorsionEnergy(kPro, phi, psi, 'H', 0));
}

using testing::AtomSpec;
using testing::MakeChain;

TEST(ResidueBackboneTorsions, NeighboursByResidueNumberOnly) {
  const AtomSpec specs[] = {
      {" N  ", "ALA", 1, ' ', 0.0, 0.0, 0.0},
      {" CA ", "ALA", 1, ' ', 1.46, 0.0, 0.0},
      {" C  ", "ALA", 1, ' ', 2.0, 1.4, 0.0},
      {" N  ", "GLY", 2, ' ', 3.3, 1.5, 0.4},
      {" CA ", "GLY", 2, ' ', 3.9, 2.8, 0.6},
      {" C  ", "GLY", 2, ' ', 5.4, 2.7, 0.2},
      {" N  ", "SER", 3, ' ', 6.0, 3.9, 0.1},
      {" C  ", "SER", 3, ' ', 7.5, 4.1, 0.5},
      // Residues 10 and 12, far apart but for the numbers also not adjacent.
      {" N  ", "LEU", 10, ' ', 20.0, 0.0, 0.0},
      {" CA ", "LEU", 10, ' ', 21.4, 0.3, 0.0},
      {" C  ", "LEU", 10, ' ', 22.0, 1.6, 0.5},
      {" N  ", "LYS", 12, ' ', 23.2, 1.8, 0.9},
      {" CA ", "LYS", 12, ' ', 23.9, 3.0, 1.2},
      {" C  ", "LYS", 12, ' ', 25.3, 2.8, 1.0},
  };
  auto chain = MakeChain(specs);
  const double* atom[14];
  int k = 0;
  for (const Atom* a = chain->firstAtom; a != nullptr; a = a->next) atom[k++] = a->coord;
  double phi = 0, psi = 0, omega = 0;

  EXPECT_EQ(ResidueBackboneTorsions(chain.get(), 1, &phi, &psi, &omega), 1);
  EXPECT_EQ(phi, 999.9);
  EXPECT_NEAR(psi, testing::ReferenceDihedral(atom[0], atom[1], atom[2], atom[3]), 1e-12);
  EXPECT_NEAR(omega, testing::ReferenceDihedral(atom[1], atom[2], atom[3], atom[4]), 1e-12);

  // Residue 3 has no CA, so residue 2 gets psi but no omega.
  EXPECT_EQ(ResidueBackboneTorsions(chain.get(), 2, &phi, &psi, &omega), 1);
  EXPECT_NEAR(phi, testing::ReferenceDihedral(atom[2], atom[3], atom[4], atom[5]), 1e-12);
  EXPECT_NEAR(psi, testing::ReferenceDihedral(atom[3], atom[4], atom[5], atom[6]), 1e-12);
  EXPECT_EQ(omega, 999.9);

  EXPECT_EQ(ResidueBackboneTorsions(chain.get(), 3, &phi, &psi, &omega), 0);
  EXPECT_EQ(phi, 999.9);
  EXPECT_EQ(psi, 999.9);
  EXPECT_EQ(omega, 999.9);

  for (int r : {10, 12}) {
    SCOPED_TRACE(r);
    EXPECT_EQ(ResidueBackboneTorsions(chain.get(), r, &phi, &psi, &omega), 0);
    EXPECT_EQ(phi, 999.9);
    EXPECT_EQ(psi, 999.9);
  }
  EXPECT_EQ(ResidueBackboneTorsions(chain.get(), 7, &phi, &psi, &omega), 0);
}

}  // namespace
}  // namespace pelorvaine
