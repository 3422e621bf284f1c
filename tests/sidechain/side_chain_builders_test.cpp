// Side-chain builders: the derived geometry of the branched and planar
// constructions worked out here from the internal coordinates, the rigid
// aromatic rings, the atom lookup into candidate records, and side chains of
// real proteins rebuilt on their own backbone from their own chi angles.
#include "sidechain/side_chain_builders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pdb/chain.h"
#include "sidechain/clash_energy.h"
#include "sidechain/residue_templates.h"
#include "sidechain/rotamer_assignment.h"
#include "sidechain/rotamer_library.h"
#include "sidechain/side_chain_placement.h"
#include "tests/pdb/real_chain_fixture.h"
#include "tests/sidechain/geometry_fixtures.h"
#include "tests/sidechain/side_chain_state.h"

namespace pelorvaine {
namespace {

using testing::AngleDegrees;
using testing::AngleDifference;
using testing::CandidateResidue;
using testing::DihedralDegrees;
using testing::Distance;
using testing::NamedAtom;

// Radians in one degree. The tests state angles in degrees while the rotamer records hold radians,
// so inputs are multiplied by it and results of std::acos are divided by it.
constexpr double kDeg = 0.017453292519943295;

// The builders read and write the process-wide placement slots.
class SideChainBuilders : public testing::SideChainState {};

// The ALA template as the backbone every test side chain grows from.
class AlanineBackbone {
 public:
  // The residue list is read right after AssignResidues, which has to run first. The three atom
  // pointers taken here are borrowed from chain_, so they are valid as long as this object lives.
  AlanineBackbone() : chain_(AlanineTemplate()) {
    chain_->AssignResidues(true, true);
    residue_ = chain_->firstResidue;
    n = residue_->n;
    ca = residue_->ca;
    cb = NamedAtom(*residue_, " CB ");
  }
  // Builds a rotamer with these chis (degrees) into the candidate.
  void Build(CandidateResidue* candidate, double chi1, double chi2 = 0.0, double chi3 = 0.0,
             double chi4 = 0.0) {
    // Starting from an empty record keeps values of an earlier Build out of this one. The chis
    // arrive in degrees and are stored in radians.
    record_ = RotamerRecord{};
    record_.type = candidate->record.residueType;
    record_.chi1 = chi1 * kDeg;
    record_.chi2 = chi2 * kDeg;
    record_.chi3 = chi3 * kDeg;
    record_.chi4 = chi4 * kDeg;
    // The builders take no arguments and find their input in these process-wide slots, so the
    // slots must be filled before the call. The last one starts as null and is left for the
    // builder to fill with the centroid.
    sideChainPlacement = SideChainPlacement{&record_, &candidate->record, n, ca, cb, nullptr};
    // The type must have a builder, because the looked-up pointer is called without a null test. A
    // failed ASSERT leaves Build, not the test that called it.
    ASSERT_EQ(BuilderOfType(candidate->record.residueType)(), 1);
  }
  Atom* n;
  Atom* ca;
  Atom* cb;

 private:
  // Owns the atoms that n, ca and cb point to.
  std::unique_ptr<Chain> chain_;
  Residue* residue_;
  // A member and not a local of Build, because sideChainPlacement still holds its address after
  // Build returns. The next Build overwrites it.
  RotamerRecord record_{};
};

// Names are the four-character padded PDB form, spaces included, so " CG " and " CG1" are
// different atoms.
Atom* In(const CandidateResidue& c, const char* name) { return NamedAtom(c.record, name); }

// Angle between two bonds from one atom that both make `bondAngle` with a
// third bond and differ by `turn` in dihedral: cos = cos^2 a + sin^2 a cos t.
double BranchAngle(double bondAngle, double turn) {
  // For 113.5 and a turn of 120: cos a is -0.3987, so cos^2 a is 0.1590 and sin^2 a is 0.8410. The
  // sum 0.1590 - 0.4205 = -0.2615 gives 105.16 degrees.
  const double a = bondAngle * kDeg;
  return std::acos(std::cos(a) * std::cos(a) + std::sin(a) * std::sin(a) * std::cos(turn * kDeg)) /
         kDeg;
}

// Builds five branched or planar types on the same backbone and compares them with geometry
// recomputed in the test. The swept angle is chi1 for the first three types, chi2 for leucine, and
// chi3 with its negative as chi4 for arginine.
TEST_F(SideChainBuilders, BranchedAndPlanarGroupsFromTheInternalCoordinates) {
  AlanineBackbone bb;
  // The sweep covers both signs and zero but stops short of 180, where a dihedral could come back
  // as 180 or -180. That is why the swept angle itself can be compared below without wrapping.
  for (double chi1 : {-170.0, -60.0, 0.0, 60.0, 175.0}) {
    CandidateResidue thr(16);
    bb.Build(&thr, chi1);
    const Atom* og1 = In(thr, " OG1");
    const Atom* cg2 = In(thr, " CG2");
    // CG2 = CB + 1.538 (cos 54.7 b + sin 54.7 n), b the outward bisector of
    // CA-CB-OG1 and n its plane's normal: recomputed here.
    double u[3], v[3], b[3], n[3];
    // Both vectors point at CB, one from CA and one from OG1, so their sum points away from the
    // two neighbours, which is the side where CG2 belongs.
    for (int k = 0; k < 3; ++k) {
      u[k] = bb.cb->coord[k] - bb.ca->coord[k];
      v[k] = bb.cb->coord[k] - og1->coord[k];
    }
    // The two bonds are scaled to unit length before they are added. A sum of vectors of unequal
    // length leans towards the longer one and would not bisect the angle.
    const double lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    const double lv = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int k = 0; k < 3; ++k) b[k] = u[k] / lu + v[k] / lv;
    // The order u x v picks the side of the plane. With v x u the normal would flip and CG2 would
    // land at +120.13 from chi1 instead of -120.13.
    n[0] = u[1] * v[2] - u[2] * v[1];
    n[1] = u[2] * v[0] - u[0] * v[2];
    n[2] = u[0] * v[1] - u[1] * v[0];
    const double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    const double ln = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int k = 0; k < 3; ++k) {
      const double expected = bb.cb->coord[k] + 1.538 * (std::cos(54.7 * kDeg) * b[k] / lb +
                                                         std::sin(54.7 * kDeg) * n[k] / ln);
      EXPECT_NEAR(cg2->coord[k], expected, 1e-9);
    }
    // Half of CA-CB-OG1 (110.1) from the bisector, 54.7 out of the plane.
    const double fromCA = std::acos(std::cos(54.7 * kDeg) * std::cos((180 - 55.05) * kDeg)) / kDeg;
    // The outward bisector makes 180 - 55.05 = 124.95 degrees with the bond to CA. With the tilt
    // of 54.7, cos = 0.5779 * -0.5729 = -0.3310, which is 109.33 degrees. The bisector lies evenly
    // between CA and OG1, so the same angle holds for both.
    EXPECT_NEAR(AngleDegrees(bb.ca, bb.cb, cg2), fromCA, 1e-6);
    EXPECT_NEAR(AngleDegrees(og1, bb.cb, cg2), fromCA, 1e-6);
    // Ties the formula to the rounded number that the threonine CG2 row of kPlacementRows uses.
    EXPECT_NEAR(fromCA, 109.33, 0.005);
    EXPECT_NEAR(DihedralDegrees(bb.n, bb.ca, bb.cb, og1), chi1, 1e-6);
    // The difference has to be taken round the circle: for chi1 = -170 the dihedral of CG2 is
    // -290.13, which is the same direction as 69.87, and a plain subtraction would give 239.87.
    EXPECT_NEAR(AngleDifference(DihedralDegrees(bb.n, bb.ca, bb.cb, cg2), chi1), -120.13, 0.05);

    CandidateResidue val(17);
    bb.Build(&val, chi1);
    const Atom* vg1 = In(val, " CG1");
    const Atom* vg2 = In(val, " CG2");
    // CG1 and CG2 both make 113.5 with the CA-CB bond and lie 120 apart around it, so the angle
    // between them follows from those two numbers and is not a setting of its own.
    EXPECT_NEAR(AngleDegrees(vg1, bb.cb, vg2), BranchAngle(113.5, 120.0), 1e-6);
    EXPECT_NEAR(BranchAngle(113.5, 120.0), 105.16, 0.005);
    EXPECT_NEAR(AngleDegrees(bb.ca, bb.cb, vg2), 113.5, 1e-6);
    EXPECT_NEAR(Distance(bb.cb, vg2), 1.53, 1e-9);
    // The sign matters: the second branch of valine sits at +120 from chi1, while that of
    // isoleucine below sits at -120. Swapping them would build the mirror image at CB.
    EXPECT_NEAR(AngleDifference(DihedralDegrees(bb.n, bb.ca, bb.cb, vg2), chi1), 120.0, 1e-6);

    CandidateResidue ile(7);
    bb.Build(&ile, chi1, 170.0);
    EXPECT_NEAR(AngleDifference(DihedralDegrees(bb.n, bb.ca, bb.cb, In(ile, " CG2")), chi1), -120.0,
                1e-6);
    EXPECT_NEAR(AngleDegrees(bb.ca, bb.cb, In(ile, " CG2")), 113.5, 1e-6);

    CandidateResidue leu(9);
    // Leucine branches at CG and not at CB, so chi1 is held at -65 and the swept value goes in as
    // chi2.
    bb.Build(&leu, -65.0, chi1);
    const Atom* cg = In(leu, " CG ");
    const Atom* cd1 = In(leu, " CD1");
    const Atom* cd2 = In(leu, " CD2");
    EXPECT_NEAR(AngleDegrees(cd1, cg, cd2), BranchAngle(115.0, 120.0), 1e-6);
    EXPECT_NEAR(BranchAngle(115.0, 120.0), 103.42, 0.005);
    EXPECT_NEAR(AngleDegrees(bb.cb, cg, cd2), 115.0, 1e-6);
    EXPECT_NEAR(AngleDifference(DihedralDegrees(bb.ca, bb.cb, cg, cd2), chi1), 120.0, 1e-6);

    CandidateResidue arg(14);
    // Chi3 and chi4 get opposite values, so a builder that mixed them up would place NE and CZ
    // differently. The checks on NH1 and NH2 below expect the same numbers at all these settings,
    // because those atoms hang on the CD-NE-CZ plane and follow no chi.
    bb.Build(&arg, -65.0, 180.0, chi1, -chi1);
    const Atom* cd = In(arg, " CD ");
    const Atom* ne = In(arg, " NE ");
    const Atom* cz = In(arg, " CZ ");
    const Atom* nh1 = In(arg, " NH1");
    const Atom* nh2 = In(arg, " NH2");
    // NH = CZ + 1.365 (s u +- c p) with s, c the sine and cosine of 60 rad.
    const double s = std::sin(60.0), c = std::cos(60.0);
    EXPECT_NEAR(DihedralDegrees(cd, ne, cz, nh1), 0.0, 1e-6);
    // 180 and -180 are the same direction and rounding decides which one comes back, hence the
    // absolute value.
    EXPECT_NEAR(std::fabs(DihedralDegrees(cd, ne, cz, nh2)), 180.0, 1e-6);
    EXPECT_NEAR(AngleDegrees(ne, cz, nh1), std::acos(s) / kDeg, 1e-6);
    EXPECT_NEAR(AngleDegrees(ne, cz, nh2), 107.75, 0.005);
    EXPECT_NEAR(AngleDegrees(nh1, cz, nh2), std::acos(s * s - c * c) / kDeg, 1e-6);
    EXPECT_NEAR(AngleDegrees(nh1, cz, nh2), 144.51, 0.005);
    EXPECT_NEAR(Distance(cz, nh2), 1.365, 1e-9);
  }
}

// Covers the planar end groups over several chi2 values, then the centroid atom " XX " of serine,
// cysteine and lysine.
TEST_F(SideChainBuilders, ChainsAmidesCarboxylatesAndCentroids) {
  AlanineBackbone bb;
  for (double chi2 : {-120.0, 0.0, 95.0}) {
    CandidateResidue asp(2);
    bb.Build(&asp, -70.0, chi2);
    const Atom* cg = In(asp, " CG ");
    // Both oxygens make 118 with CB-CG and lie on opposite sides in one plane, so the angle left
    // between them is 360 - 2 * 118 = 124.
    EXPECT_NEAR(AngleDegrees(In(asp, " OD1"), cg, In(asp, " OD2")), 124.0, 1e-6);
    EXPECT_NEAR(DihedralDegrees(bb.ca, bb.cb, cg, In(asp, " OD1")), chi2, 1e-6);
    CandidateResidue asn(11);
    bb.Build(&asn, -70.0, chi2);
    const Atom* ng = In(asn, " CG ");
    const Atom* nd2 = In(asn, " ND2");
    EXPECT_NEAR(Distance(ng, nd2), 1.36, 1e-9);
    EXPECT_NEAR(AngleDegrees(bb.cb, ng, nd2), 119.5, 1e-6);
    // The three angles around a planar CG add up to 360. OD1 takes 121 and ND2 takes 119.5 from
    // CB, which leaves 119.5 between them.
    EXPECT_NEAR(AngleDegrees(In(asn, " OD1"), ng, nd2), 119.5, 1e-6);
    // The target can pass 180: chi2 = 95 gives 275, the same direction as -85. Comparing the
    // wrapped difference with zero avoids that.
    EXPECT_NEAR(AngleDifference(DihedralDegrees(bb.ca, bb.cb, ng, nd2), chi2 + 180.0), 0.0, 1e-6);
    CandidateResidue gln(13);
    // Glutamine carries its amide one bond further out, so the swept value is passed as chi3 and
    // the planar checks move from CG to CD.
    bb.Build(&gln, -65.0, 180.0, chi2);
    EXPECT_NEAR(
        AngleDifference(DihedralDegrees(bb.cb, In(gln, " CG "), In(gln, " CD "), In(gln, " NE2")),
                        chi2 + 180.0),
        0.0, 1e-6);
    EXPECT_NEAR(AngleDegrees(In(gln, " OE1"), In(gln, " CD "), In(gln, " NE2")), 119.5, 1e-6);
  }
  // Centroids on the bond for the two-atom side chains: CB + w d / (1 + w).
  CandidateResidue ser(15);
  bb.Build(&ser, 60.0);
  EXPECT_NEAR(Distance(bb.cb, In(ser, " OG ")), 1.42, 1e-9);
  EXPECT_NEAR(AngleDegrees(bb.ca, bb.cb, In(ser, " OG ")), 110.1, 1e-6);
  EXPECT_NEAR(DihedralDegrees(bb.n, bb.ca, bb.cb, In(ser, " OG ")), 60.0, 1e-6);
  const double wO = 15.9994 / 12.011, wS = 32.06 / 12.011;
  // CB has weight 1 and OG has 15.9994 / 12.011 = 1.3321, so the centroid lies 1.3321 / 2.3321 =
  // 0.5712 of the way along the 1.42 bond, at 0.8111. The next check pins that number.
  EXPECT_NEAR(Distance(bb.cb, In(ser, " XX ")), 1.42 * wO / (1 + wO), 1e-9);
  EXPECT_NEAR(Distance(bb.cb, In(ser, " XX ")), 0.8111, 1e-4);
  CandidateResidue cys(1);
  bb.Build(&cys, -60.0);
  EXPECT_NEAR(Distance(bb.cb, In(cys, " XX ")), 1.42 * wS / (1 + wS), 1e-9);
  EXPECT_NEAR(Distance(bb.cb, In(cys, " XX ")), 1.0330, 1e-4);
  // A distance from CB alone does not show the direction. The two parts add up to the full bond
  // length only if the centroid lies on the segment between CB and SG.
  EXPECT_NEAR(Distance(In(cys, " SG "), In(cys, " XX ")) + Distance(bb.cb, In(cys, " XX ")), 1.42,
              1e-9);
  // LYS: the mean of CB, CG, CD, CE and NZ weighted by mass.
  CandidateResidue lys(8);
  bb.Build(&lys, -65.0, 180.0, 170.0, -175.0);
  const char* names[] = {" CG ", " CD ", " CE ", " NZ "};
  // Masses relative to carbon, in the order of names. CB is not in the list: it comes in as the
  // starting value of sum, with the 1.0 that total starts from. N and CA take no part.
  const double weights[] = {1.0, 1.0, 1.0, 14.0067 / 12.011};
  for (int k = 0; k < 3; ++k) {
    double sum = bb.cb->coord[k], total = 1.0;
    for (int a = 0; a < 4; ++a) {
      sum += weights[a] * In(lys, names[a])->coord[k];
      total += weights[a];
    }
    EXPECT_NEAR(In(lys, " XX ")->coord[k], sum / total, 1e-9);
  }
  EXPECT_NEAR(DihedralDegrees(In(lys, " CG "), In(lys, " CD "), In(lys, " CE "), In(lys, " NZ ")),
              -175.0, 1e-6);
}

// Builds each ring at two chi2 values 37 degrees apart. Equal distances within the ring show that
// its shape is the template's, and equal turns of its atoms show that it moves as one body.
TEST_F(SideChainBuilders, AromaticRingsAreRigidCopiesTurnedByChi2) {
  AlanineBackbone bb;
  struct Ring {
    ResidueType type;
    Chain* (*factory)();
    // The atom whose dihedral CA-CB-CG-x1 is chi2.
    const char* x1;
    // Atoms whose mutual distances must match the template. ND1 of histidine and CD1 of tryptophan
    // are left out because they are placed with a bond length and angle of their own, as their
    // rows in kPlacementRows show, and need not match the template's spacing.
    std::vector<const char*> ring;
  };
  const Ring rings[] = {
      {4, PhenylalanineTemplate, " CD1", {" CG ", " CD1", " CD2", " CE1", " CE2", " CZ "}},
      {19, TyrosineTemplate, " CD1", {" CG ", " CD1", " CD2", " CE1", " CE2", " CZ ", " OH "}},
      {6, HistidineTemplate, " ND1", {" CG ", " CD2", " CE1", " NE2"}},
      {18,
       TryptophanTemplate,
       " CD1",
       {" CG ", " CD2", " NE1", " CE2", " CE3", " CZ2", " CZ3", " CH2"}},
  };
  for (const Ring& ring : rings) {
    // The template stands in its own coordinate frame, so distances can be compared with it but
    // positions cannot.
    std::unique_ptr<Chain> ideal(ring.factory());
    for (double chi1 : {-65.0, 180.0}) {
      CandidateResidue first(ring.type), turned(ring.type);
      bb.Build(&first, chi1, 90.0);
      // Chi3 and chi4 are set here and zero in the first build. A ring builder that read them
      // would break the comparisons below.
      bb.Build(&turned, chi1, 90.0 + 37.0, 55.0, -20.0);
      const Atom* cg = In(first, " CG ");
      EXPECT_NEAR(DihedralDegrees(bb.ca, bb.cb, cg, In(first, ring.x1)), 90.0, 1e-6);
      for (const char* a : ring.ring) {
        for (const char* b : ring.ring) {
          EXPECT_NEAR(Distance(In(first, a), In(first, b)),
                      Distance(NamedAtom(*ideal, a), NamedAtom(*ideal, b)), 1e-9)
              << ring.x1 << a << b;
        }
        // CG lies on the axis CB-CG itself, so a dihedral with it as the last atom is undefined.
        if (std::string(a) == " CG ") continue;
        // chi2 turns the ring about CB-CG.
        EXPECT_NEAR(
            AngleDifference(DihedralDegrees(bb.ca, bb.cb, In(turned, " CG "), In(turned, a)),
                            DihedralDegrees(bb.ca, bb.cb, cg, In(first, a))),
            37.0, 1e-6)
            << a;
        // Turning about an axis through CB keeps the distance to CB. A change here would mean that
        // the ring slid or tilted.
        EXPECT_NEAR(Distance(bb.cb, In(turned, a)), Distance(bb.cb, In(first, a)), 1e-9);
      }
    }
  }
}

// Checks the atom list of a candidate: atoms are appended in the order they are placed, the
// centroid comes last, and a second build finds the atoms already there instead of adding more.
TEST_F(SideChainBuilders, CandidateRecordsCollectAtomsInOrderAndReuseThem) {
  AlanineBackbone bb;
  CandidateResidue arg(14);
  bb.Build(&arg, -65.0, 180.0, 180.0, 180.0);
  std::vector<std::string> names;
  for (const Atom* a = arg.record.firstAtom; a != nullptr; a = a->next) names.push_back(a->name);
  const std::vector<std::string> expected = {" CG ", " CD ", " NE ", " CZ ",
                                             " NH1", " NH2", " XX "};
  EXPECT_EQ(names, expected);
  // Both ends of the linked list must be closed, since the walks over it stop at a null next.
  EXPECT_EQ(arg.record.firstAtom->prev, nullptr);
  EXPECT_EQ(arg.record.lastAtom->next, nullptr);
  EXPECT_EQ(sideChainPlacement.centroidAtom, arg.record.lastAtom);
  EXPECT_STREQ(arg.record.firstAtom->resName, "ALA");  // labels of cbAtom
  EXPECT_EQ(arg.record.firstAtom->resSeq, 1);
  // Keeps the pointer and a copy of the coordinates, so that the rebuild below can be tested both
  // for reusing the atom and for giving the same position.
  const Atom* nh1 = In(arg, " NH1");
  const double before[3] = {nh1->coord[0], nh1->coord[1], nh1->coord[2]};
  // The same chis again: still seven atoms, the same NH1 object, and coordinates equal to the last
  // bit, since the same arithmetic ran on the same input.
  bb.Build(&arg, -65.0, 180.0, 180.0, 180.0);
  EXPECT_EQ(arg.AtomCount(), 7);
  EXPECT_EQ(In(arg, " NH1"), nh1);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(nh1->coord[k], before[k]);
  bb.Build(&arg, 60.0, 180.0, 180.0, 180.0);
  EXPECT_EQ(arg.AtomCount(), 7);
  EXPECT_GT(Distance(nh1, In(arg, " CZ ")) + std::fabs(nh1->coord[0] - before[0]), 1.0);
  // A chi the type does not read changes nothing.
  CandidateResidue a(9), b(9);
  bb.Build(&a, -65.0, 175.0, 0.0, 0.0);
  // Leucine uses chi1 and chi2, so different chi3 and chi4 must give distances of exactly zero,
  // with no tolerance.
  bb.Build(&b, -65.0, 175.0, 99.0, -45.0);
  for (const char* name : {" CG ", " CD1", " CD2", " XX "}) {
    EXPECT_EQ(Distance(In(a, name), In(b, name)), 0.0);
  }
  // A residue that holds some of the atoms keeps them where they are.
  CandidateResidue partial(15);
  Atom* og = new Atom(0.0, 0.0, 0.0, " OG ", "SER", 1, ' ');
  // A list of one atom made by hand, so both ends must point at it. The builder then has to find "
  // OG " by name and append the centroid behind it.
  partial.record.firstAtom = partial.record.lastAtom = og;
  bb.Build(&partial, 60.0);
  EXPECT_EQ(partial.record.firstAtom, og);
  EXPECT_STREQ(partial.record.lastAtom->name, " XX ");
  EXPECT_EQ(partial.AtomCount(), 2);
  // The atom began at the origin. Being at bond length from CB shows that the reused atom was
  // given new coordinates, though its place in the list did not change.
  EXPECT_NEAR(Distance(bb.cb, og), 1.42, 1e-9);
}

// One row of the placement table: atom D of the type placed from A, B, C
// (D bonded to C) with the bond length C-D, the angle B-C-D and the
// dihedral A-B-C-D = chi `chi` + offset (chi 0: offset alone). A length of
// 0 marks a ring atom whose chi2 position only orients the template: only
// its dihedral is the row's.
struct PlacementRow {
  ResidueType type;
  const char* d;
  const char* a;
  const char* b;
  const char* c;
  double length;
  double angle;
  // Counts from 1, as chi1 to chi4 do; 0 means that the dihedral does not depend on a chi.
  int chi;
  double offset;
  // In degrees, as is the dihedral tolerance. Rows whose angle is a rounded derived value, such as
  // 109.33, need the wider 0.005; the others use kExact.
  double angleTolerance;
  double dihedralTolerance;
};

constexpr double kExact = 1e-6;

// The bond lengths, angles and dihedrals of every side-chain atom of every
// type, as the geometry table gives them (derived values of the branched
// and planar constructions to their printed precision).
const PlacementRow kPlacementRows[] = {
    {1, " SG ", " N  ", " CA ", " CB ", 1.42, 112.5, 1, 0, kExact, kExact},
    {15, " OG ", " N  ", " CA ", " CB ", 1.42, 110.1, 1, 0, kExact, kExact},
    {16, " OG1", " N  ", " CA ", " CB ", 1.42, 110.1, 1, 0, kExact, kExact},
    {16, " CG2", " N  ", " CA ", " CB ", 1.538, 109.33, 1, -120.13, 0.005, 0.05},
    {17, " CG1", " N  ", " CA ", " CB ", 1.53, 113.5, 1, 0, kExact, kExact},
    {17, " CG2", " N  ", " CA ", " CB ", 1.53, 113.5, 1, 120, kExact, kExact},
    {7, " CG1", " N  ", " CA ", " CB ", 1.538, 113.5, 1, 0, kExact, kExact},
    {7, " CG2", " N  ", " CA ", " CB ", 1.538, 113.5, 1, -120, kExact, kExact},
    {7, " CD1", " CA ", " CB ", " CG1", 1.528, 113.5, 2, 0, kExact, kExact},
    {9, " CG ", " N  ", " CA ", " CB ", 1.53, 113.5, 1, 0, kExact, kExact},
    {9, " CD1", " CA ", " CB ", " CG ", 1.528, 115.0, 2, 0, kExact, kExact},
    {9, " CD2", " CA ", " CB ", " CG ", 1.528, 115.0, 2, 120, kExact, kExact},
    {10, " CG ", " N  ", " CA ", " CB ", 1.53, 113.5, 1, 0, kExact, kExact},
    {10, " SD ", " CA ", " CB ", " CG ", 1.818, 114.5, 2, 0, kExact, kExact},
    {10, " CE ", " CB ", " CG ", " SD ", 1.816, 95.0, 3, 0, kExact, kExact},
    {12, " CG ", " N  ", " CA ", " CB ", 1.53, 113.5, 1, 0, kExact, kExact},
    {12, " CD ", " CA ", " CB ", " CG ", 1.53, 113.6, 2, 0, kExact, kExact},
    {11, " CG ", " N  ", " CA ", " CB ", 1.522, 108.0, 1, 0, kExact, kExact},
    {11, " OD1", " CA ", " CB ", " CG ", 1.23, 121.0, 2, 0, kExact, kExact},
    {11, " ND2", " CA ", " CB ", " CG ", 1.36, 119.5, 2, 180, kExact, kExact},
    {2, " CG ", " N  ", " CA ", " CB ", 1.522, 108.0, 1, 0, kExact, kExact},
    {2, " OD1", " CA ", " CB ", " CG ", 1.26, 118.0, 2, 0, kExact, kExact},
    {2, " OD2", " CA ", " CB ", " CG ", 1.26, 118.0, 2, 180, kExact, kExact},
    {13, " CG ", " N  ", " CA ", " CB ", 1.53, 113.5, 1, 0, kExact, kExact},
    {13, " CD ", " CA ", " CB ", " CG ", 1.522, 108.0, 2, 0, kExact, kExact},
    {13, " OE1", " CB ", " CG ", " CD ", 1.23, 121.0, 3, 0, kExact, kExact},
    {13, " NE2", " CB ", " CG ", " CD ", 1.36, 119.5, 3, 180, kExact, kExact},
    {3, " CG ", " N  ", " CA ", " CB ", 1.53, 113.5, 1, 0, kExact, kExact},
    {3, " CD ", " CA ", " CB ", " CG ", 1.522, 108.0, 2, 0, kExact, kExact},
    {3, " OE1", " CB ", " CG ", " CD ", 1.26, 118.0, 3, 0, kExact, kExact},
    {3, " OE2", " CB ", " CG ", " CD ", 1.26, 118.0, 3, 180, kExact, kExact},
    {8, " CG ", " N  ", " CA ", " CB ", 1.53, 113.5, 1, 0, kExact, kExact},
    {8, " CD ", " CA ", " CB ", " CG ", 1.53, 113.6, 2, 0, kExact, kExact},
    {8, " CE ", " CB ", " CG ", " CD ", 1.53, 113.6, 3, 0, kExact, kExact},
    {8, " NZ ", " CG ", " CD ", " CE ", 1.48, 110.0, 4, 0, kExact, kExact},
    {14, " CG ", " N  ", " CA ", " CB ", 1.53, 113.5, 1, 0, kExact, kExact},
    {14, " CD ", " CA ", " CB ", " CG ", 1.53, 113.6, 2, 0, kExact, kExact},
    {14, " NE ", " CB ", " CG ", " CD ", 1.49, 107.5, 3, 0, kExact, kExact},
    {14, " CZ ", " CG ", " CD ", " NE ", 1.365, 120.0, 4, 0, kExact, kExact},
    {14, " NH1", " CD ", " NE ", " CZ ", 1.365, 107.75, 0, 0, 0.005, kExact},
    {14, " NH2", " CD ", " NE ", " CZ ", 1.365, 107.75, 0, 180, 0.005, kExact},
    {6, " CG ", " N  ", " CA ", " CB ", 1.50, 113.0, 1, 0, kExact, kExact},
    {6, " ND1", " CA ", " CB ", " CG ", 1.38, 124.0, 2, 0, kExact, kExact},
    {4, " CG ", " N  ", " CA ", " CB ", 1.49, 107.5, 1, 0, kExact, kExact},
    {4, " CD1", " CA ", " CB ", " CG ", 0.0, 0.0, 2, 0, kExact, kExact},
    {19, " CG ", " N  ", " CA ", " CB ", 1.49, 107.5, 1, 0, kExact, kExact},
    {19, " CD1", " CA ", " CB ", " CG ", 0.0, 0.0, 2, 0, kExact, kExact},
    {18, " CG ", " N  ", " CA ", " CB ", 1.51, 114.0, 1, 0, kExact, kExact},
    {18, " CD1", " CA ", " CB ", " CG ", 1.365, 129.4, 2, 0, kExact, kExact},
};

// Looks up the four atoms of each row in a freshly built side chain and measures length, angle and
// dihedral from them. Building anew for each row keeps the rows independent of one another.
TEST_F(SideChainBuilders, EveryPlacementRowFromTheGeometryTable) {
  AlanineBackbone bb;
  // Two sets of chis, each angle different, so that a row that reads the
  // wrong chi shows.
  const double chiSets[2][4] = {{-62.0, 174.0, -71.0, 163.0}, {58.0, -85.0, 95.0, -150.0}};
  for (const auto& chis : chiSets) {
    for (const PlacementRow& row : kPlacementRows) {
      CandidateResidue built(row.type);
      bb.Build(&built, chis[0], chis[1], chis[2], chis[3]);
      // A candidate holds the atoms beyond CB, so N, CA and CB have to come from the backbone and
      // the other names from the built record.
      auto atom = [&](const char* name) -> const Atom* {
        const std::string n = name;
        if (n == " N  ") return bb.n;
        if (n == " CA ") return bb.ca;
        if (n == " CB ") return bb.cb;
        return In(built, name);
      };
      const Atom* a = atom(row.a);
      const Atom* b = atom(row.b);
      const Atom* c = atom(row.c);
      const Atom* d = atom(row.d);
      // A misspelt name or an atom that was not placed gives a null pointer. Stopping here
      // prevents the measurements below from reading through it.
      ASSERT_TRUE(a && b && c && d) << row.type << row.d;
      SCOPED_TRACE(std::string(ResidueNameFromTypeStatic(row.type)) + row.d + " at chi1 " +
                   std::to_string(chis[0]));
      if (row.length > 0.0) {
        EXPECT_NEAR(Distance(c, d), row.length, 1e-9);
        EXPECT_NEAR(AngleDegrees(b, c, d), row.angle, row.angleTolerance);
      }
      // Chi numbers start at 1 and the array at 0. For ND2 of type 11 in the first set, chi2 = 174
      // and offset 180 give 354, which the wrapped comparison treats as -6.
      const double dihedral = (row.chi > 0 ? chis[row.chi - 1] : 0.0) + row.offset;
      EXPECT_NEAR(AngleDifference(DihedralDegrees(a, b, c, d), dihedral), 0.0,
                  row.dihedralTolerance);
    }
  }
}

// Weight of an atom in the centroid: its element's mass relative to carbon.
double MassWeight(const Atom* atom) {
  // In the padded names used here the element letter is the second character: " OG1" gives 'O'.
  // Carbon falls to the default, and so would the centroid " XX ", which callers therefore have to
  // leave out.
  switch (atom->name[1]) {
    case 'N':
      return 14.0067 / 12.011;
    case 'O':
      return 15.9994 / 12.011;
    case 'S':
      return 32.06 / 12.011;
    default:
      return 1.0;
  }
}

// Where a rigid motion that carries t0, t1, t2 onto r0, r1, r2 puts x:
// through orthonormal frames built on the three points of each side.
void CarryRigidly(const double* t0, const double* t1, const double* t2, const double* r0,
                  const double* r1, const double* r2, const double* x, double* out) {
  // Builds three perpendicular unit axes: the first along p0-p1, the second from the part of p0-p2
  // at right angles to it, the third as their cross product. Both frames come out right-handed, so
  // the motion between them is a rotation and not a mirror image. The three points must not lie on
  // one line, or lv is zero and the division fails.
  auto frame = [](const double* p0, const double* p1, const double* p2, double e[3][3]) {
    double u[3], v[3];
    for (int k = 0; k < 3; ++k) {
      u[k] = p1[k] - p0[k];
      v[k] = p2[k] - p0[k];
    }
    const double lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (int k = 0; k < 3; ++k) e[0][k] = u[k] / lu;
    const double along = v[0] * e[0][0] + v[1] * e[0][1] + v[2] * e[0][2];
    for (int k = 0; k < 3; ++k) v[k] -= along * e[0][k];
    const double lv = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int k = 0; k < 3; ++k) e[1][k] = v[k] / lv;
    e[2][0] = e[0][1] * e[1][2] - e[0][2] * e[1][1];
    e[2][1] = e[0][2] * e[1][0] - e[0][0] * e[1][2];
    e[2][2] = e[0][0] * e[1][1] - e[0][1] * e[1][0];
  };
  double et[3][3], er[3][3];
  frame(t0, t1, t2, et);
  frame(r0, r1, r2, er);
  // t0 is carried exactly onto r0, so the result starts there. The loop then measures x along each
  // template axis and walks the same amount along the matching residue axis.
  for (int k = 0; k < 3; ++k) out[k] = r0[k];
  for (int i = 0; i < 3; ++i) {
    double c = 0.0;
    for (int k = 0; k < 3; ++k) c += (x[k] - t0[k]) * et[i][k];
    for (int k = 0; k < 3; ++k) out[k] += c * er[i][k];
  }
}

// Recomputes the centroid of each type that has a builder. Ring types and the rest take different
// paths, because the ring centroid is a point of the template carried along with it and not a mean
// over the atoms as placed.
TEST_F(SideChainBuilders, CentroidsAreTheMassWeightedMeans) {
  AlanineBackbone bb;
  // The ring types: the template atoms of the centroid, and two atoms the
  // template supplies which, with CG, give its motion onto the residue.
  struct Ring {
    Chain* (*factory)();
    std::vector<const char*> atoms;
    const char* frame1;
    const char* frame2;
  };
  // Keyed by residue type number; a type missing here is treated as a plain chain. CB is listed
  // too, since the template's own CB counts in these centroids.
  const std::map<int, Ring> rings = {
      {6, {HistidineTemplate, {" CB ", " CG ", " ND1", " CD2", " CE1", " NE2"}, " CD2", " NE2"}},
      {4,
       {PhenylalanineTemplate,
        {" CB ", " CG ", " CD1", " CD2", " CE1", " CE2", " CZ "},
        " CD2",
        " CZ "}},
      {19,
       {TyrosineTemplate,
        {" CB ", " CG ", " CD1", " CD2", " CE1", " CE2", " CZ ", " OH "},
        " CD2",
        " CZ "}},
      {18,
       {TryptophanTemplate,
        {" CB ", " CG ", " CD1", " CD2", " NE1", " CE2", " CE3", " CZ2", " CZ3", " CH2"},
        " CD2",
        " CZ3"}},
  };
  for (int type = 1; type < 20; ++type) {
    // Type 5 has no builder, as the test of BuilderOfType below confirms, and Build would call a
    // null pointer.
    if (type == 5) continue;
    SCOPED_TRACE(ResidueNameFromTypeStatic(static_cast<ResidueType>(type)));
    CandidateResidue built(static_cast<ResidueType>(type));
    bb.Build(&built, -62.0, 174.0, -71.0, 163.0);
    double sum[3] = {0.0, 0.0, 0.0};
    double total = 0.0;
    auto add = [&](const double* x, double w) {
      for (int k = 0; k < 3; ++k) sum[k] += w * x[k];
      total += w;
    };
    const auto ring = rings.find(type);
    if (ring == rings.end()) {
      // The real CB and every atom placed.
      add(bb.cb->coord, 1.0);
      for (const Atom* a = built.record.firstAtom; a != nullptr; a = a->next) {
        // The centroid is in the same list as the atoms it averages, so it must be skipped or it
        // would count itself.
        if (std::string(a->name) != " XX ") add(a->coord, MassWeight(a));
      }
    } else {
      std::unique_ptr<Chain> ideal(ring->second.factory());
      const Atom* t0 = NamedAtom(*ideal, " CG ");
      const Atom* t1 = NamedAtom(*ideal, ring->second.frame1);
      const Atom* t2 = NamedAtom(*ideal, ring->second.frame2);
      // The weights are taken at the carried template positions. For CB, and for ND1 of histidine
      // or CD1 of tryptophan, these may differ from the atoms in the residue, so averaging the
      // built atoms would test a different point.
      for (const char* name : ring->second.atoms) {
        double carried[3];
        CarryRigidly(t0->coord, t1->coord, t2->coord, In(built, " CG ")->coord,
                     In(built, ring->second.frame1)->coord, In(built, ring->second.frame2)->coord,
                     NamedAtom(*ideal, name)->coord, carried);
        add(carried, MassWeight(NamedAtom(*ideal, name)));
      }
    }
    const Atom* xx = In(built, " XX ");
    ASSERT_NE(xx, nullptr);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(xx->coord[k], sum[k] / total, 1e-6) << k;
  }
}

TEST_F(SideChainBuilders, EveryBuilderByType) {
  // The range runs past both ends on purpose: numbers outside 1 to 19 must give null and not read
  // beyond a table. RebuildDeviations relies on that null to skip residues.
  for (int type = -2; type < 30; ++type) {
    const bool has = type >= 1 && type <= 19 && type != 5;
    EXPECT_EQ(BuilderOfType(static_cast<ResidueType>(type)) != nullptr, has) << type;
  }
}

// Side chains of a real chain rebuilt on their own backbone and CB from
// their own measured chis: per-residue heavy-atom RMSD over the atoms
// beyond CB, computed here against the crystal atoms of the same name.
std::vector<double> RebuildDeviations(Chain* chain) {
  std::vector<double> deviations;
  // Creates the residue list that the loop walks, so it has to come first.
  chain->AssignResidues(true, true);
  for (Residue* r = chain->firstResidue; r != nullptr; r = r->next) {
    if (BuilderOfType(r->residueType) == nullptr) continue;
    if (AssignResidueRotamer(r, false, false) != 1) continue;  // atoms missing
    RotamerRecord record{};
    // The chis measured on the residue are copied without kDeg, as they are already in the radians
    // that the record holds.
    record.chi1 = r->chi1;
    record.chi2 = r->chi2;
    record.chi3 = r->chi3;
    record.chi4 = r->chi4;
    CandidateResidue built(r->residueType);
    // The slots point at locals of this pass through the loop, so they must be set again before
    // each builder call.
    sideChainPlacement =
        SideChainPlacement{&record, &built.record, r->n, r->ca, NamedAtom(*r, " CB "), nullptr};
    BuilderOfType(r->residueType)();
    double sum = 0.0;
    int count = 0;
    bool complete = true;
    for (const Atom* a = built.record.firstAtom; a != nullptr; a = a->next) {
      if (std::string(a->name) == " XX ") continue;
      const Atom* original = NamedAtom(*r, a->name);
      // One missing crystal atom drops the whole side chain, so that no deviation is averaged over
      // a part of it.
      if (original == nullptr) {
        complete = false;
        break;
      }
      const double d = Distance(a, original);
      sum += d * d;
      ++count;
    }
    // No superposition is needed: the side chain grew from the residue's own N, CA and CB and is
    // already in the crystal frame. Two atoms off by 0.1 and 0.3 give sqrt(0.10 / 2) = 0.224.
    if (complete && count > 0) deviations.push_back(std::sqrt(sum / count));
  }
  return deviations;
}

// Measures how closely ideal bond lengths and angles reproduce crystal side chains when the chis
// are right. Real geometry varies a little from residue to residue, so the deviations are small
// but not zero.
TEST_F(SideChainBuilders, RealSideChainsRebuiltFromTheirOwnChis) {
  const char* files[] = {"pdb-entries/1hpv_A.pdb", "pdb-corpus/1a3a_B.pdb.gz",
                         "pdb-corpus/1a8q_A.pdb.gz", "pdb-corpus/1dpt_A.pdb.gz"};
  // A missing data folder skips the test, while a file that cannot be read from an existing folder
  // fails it.
  if (testing::DataDir().empty()) GTEST_SKIP() << "the shared data folder is not there";
  std::vector<double> all;
  for (const char* file : files) {
    std::unique_ptr<Chain> chain = testing::ReadRealChain(file);
    ASSERT_TRUE(chain) << "cannot read " << file << " of the shared data";
    const std::vector<double> deviations = RebuildDeviations(chain.get());
    // A lower bound on how many side chains were compared, so that a chain from which nearly
    // everything was skipped does not pass on a handful of residues.
    EXPECT_GT(deviations.size(), 20u) << file;
    all.insert(all.end(), deviations.begin(), deviations.end());
    std::vector<double> sorted = deviations;
    std::sort(sorted.begin(), sorted.end());
    // For an even count the median printed is the upper of the two middle values: with four
    // entries it is the third.
    std::printf("%s: %zu side chains, median RMSD %.3f, largest %.3f\n", file, sorted.size(),
                sorted[sorted.size() / 2], sorted.back());
  }
  std::sort(all.begin(), all.end());
  std::printf("all: %zu side chains, median RMSD %.3f, largest %.3f\n", all.size(),
              all[all.size() / 2], all.back());
  // The limits apply to the four chains pooled: the median bounds the typical error, and the
  // largest value catches a single type that is built wrongly and would hardly move the median.
  EXPECT_LT(all[all.size() / 2], 0.3);
  EXPECT_LT(all.back(), 1.0);
}

}  // namespace
}  // namespace pelorvaine
