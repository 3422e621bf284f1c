// Tests of the backbone geometry report: whole texts of small planar chains
// whose angles and lengths are known by construction, the flags and the
// count, and the stored torsion energy.
#include "energy/backbone_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "energy/torsions.h"
#include "pdb/chain.h"
#include "pdb/containers.h"
#include "tests/energy/backbone_builder.h"
#include "tests/energy/potential_fixture.h"
#include "tests/pdb/real_chain_fixture.h"
#include "tests/support/captured_output.h"
#include "tests/support/reference_dihedral.h"

namespace pelorvaine {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct ResidueSpec {
  const char* name;
  short number;
  double cnLength = 1.329;  // to the next residue's N
};

// A planar backbone: every bond angle 120 degrees, bonds alternating +30 and
// -30 degrees from the x axis (all torsions trans), O on the outer bisector
// at C. directions overrides the bond directions (degrees) from the start.
std::unique_ptr<Chain> PlanarChain(const std::vector<ResidueSpec>& residues,
                                   std::vector<double> directions = {}) {
  auto chain = std::make_unique<Chain>();
  chain->chainID = 'A';
  double pos[3] = {0.0, 0.0, 0.0};
  size_t bond = 0;
  auto step = [&](double length) {
    const double degrees = bond < directions.size() ? directions[bond] : (bond % 2 ? -30.0 : 30.0);
    ++bond;
    pos[0] += length * std::cos(degrees * kPi / 180.0);
    pos[1] += length * std::sin(degrees * kPi / 180.0);
  };
  auto add = [&](const char* atom, const ResidueSpec& r, const double* at) {
    chain->AppendAtom(new Atom(at[0], at[1], at[2], atom, r.name, r.number, ' '));
  };
  for (const ResidueSpec& r : residues) {
    add(" N  ", r, pos);
    step(1.458);
    const double ca[3] = {pos[0], pos[1], pos[2]};
    add(" CA ", r, pos);
    step(1.525);
    const double c[3] = {pos[0], pos[1], pos[2]};
    add(" C  ", r, pos);
    step(r.cnLength);
    double out[3];
    double norm = 0.0;
    for (int k = 0; k < 3; ++k) {
      out[k] = (c[k] - ca[k]) / 1.525 + (c[k] - pos[k]) / r.cnLength;
      norm += out[k] * out[k];
    }
    double o[3];
    for (int k = 0; k < 3; ++k) o[k] = c[k] + 1.231 * out[k] / std::sqrt(norm);
    add(" O  ", r, o);
  }
  return chain;
}

std::string Report(Chain* chain, int flags, int geometry, int* count = nullptr) {
  testing::CapturedOutput out(stdout);
  const int n = BackboneGeometryReport(chain, flags, geometry);
  if (count != nullptr) *count = n;
  return out.Release();
}

const std::string kDashes(51, '-');
const std::string kWideDashes(156, '-');
const std::string kHeader =
    kDashes + "\nChain A       PHI      PSI     OMEGA    Energy    \n" + kDashes + "\n";
const std::string kWideHeader =
    kWideDashes +
    "\nChain A       PHI      PSI     OMEGA    Energy        N-CA-C   N-CA    CA-C-N   CA-C    "
    "C-N-CA   C-N     CA-C-O   C-O     O-C-N    CA-CA-CA CA-CA    CHI   \n" +
    kWideDashes + "\n";
const std::string kNoFlags(49, ' ');

TEST(BackboneGeometryReport, OneResidue) {
  const testing::StartUpEnergyTables state;  // rare-bin masks as at start-up
  auto chain = PlanarChain({{"ALA", 1}});
  int count = -1;
  EXPECT_EQ(Report(chain.get(), 1, 1, &count),
            kWideHeader +
                "ALA    1  C  999.900  999.900  999.900            0"
                "    120.000  1.458   999.900  1.525   999.900  0.000   120.000  1.231   999.900"
                "   999.900  0.000   999.900" +
                kNoFlags + "\n");
  EXPECT_EQ(count, 0);
  ASSERT_NE(chain->stats, nullptr);
  EXPECT_EQ(chain->stats->TE, 0.0);
  EXPECT_EQ(Report(chain.get(), 0, 0),
            kHeader + "ALA    1  C  999.900  999.900  999.900            0\n");
}

// The middle residue is of a type without torsion statistics: its energy is
// 0 although both of its angles are defined. CA-CA and CA-CA-CA worked out
// by hand: 3.825 and 155.026.
TEST(BackboneGeometryReport, ThreeResiduesWithGeometry) {
  const testing::StartUpEnergyTables state;  // rare-bin masks as at start-up
  auto chain = PlanarChain({{"ALA", 1}, {"UNK", 2}, {"ALA", 3}});
  EXPECT_EQ(Report(chain.get(), 0, 1),
            kWideHeader +
                "ALA    1  C  999.900  180.000  180.000            0"
                "    120.000  1.458   120.000  1.525   120.000  1.329   120.000  1.231   120.000"
                "   999.900  3.825   999.900\n"
                "UNK    2  C  180.000  180.000  180.000            0"
                "    120.000  1.458   120.000  1.525   120.000  1.329   120.000  1.231   120.000"
                "   155.026  3.825   999.900\n"
                "ALA    3  C  180.000  999.900  999.900            0"
                "    120.000  1.458   999.900  1.525   999.900  0.000   120.000  1.231   999.900"
                "   999.900  0.000   999.900\n");
  EXPECT_EQ(chain->stats->TE, 0.0);
}

TEST(BackboneGeometryReport, CisPeptideFlagAndUndefinedOmega) {
  const testing::StartUpEnergyTables state;  // rare-bin masks as at start-up
  // The second residue's CA turned to the side of the first one's.
  auto chain = PlanarChain({{"ALA", 1}, {"ALA", 2}}, {30, -30, 30, 90, 30, -30});
  BuildRareBinMasks(0.0);  // only empty bins: none near the trans angles here
  EXPECT_EQ(Report(chain.get(), 1, 0),
            kHeader + "ALA    1  C  999.900  180.000    0.000            0" + std::string(37, ' ') +
                "   ++ Cis ++\n"
                "ALA    2  C  180.000  999.900  999.900            0" +
                kNoFlags + "\n");
}

// The Cis flag marks peptide bonds turned less than 90 degrees from cis:
// omega 60 and -85 are flagged, 95 and 180 are not.
TEST(BackboneGeometryReport, CisFlagBelowNinetyDegrees) {
  const testing::StartUpEnergyTables state;  // rare-bin masks as at start-up
  BuildRareBinMasks(0.0);  // only empty bins: none near these torsions
  for (double omega : {60.0, -85.0, 95.0, 180.0}) {
    SCOPED_TRACE(omega);
    auto chain = testing::BuildBackbone({{-70.0, 140.0, omega}, {-70.0, 140.0, 180.0}});
    const std::string first = Report(chain.get(), 1, 0).substr(kHeader.size());
    EXPECT_EQ(first.find("++ Cis ++") < first.find('\n'), std::fabs(omega) < 90.0) << first;
  }
}

TEST(BackboneGeometryReport, AdjacencyByResidueNumbers) {
  const testing::StartUpEnergyTables state;  // rare-bin masks as at start-up
  auto gap = PlanarChain({{"ALA", 10}, {"ALA", 12}});
  EXPECT_EQ(Report(gap.get(), 0, 0), kHeader +
                                         "ALA   10  C  999.900  999.900  999.900            0\n"
                                         "ALA   12  C  999.900  999.900  999.900            0\n");
  // A 3 A peptide bond between numbers 10 and 11 still counts; CA-CA 5.181
  // by hand.
  auto stretched = PlanarChain({{"ALA", 10, 3.0}, {"ALA", 11}});
  EXPECT_EQ(Report(stretched.get(), 0, 1),
            kWideHeader +
                "ALA   10  C  999.900  180.000  180.000            0"
                "    120.000  1.458   120.000  1.525   120.000  3.000   120.000  1.231   120.000"
                "   999.900  5.181   999.900\n"
                "ALA   11  C  180.000  999.900  999.900            0"
                "    120.000  1.458   999.900  1.525   999.900  0.000   120.000  1.231   999.900"
                "   999.900  0.000   999.900\n");
}

// On a real chain: the count of inner residues with a rare pair and the
// stored energy against a sum worked out here from the atoms; the file's TE
// adds up its chains'.
TEST(BackboneGeometryReport, RealChainCountAndEnergy) {
  const testing::StartUpEnergyTables state;  // rare-bin masks as at start-up
  auto chain = testing::ReadExampleChain("1hpv_A.pdb");
  ASSERT_TRUE(chain) << "cannot read examples/1hpv_A.pdb";
  BuildRareBinMasks(0.05);
  int count = -1;
  const std::string text = Report(chain.get(), 1, 1, &count);
  const unsigned n = chain->ResidueCount(false);
  double energy = 0.0;
  int rare = 0;
  for (unsigned i = 1; i + 1 < n; ++i) {
    const Residue* before = chain->GetResidue(i - 1);
    const Residue* r = chain->GetResidue(i);
    const Residue* after = chain->GetResidue(i + 1);
    double phi, psi;
    testing::ReferenceTorsions(before, r, after, &phi, &psi);
    const int pre = after->residueType == 12 ? 1 : 0;
    energy += TorsionEnergy(r->residueType, phi, psi, r->ssCode, pre);
    rare += IsRareTorsionBinSS(r->residueType, phi, psi, r->ssCode, pre);
  }
  EXPECT_GT(rare, 0);
  EXPECT_EQ(count, rare);
  // Scored by the three-state letters.
  for (unsigned i = 0; i < n; ++i) {
    EXPECT_NE(std::strchr("HEC", chain->GetResidue(i)->ssCode), nullptr) << i;
  }
  ASSERT_NE(chain->stats, nullptr);
  EXPECT_NEAR(chain->stats->TE, energy, 1e-9);
  EXPECT_LT(energy, 0.0);
  // One row per residue under the three header lines.
  EXPECT_EQ(static_cast<unsigned>(std::count(text.begin(), text.end(), '\n')), n + 3);

  PDB pdb;
  pdb.AppendChain(PlanarChain({{"ALA", 1}}).release());
  pdb.AppendChain(chain.release());
  testing::CapturedOutput out(stdout);
  EXPECT_EQ(PdbBackboneGeometryReport(&pdb, 1, 0), rare);
  out.Release();
  ASSERT_NE(pdb.stats, nullptr);
  EXPECT_NEAR(pdb.stats->TE, energy, 1e-9);
}

TEST(BackboneGeometryReport, EmptyChainPrintsNothing) {
  const testing::StartUpEnergyTables state;  // rare-bin masks as at start-up
  Chain chain;
  int count = -1;
  EXPECT_EQ(Report(&chain, 1, 1, &count), "");
  EXPECT_EQ(count, 0);
  ASSERT_NE(chain.stats, nullptr);
  EXPECT_EQ(chain.stats->TE, 0.0);
}

}  // namespace
}  // namespace pelorvaine
