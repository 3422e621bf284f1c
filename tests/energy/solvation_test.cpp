// Neighbour counts, buried flags and energies of the solvation term: the
// strict radii (built-in and loaded), the burial threshold, and a real chain
// against brute-force counts and sums.
#include "energy/solvation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "energy/solvation_potential.h"
#include "pdb/chain.h"
#include "pdb/pdb_reader.h"
#include "tests/energy/corpus_fixture.h"
#include "tests/energy/perturbed_chains.h"
#include "tests/energy/potential_fixture.h"
#include "tests/pdb/real_chain_fixture.h"
#include "tests/test_support.h"

namespace pelorvaine {
namespace {

// Every test starts and ends with nothing loaded.
using SolvationCounts = testing::EnergyTablesTest;
using SolvationEnergy = testing::EnergyTablesTest;

// One ALA residue per point, with only its CB.
std::unique_ptr<Chain> ChainOfReferenceAtoms(const std::vector<std::vector<double>>& points) {
  auto chain = std::make_unique<Chain>();
  short number = 1;
  for (const auto& p : points) {
    chain->AppendAtom(new Atom(p[0], p[1], p[2], " CB ", "ALA", number++, ' '));
  }
  return chain;
}

struct RadiusCase {
  double distance;
  unsigned inner, outer;
};

void ExpectStrictRadii(const std::vector<RadiusCase>& cases) {
  for (const RadiusCase& c : cases) {
    SCOPED_TRACE(c.distance);
    auto chain = ChainOfReferenceAtoms({{0.0, 0.0, 0.0}, {c.distance, 0.0, 0.0}});
    EXPECT_DOUBLE_EQ(ChainSolvationEnergy(chain.get(), 0, 0), 0.0);
    for (const Residue* r = chain->firstResidue; r; r = r->next) {
      EXPECT_EQ(r->innerCount, c.inner);
      EXPECT_EQ(r->outerCount, c.outer);
      EXPECT_EQ(r->buried, 0);
    }
  }
}

TEST_F(SolvationCounts, RadiiAreStrict) {
  ExpectStrictRadii({{7.999, 1, 1}, {8.0, 0, 1}, {11.499, 0, 1}, {11.5, 0, 0}, {20.0, 0, 0}});
}

TEST_F(SolvationCounts, LoadedRadiiAreStrict) {
  testing::TempDir dir;
  testing::WritePlain(dir.File("pot"), testing::ZeroPotentialText("5.5 13.0 1.0 40 1.0", 40));
  ASSERT_EQ(LoadSolvationPotential(dir.File("pot").c_str()), 1);
  ExpectStrictRadii({{5.499, 1, 1}, {5.5, 0, 1}, {12.999, 0, 1}, {13.0, 0, 0}});
}

// A centre and n neighbours on a circle of radius 4 around it: every
// residue has n outer neighbours.
TEST_F(SolvationCounts, BuriedFromTenOuterNeighbours) {
  for (unsigned n : {9u, 10u}) {
    SCOPED_TRACE(n);
    std::vector<std::vector<double>> points = {{0.0, 0.0, 0.0}};
    for (unsigned k = 0; k < n; ++k) {
      const double angle = 2.0 * M_PI * k / n;
      points.push_back({4.0 * std::cos(angle), 4.0 * std::sin(angle), 0.0});
    }
    auto chain = ChainOfReferenceAtoms(points);
    ChainSolvationEnergy(chain.get(), 0, 0);
    for (const Residue* r = chain->firstResidue; r; r = r->next) {
      EXPECT_EQ(r->outerCount, n);
      EXPECT_EQ(r->buried, n >= 10 ? 1 : 0);
    }
  }
}

struct Counts {
  unsigned inner = 0, outer = 0;
};

// Reference atoms of other residues within 8.0 and 11.5 A of r's.
Counts BruteForceCounts(const Chain& chain, const Residue* r) {
  Counts counts;
  for (const Residue* s = chain.firstResidue; s; s = s->next) {
    if (s == r || !r->sideChainRef || !s->sideChainRef) continue;
    const double d = Chain::Distance(r->sideChainRef, s->sideChainRef);
    if (d < 11.5) ++counts.outer;
    if (d < 8.0) ++counts.inner;
  }
  return counts;
}

TEST_F(SolvationCounts, RealChainMatchesBruteForce) {
  const std::string path = std::string(PELORVAINE_SOURCE_DIR) + "/examples/1hpv_A.pdb";
  Chain* read = nullptr;
  ASSERT_TRUE(ReadChainFile(path.c_str(), read, kReadModelAllAtoms, nullptr, 0, 1))
      << "cannot read " << path;
  std::unique_ptr<Chain> chain(read);
  ChainSolvationEnergy(chain.get(), 0, 0);
  ASSERT_EQ(chain->AssignResidues(true, true), 1);  // side-chain reference links

  unsigned buried = 0;
  for (const Residue* r = chain->firstResidue; r; r = r->next) {
    const auto [inner, outer] = BruteForceCounts(*chain, r);
    EXPECT_EQ(r->innerCount, inner) << "residue " << r->index;
    EXPECT_EQ(r->outerCount, outer) << "residue " << r->index;
    EXPECT_EQ(r->buried, outer >= 10 ? 1 : 0);
    buried += r->buried;
  }
  EXPECT_GT(buried, 10u);
}

// Fixture potential: inner [t][b] = t + b / 100, outer [t][b] = -t - b / 50,
// scale 1, 40 bins of width 1.
double FixtureInner(int t, unsigned count) { return t + (count < 39 ? count : 39) / 100.0; }
double FixtureOuter(int t, unsigned count) { return -t - (count < 39 ? count : 39) / 50.0; }

void WriteFixturePotential(const std::string& path) {
  testing::WritePlain(path,
                      testing::PotentialText("8.0 11.5 1.0 40 1.0", 40, [](int t, unsigned i) {
                        return i < 40 ? FixtureInner(t, i) : FixtureOuter(t, i - 40);
                      }));
}

// Kyte-Doolittle values in type order, as the pair term uses them.
const double kHydropathy[20] = {-0.4, 2.5, -3.5, -3.5, 2.8, 1.8,  -3.2, 4.5,  -3.9, 3.8,
                                1.9,  -3.5, -1.6, -3.5, -4.5, -0.8, -0.7, 4.2, -0.9, -1.3};

TEST_F(SolvationEnergy, RealChainTotalsMatchDirectSums) {
  std::unique_ptr<Chain> chain = testing::ReadExampleChain("1hpv_A.pdb");
  ASSERT_TRUE(chain) << "cannot read examples/1hpv_A.pdb";
  testing::TempDir dir;
  WriteFixturePotential(dir.File("pot"));
  ASSERT_EQ(LoadSolvationPotential(dir.File("pot").c_str()), 1);

  const double sp = ChainSolvationEnergy(chain.get(), true, true);
  ASSERT_EQ(chain->AssignResidues(true, true), 1);
  double expected = 0.0, pairs = 0.0;
  for (const Residue* r = chain->firstResidue; r; r = r->next) {
    const auto [inner, outer] = BruteForceCounts(*chain, r);
    for (const Residue* s = r->next; s; s = s->next) {
      const double hr = kHydropathy[r->residueType], hs = kHydropathy[s->residueType];
      if (r->sideChainRef && s->sideChainRef && hr >= 0.0 && hs >= 0.0) {
        pairs += hr * hs * Chain::Distance(r->sideChainRef, s->sideChainRef);
      }
    }
    expected += FixtureInner(r->residueType, inner) + FixtureOuter(r->residueType, outer);
  }
  EXPECT_NEAR(sp, expected, 1e-9);
  ASSERT_TRUE(chain->stats);
  EXPECT_NEAR(chain->stats->SP, expected, 1e-9);
  EXPECT_NEAR(chain->stats->SPP, expected, 1e-9);  // no profile: the plain energies
  EXPECT_NEAR(chain->stats->HYD, 0.001 * pairs, 1e-9);
  EXPECT_NEAR(ChainHydrophobicEnergy(chain.get()), pairs, 1e-6);
  EXPECT_TRUE(chain->cacheFlags & kCacheSolvation);
}

// Glycine CA atoms carry the centroid mark: three glycines in a row, 6.0
// and 5.5 A apart (the ends exactly 11.5 A, which is not within the
// radius), give centroid counts 1, 2, 1 and energies from the inner table.
TEST_F(SolvationEnergy, CentroidCounts) {
  testing::TempDir dir;
  WriteFixturePotential(dir.File("pot"));
  ASSERT_EQ(LoadSolvationPotential(dir.File("pot").c_str()), 1);
  auto chain = std::make_unique<Chain>();
  for (short k = 0; k < 3; ++k) {
    const double x[] = {0.0, 6.0, 11.5};
    chain->AppendAtom(new Atom(x[k], 0, 0, " CA ", "GLY", static_cast<short>(k + 1), ' '));
  }
  ChainDist cd(chain.get(), 11.5, kFlagCentroid, nullptr);
  const double total = ChainCentroidSolvationEnergy(cd, false);
  const unsigned expected[] = {1, 2, 1};
  for (const Residue* r = chain->firstResidue; r; r = r->next) {
    EXPECT_EQ(r->centroidCount, expected[r->index]);
    EXPECT_NEAR(r->centroidSolvationEnergy, FixtureInner(0, expected[r->index]), 1e-12);
  }
  EXPECT_NEAR(total, 0.04, 1e-12);
  EXPECT_NEAR(chain->stats->SPF, 0.04, 1e-12);
  EXPECT_NEAR(ChainSolvationEnergyOnCentroids(chain.get(), false), -0.04, 1e-12);
}

// The counts of a chain of more than 200 residues use set 2, with its own
// radii and cells as large as its outer radius: residues 5 A apart on a
// line have 4 neighbours within set 2's 11.5 A (2 within its 8 A), where
// set 0's 6 A, or cells of 6 A, would see fewer.
TEST_F(SolvationEnergy, LongChainsUseTheSetOfTheirLength) {
  testing::TempDir dir;
  const char* headers[3] = {"4.0 6.0 1.0 40 1.0", "4.0 6.0 1.0 40 1.0", "8.0 11.5 1.0 40 1.0"};
  for (int n = 0; n < 3; ++n) {
    testing::WritePlain(dir.File("pot." + std::to_string(n)),
                        testing::ZeroPotentialText(headers[n], 40));
  }
  ASSERT_EQ(LoadSolvationPotentialSets(dir.File("pot").c_str()), 1);
  auto line = [](const char* atom, const char* residue) {
    auto chain = std::make_unique<Chain>();
    for (short k = 0; k < 250; ++k) {
      chain->AppendAtom(new Atom(5.0 * k, 0, 0, atom, residue, static_cast<short>(k + 1), ' '));
    }
    return chain;
  };
  auto alanines = line(" CB ", "ALA");
  ChainSolvationEnergy(alanines.get(), false, false);
  EXPECT_EQ(alanines->GetResidue(100)->outerCount, 4u);
  EXPECT_EQ(alanines->GetResidue(100)->innerCount, 2u);
  // Glycine CA atoms carry the centroid mark.
  auto glycines = line(" CA ", "GLY");
  ChainSolvationEnergyOnCentroids(glycines.get(), false);
  EXPECT_EQ(glycines->GetResidue(100)->outerCount, 4u);
  EXPECT_EQ(glycines->GetResidue(100)->innerCount, 2u);
  ChainDist cd(glycines.get(), 11.5, kFlagCentroid, nullptr);
  ChainCentroidSolvationEnergy(cd, false);
  EXPECT_EQ(glycines->GetResidue(100)->centroidCount, 4u);
}

// The bundled potential scores each native chain below the same burial
// pattern given its own residues in twenty shuffled orders.
TEST_F(SolvationEnergy, NativeSequencesBelowShuffledOnes) {
  const std::string stub = testing::SourceFile("data/potentials/default.sp");
  ASSERT_EQ(LoadSolvationPotentialSets(stub.c_str()), 1) << "cannot read " << stub;
  for (const char* name : {"1hpv_A.pdb", "1hpv_B.pdb"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<Chain> chain = testing::ReadExampleChain(name);
    ASSERT_TRUE(chain) << "cannot read examples/" << name;
    const std::vector<ResidueType> types = testing::ReferenceAtomTypes(*chain);
    const double native = ChainSolvationEnergy(chain.get(), false, false);
    EXPECT_LT(native, 0.0);
    // Only the reference atoms count: one atom per residue scores the same.
    EXPECT_NEAR(ChainSolvationEnergy(testing::ReferenceAtomsAs(*chain, types).get(), false, false),
                native, 1e-9);
    for (uint32_t seed = 1; seed <= 20; ++seed) {
      SCOPED_TRACE(seed);
      auto shuffled = testing::ReferenceAtomsAs(*chain, testing::Shuffled(types, seed));
      EXPECT_LT(native, ChainSolvationEnergy(shuffled.get(), false, false) - 10.0);
    }
  }
}

// The bundled potential, over the environments of the corpus it was derived
// from: scored as a hydrophobic type, crowded environments (24 or more outer
// neighbours) are on average favoured over sparse ones (16 or fewer);
// scored as a charged type, the sparse ones are. (Nearly every residue has
// the 10 outer neighbours of the buried flag, so the flag cannot split them.)
TEST_F(SolvationEnergy, BundledPotentialFavoursCrowdedHydrophobics) {
  if (testing::DataDir().empty()) {
    GTEST_SKIP() << "no corpus: no data folder " << PELORVAINE_DATA_DIR;
  }
  const std::string stub = testing::SourceFile("data/potentials/default.sp");
  ASSERT_EQ(LoadSolvationPotentialSets(stub.c_str()), 1);
  double sum[20][2] = {}, count[20][2] = {};
  const unsigned chains = testing::ForEachCorpusChain([&](const std::string&, Chain& chain) {
    ChainSolvationEnergy(&chain, false, false);
    for (const Residue* r = chain.firstResidue; r; r = r->next) {
      if (r->outerCount > 16 && r->outerCount < 24) continue;
      const int crowded = r->outerCount >= 24 ? 1 : 0;
      for (int t = 0; t < 20; ++t) {
        sum[t][crowded] += ResidueSolvationEnergy(t, r->innerCount, r->outerCount);
        count[t][crowded] += 1;
      }
    }
  });
  ASSERT_GT(chains, 0u);
  auto mean = [&](int t, int crowded) { return sum[t][crowded] / count[t][crowded]; };
  for (int t : {4, 7, 9, 10, 17}) {  // PHE ILE LEU MET VAL
    SCOPED_TRACE(t);
    EXPECT_LT(mean(t, 1), mean(t, 0));
  }
  for (int t : {2, 3, 8, 14}) {  // ASP GLU LYS ARG
    SCOPED_TRACE(t);
    EXPECT_GT(mean(t, 1), mean(t, 0));
  }
}

}  // namespace
}  // namespace pelorvaine
