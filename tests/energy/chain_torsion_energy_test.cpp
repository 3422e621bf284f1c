// Tests of the chain-level torsion energies on a real chain, against sums
// worked out here from the atoms with the torsion potential's own lookup.
#include "energy/chain_torsion_energy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "energy/residue_profile.h"
#include "energy/torsions.h"
#include "pdb/chain.h"
#include "pdb/containers.h"
#include "tests/energy/perturbed_chains.h"
#include "tests/energy/potential_fixture.h"
#include "tests/pdb/real_chain_fixture.h"
#include "tests/support/reference_dihedral.h"

namespace pelorvaine {
namespace {

// Energy of inner residue i from its atoms; type -1 takes the residue's own.
double InnerEnergy(Chain* chain, unsigned i, int type = -1) {
  const Residue* before = chain->GetResidue(i - 1);
  const Residue* r = chain->GetResidue(i);
  const Residue* after = chain->GetResidue(i + 1);
  double phi, psi;
  testing::ReferenceTorsions(before, r, after, &phi, &psi);
  return TorsionEnergy(type < 0 ? r->residueType : type, phi, psi, r->ssCode,
                       after->residueType == 12 ? 1 : 0);
}

double InnerSum(Chain* chain, int type = -1) {
  const unsigned n = chain->ResidueCount(false);
  double sum = 0.0;
  for (unsigned i = 1; i + 1 < n; ++i) sum += InnerEnergy(chain, i, type);
  return sum;
}

std::unique_ptr<Chain> RealChain() { return testing::ReadExampleChain("1hpv_A.pdb"); }

TEST(ChainTorsionEnergy, SumOverTheResidues) {
  const testing::StartUpEnergyTables state;  // no profile, start-up switches
  auto chain = RealChain();
  ASSERT_TRUE(chain) << "cannot read examples/1hpv_A.pdb";
  const double total = ChainTorsionEnergy(chain.get(), 0);
  // Scored by the three-state letters.
  for (unsigned i = 0; i < chain->ResidueCount(false); ++i) {
    EXPECT_NE(std::strchr("HEC", chain->GetResidue(i)->ssCode), nullptr) << i;
  }
  const double expected = InnerSum(chain.get());
  EXPECT_LT(expected, 0.0);
  EXPECT_NEAR(total, expected, 1e-9);
  ASSERT_NE(chain->stats, nullptr);
  EXPECT_EQ(chain->stats->TE, total);
  EXPECT_EQ(chain->stats->firstMask, 0u);

  // Recomputed from the atoms, the same on a chain without gaps, with the
  // shares in the residues and none for the two ends.
  const double byResidue = ChainTorsionEnergyByResidue(chain.get(), 0);
  EXPECT_NEAR(byResidue, expected, 1e-9);
  const unsigned n = chain->ResidueCount(false);
  double shares = 0.0;
  for (unsigned i = 0; i < n; ++i) shares += chain->GetResidue(i)->torsionEnergy;
  EXPECT_NEAR(shares, byResidue, 1e-9);
  EXPECT_EQ(chain->GetResidue(0)->torsionEnergy, 0.0);
  EXPECT_EQ(chain->GetResidue(n - 1)->torsionEnergy, 0.0);
}

// A profile of glycine at the odd positions and alanine at the even ones
// (from 1) weighs every residue as the type of its own position, except
// those that a proline follows.
TEST(ChainTorsionEnergy, ProfileWeighting) {
  const testing::StartUpEnergyTables state;  // no profile, start-up switches
  auto chain = RealChain();
  ASSERT_TRUE(chain) << "cannot read examples/1hpv_A.pdb";
  const unsigned n = chain->ResidueCount(false);
  testing::TempDir dir;
  std::string text = "SIZE : " + std::to_string(n) + "\n";
  for (unsigned p = 1; p <= n; ++p) {
    text += "PROB : " + std::to_string(p) +
            (p % 2 ? " G 1 0 0 0 0 0" : " A 0 0 0 0 0 1") + " 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
  }
  testing::WritePlain(dir.File("profile"), text);
  ASSERT_EQ(ReadResidueProbabilityFile(dir.File("profile").c_str(), 0.0, 0), 1);
  const double total = ChainTorsionEnergy(chain.get(), 1);
  double expected = 0.0;
  for (unsigned i = 1; i + 1 < n; ++i) expected += InnerEnergy(chain.get(), i, i % 2 ? 5 : 0);
  EXPECT_NEAR(total, expected, 1e-9);
  EXPECT_GT(std::fabs(total - InnerSum(chain.get())), 1e-3);
  EXPECT_GT(std::fabs(total - InnerSum(chain.get(), 0)), 1e-3);
}

// Residue 50 renumbered so that it does not follow 49 by number: the
// residues on either side of the junction lose their energy here, although
// their peptide bond is intact. Numbers 50 and up moved by one leave a gap;
// residue 50 numbered 49A and the rest moved back by one leave none.
TEST(ChainTorsionEnergyByResidue, ResiduesThatDoNotFollowByNumber) {
  const struct {
    const char* what;
    int shift;  // of the numbers from 50 on
    char code;  // of residue 50
  } cases[] = {{"a gap in the numbering", 1, ' '}, {"an insertion code", -1, 'A'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::StartUpEnergyTables state;  // no profile, start-up switches
    auto chain = RealChain();
    ASSERT_TRUE(chain) << "cannot read examples/1hpv_A.pdb";
    chain->AssignResidues(true, true);
    unsigned at = 0;
    while (chain->GetResidue(at)->firstAtom->resSeq != 50) ++at;
    ChainTorsionEnergy(chain.get(), 0);
    const double full = InnerSum(chain.get());
    const double lost = InnerEnergy(chain.get(), at - 1) + InnerEnergy(chain.get(), at);
    for (Atom* atom = chain->firstAtom; atom != nullptr; atom = atom->next) {
      if (atom->resSeq == 50) atom->iCode = c.code;
      if (atom->resSeq >= 50) atom->resSeq = static_cast<short>(atom->resSeq + c.shift);
    }
    const double total = ChainTorsionEnergyByResidue(chain.get(), 0);
    EXPECT_NEAR(total, full - lost, 1e-9);
    EXPECT_EQ(chain->GetResidue(at - 1)->torsionEnergy, 0.0);
    EXPECT_EQ(chain->GetResidue(at)->torsionEnergy, 0.0);
    EXPECT_NE(chain->GetResidue(at + 1)->torsionEnergy, 0.0);
  }
}

// A residue type without torsion statistics adds nothing.
TEST(ChainTorsionEnergy, TypesWithoutStatisticsAddNothing) {
  const testing::StartUpEnergyTables state;  // no profile, start-up switches
  auto source = RealChain();
  ASSERT_TRUE(source) << "cannot read examples/1hpv_A.pdb";
  Chain renamed;
  renamed.chainID = source->chainID;
  for (const Atom* a = source->firstAtom; a != nullptr; a = a->next) {
    const bool unknown = a->resSeq == 30 || a->resSeq == 31;
    renamed.AppendAtom(
        new Atom(a->coord, a->name, unknown ? "UNK" : a->resName, a->resSeq, a->iCode));
  }
  ChainTorsionEnergy(source.get(), 0);
  source->AssignResidues(true, true);
  unsigned at = 0;
  while (source->GetResidue(at)->firstAtom->resSeq != 30) ++at;
  ASSERT_NE(source->GetResidue(at + 2)->residueType, 12);
  const double expected =
      InnerSum(source.get()) - InnerEnergy(source.get(), at) - InnerEnergy(source.get(), at + 1);
  EXPECT_NEAR(ChainTorsionEnergy(&renamed, 0), expected, 1e-9);
  EXPECT_NEAR(ChainTorsionEnergyByResidue(&renamed, 0), expected, 1e-9);
  EXPECT_EQ(renamed.GetResidue(at)->torsionEnergy, 0.0);
}

// The native chains sit in the populated regions of the torsion statistics;
// their mirror images (every torsion of the opposite sign, left-handed
// helices) and copies with every atom moved by up to 0.5 A do not.
TEST(ChainTorsionEnergy, NativeChainsBelowTheirMirrorImagesAndJitteredCopies) {
  const testing::StartUpEnergyTables state;  // no profile, start-up switches
  for (const char* name : {"1hpv_A.pdb", "1hpv_B.pdb"}) {
    SCOPED_TRACE(name);
    auto native = testing::ReadExampleChain(name);
    ASSERT_TRUE(native) << "cannot read examples/" << name;
    const double energy = ChainTorsionEnergy(native.get(), 0);
    EXPECT_LT(energy, -1.0);  // a slice sums to -1: about 0.01 a residue
    EXPECT_LT(energy, 5.0 * ChainTorsionEnergy(testing::MirrorImage(*native).get(), 0));
    EXPECT_LT(energy, 2.0 * ChainTorsionEnergy(testing::JitteredCopy(*native, 0.5, 1).get(), 0));
    EXPECT_LT(energy, 2.0 * ChainTorsionEnergyByResidue(
                                testing::JitteredCopy(*native, 0.5, 2).get(), 0));
  }
}

TEST(PdbTorsionEnergy, SumOfTheChains) {
  const testing::StartUpEnergyTables state;  // no profile, start-up switches
  auto first = RealChain();
  auto second = testing::ReadExampleChain("1hpv_B.pdb");
  ASSERT_TRUE(first && second) << "cannot read examples/1hpv_A.pdb and 1hpv_B.pdb";
  const double a = ChainTorsionEnergyByResidue(first.get(), 0);
  const double b = ChainTorsionEnergyByResidue(second.get(), 0);
  PDB pdb;
  pdb.AppendChain(first.release());
  pdb.AppendChain(second.release());
  EXPECT_NEAR(PdbTorsionEnergy(&pdb, 0), a + b, 1e-12);
  ASSERT_NE(pdb.stats, nullptr);
  EXPECT_NEAR(pdb.stats->TE, a + b, 1e-12);
}

}  // namespace
}  // namespace pelorvaine
