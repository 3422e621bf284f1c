// Tests of backbone hydrogen bonds: energies on hand-placed atoms, the
// candidate rules of the build, table lookups and the stored sums.
#include "energy/hbonds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "energy/hbond_tables.h"
#include "energy/secondary_structure.h"
#include "pdb/chain.h"
#include "tests/energy/backbone_builder.h"
#include "tests/energy/perturbed_chains.h"
#include "tests/energy/potential_fixture.h"
#include "tests/pdb/real_chain_fixture.h"

namespace pelorvaine {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTheta0 = 110.0 * kPi / 180.0;

// Acceptor residue 1 (CA, C, O) with O at the origin and C on -x, CA in the
// z = 0 plane; donor residue donorSeq whose N sits at n and whose amide H is
// set by hand to h.
struct HandPlacedBond {
  std::unique_ptr<Chain> chain = std::make_unique<Chain>();
  Atom* o = nullptr;
  Atom* n = nullptr;

  HandPlacedBond(const double nAt[3], const double h[3], short donorSeq = 3) {
    chain->AppendAtom(new Atom(-1.9, 1.2, 0.0, " CA ", "ALA", 1, ' '));
    chain->AppendAtom(new Atom(-1.23, 0.0, 0.0, " C  ", "ALA", 1, ' '));
    o = new Atom(0.0, 0.0, 0.0, " O  ", "ALA", 1, ' ');
    chain->AppendAtom(o);
    n = new Atom(nAt, " N  ", "ALA", donorSeq, ' ');
    chain->AppendAtom(n);
    chain->AssignResidues(true, true);
    Residue* donor = n->residue;
    for (int k = 0; k < 3; ++k) donor->amideH[k] = h[k];
    donor->hasAmideH = 1;
  }
  HBondRecord* Make() const { return MakeBackboneHBond(n, o, Chain::Distance(n, o)); }
};

TEST(HBondEnergies, ElectrostaticAndPotentialOnHandPlacedAtoms) {
  const testing::StartUpEnergyTables state;  // strong bonds only, before and after
  const double n[3] = {3.0, 0.0, 0.0}, h[3] = {2.0, 0.0, 0.0};
  HandPlacedBond bond(n, h);
  std::unique_ptr<HBondRecord> record(bond.Make());
  ASSERT_NE(record, nullptr);
  // 27.888 (1/3 + 1/3.23 - 1/2 - 1/4.23)
  EXPECT_NEAR(record->energyElectrostatic, -2.6069, 5e-5);
  EXPECT_EQ(record->energy, record->energyElectrostatic);
  EXPECT_EQ(record->isElectrostaticBond, 1);
  EXPECT_DOUBLE_EQ(record->distanceHO, 2.0);
  EXPECT_NEAR(record->angleCOH, kPi, 1e-12);
  EXPECT_NEAR(record->angleNHO, kPi, 1e-12);
  EXPECT_NEAR(HBondPotentialEnergy(record.get()), -2.52, 1e-9);
  EXPECT_NEAR(record->radialTerm, -2.8, 1e-9);
  EXPECT_NEAR(record->angularTerm, 0.9, 1e-12);
  EXPECT_NEAR(record->donorAngleTerm, 1.0, 1e-12);
  EXPECT_EQ(record->isPotentialBond, 1);
}

// H at 2 A from O, at angle alpha from the O=C axis in the peptide plane
// (psi = alpha) and lifted out of it by omega; N 1 A behind H.
TEST(HBondEnergies, AcceptorFactorBranches) {
  const double k2 = std::cos(kTheta0) * std::cos(kTheta0);
  const double k1 = 0.9 / std::pow(std::cos(kTheta0), 6);
  const struct {
    double alphaDeg, omegaDeg, factor;
  } cases[] = {
      {30.0, 0.0, 0.9 + 0.1 * std::sin(2.0 * 30.0 * kPi / 180.0)},
      {20.0, 25.0, std::cos(25.0 * kPi / 180.0) * (0.9 + 0.1 * std::sin(40.0 * kPi / 180.0))},
      {100.0, 0.0, k1 * std::pow(k2 - std::pow(std::cos(100.0 * kPi / 180.0), 2), 3)},
      {115.0, 0.0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alphaDeg);
    const double a = c.alphaDeg * kPi / 180.0, w = c.omegaDeg * kPi / 180.0;
    const double dir[3] = {std::cos(a) * std::cos(w), std::sin(a) * std::cos(w), std::sin(w)};
    const double h[3] = {2.0 * dir[0], 2.0 * dir[1], 2.0 * dir[2]};
    const double n[3] = {3.0 * dir[0], 3.0 * dir[1], 3.0 * dir[2]};
    HandPlacedBond bond(n, h);
    // Built by hand: some of these arrangements are repulsive, and only the
    // potential is asked for.
    auto record = std::make_unique<HBondRecord>();
    InitHBondRecord(record.get(), bond.o->residue->ca, bond.o->residue->c, bond.o, h, bond.n);
    record->distanceNO = 3.0;
    record->angleNHO = kPi;
    HBondPotentialEnergy(record.get());
    EXPECT_NEAR(record->inPlaneDeviation, a, 1e-9);
    EXPECT_NEAR(record->outOfPlaneAngle, w, 1e-9);
    EXPECT_NEAR(record->angularTerm, c.factor, 1e-9);
    EXPECT_NEAR(record->energyPotential, -2.8 * c.factor, 1e-9);
    EXPECT_EQ(record->isPotentialBond, c.factor > 0.0 ? 1 : 0);
  }
}

// Electrostatic energy of the in-line arrangement with N at distance d from
// O (H 1 A closer), worked out independently of the program.
double InLineEnergy(double d) {
  return 27.888 * (1.0 / d + 1.0 / (d - 1.0 + 1.23) - 1.0 / (d - 1.0) - 1.0 / (d + 1.23));
}

// The N...O distance of the in-line arrangement with the given energy.
double DistanceForEnergy(double energy) {
  double lo = 2.0, hi = 20.0;  // the energy rises with the distance
  for (int k = 0; k < 200; ++k) {
    const double mid = 0.5 * (lo + hi);
    (InLineEnergy(mid) < energy ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

// Chain of an acceptor residue (CA, C, O as above) and a donor residue whose
// amide H comes from the residue before it, all on the x axis: N at nx.
std::unique_ptr<Chain> InLinePair(double nx, short acceptorSeq, short donorSeq,
                                  const char* donorName = "ALA") {
  auto chain = std::make_unique<Chain>();
  chain->AppendAtom(new Atom(-1.9, 1.2, 0.0, " CA ", "ALA", acceptorSeq, ' '));
  chain->AppendAtom(new Atom(-1.23, 0.0, 0.0, " C  ", "ALA", acceptorSeq, ' '));
  chain->AppendAtom(new Atom(0.0, 0.0, 0.0, " O  ", "ALA", acceptorSeq, ' '));
  chain->AppendAtom(new Atom(nx + 1.33, 0.0, 0.0, " C  ", "GLY", donorSeq - 1, ' '));
  chain->AppendAtom(new Atom(nx + 2.56, 0.0, 0.0, " O  ", "GLY", donorSeq - 1, ' '));
  chain->AppendAtom(new Atom(nx, 0.0, 0.0, " N  ", donorName, donorSeq, ' '));
  return chain;
}

TEST(BuildBackboneHBonds, CandidateRules) {
  const testing::StartUpEnergyTables state;  // strong bonds only, before and after
  const double strong = 3.0, weak = DistanceForEnergy(-0.3);
  ASSERT_NEAR(InLineEnergy(weak), -0.3, 1e-9);
  const struct {
    const char* what;
    double nx;
    short acceptorSeq, donorSeq;
    const char* donorName;
    int keepWeak;
    unsigned records;
  } cases[] = {
      {"same residue number", strong, 10, 10, "ALA", 1, 0},
      {"numbers 1 apart", strong, 11, 10, "ALA", 1, 0},
      {"numbers 2 apart", strong, 12, 10, "ALA", 1, 1},
      {"acceptor 2 before", strong, 8, 10, "ALA", 1, 1},
      {"proline N", strong, 20, 10, "PRO", 1, 0},
      {"E = -0.3, strong only", weak, 20, 10, "ALA", 0, 0},
      {"E = -0.3, weak kept", weak, 20, 10, "ALA", 1, 1},
      {"E = -0.3, keep = 2", weak, 20, 10, "ALA", 2, 1},
      {"N...O exactly 9.0 A", 9.0, 20, 10, "ALA", 1, 1},
      {"N...O beyond 9.0 A", 9.0001, 20, 10, "ALA", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto chain = InLinePair(c.nx, c.acceptorSeq, c.donorSeq, c.donorName);
    EXPECT_EQ(BuildBackboneHBonds(chain.get(), c.keepWeak), c.records);
    EXPECT_TRUE(chain->cacheFlags & kCacheHBonds);
    if (c.records == 1) {
      EXPECT_EQ(chain->hbondHead->separation, c.acceptorSeq - c.donorSeq);
      EXPECT_EQ(chain->hbondHead->isElectrostaticBond, c.nx == strong ? 1 : 0);
    }
  }
}

TEST(BuildBackboneHBonds, KeepWeakIsIgnoredOnceRecordsExist) {
  const testing::StartUpEnergyTables state;  // strong bonds only, before and after
  auto chain = InLinePair(DistanceForEnergy(-0.3), 20, 10);
  EXPECT_EQ(BuildBackboneHBonds(chain.get(), 0), 0u);
  EXPECT_EQ(StrongHBondsOnly(), 1);
  EXPECT_EQ(BuildBackboneHBonds(chain.get(), 1), 0u);
  EXPECT_EQ(StrongHBondsOnly(), 1);
  KeepWeakHBonds(2);
  EXPECT_EQ(StrongHBondsOnly(), 0);
  KeepWeakHBonds(0);
  EXPECT_EQ(StrongHBondsOnly(), 1);
}

// E = -0.04 needs N and O farther apart than the search reaches: asked of
// MakeBackboneHBond directly.
TEST(HBondEnergies, TooWeakEvenWhenWeakBondsAreKept) {
  const testing::StartUpEnergyTables state;  // strong bonds only, before and after
  const double d = DistanceForEnergy(-0.04);
  ASSERT_NEAR(InLineEnergy(d), -0.04, 1e-9);
  const double n[3] = {d, 0.0, 0.0}, h[3] = {d - 1.0, 0.0, 0.0};
  HandPlacedBond bond(n, h, 20);
  for (int keep : {0, 1}) {
    KeepWeakHBonds(keep);
    EXPECT_EQ(bond.Make(), nullptr) << keep;
  }
  const double d3 = DistanceForEnergy(-0.3);
  const double n3[3] = {d3, 0.0, 0.0}, h3[3] = {d3 - 1.0, 0.0, 0.0};
  HandPlacedBond weak(n3, h3, 20);
  KeepWeakHBonds(0);
  std::unique_ptr<HBondRecord> kept(weak.Make());
  EXPECT_EQ(kept, nullptr);  // strong bonds only after KeepWeakHBonds(0)
  KeepWeakHBonds(1);
  kept.reset(weak.Make());
  ASSERT_NE(kept, nullptr);
  EXPECT_NEAR(kept->energy, -0.3, 1e-9);
}

TEST(HBondEnergies, ContactAndMissingAtoms) {
  const testing::StartUpEnergyTables state;  // strong bonds only, before and after
  const double n[3] = {0.3, 0.0, 0.0}, h[3] = {2.0, 0.0, 0.0};
  HandPlacedBond close(n, h);
  KeepWeakHBonds(1);
  EXPECT_EQ(close.Make(), nullptr);  // N within 0.5 A of O: -9.9, rejected
  auto chain = InLinePair(3.0, 20, 10);
  chain->AssignResidues(true, true);
  for (Atom* a = chain->firstAtom; a != nullptr; a = a->next) {
    if (a->resSeq == 20 && a->name[1] == 'C' && a->name[2] == 'A') {
      chain->DeleteAtom(a);
      break;
    }
  }
  EXPECT_EQ(BuildBackboneHBonds(chain.get(), 1), 0u);
}

TEST(HBondTableEnergy, LookupsHoldTheObservedRows) {
  HBondRecord r;
  const double row65 = 65.5 / kHBondAngleBinsPerRadian - kPi;
  const double row10 = 10.5 / kHBondAngleBinsPerRadian - kPi;
  const struct {
    const char* what;
    double distanceHO, nho, coh, dihedral;
    char donor, acceptor;
    double energy;
  } cases[] = {
      {"distance row 38, strand", 1.925, 999.0, 999.0, 999.0, 'E', 'E', -0.1287},
      {"distance row 38, helix", 1.925, 999.0, 999.0, 999.0, 'H', 'H', -0.1284},
      {"distance row 38, helix-strand", 1.925, 999.0, 999.0, 999.0, 'H', 'E', -0.0759},
      {"lower-case e is coil", 1.925, 999.0, 999.0, 999.0, 'e', 'e', -0.0759},
      {"C=O...H row 65", 4.5, 999.0, row65, 999.0, 'E', 'E', -0.1400},
      {"C=O...H row 65, helix", 4.5, 999.0, row65, 999.0, 'H', 'H', -0.2294},
      {"dihedral row 10, coil", 4.5, 999.0, 999.0, row10, 'C', 'H', -0.0347},
      {"angle exactly pi", 4.5, kPi, kPi, kPi, 'H', 'H', 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    r.distanceHO = c.distanceHO;
    r.angleNHO = c.nho;
    r.angleCOH = c.coh;
    r.dihedralCACOH = c.dihedral;
    HBondTableEnergy(&r, c.donor, c.acceptor);
    EXPECT_DOUBLE_EQ(r.energyTable, c.energy);
    EXPECT_EQ(r.energy, r.energyTable);
  }
  // The wells are deepest where bonds are most often seen.
  const HBondTables& t = HBondPotentialTables();
  for (unsigned c = 0; c < kHBondClasses; ++c) {
    EXPECT_LT(t.distance[38][c], t.distance[30][c]);
    EXPECT_LT(t.angleNHO[65][c], t.angleNHO[50][c]);
    EXPECT_EQ(t.distance[0][c], 0.0);
  }
}

// One Gaussian well per table and class over the bin centres, scaled so
// that the observed row holds its value (the N-H...O table, without a row
// of its own, takes the C=O...H values at its bottom), 0 where below 1e-4
// in size: distance 1.95 +- 0.15 A; N-H...O 150 and C=O...H 145 +- 15
// degrees; the dihedral at its observed row's centre +- 30 degrees.
TEST(HBondTableEnergy, EveryRowIsItsWell) {
  struct Well {
    const char* what;
    const double (*table)[kHBondClasses];
    unsigned bins;
    double firstCentre, binWidth, centre, width;  // A or degrees
    int observedRow;                              // -1: none
    double observed[kHBondClasses];
  };
  const HBondTables& t = HBondPotentialTables();
  const double cohRow65[kHBondClasses] = {-0.1400, -0.2294, -0.0874};
  const Well wells[] = {
      {"distance", t.distance, 90, 0.025, 0.05, 1.95, 0.15, 38, {-0.1287, -0.1284, -0.0759}},
      {"N-H...O", t.angleNHO, 72, -177.5, 5.0, 150.0, 15.0, -1,
       {cohRow65[0], cohRow65[1], cohRow65[2]}},
      {"C=O...H", t.angleCOH, 72, -177.5, 5.0, 145.0, 15.0, 65,
       {cohRow65[0], cohRow65[1], cohRow65[2]}},
      {"dihedral", t.dihedralCACOH, 72, -177.5, 5.0, -127.5, 30.0, 10, {-0.0110, -0.1227, -0.0347}},
  };
  for (const Well& w : wells) {
    SCOPED_TRACE(w.what);
    auto shape = [&w](double x) { return std::exp(-0.5 * std::pow((x - w.centre) / w.width, 2)); };
    const double atObserved =
        w.observedRow < 0 ? 1.0 : shape(w.firstCentre + w.observedRow * w.binWidth);
    for (unsigned bin = 0; bin < w.bins; ++bin) {
      for (unsigned c = 0; c < kHBondClasses; ++c) {
        double expected = w.observed[c] / atObserved * shape(w.firstCentre + bin * w.binWidth);
        if (std::fabs(expected) < 1e-4) expected = 0.0;
        EXPECT_NEAR(w.table[bin][c], expected, 1e-12) << "row " << bin << " class " << c;
      }
    }
  }
}

TEST(StoreHBondTerms, SumsBySeparationAndSheet) {
  auto chain = testing::BuildBackbone(std::vector<testing::BackboneTorsions>(30, {-120, 130, 180}));
  chain->AssignResidues(true, true);
  auto add = [&](unsigned donor, unsigned acceptor, double e) {
    auto* r = new HBondRecord;
    InitHBondRecord(r, nullptr, nullptr, chain->residues[acceptor].o, nullptr,
                    chain->residues[donor].n);
    r->energy = r->energyElectrostatic = e;
    r->separation = static_cast<int>(acceptor) - static_cast<int>(donor);
    chain->AppendHBond(r);
  };
  add(25, 5, -1.0);    // separation -20: short range; only the acceptor in a sheet
  add(2, 22, -2.0);    // separation +20: long range; both in a sheet
  add(12, 28, -0.5);   // separation +16: long range; only the donor in a sheet
  add(8, 15, -0.25);   // the third of its donor's, and the weakest: not kept
  add(8, 16, -0.75);   // separation +8: short range
  add(8, 18, -1.5);    // separation +10: long range
  chain->residues[2].flags |= 0x4000;      // strand
  chain->residues[22].flags |= 0x1000;     // parallel bridge
  chain->residues[5].flags |= 0x2000;      // antiparallel bridge
  chain->residues[12].flags |= 0x100000;   // strand mark
  ASSERT_EQ(chain->residues[8].donorHBonds[1]->energy, -0.75);
  StoreHBondPotentialTerms(chain.get(), 10);
  ASSERT_NE(chain->stats, nullptr);
  EXPECT_EQ(chain->stats->HG, 0.0);
  StoreHBondElectrostaticTerms(chain.get(), 10);
  EXPECT_DOUBLE_EQ(chain->stats->HD, -1.0 - 2.0 - 0.5 - 0.75 - 1.5);
  EXPECT_DOUBLE_EQ(chain->stats->HDL, -2.0 - 0.5 - 1.5);
  EXPECT_DOUBLE_EQ(chain->stats->HDS, -1.0 - 0.75);
  EXPECT_DOUBLE_EQ(chain->stats->HDE, -2.0);
  EXPECT_EQ(chain->stats->firstMask, 0u);
}

// All records, kept or not, by the signed separation, on an ideal helix.
TEST(SumHBondEnergies, AllRecordsBySignedSeparation) {
  const testing::StartUpEnergyTables state;  // strong bonds only, before and after
  auto chain = testing::BuildHelix(16);
  double total = 1.0, longRange = 1.0;
  SumHBondEnergies(chain.get(), &total, &longRange, -4, 1);
  ASSERT_GT(chain->hbondCount, 0u);
  double expectedTotal = 0.0, expectedLong = 0.0;
  unsigned atLimit = 0, beyond = 0;
  for (const HBondRecord* r = chain->hbondHead; r != nullptr; r = r->next) {
    expectedTotal += r->energy;
    if (r->separation >= -4) expectedLong += r->energy;
    atLimit += r->separation == -4 ? 1 : 0;
    beyond += r->separation < -4 ? 1 : 0;
  }
  // Records on both sides of the limit and at it (weak ones too: -7 to +3).
  ASSERT_GT(atLimit, 0u);
  ASSERT_GT(beyond, 0u);
  ASSERT_GT(chain->hbondCount, atLimit + beyond);
  EXPECT_DOUBLE_EQ(total, expectedTotal);
  EXPECT_DOUBLE_EQ(longRange, expectedLong);
  EXPECT_LT(longRange, 0.0);
}

// The backbone of a native chain makes stronger hydrogen bonds, by all three
// energies, than copies of it with every atom moved by up to 0.5 A; its
// mirror image, with the same distances and angles, makes the same
// electrostatic and potential energies.
TEST(StoreHBondTerms, NativeChainBelowJitteredCopies) {
  const testing::StartUpEnergyTables state;  // strong bonds only, before and after
  auto terms = [](Chain* chain) {
    AssignSecondaryStructure(chain, kSsHBondFull | kSsPotentialEnergy | kSsTableEnergy, 0);
    StoreHBondElectrostaticTerms(chain, 3);
    StoreHBondPotentialTerms(chain, 3);
    StoreHBondTableTerms(chain, 3);
    return std::vector<double>{chain->stats->HD, chain->stats->HG, chain->stats->HO};
  };
  std::unique_ptr<Chain> native = testing::ReadExampleChain("1hpv_A.pdb");
  ASSERT_TRUE(native) << "cannot read examples/1hpv_A.pdb";
  const std::vector<double> energies = terms(native.get());
  const std::vector<double> mirrored = terms(testing::MirrorImage(*native).get());
  const char* names[] = {"electrostatic", "potential", "table"};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(names[k]);
    EXPECT_LT(energies[k], -10.0);
    for (uint32_t seed : {1u, 2u}) {
      EXPECT_LT(energies[k], terms(testing::JitteredCopy(*native, 0.5, seed).get())[k] - 3.0);
    }
    if (k < 2) {
      EXPECT_NEAR(mirrored[k], energies[k], 1e-9);
    }
  }
}

TEST(BuildBackboneHBonds, IdealHelixBondsEachNHToTheOFourBack) {
  const testing::StartUpEnergyTables state;  // strong bonds only, before and after
  auto chain = testing::BuildHelix(16);
  BuildBackboneHBonds(chain.get(), 1);
  ASSERT_GT(chain->hbondCount, 0u);
  for (unsigned i = 4; i < 16; ++i) {
    SCOPED_TRACE(i);
    const HBondRecord* best = chain->residues[i].donorHBonds[0];
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->acceptor->residue->index, i - 4);
    EXPECT_EQ(best->separation, -4);
    EXPECT_LT(best->energy, -2.0);
    // The slots are ordered.
    const HBondRecord* second = chain->residues[i].donorHBonds[1];
    if (second != nullptr) {
      EXPECT_LE(best->energy, second->energy);
    }
  }
  for (unsigned i = 0; i < 4; ++i) {
    const HBondRecord* r = chain->residues[i].donorHBonds[0];
    EXPECT_TRUE(r == nullptr || r->energy > -0.5) << i;
  }
}

}  // namespace
}  // namespace pelorvaine
