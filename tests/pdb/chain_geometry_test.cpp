// Tests of the chain geometry: torsions, amide hydrogens, side-chain
// directions, bounding boxes, centroid and rigid moves.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "pdb/chain.h"
#include "tests/pdb/atom_fixtures.h"

namespace pelorvaine {
namespace {

using pelorvaine::testing::AtomSpec;
using pelorvaine::testing::MakeAtom;
using pelorvaine::testing::MakeChain;

// Dihedral a-b-c-d by the atan2 form (IUPAC sign), written apart from the
// library's routine.
double ReferenceDihedral(const double a[3], const double b[3], const double c[3],
                         const double d[3]) {
  // The three bond vectors run head to tail along a-b-c-d; their order fixes the sign of the
  // result, so a swapped difference would flip or shift the angle.
  double b1[3], b2[3], b3[3];
  for (int k = 0; k < 3; ++k) {
    b1[k] = b[k] - a[k];
    b2[k] = c[k] - b[k];
    b3[k] = d[k] - c[k];
  }
  auto cross = [](const double u[3], const double v[3], double w[3]) {
    w[0] = u[1] * v[2] - u[2] * v[1];
    w[1] = u[2] * v[0] - u[0] * v[2];
    w[2] = u[0] * v[1] - u[1] * v[0];
  };
  double n1[3], n2[3];
  cross(b1, b2, n1);
  cross(b2, b3, n2);
  // Both y and x carry the factor |n1||n2|, so nothing needs normalising and atan2 gives radians
  // from -pi to pi. For a=(0,1,0), b=(0,0,0), c=(1,0,0), d=(1,0,1): n1=(0,0,1), n2=(0,-1,0), hence
  // y=1, x=0 and the angle is pi/2.
  double lengthB2 = std::sqrt(b2[0] * b2[0] + b2[1] * b2[1] + b2[2] * b2[2]);
  double y = lengthB2 * (b1[0] * n2[0] + b1[1] * n2[1] + b1[2] * n2[2]);
  double x = n1[0] * n2[0] + n1[1] * n2[1] + n1[2] * n2[2];
  return std::atan2(y, x);
}

// An absolute tolerance, used for radians, coordinates and unit vector components alike.
constexpr double kTolerance = 1e-9;

// Two residues whose peptide link C(1)-N(2) is `link` Angstrom long.
std::unique_ptr<Chain> Dipeptide(double link, bool withCA2 = true) {
  // C(1) sits at the origin and N(2) on the x axis, so `link` is exactly the C-N distance. O(1)
  // lies on +y, which gives the amide hydrogen test a simple expected direction.
  auto chain = MakeChain({AtomSpec{" N  ", "ALA", 1, ' ', -1.5, 1.0, 0.5},
                          {" CA ", "ALA", 1, ' ', -1.0, 1.0, 0.0},
                          {" C  ", "ALA", 1, ' ', 0.0, 0.0, 0.0},
                          {" O  ", "ALA", 1, ' ', 0.0, 1.23, 0.0},
                          {" N  ", "SER", 2, ' ', link, 0.0, 0.0},
                          {" C  ", "SER", 2, ' ', link + 1.5, -1.0, 1.0}});
  // AtomAt counts from 1, so atom 5 is N(2). With CA(2) inserted, it becomes atom 6 and C(2) atom
  // 7, positions that later tests rely on.
  if (withCA2)
    chain->InsertAtomAfter(MakeAtom(" CA ", "SER", 2, ' ', link + 1.0, -1.0, 0.3),
                           chain->AtomAt(5));
  return chain;
}

TEST(Torsions, PeptideLinkOfAtMostTwoAngstrom) {
  // The limit is inclusive: 2.0 still counts as bonded, 2.1 breaks all three torsions across the
  // link. Without CA(2), psi(1) survives because it needs just N, CA and C of residue 1 and N of
  // residue 2.
  struct Case {
    double link;
    bool withCA2;
    bool phi2, psi1, omega1;  // which torsions are defined
  } cases[] = {
      {1.9, true, true, true, true},
      {2.0, true, true, true, true},
      {2.1, true, false, false, false},
      {1.9, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.link) + (c.withCA2 ? "" : " without CA(2)"));
    auto chain = Dipeptide(c.link, c.withCA2);
    chain->ComputeTorsions();
    // The cache flag records that the computation ran, so it is set even when torsions come out
    // undefined.
    EXPECT_EQ(chain->cacheFlags & kCacheTorsions, kCacheTorsions);
    const Residue& r1 = chain->residues[0];
    const Residue& r2 = chain->residues[1];
    // The chain ends lack a neighbour: phi needs the C before the residue, while psi and omega
    // need the N after it.
    EXPECT_EQ(r1.phi, kUndefinedTorsion);
    EXPECT_EQ(r2.psi, kUndefinedTorsion);
    EXPECT_EQ(r2.omega, kUndefinedTorsion);
    if (c.phi2) {
      EXPECT_NEAR(r2.phi, ReferenceDihedral(r1.c->coord, r2.n->coord, r2.ca->coord, r2.c->coord),
                  kTolerance);
    } else {
      EXPECT_EQ(r2.phi, kUndefinedTorsion);
    }
    if (c.psi1) {
      EXPECT_NEAR(r1.psi, ReferenceDihedral(r1.n->coord, r1.ca->coord, r1.c->coord, r2.n->coord),
                  kTolerance);
    } else {
      EXPECT_EQ(r1.psi, kUndefinedTorsion);
    }
    // Omega is stored on the residue before the peptide bond, so the torsion CA(1)-C(1)-N(2)-CA(2)
    // belongs to r1, not r2.
    if (c.omega1) {
      EXPECT_NEAR(r1.omega, ReferenceDihedral(r1.ca->coord, r1.c->coord, r2.n->coord, r2.ca->coord),
                  kTolerance);
    } else {
      EXPECT_EQ(r1.omega, kUndefinedTorsion);
    }
  }
}

TEST(Torsions, SingleResidueAndDegenerateGeometryAreUndefined) {
  auto single = MakeChain({AtomSpec{" N  ", "GLY", 1, ' ', 0, 0, 0},
                           {" CA ", "GLY", 1, ' ', 1, 0, 0},
                           {" C  ", "GLY", 1, ' ', 1, 1, 0}});
  single->ComputeTorsions();
  single->ComputeAmideHydrogens();
  EXPECT_EQ(single->residues[0].phi, kUndefinedTorsion);
  EXPECT_EQ(single->residues[0].psi, kUndefinedTorsion);
  EXPECT_EQ(single->residues[0].omega, kUndefinedTorsion);
  EXPECT_EQ(single->residues[0].hasAmideH, 0);

  // CA(2) on top of N(2): the angles have no value, and none is made up.
  auto collapsed = Dipeptide(1.5);
  // Atom 6 is CA(2), moved onto N(2) at (1.5, 0, 0). The zero-length N-CA bond makes a cross
  // product vanish, and a plain atan2(0, 0) would report 0 as if it were a real angle.
  collapsed->AtomAt(6)->coord[0] = 1.5;
  collapsed->AtomAt(6)->coord[1] = 0.0;
  collapsed->AtomAt(6)->coord[2] = 0.0;
  collapsed->ComputeTorsions();
  EXPECT_EQ(collapsed->residues[1].phi, kUndefinedTorsion);
  EXPECT_EQ(collapsed->residues[0].omega, kUndefinedTorsion);
  // Psi(1) does not involve CA(2), so one degenerate bond must not wipe out its neighbours' valid
  // torsions.
  EXPECT_NE(collapsed->residues[0].psi, kUndefinedTorsion);
}

TEST(Torsions, CachedUntilTheAtomListChanges) {
  auto chain = Dipeptide(1.5);
  chain->ComputeTorsions();
  double phi = chain->residues[1].phi;
  // Atom 7 is C(2), the last atom of phi(2). Writing to coord directly bypasses the chain, which
  // has no way to notice the change.
  chain->AtomAt(7)->coord[2] = -1.0;  // moved in place: the cache stands
  chain->ComputeTorsions();
  EXPECT_EQ(chain->residues[1].phi, phi);
  // OXT takes no part in phi. Appending it drops the cached torsions, and the recomputation then
  // picks up the earlier move of C(2).
  chain->AppendAtom(MakeAtom(" OXT", "SER", 2, ' ', 9, 9, 9));
  chain->ComputeTorsions();
  EXPECT_NE(chain->residues[1].phi, phi);
}

// Every torsion of 1HPV chain A against the reference formula over the
// test's own per-residue lookup of the backbone atoms.
TEST(Torsions, RealChainAgainstReferenceDihedrals) {
  auto chain =
      pelorvaine::testing::ReadAtomRecords(pelorvaine::testing::ExampleFile("1hpv_A.pdb"));
  ASSERT_TRUE(chain) << "cannot read examples/1hpv_A.pdb";
  // Keyed by residue number and then by padded atom name. Neighbours are looked up as seq - 1 and
  // seq + 1, so the test relies on numbering without gaps.
  std::map<int, std::map<std::string, const double*>> backbone;
  for (const Atom* a = chain->firstAtom; a != nullptr; a = a->next) {
    std::string name(a->name);
    if (name == " N  " || name == " CA " || name == " C  ") backbone[a->resSeq][name] = a->coord;
  }
  chain->ComputeTorsions();
  // Fatal on mismatch, because the loop below indexes the residue table up to 98.
  ASSERT_EQ(chain->residueCapacity, 99u);
  unsigned defined = 0;
  for (unsigned i = 0; i < 99; ++i) {
    const Residue& r = chain->residues[i];
    int seq = r.firstAtom->resSeq;
    auto& here = backbone[seq];
    if (i > 0) {
      auto& before = backbone[seq - 1];
      double d2 = 0;
      // The distance stays squared, so the 2 Angstrom link limit appears below as 4.0.
      for (int k = 0; k < 3; ++k) d2 += std::pow(here[" N  "][k] - before[" C  "][k], 2);
      ASSERT_LE(d2, 4.0) << "unexpected break before " << seq;
      EXPECT_NEAR(r.phi,
                  ReferenceDihedral(before[" C  "], here[" N  "], here[" CA "], here[" C  "]),
                  kTolerance);
      ++defined;
    }
    if (i + 1 < 99) {
      auto& after = backbone[seq + 1];
      EXPECT_NEAR(r.psi, ReferenceDihedral(here[" N  "], here[" CA "], here[" C  "], after[" N  "]),
                  kTolerance);
      EXPECT_NEAR(r.omega,
                  ReferenceDihedral(here[" CA "], here[" C  "], after[" N  "], after[" CA "]),
                  kTolerance);
      // Peptide bonds are trans: |omega| near pi.
      EXPECT_GT(std::fabs(r.omega), 2.6) << seq;
    }
  }
  // 99 residues have 98 links, and each link defines one phi; this guards against the loop passing
  // without comparing anything.
  EXPECT_EQ(defined, 98u);
  EXPECT_EQ(chain->residues[0].phi, kUndefinedTorsion);
  EXPECT_EQ(chain->residues[98].psi, kUndefinedTorsion);
}

TEST(AmideHydrogens, OneAngstromFromNAlongOToC) {
  struct Case {
    double link;
    bool breaksKnown, breakFlag;
    bool placed;
  } cases[] = {
      {1.5, false, false, true},
      {2.1, false, false, false},
      {1.5, true, true, false},  // a known break wins over the distance
      {2.1, true, false, true},  // breaks known and none here: no distance test
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    auto chain = Dipeptide(c.link);
    // The residue table must exist before a break flag can be put on residues[0]. Setting
    // kCacheBreaks then tells the chain that these flags are to be believed instead of the C-N
    // distance.
    chain->AssignResidues(true, true);
    if (c.breaksKnown) chain->cacheFlags |= kCacheBreaks;
    if (c.breakFlag) chain->residues[0].flags |= kResidueBreakAfter;
    chain->ComputeAmideHydrogens();
    EXPECT_EQ(chain->cacheFlags & kCacheAmideH, kCacheAmideH);
    // The first residue has no preceding C=O to take the direction from, so it gets no hydrogen.
    EXPECT_EQ(chain->residues[0].hasAmideH, 0);
    const Residue& r2 = chain->residues[1];
    ASSERT_EQ(r2.hasAmideH, c.placed ? 1 : 0);
    // The hydrogen is N(2) plus the unit vector from O(1) to C(1): (0, -1.23, 0) / 1.23 = (0, -1,
    // 0), added to (link, 0, 0).
    if (c.placed) {
      // C(1) - O(1) points along -y.
      EXPECT_NEAR(r2.amideH[0], c.link, kTolerance);
      EXPECT_NEAR(r2.amideH[1], -1.0, kTolerance);
      EXPECT_NEAR(r2.amideH[2], 0.0, kTolerance);
    }
  }
  auto withoutO = Dipeptide(1.5);
  // Atom 4 is O(1). Without it the direction is unknown, and the hydrogen is left out even though
  // the link is short enough.
  withoutO->DeleteAtom(withoutO->AtomAt(4));
  withoutO->ComputeAmideHydrogens();
  EXPECT_EQ(withoutO->residues[1].hasAmideH, 0);
}

// Alanine's CA is at the origin and its CB at (0, 3, 4), at length 5, so the direction is (0, 0.6,
// 0.8). Glycine has no CB; its N and C lie at (-1, 1, 0) and (1, 1, 0) from CA, so their sum
// points to +y and the side-chain direction to -y.
const AtomSpec kAlaGly[] = {
    {" N  ", "ALA", 1, ' ', 1, 1, 1},  {" CA ", "ALA", 1, ' ', 0, 0, 0},
    {" C  ", "ALA", 1, ' ', 1, 0, 0},  {" CB ", "ALA", 1, ' ', 0, 3, 4},
    {" N  ", "GLY", 2, ' ', 9, 1, 0},  {" CA ", "GLY", 2, ' ', 10, 0, 0},
    {" C  ", "GLY", 2, ' ', 11, 1, 0},
};

TEST(SideChainDirections, UnitVectorsFromReferenceAtoms) {
  auto chain = MakeChain(kAlaGly);
  EXPECT_EQ(chain->SideChainDirections(false), 1);
  const double* ala = chain->residues[0].sideChainDir;
  const double* gly = chain->residues[1].sideChainDir;
  EXPECT_NEAR(ala[0], 0.0, kTolerance);
  EXPECT_NEAR(ala[1], 0.6, kTolerance);
  EXPECT_NEAR(ala[2], 0.8, kTolerance);
  // Away from the N and C of the glycine.
  EXPECT_NEAR(gly[0], 0.0, kTolerance);
  EXPECT_NEAR(gly[1], -1.0, kTolerance);
  EXPECT_NEAR(gly[2], 0.0, kTolerance);
  // The plain mode must leave the centroid flag clear, or a later centroid request would be
  // answered with CB directions.
  EXPECT_EQ(chain->cacheFlags & (kCacheSideChainDirs | kCacheCentroidDirs), kCacheSideChainDirs);
}

// The status of a cached call is the chain's own, whatever another chain
// computed in between.
TEST(SideChainDirections, StatusIsPerChain) {
  auto incomplete = MakeChain(kAlaGly);
  incomplete->DeleteAtom(incomplete->AtomAt(4));  // the CB
  auto complete = MakeChain(kAlaGly);
  EXPECT_EQ(incomplete->SideChainDirections(false), 0);
  EXPECT_EQ(complete->SideChainDirections(false), 1);
  EXPECT_EQ(incomplete->SideChainDirections(false), 0);
  EXPECT_EQ(complete->SideChainDirections(false), 1);

  auto noGlycineC = MakeChain(kAlaGly);
  // The last atom is the glycine C, one of the two atoms its direction is built from, so a single
  // incomplete residue turns the whole status to 0.
  noGlycineC->DeleteAtom(noGlycineC->lastAtom);
  EXPECT_EQ(noGlycineC->SideChainDirections(false), 0);
}

TEST(SideChainDirections, CentroidMode) {
  auto chain = MakeChain(kAlaGly);
  EXPECT_EQ(chain->SideChainDirections(false), 1);
  Atom* centroid = MakeAtom(" XX ", "ALA", 1, ' ', 0, 0, 5);
  // The flag marks the atom as a centroid; its name is arbitrary. Inserting it after atom 4, the
  // CB, keeps it within alanine.
  centroid->flags |= kFlagCentroid;
  chain->InsertAtomAfter(centroid, chain->AtomAt(4));
  // Glycine has no centroid atom here, yet the status is still 1.
  EXPECT_EQ(chain->SideChainDirections(true), 1);
  EXPECT_EQ(chain->residues[0].sideChainRef, centroid);
  EXPECT_NEAR(chain->residues[0].sideChainDir[2], 1.0, kTolerance);
  EXPECT_EQ(chain->cacheFlags & kCacheCentroidDirs, kCacheCentroidDirs);
  // Cached in both modes now.
  chain->residues[0].sideChainDir[2] = 42.0;
  // 42 cannot be a component of a unit vector, so its survival proves that neither call
  // recomputed. It also shows that a plain request accepts directions cached in centroid mode.
  EXPECT_EQ(chain->SideChainDirections(true), 1);
  EXPECT_EQ(chain->SideChainDirections(false), 1);
  EXPECT_EQ(chain->residues[0].sideChainDir[2], 42.0);
}

struct Box {
  double min[3], max[3];
};

// N holds the lowest x and O the highest z, so a box that wrongly includes either atom differs
// visibly from the CA and CB box.
const AtomSpec kBoxAtoms[] = {
    {" N  ", "ALA", 1, ' ', -5, 0, 0}, {" CA ", "ALA", 1, ' ', 0, 1, 2},
    {" CB ", "ALA", 1, ' ', 3, -1, 2}, {" CA ", "ALA", 2, ' ', 1, 4, -2},
    {" O  ", "ALA", 2, ' ', 0, 0, 9},
};

void ExpectBox(const Box& box, std::vector<double> min, std::vector<double> max) {
  for (int k = 0; k < 3; ++k) {
    EXPECT_DOUBLE_EQ(box.min[k], min[k]) << k;
    EXPECT_DOUBLE_EQ(box.max[k], max[k]) << k;
  }
}

TEST(BoundingBox, BoxOfTheMaskedAtomsIsCachedForSubsets) {
  auto chain = MakeChain(kBoxAtoms);
  const AtomFlags caCb[] = {kMaskCA, kMaskCB};
  Box box;
  // The masks are combined as a union: two CA atoms and one CB give x 0 to 3, y -1 to 4 and z -2
  // to 2.
  ASSERT_EQ(chain->BoundingBox(box.min, box.max, 2, caCb), 1);
  ExpectBox(box, {0, -1, -2}, {3, 4, 2});
  EXPECT_EQ(chain->cacheFlags & kCacheBox, kCacheBox);
  // A subset of the cached masks gets the cached (larger) box.
  Box ca;
  // A count of 1 takes just kMaskCA from the array. The CA atoms alone would span (0, 1, -2) to
  // (1, 4, 2), so callers may get a box that is looser than they asked for.
  ASSERT_EQ(chain->BoundingBox(ca.min, ca.max, 1, caCb), 1);
  ExpectBox(ca, {0, -1, -2}, {3, 4, 2});
  const AtomFlags n[] = {kMaskN};
  // N is not covered by the cached masks, which forces a new computation. One matching atom gives
  // a box whose min and max coincide.
  ASSERT_EQ(chain->BoundingBox(box.min, box.max, 1, n), 1);
  ExpectBox(box, {-5, 0, 0}, {-5, 0, 0});

  const double shift[3] = {1, 1, 1};
  chain->Translate(shift);
  ASSERT_EQ(chain->BoundingBox(box.min, box.max, 1, n), 1);
  ExpectBox(box, {-4, 1, 1}, {-4, 1, 1});

  Chain empty;
  EXPECT_EQ(empty.BoundingBox(box.min, box.max, 1, n), 0);
  EXPECT_EQ(empty.BoundingBoxAll(box.min, box.max), 0);
  EXPECT_EQ(chain->BoundingBox(box.min, box.max, 0, nullptr), 0);
}

// A request that matches no atom caches nothing: asking again does not
// return the box of an earlier request.
TEST(BoundingBox, NoMatchingAtomIsNeverASuccess) {
  auto chain = MakeChain(kBoxAtoms);
  const AtomFlags ca[] = {kMaskCA};
  const AtomFlags sg[] = {kMaskSG};
  Box box;
  ASSERT_EQ(chain->BoundingBox(box.min, box.max, 1, ca), 1);
  // Asked twice because the first failure must not leave state that makes the second succeed. The
  // failure also drops the earlier CA box, as the cleared flag shows.
  EXPECT_EQ(chain->BoundingBox(box.min, box.max, 1, sg), 0);
  EXPECT_EQ(chain->BoundingBox(box.min, box.max, 1, sg), 0);
  EXPECT_EQ(chain->cacheFlags & kCacheBox, 0);
  ASSERT_EQ(chain->BoundingBox(box.min, box.max, 1, ca), 1);
  ExpectBox(box, {0, 1, -2}, {1, 4, 2});
}

// The all-atom box has its own validity: a masked box computed after a move
// does not make the pre-move all-atom box current again, and each chain
// keeps its own.
TEST(BoundingBox, AllAtomBoxFollowsMovesAndBelongsToItsChain) {
  auto chain = MakeChain(kBoxAtoms);
  Box all;
  ASSERT_EQ(chain->BoundingBoxAll(all.min, all.max), 1);
  ExpectBox(all, {-5, -1, -2}, {3, 4, 9});
  const double shift[3] = {10, 0, 0};
  chain->Translate(shift);
  const AtomFlags ca[] = {kMaskCA};
  Box box;
  // This sets the masked box's cache flag after the move. If the all-atom box shared that flag,
  // the next call would return x from -5 to 3 instead of 5 to 13.
  ASSERT_EQ(chain->BoundingBox(box.min, box.max, 1, ca), 1);
  ASSERT_EQ(chain->BoundingBoxAll(all.min, all.max), 1);
  ExpectBox(all, {5, -1, -2}, {13, 4, 9});

  auto other = MakeChain({AtomSpec{" CA ", "GLY", 1, ' ', 100, 100, 100}});
  ASSERT_EQ(other->BoundingBox(box.min, box.max, 1, ca), 1);
  ASSERT_EQ(other->BoundingBoxAll(all.min, all.max), 1);
  ExpectBox(all, {100, 100, 100}, {100, 100, 100});
  // A half turn about Z negates x, so 5 to 13 becomes -13 to -5. The comparison is approximate
  // because the rotation goes through floating-point trigonometry.
  chain->Rotate(180.0, 'Z');
  ASSERT_EQ(chain->BoundingBoxAll(all.min, all.max), 1);
  EXPECT_NEAR(all.min[0], -13, 1e-8);
  EXPECT_NEAR(all.max[0], -5, 1e-8);
}

TEST(RigidMoves, RotationsAboutEachAxis) {
  // These cases pin the sign convention: +90 takes x to y about Z, y to z about X, and x to z
  // about Y, where the right-hand rule would give -z. An unknown axis letter such as 'q' turns
  // about Z.
  struct Case {
    char axis;
    double degrees;
    double from[3], to[3];
  } cases[] = {
      {'Z', 90, {1, 0, 0}, {0, 1, 0}},  {'Y', 90, {1, 0, 0}, {0, 0, 1}},
      {'X', 90, {0, 1, 0}, {0, 0, 1}},  {'q', 90, {1, 0, 0}, {0, 1, 0}},
      {'z', -90, {0, 1, 0}, {1, 0, 0}}, {'X', 180, {0, 1, 2}, {0, -1, -2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.axis) + " " + std::to_string(c.degrees));
    auto chain = MakeChain({AtomSpec{" CA ", "ALA", 1, ' ', c.from[0], c.from[1], c.from[2]}});
    // Rotation is about the origin, not the chain's centroid; otherwise a lone atom would stay
    // put.
    chain->Rotate(c.degrees, c.axis);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(chain->firstAtom->coord[k], c.to[k], 1e-8);
  }
}

TEST(RigidMoves, CentroidAndCentring) {
  auto one = MakeChain({AtomSpec{" CB ", "ALA", 1, ' ', 1.5, -2.5, 3.5}});
  double c[3];
  one->Centroid(c, false);
  EXPECT_EQ(c[0], 1.5);
  EXPECT_EQ(c[1], -2.5);
  EXPECT_EQ(c[2], 3.5);
  // With no atom to average, the output is set to zero rather than left at the previous values.
  one->Centroid(c, true);  // no CA atom
  EXPECT_EQ(c[0], 0.0);
  EXPECT_EQ(c[2], 0.0);
  Chain().Centroid(c, false);
  EXPECT_EQ(c[1], 0.0);

  auto chain = MakeChain(kBoxAtoms);
  chain->Centroid(c, false);
  // Mean over all five atoms: x is (-5 + 0 + 3 + 1 + 0) / 5 = -0.2. With CA atoms alone it is (0 +
  // 1) / 2 = 0.5.
  EXPECT_NEAR(c[0], -0.2, kTolerance);
  EXPECT_NEAR(c[1], 0.8, kTolerance);
  EXPECT_NEAR(c[2], 2.2, kTolerance);
  chain->Centroid(c, true);
  EXPECT_NEAR(c[0], 0.5, kTolerance);
  EXPECT_NEAR(c[1], 2.5, kTolerance);
  EXPECT_NEAR(c[2], 0.0, kTolerance);
  chain->CentreAtOrigin(true);
  // Atom 2 is the first CA, at x = 0 before the shift by the CA centroid's 0.5.
  EXPECT_NEAR(chain->AtomAt(2)->coord[0], -0.5, kTolerance);
  chain->CentreAtOrigin(false);
  chain->Centroid(c, false);
  for (double v : c) EXPECT_NEAR(v, 0.0, kTolerance);
}

}  // namespace
}  // namespace pelorvaine
