// Side-chain builders: internal-coordinate chains, the branched and planar
// constructions, and the rigid aromatic rings carried over from the ideal
// residue templates by a three-point superposition.
#include "sidechain/side_chain_builders.h"

#include <cmath>
#include <initializer_list>

#include "pdb/atom.h"
#include "pdb/chain.h"
#include "sidechain/clash_energy.h"
#include "sidechain/residue_templates.h"
#include "sidechain/rotamer_library.h"
#include "sidechain/side_chain_placement.h"
#include "support/geometry.h"
#include "support/placement.h"

namespace pelorvaine {

namespace {

// Places the heavy atoms of one side chain and its centroid from the shared placement state, which
// must already hold the residue, N, CA, CB and the rotamer record. A builder first finds or
// appends its atoms, then sets coordinates outward from CB, since a torsion needs three atoms
// already in place, and sets the centroid last. Chains follow the chi angles, branches and planar
// groups are derived from atoms just placed, and aromatic rings are carried rigidly from templates
// prepared on first use. BuilderOfType picks the function for a residue type. The builders share
// one global state, so calls must not overlap.
constexpr double Radians(double degrees) { return degrees * kDegreesToRadians; }
constexpr double kPi = 3.14159265358979323846;

// A read-only view of the global. It shows the slots as they stand at each use, so a caller
// chooses what is built by filling sideChainPlacement before the call.
const SideChainPlacement& P = sideChainPlacement;

// An atom already present is returned and later just moved; a missing one is appended at CB's
// position. The order of the Look calls therefore fixes the atom order of a side chain built from
// scratch.
Atom* Look(const char* atomName) { return FindOrAppendResidueAtom(P.residue, atomName); }

// The centroid pseudo-atom, looked up after the side-chain atoms.
Atom* LookCentroid() {
  Atom* centroid = Look(" XX ");
  // P is const, so the slot is written through the global itself.
  sideChainPlacement.centroidAtom = centroid;
  return centroid;
}

// Places d bonded to c: length is c-d, angle is b-c-d and torsion runs a-b-c-d, both angles in
// radians. The other three atoms must have their final coordinates, or d is built on a stale
// position.
void Torsion(Atom* d, const Atom* a, const Atom* b, const Atom* c, double length, double angle,
             double torsion) {
  PlaceAtomByTorsion(a->coord, b->coord, c->coord, length, angle, torsion, d->coord);
}

// point turned by angle (right-handed) about the unit axis from `from` to
// `centre`, centred on `centre`: the transpose of the matrix for -angle.
void TurnAbout(const Atom* point, const Atom* from, const Atom* centre, double angle, Atom* out) {
  double axis[3], m[9], v[3];
  for (int k = 0; k < 3; ++k) {
    axis[k] = centre->coord[k] - from->coord[k];
    // Taken before out is written, so out may be the same atom as point.
    v[k] = point->coord[k] - centre->coord[k];
  }
  AxisRotationMatrix(axis, -angle, m);
  for (int k = 0; k < 3; ++k) {
    out->coord[k] = centre->coord[k] + m[k] * v[0] + m[3 + k] * v[1] + m[6 + k] * v[2];
  }
}

struct Weighted {
  const Atom* atom;
  double weight;
};

// The sum is divided by the total weight, so weights need only be in proportion: with weights 1
// and 3 the centroid lies three quarters of the way to the second atom. The list must not be
// empty, as a zero total gives NaN, and its atoms must be placed first.
void SetCentroid(Atom* centroid, std::initializer_list<Weighted> atoms) {
  double sum[3] = {0.0, 0.0, 0.0};
  double total = 0.0;
  for (const Weighted& w : atoms) {
    for (int k = 0; k < 3; ++k) sum[k] += w.weight * w.atom->coord[k];
    total += w.weight;
  }
  const double inverse = 1.0 / total;
  for (int k = 0; k < 3; ++k) centroid->coord[k] = sum[k] * inverse;
}

// Centroid weights are relative to carbon.
constexpr double kC = 1.0;
constexpr double kN = kNitrogenMassRatio;
constexpr double kO = kOxygenMassRatio;
constexpr double kS = kSulphurMassRatio;

// The first bond from CB: CG (or SG, OG, OG1, CG1) at dihedral chi1 from N.
void PlaceGamma(Atom* gamma, double length, double angle) {
  Torsion(gamma, P.nAtom, P.caAtom, P.cbAtom, length, angle, P.rotamer->chi1);
}

// Arginine's NH1 and NH2 from CD, NE and CZ. The coefficients are the sine
// and cosine of 60 taken in radians, which gives NE-CZ-NH 107.75 degrees.
void PlaceGuanidinium(const Atom* cd, const Atom* ne, const Atom* cz, Atom* nh1, Atom* nh2) {
  static const double s = std::sin(60.0);
  static const double c = std::cos(60.0);
  double u[3], v[3], n[3], p[3];
  for (int k = 0; k < 3; ++k) {
    u[k] = ne->coord[k] - cz->coord[k];
    v[k] = cd->coord[k] - cz->coord[k];
  }
  auto unit = [](double w[3]) {
    const double length = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    // A vector this short is left as it is, which avoids a division by zero when CD, NE and CZ lie
    // in a line.
    if (length > 1e-6) {
      for (int k = 0; k < 3; ++k) w[k] /= length;
    }
  };
  unit(u);
  Cross3(u, v, n);
  unit(n);
  // p lies in the plane of CD, NE and CZ, at right angles to the NE-CZ bond, and points away from
  // CD's side. As c is negative, a + b puts NH1 on CD's side and a - b puts NH2 on the other.
  Cross3(u, n, p);
  unit(p);
  for (int k = 0; k < 3; ++k) {
    // s and c belong to one angle and u and p are perpendicular unit vectors, so both N atoms end
    // up 1.365 from CZ.
    const double a = cz->coord[k] + 1.365 * s * u[k];
    const double b = 1.365 * c * p[k];
    nh1->coord[k] = a + b;
    nh2->coord[k] = a - b;
  }
}

// --- Aromatic rings -------------------------------------------------------------

// Template atoms of one ring type: CB, CG, the frame atom X1 (index 2), then
// the rest; atoms from firstSupplied on are copied from the template.
struct AromaticSpec {
  Chain* (*factory)();
  int count;
  // With 2, X1 is replaced as well once it has served for the frame; with 3 it stays where chi2
  // put it.
  int firstSupplied;
  const char* names[10];
  // Runs parallel to names; entries from count on are not read.
  double weights[10];
  double cgLength, cgAngle, x1Length, x1Angle;
};

// A null chain marks a template that is not prepared yet. The atoms follow the order of the spec's
// names.
struct AromaticTemplate {
  Chain* chain = nullptr;  // kept to the end of the process
  Atom* atoms[10] = {};
  Atom* centroid = nullptr;
};

// ND1 is the frame atom and keeps its torsion position; CD2, CE1 and NE2 come from the template.
const AromaticSpec kHistidine = {HistidineTemplate,
                                 6,
                                 3,
                                 {" CB ", " CG ", " ND1", " CD2", " CE1", " NE2"},
                                 {kC, kC, kN, kC, kC, kN},
                                 1.50,
                                 Radians(113.0),
                                 1.38,
                                 Radians(124.0)};
const AromaticSpec kPhenylalanine = {PhenylalanineTemplate,
                                     7,
                                     2,
                                     {" CB ", " CG ", " CD1", " CD2", " CE1", " CE2", " CZ "},
                                     {kC, kC, kC, kC, kC, kC, kC},
                                     1.49,
                                     Radians(107.5),
                                     1.375,
                                     Radians(122.3)};
const AromaticSpec kTyrosine = {TyrosineTemplate,
                                8,
                                2,
                                {" CB ", " CG ", " CD1", " CD2", " CE1", " CE2", " CZ ", " OH "},
                                {kC, kC, kC, kC, kC, kC, kC, kO},
                                1.49,
                                Radians(107.5),
                                1.375,
                                Radians(122.3)};
// CD1 is the frame atom and keeps its torsion position. The names fill all ten slots, so a longer
// list would need larger arrays here, in AromaticTemplate and in BuildAromatic.
const AromaticSpec kTryptophan = {
    TryptophanTemplate,
    10,
    3,
    {" CB ", " CG ", " CD1", " CD2", " NE1", " CE2", " CE3", " CZ2", " CZ3", " CH2"},
    {kC, kC, kC, kC, kN, kC, kC, kC, kC, kC},
    1.51,
    Radians(114.0),
    1.365,
    Radians(129.4)};

// The template with CG at the origin and its centroid.
void PrepareTemplate(const AromaticSpec& spec, AromaticTemplate* t) {
  t->chain = spec.factory();
  t->chain->AssignResidues(true, false);
  const Residue* residue = t->chain->firstResidue;
  for (int k = 0; k < spec.count; ++k) {
    const AtomFlags mask = AtomNameFlags(spec.names[k]);
    t->atoms[k] = FirstWithMask(residue->firstAtom, residue->lastAtom, mask);
  }
  // This atom is not linked into the chain, so Translate does not reach it; its position is
  // computed below from the shifted atoms.
  t->centroid = new Atom(0.0, 0.0, 0.0, " XX ", t->atoms[0]->resName, 1, ' ');
  // The shift is stored first because Translate changes CG's own coordinates.
  const double origin[3] = {-t->atoms[1]->coord[0], -t->atoms[1]->coord[1], -t->atoms[1]->coord[2]};
  t->chain->Translate(origin);
  double sum[3] = {0.0, 0.0, 0.0};
  double total = 0.0;
  for (int k = 0; k < spec.count; ++k) {
    for (int i = 0; i < 3; ++i) sum[i] += spec.weights[k] * t->atoms[k]->coord[i];
    total += spec.weights[k];
  }
  for (int i = 0; i < 3; ++i) t->centroid->coord[i] = sum[i] / total;
}

// Packs three points one after another. Both frames must list matching atoms in the same order, or
// the superposition pairs the wrong points.
void CopyFrame(const Atom* a, const Atom* b, const Atom* c, double frame[9]) {
  for (int k = 0; k < 3; ++k) {
    frame[k] = a->coord[k];
    frame[3 + k] = b->coord[k];
    frame[6 + k] = c->coord[k];
  }
}

// centre + transpose(m) (p - from)
void Carry(const double m[9], const double from[3], const double centre[3], const double p[3],
           double out[3]) {
  double t[3];
  for (int k = 0; k < 3; ++k) t[k] = p[k] - from[k];
  for (int k = 0; k < 3; ++k) out[k] = centre[k] + m[k] * t[0] + m[3 + k] * t[1] + m[6 + k] * t[2];
}

// Places CG by chi1 and X1 by chi2, fits the template's CB, CG and X1 onto the residue's, then
// carries the other ring atoms over with the same transform, so the ring keeps the template's
// shape.
int BuildAromatic(const AromaticSpec& spec, AromaticTemplate* t) {
  if (t->chain == nullptr) PrepareTemplate(spec, t);
  Atom* atoms[10];
  atoms[0] = P.cbAtom;
  for (int k = 1; k < spec.count; ++k) atoms[k] = Look(spec.names[k]);
  Atom* centroid = LookCentroid();
  PlaceGamma(atoms[1], spec.cgLength, spec.cgAngle);
  Torsion(atoms[2], P.caAtom, P.cbAtom, atoms[1], spec.x1Length, spec.x1Angle, P.rotamer->chi2);
  double residueFrame[9], templateFrame[9], m[9], centreResidue[3], centreTemplate[3];
  // The frame is a copy, so the loop below may overwrite X1 without disturbing the fit.
  CopyFrame(atoms[0], atoms[1], atoms[2], residueFrame);
  CopyFrame(t->atoms[0], t->atoms[1], t->atoms[2], templateFrame);
  SuperposeThreePoints(residueFrame, templateFrame, m, centreResidue, centreTemplate);
  // CB and CG are not touched here. Phenylalanine starts at 2 and takes CD1 to CZ from the
  // template; histidine starts at 3 and keeps its ND1.
  for (int k = spec.firstSupplied; k < spec.count; ++k) {
    Carry(m, centreTemplate, centreResidue, t->atoms[k]->coord, atoms[k]->coord);
  }
  // The centroid rides along with the template, so it is not averaged again from the placed atoms.
  Carry(m, centreTemplate, centreResidue, t->centroid->coord, centroid->coord);
  return 1;
}

struct AromaticTemplates {
  AromaticTemplate histidine, phenylalanine, tyrosine, tryptophan;
};

AromaticTemplates& Templates() {
  // Created on the first call and shared by later ones, so each ring type is prepared once.
  static AromaticTemplates templates;
  return templates;
}

}  // namespace

// One torsion sets the whole side chain. The centroid falls on the CB-SG bond, kS / (1 + kS) of
// the way from CB.
int BuildSideChainCys() {
  Atom* sg = Look(" SG ");
  Atom* xx = LookCentroid();
  PlaceGamma(sg, 1.42, Radians(112.5));
  SetCentroid(xx, {{P.cbAtom, kC}, {sg, kS}});
  return 1;
}

int BuildSideChainSer() {
  Atom* og = Look(" OG ");
  Atom* xx = LookCentroid();
  PlaceGamma(og, 1.42, Radians(110.1));
  SetCentroid(xx, {{P.cbAtom, kC}, {og, kO}});
  return 1;
}

// CG2 has no angle of its own in the record: it is built from CA, CB and OG1, so OG1 must be
// placed first and CG2 follows chi1 through it.
int BuildSideChainThr() {
  Atom* og1 = Look(" OG1");
  Atom* cg2 = Look(" CG2");
  Atom* xx = LookCentroid();
  PlaceGamma(og1, 1.42, Radians(110.1));
  PlaceAtomOffPlane(P.caAtom->coord, P.cbAtom->coord, og1->coord, 1.538, Radians(54.7), 0.0,
                    cg2->coord, nullptr);
  SetCentroid(xx, {{P.cbAtom, kC}, {og1, kO}, {cg2, kC}});
  return 1;
}

int BuildSideChainVal() {
  Atom* cg1 = Look(" CG1");
  Atom* cg2 = Look(" CG2");
  Atom* xx = LookCentroid();
  PlaceGamma(cg1, 1.53, Radians(113.5));
  // Turning CG1 about the CA-CB axis gives CG2 the same bond length and the same angle at CB, a
  // third of a turn away.
  TurnAbout(cg1, P.caAtom, P.cbAtom, Radians(120.0), cg2);
  SetCentroid(xx, {{P.cbAtom, kC}, {cg1, kC}, {cg2, kC}});
  return 1;
}

// Chi2 moves CD1 alone. CG2 depends on CG1 and is turned the opposite way from valine's, which
// fixes the handedness at CB.
int BuildSideChainIle() {
  Atom* cg1 = Look(" CG1");
  Atom* cg2 = Look(" CG2");
  Atom* cd1 = Look(" CD1");
  Atom* xx = LookCentroid();
  PlaceGamma(cg1, 1.538, Radians(113.5));
  Torsion(cd1, P.caAtom, P.cbAtom, cg1, 1.528, Radians(113.5), P.rotamer->chi2);
  TurnAbout(cg1, P.caAtom, P.cbAtom, Radians(-120.0), cg2);
  SetCentroid(xx, {{P.cbAtom, kC}, {cg1, kC}, {cg2, kC}, {cd1, kC}});
  return 1;
}

int BuildSideChainLeu() {
  Atom* cg = Look(" CG ");
  Atom* cd1 = Look(" CD1");
  Atom* cd2 = Look(" CD2");
  Atom* xx = LookCentroid();
  PlaceGamma(cg, 1.53, Radians(113.5));
  Torsion(cd1, P.caAtom, P.cbAtom, cg, 1.528, Radians(115.0), P.rotamer->chi2);
  // The axis is now CB-CG, so CD2 copies CD1's 1.528 bond and 115 degree angle and follows chi2
  // with it.
  TurnAbout(cd1, P.cbAtom, cg, Radians(120.0), cd2);
  SetCentroid(xx, {{P.cbAtom, kC}, {cg, kC}, {cd1, kC}, {cd2, kC}});
  return 1;
}

// An unbranched chain: SD needs CG, and CE needs both, so the three placements cannot be
// reordered.
int BuildSideChainMet() {
  Atom* cg = Look(" CG ");
  Atom* sd = Look(" SD ");
  Atom* ce = Look(" CE ");
  Atom* xx = LookCentroid();
  PlaceGamma(cg, 1.53, Radians(113.5));
  Torsion(sd, P.caAtom, P.cbAtom, cg, 1.818, Radians(114.5), P.rotamer->chi2);
  Torsion(ce, P.cbAtom, cg, sd, 1.816, Radians(95.0), P.rotamer->chi3);
  SetCentroid(xx, {{P.cbAtom, kC}, {cg, kC}, {sd, kS}, {ce, kC}});
  return 1;
}

// Nothing here forces the ring shut: how near CD comes to N depends on the chi1 and chi2 of the
// record.
int BuildSideChainPro() {
  Atom* cg = Look(" CG ");
  Atom* cd = Look(" CD ");
  Atom* xx = LookCentroid();
  PlaceGamma(cg, 1.53, Radians(113.5));
  Torsion(cd, P.caAtom, P.cbAtom, cg, 1.53, Radians(113.6), P.rotamer->chi2);
  SetCentroid(xx, {{P.cbAtom, kC}, {cg, kC}, {cd, kC}});
  return 1;
}

int BuildSideChainAsn() {
  Atom* cg = Look(" CG ");
  Atom* od1 = Look(" OD1");
  Atom* nd2 = Look(" ND2");
  Atom* xx = LookCentroid();
  PlaceGamma(cg, 1.522, Radians(108.0));
  Torsion(od1, P.caAtom, P.cbAtom, cg, 1.23, Radians(121.0), P.rotamer->chi2);
  // ND2 is derived from CB, CG and OD1, so it follows chi2 through OD1, which must be placed
  // first.
  PlaceOnBisector(P.cbAtom->coord, cg->coord, od1->coord, 1.36, nd2->coord);
  SetCentroid(xx, {{P.cbAtom, kC}, {cg, kC}, {od1, kO}, {nd2, kN}});
  return 1;
}

int BuildSideChainAsp() {
  Atom* cg = Look(" CG ");
  Atom* od1 = Look(" OD1");
  Atom* od2 = Look(" OD2");
  Atom* xx = LookCentroid();
  PlaceGamma(cg, 1.522, Radians(108.0));
  Torsion(od1, P.caAtom, P.cbAtom, cg, 1.26, Radians(118.0), P.rotamer->chi2);
  // Half a turn from OD1 keeps both oxygens in one plane with CB and CG: a chi2 of 30 degrees puts
  // them at 30 and 210. With 118 degrees on each side, 124 remain between them.
  Torsion(od2, P.caAtom, P.cbAtom, cg, 1.26, Radians(118.0), P.rotamer->chi2 + kPi);
  SetCentroid(xx, {{P.cbAtom, kC}, {cg, kC}, {od1, kO}, {od2, kO}});
  return 1;
}

// The amide of asparagine moved one bond further out, with the same lengths and angles; chi3 now
// turns it.
int BuildSideChainGln() {
  Atom* cg = Look(" CG ");
  Atom* cd = Look(" CD ");
  Atom* oe1 = Look(" OE1");
  Atom* ne2 = Look(" NE2");
  Atom* xx = LookCentroid();
  PlaceGamma(cg, 1.53, Radians(113.5));
  Torsion(cd, P.caAtom, P.cbAtom, cg, 1.522, Radians(108.0), P.rotamer->chi2);
  Torsion(oe1, P.cbAtom, cg, cd, 1.23, Radians(121.0), P.rotamer->chi3);
  PlaceOnBisector(cg->coord, cd->coord, oe1->coord, 1.36, ne2->coord);
  SetCentroid(xx, {{P.cbAtom, kC}, {cg, kC}, {cd, kC}, {oe1, kO}, {ne2, kN}});
  return 1;
}

// The carboxylate of aspartate one bond further out: chi3 sets OE1, and OE2 lies half a turn away.
int BuildSideChainGlu() {
  Atom* cg = Look(" CG ");
  Atom* cd = Look(" CD ");
  Atom* oe1 = Look(" OE1");
  Atom* oe2 = Look(" OE2");
  Atom* xx = LookCentroid();
  PlaceGamma(cg, 1.53, Radians(113.5));
  Torsion(cd, P.caAtom, P.cbAtom, cg, 1.522, Radians(108.0), P.rotamer->chi2);
  Torsion(oe1, P.cbAtom, cg, cd, 1.26, Radians(118.0), P.rotamer->chi3);
  Torsion(oe2, P.cbAtom, cg, cd, 1.26, Radians(118.0), P.rotamer->chi3 + kPi);
  SetCentroid(xx, {{P.cbAtom, kC}, {cg, kC}, {cd, kC}, {oe1, kO}, {oe2, kO}});
  return 1;
}

// Uses all four chi angles, each placement resting on the three atoms before it, so a change in
// chi1 moves everything beyond CB.
int BuildSideChainLys() {
  Atom* cg = Look(" CG ");
  Atom* cd = Look(" CD ");
  Atom* ce = Look(" CE ");
  Atom* nz = Look(" NZ ");
  Atom* xx = LookCentroid();
  PlaceGamma(cg, 1.53, Radians(113.5));
  Torsion(cd, P.caAtom, P.cbAtom, cg, 1.53, Radians(113.6), P.rotamer->chi2);
  Torsion(ce, P.cbAtom, cg, cd, 1.53, Radians(113.6), P.rotamer->chi3);
  Torsion(nz, cg, cd, ce, 1.48, Radians(110.0), P.rotamer->chi4);
  SetCentroid(xx, {{P.cbAtom, kC}, {cg, kC}, {cd, kC}, {ce, kC}, {nz, kN}});
  return 1;
}

int BuildSideChainArg() {
  Atom* cg = Look(" CG ");
  Atom* cd = Look(" CD ");
  Atom* ne = Look(" NE ");
  Atom* cz = Look(" CZ ");
  Atom* nh1 = Look(" NH1");
  Atom* nh2 = Look(" NH2");
  Atom* xx = LookCentroid();
  PlaceGamma(cg, 1.53, Radians(113.5));
  Torsion(cd, P.caAtom, P.cbAtom, cg, 1.53, Radians(113.6), P.rotamer->chi2);
  Torsion(ne, P.cbAtom, cg, cd, 1.49, Radians(107.5), P.rotamer->chi3);
  Torsion(cz, cg, cd, ne, 1.365, Radians(120.0), P.rotamer->chi4);
  // The two end nitrogens take no chi angle; they lie in the plane of CD, NE and CZ, so CZ must be
  // final by now.
  PlaceGuanidinium(cd, ne, cz, nh1, nh2);
  SetCentroid(xx, {{P.cbAtom, kC}, {cg, kC}, {cd, kC}, {ne, kN}, {cz, kC}, {nh1, kN}, {nh2, kN}});
  return 1;
}

// The ring builders differ in their spec and template slot. The two must stay paired, since a slot
// is filled once from the first spec it is used with.
int BuildSideChainHis() { return BuildAromatic(kHistidine, &Templates().histidine); }
int BuildSideChainPhe() { return BuildAromatic(kPhenylalanine, &Templates().phenylalanine); }
int BuildSideChainTyr() { return BuildAromatic(kTyrosine, &Templates().tyrosine); }
int BuildSideChainTrp() { return BuildAromatic(kTryptophan, &Templates().tryptophan); }

SideChainBuilder BuilderOfType(ResidueType type) {
  // Indexed by residue type, in alphabetical order of the one-letter codes (A, C, D, E, F, G and
  // so on); entries must move together with the ResidueType values.
  static constexpr SideChainBuilder kBuilders[kAminoAcidCount] = {
      nullptr,           BuildSideChainCys, BuildSideChainAsp, BuildSideChainGlu,
      BuildSideChainPhe, nullptr,           BuildSideChainHis, BuildSideChainIle,
      BuildSideChainLys, BuildSideChainLeu, BuildSideChainMet, BuildSideChainAsn,
      BuildSideChainPro, BuildSideChainGln, BuildSideChainArg, BuildSideChainSer,
      BuildSideChainThr, BuildSideChainVal, BuildSideChainTrp, BuildSideChainTyr};
  // The range test comes first, so an unknown type gives null instead of a read outside the table.
  return type >= 0 && type < kAminoAcidCount ? kBuilders[type] : nullptr;
}

}  // namespace pelorvaine
