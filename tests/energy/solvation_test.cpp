// Neighbour counts and buried flags of the solvation term: the strict radii,
// the burial threshold, and a real chain against a brute-force count.
#include "energy/solvation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "pdb/chain.h"
#include "pdb/pdb_reader.h"

namespace pelorvaine {
namespace {

// One ALA residue per point, with only its CB.
std::unique_ptr<Chain> ChainOfReferenceAtoms(const std::vector<std::vector<double>>& points) {
  auto chain = std::make_unique<Chain>();
  short number = 1;
  for (const auto& p : points) {
    chain->AppendAtom(new Atom(p[0], p[1], p[2], " CB ", "ALA", number++, ' '));
  }
  return chain;
}

TEST(SolvationCounts, RadiiAreStrict) {
  struct Case {
    double distance;
    unsigned inner, outer;
  };
  const std::vector<Case> cases = {
      {7.999, 1, 1}, {8.0, 0, 1}, {11.499, 0, 1}, {11.5, 0, 0}, {20.0, 0, 0},
  };
  for (const Case& c : cases) {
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

// A centre and n neighbours on a circle of radius 4 around it: every
// residue has n outer neighbours.
TEST(SolvationCounts, BuriedFromTenOuterNeighbours) {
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

TEST(SolvationCounts, RealChainMatchesBruteForce) {
  const std::string path = std::string(PELORVAINE_DATA_DIR) + "/pdb-entries/1hpv_A.pdb";
  Chain* read = nullptr;
  if (!ReadChainFile(path.c_str(), read, kReadModelAllAtoms, nullptr, 0, 1)) {
    GTEST_SKIP() << "1hpv_A.pdb not found under " << PELORVAINE_DATA_DIR;
  }
  std::unique_ptr<Chain> chain(read);
  ChainSolvationEnergy(chain.get(), 0, 0);
  ASSERT_EQ(chain->AssignResidues(true, true), 1);  // side-chain reference links

  unsigned buried = 0;
  for (const Residue* r = chain->firstResidue; r; r = r->next) {
    unsigned inner = 0, outer = 0;
    for (const Residue* s = chain->firstResidue; s; s = s->next) {
      if (s == r || !r->sideChainRef || !s->sideChainRef) continue;
      const double d = Chain::Distance(r->sideChainRef, s->sideChainRef);
      if (d < 11.5) ++outer;
      if (d < 8.0) ++inner;
    }
    EXPECT_EQ(r->innerCount, inner) << "residue " << r->index;
    EXPECT_EQ(r->outerCount, outer) << "residue " << r->index;
    EXPECT_EQ(r->buried, outer >= 10 ? 1 : 0);
    buried += r->buried;
  }
  EXPECT_GT(buried, 10u);
}

}  // namespace
}  // namespace pelorvaine
