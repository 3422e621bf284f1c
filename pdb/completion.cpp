// Completion of missing atoms: C-beta, carbonyl oxygen and amide hydrogen
// placed from the backbone geometry, and side chains reduced to their
// mass-weighted centroid.
#include "pdb/completion.h"

#include <algorithm>
#include <cmath>

#include "pdb/chain.h"
#include "sidechain/side_chain_placement.h"
#include "support/geometry.h"
#include "support/logger.h"
#include "support/placement.h"

namespace pelorvaine {

namespace {

// AddAmideHydrogens skips a residue in which FirstWithMask already finds an atom with this mask,
// so running it twice adds no second hydrogen.
constexpr AtomFlags kMaskH = 0x110050;  // " H  "

constexpr double kCarbonylBond = 1.234;
// Used by BuildAmideHydrogen; AddAmideHydrogens steps a full unit vector from N instead, so its
// N-H distance is 1.0.
constexpr double kAmideHBond = 0.912;

// Where the neighbouring residue's atom is absent it is estimated from the
// residue's own backbone, so that the built atom moves with the chain: at the
// bond angle CA-C-N' (CA-N-C') and at the backbone torsion N-CA-C-N' (psi)
// or C-CA-N-C' (phi) that scripts/derive_completion_torsions.py finds
// closest on average over the corpus.
struct NeighbourEstimate {
  // Both angles are held in radians; the constants below convert from degrees where they are
  // defined.
  double turn;
  double torsion;
};
constexpr NeighbourEstimate kEstimatedNextN = {116.785 * kDegreesToRadians,
                                               147.0 * kDegreesToRadians};
constexpr NeighbourEstimate kEstimatedPreviousC = {121.628 * kDegreesToRadians,
                                                   -78.0 * kDegreesToRadians};
// Compared with a squared length to save the square root: C and N more than 2 A apart count as a
// chain break.
constexpr double kChainBreak2 = 4.0;  // squared C-N distance of a bond
constexpr double kShortVector = 1e-6;

// Residues 1..19 (C D E F A H I K L M N P Q R S T V W Y): centroid distance,
// C-beta bond, and the two angles in degrees (angle 2 read as radians would
// put C-beta atoms up to 1.2 A from where real proteins have them).
struct PlacementEntry {
  double centroid;
  double bond;
  double angle1Degrees;
  double angle2Degrees;
};
// Indexed by residue type. Row 0 holds the same value for centroid and bond, so for the types that
// fall back to it both tables give 1.535.
constexpr PlacementEntry kPlacement[20] = {
    {1.535, 1.535, 54.736, 0.0},  // glycine and every type outside 1..19
    {2.0638, 1.531, 52.680, 0.389}, {2.1374, 1.531, 52.295, 0.162},
    {2.8, 1.532, 52.342, 0.209},    {2.5353, 1.534, 52.486, 0.289},
    {1.5254, 1.525, 52.435, 0.05},  {2.424, 1.533, 52.523, 0.259},
    {2.2196, 1.545, 51.970, 0.5},   {3.1153, 1.532, 52.363, 0.27},
    {2.3174, 1.532, 52.648, 0.274}, {2.7547, 1.531, 52.392, 0.364},
    {2.1154, 1.532, 51.940, 0.09},  {1.4229, 1.531, 57.422, -5.371},
    {2.7205, 1.532, 52.378, 0.306}, {3.5832, 1.531, 52.400, 0.286},
    {1.818, 1.531, 52.538, 0.402},  {1.8943, 1.541, 52.364, 1.051},
    {1.9012, 1.544, 51.891, 0.75},  {2.7786, 1.534, 52.388, 0.281},
    {2.7362, 1.535, 52.537, 0.362},
};

// The range test keeps an unexpected residue type from indexing past the table; such a type gets
// row 0.
const PlacementEntry& PlacementOf(ResidueType type) {
  return type >= 1 && type <= 19 ? kPlacement[type] : kPlacement[0];
}

// Side-chain atoms of the centroid, CB first, as AtomFlags masks.
struct SideChainAtoms {
  // Only the first count masks are read. Types 1..19 each list at least CB, so their total mass in
  // MeasureSideChain does not stay zero.
  int count;
  AtomFlags masks[10];
};
constexpr SideChainAtoms kSideChains[20] = {
    {0, {}},
    {2, {kMaskCB, 0x110208}},
    {4, {kMaskCB, 0x110202, 0x120404, 0x140404}},
    {5, {kMaskCB, 0x110202, 0x110402, 0x120804, 0x140804}},
    {7, {kMaskCB, 0x110202, 0x120402, 0x140402, 0x120802, 0x140802, 0x111002}},
    {1, {kMaskCB}},
    {6, {kMaskCB, 0x110202, 0x140402, 0x120401, 0x120802, 0x140801}},
    {4, {kMaskCB, 0x120202, 0x140202, 0x120402}},
    {5, {kMaskCB, 0x110202, 0x110402, 0x110802, 0x111001}},
    {4, {kMaskCB, 0x110202, 0x120402, 0x140402}},
    {4, {kMaskCB, 0x110202, 0x110408, 0x110802}},
    {4, {kMaskCB, 0x110202, 0x120404, 0x140401}},
    {3, {kMaskCB, 0x110202, 0x110402}},
    {5, {kMaskCB, 0x110202, 0x110402, 0x120804, 0x140801}},
    {7, {kMaskCB, 0x110202, 0x110402, 0x110801, 0x111002, 0x122001, 0x142001}},
    {2, {kMaskCB, 0x110204}},
    {3, {kMaskCB, 0x120204, 0x140202}},
    {3, {kMaskCB, 0x120202, 0x140202}},
    {10, {kMaskCB, 0x110202, 0x140402, 0x140802, 0x120402, 0x120801, 0x180802, 0x141002,
          0x181002, 0x142002}},
    {8, {kMaskCB, 0x110202, 0x120402, 0x120802, 0x140402, 0x140802, 0x111002, 0x112004}},
};

void Subtract(const double a[3], const double b[3], double out[3]) {
  for (int k = 0; k < 3; ++k) out[k] = a[k] - b[k];
}

double Length(const double v[3]) { return std::sqrt(Dot3(v, v)); }

// Divides by the length only when it is long enough to give a direction.
void MakeUnit(double v[3]) {
  const double length = Length(v);
  if (length > kShortVector) {
    for (int k = 0; k < 3; ++k) v[k] /= length;
  }
}

double Distance(const double a[3], const double b[3]) {
  double d[3];
  Subtract(a, b, d);
  return Length(d);
}

// Angle at the vertex between the two arms; 999.0 when an arm has no length.
double AngleAt(const double vertex[3], const double a[3], const double b[3]) {
  double u[3];
  double v[3];
  Subtract(a, vertex, u);
  Subtract(b, vertex, v);
  const double uu = Dot3(u, u);
  const double vv = Dot3(v, v);
  // Tested before the division below, which would otherwise be 0/0.
  if (uu == 0.0 || vv == 0.0) return kUndefinedAngle;
  // Rounding can push the cosine of nearly parallel arms slightly past 1 or -1, where acos returns
  // NaN; the clamp prevents that. The result is in radians.
  return std::acos(std::clamp(Dot3(u, v) / std::sqrt(uu * vv), -1.0, 1.0));
}

// Moves atom to from + length * unit(atom - from).
void MoveAlong(const double from[3], Atom* atom, double length) {
  double d[3];
  Subtract(atom->coord, from, d);
  MakeUnit(d);
  for (int k = 0; k < 3; ++k) atom->coord[k] = from[k] + length * d[k];
}

// The atom on the outward bisector of neighbour-vertex-other at distance
// from the vertex. Without the other atom it is estimated from reference,
// the residue's third backbone atom; false when neither is given.
bool PlaceOnVertexBisector(const double* reference, const double neighbour[3],
                           const double vertex[3], const double* other,
                           const NeighbourEstimate& estimate, double distance, double out[3]) {
  // Declared outside the block because other may point to it until PlaceOnBisector has run.
  double estimated[3];
  if (other == nullptr) {
    if (reference == nullptr) return false;
    // The length 1.0 is arbitrary, since a bisector depends only on the directions of its arms.
    // With the estimated next N at 116.785 degrees from CA, the outward bisector leaves (360 -
    // 116.785) / 2 = 121.6 degrees between CA-C and C-O.
    PlaceAtomByTorsion(reference, neighbour, vertex, 1.0, estimate.turn, estimate.torsion,
                       estimated);
    other = estimated;
  }
  PlaceOnBisector(neighbour, vertex, other, distance, out);
  return true;
}

const double* CoordOrNull(const Atom* atom) { return atom != nullptr ? atom->coord : nullptr; }

// Deletes the atoms of the residue that follow `atom` in the list.
void DeleteRestOfResidue(Chain* chain, const Residue& residue, Atom* atom) {
  if (atom != residue.lastAtom) chain->DeleteAtoms(atom->next, residue.lastAtom);
}

// Mass-weighted centroid of a side chain and the extent of its atoms
// (distance from CB plus van der Waals radius).
struct SideChainCentroid {
  double position[3] = {0.0, 0.0, 0.0};
  double dMax = 0.0;
};

// False when any atom of the type's list is missing (each is reported).
bool MeasureSideChain(const Residue& residue, ResidueType type, const Atom* cb,
                      SideChainCentroid* centroid) {
  const Atom* first = residue.firstAtom;
  const SideChainAtoms& atoms = kSideChains[type];
  bool complete = true;
  double totalMass = 0.0;
  double sum[3] = {0.0, 0.0, 0.0};
  for (int i = atoms.count; i-- > 0;) {
    const Atom* atom = FirstWithMask(residue.firstAtom, residue.lastAtom, atoms.masks[i]);
    if (atom == nullptr) {
      WarnMsg(1, "Residue %3s %4d%c is missing side chain atoms %s", first->resName,
              first->resSeq, first->iCode, AtomNameFromFlags(atoms.masks[i]));
      complete = false;
      // The loop goes on after a gap so that one run reports all missing atoms; the partial sums
      // are then discarded.
      continue;
    }
    const double mass = AtomMassFromName(atom->name);
    totalMass += mass;
    for (int k = 0; k < 3; ++k) sum[k] += mass * atom->coord[k];
    // An atom 2.5 A from CB with a radius of 1.7 A gives 4.2. CB itself has distance 0 and
    // contributes its bare radius, so that is the lower limit.
    centroid->dMax =
        std::max(centroid->dMax, Distance(atom->coord, cb->coord) + GetVDW(atom->name));
  }
  if (!complete) return false;
  for (int k = 0; k < 3; ++k) centroid->position[k] = sum[k] / totalMass;
  return true;
}

// Distance from CA of the centroid's projection on the CA -> CB line.
double ProjectionOnCBeta(const Atom* ca, const Atom* cb, const double x[3]) {
  // A centroid 2.0 A from CA at 60 degrees to the CA-CB line projects to 2.0 * cos(60) = 1.0 A.
  // The value turns negative when the angle exceeds 90 degrees.
  return Distance(x, ca->coord) * std::cos(AngleAt(ca->coord, cb->coord, x));
}

void ReportCentroid(const Residue& residue, const Atom* ca, const Atom* cb,
                    const SideChainCentroid& centroid) {
  const double* x = centroid.position;
  const Atom* n = FirstWithMask(residue.firstAtom, residue.lastAtom, kMaskN);
  // Without an N atom the torsion cannot be measured, and 360.0 is printed in its place.
  const double torsion = n != nullptr ? DihedralAngleDegrees(n->coord, ca->coord, cb->coord, x)
                                      : 360.0;
  InfoMsg(2,
          "%3s %4d%c: CA-X=%5.3f  CB-X=%5.3f  CA-CB-X=%5.1f  N-CA-CB-X=%6.1f  CA-Proj=%5.3f  "
          "dMax=%5.2f",
          ca->resName, ca->resSeq, ca->iCode, Distance(x, ca->coord), Distance(x, cb->coord),
          AngleAt(cb->coord, ca->coord, x) * kRadiansToDegrees, torsion,
          ProjectionOnCBeta(ca, cb, x), centroid.dMax);
}

// One residue of AddSideChainCentroids; false when it took the fallback.
bool ReduceSideChain(Chain* chain, const Residue& residue, unsigned options) {
  const Atom* first = residue.firstAtom;
  InfoMsg(3, "Processing %3s %4d%c", first->resName, first->resSeq, first->iCode);
  const ResidueType type = first->residueType;
  // These types have no side chain beyond CB to reduce, so no atom is moved or deleted. In
  // pseudo-atom mode the existing CA or CB is flagged to serve as the centroid.
  if (type == kGlycine || type == kAlanine) {
    if (options & kCentroidPseudoAtom) {
      const AtomFlags mask = type == kGlycine ? kMaskCA : kMaskCB;
      Atom* reference = FirstWithMask(residue.firstAtom, residue.lastAtom, mask);
      if (reference != nullptr) reference->flags |= kFlagCentroid;
    }
    return true;
  }
  Atom* ca = FirstWithMask(residue.firstAtom, residue.lastAtom, kMaskCA);
  Atom* cb = FirstWithMask(residue.firstAtom, residue.lastAtom, kMaskCB);
  if (ca == nullptr || cb == nullptr) {
    WarnMsg(1, "Missing CA / CB atoms at %3s %4d%c", first->resName, first->resSeq,
            first->iCode);
    // Without CA or CB there is no axis to place anything on. The residue is left alone and does
    // not count as a fallback.
    return true;
  }
  SideChainCentroid centroid;
  // The range test must come first, because MeasureSideChain indexes its table by type. The
  // fallback moves CB to the tabulated mean distance and keeps the remaining atoms.
  if (type < 1 || type > 19 || !MeasureSideChain(residue, type, cb, &centroid)) {
    if (options & kCentroidApply) MoveSideChainReferenceToCentroid(ca, cb);
    return false;
  }
  if (options & kCentroidReport) ReportCentroid(residue, ca, cb, centroid);
  // With reporting alone the chain stays unchanged.
  if (!(options & kCentroidApply)) return true;

  // Projection wins when both mode options are set. CB keeps its direction from CA and takes the
  // projected distance, which is computed before CB moves.
  if (options & kCentroidProject) {
    MoveAlong(ca->coord, cb, ProjectionOnCBeta(ca, cb, centroid.position));
    DeleteRestOfResidue(chain, residue, cb);
  } else if (options & kCentroidPseudoAtom) {
    // This mode keeps the real side chain and adds the centroid as an extra atom, which takes its
    // residue identity from CB.
    Atom* pseudo = new Atom(centroid.position, " XX ", cb->resName, cb->resSeq, cb->iCode);
    pseudo->flags |= kFlagCentroid;
    chain->InsertAtomBefore(pseudo, cb);
  } else {
    for (int k = 0; k < 3; ++k) cb->coord[k] = centroid.position[k];
    DeleteRestOfResidue(chain, residue, cb);
  }
  return true;
}

struct Tally {
  unsigned built = 0;
  unsigned missing = 0;
};

void CBetaStep(Chain* chain, const Residue& residue, Tally* tally) {
  // Glycine has no C-beta, and a residue that already has a side-chain reference needs none.
  if (residue.residueType == kGlycine || residue.sideChainRef != nullptr) return;
  if (residue.n != nullptr && residue.ca != nullptr && residue.c != nullptr) {
    BuildCBeta(chain, residue.n, residue.ca, residue.c, false);
    ++tally->built;
  }
  // Counts each residue that lacked the atom, including those just built, so the summary reads as
  // built out of missing. Two of five means three could not be built.
  ++tally->missing;
  WarnMsg(3, "Missing C-beta @ %4d%c", residue.firstAtom->resSeq, residue.firstAtom->iCode);
}

void OxygenStep(Chain* chain, const Residue& residue, Tally* tally) {
  if (residue.o != nullptr) return;
  if (residue.ca != nullptr && residue.c != nullptr) {
    const Residue* next = residue.next;
    // The next residue's N is used only if its number follows directly. After 41, residue 43 or an
    // inserted 41A is not accepted, and BuildBackboneO estimates the position from this residue's
    // own N, CA and C.
    const Atom* nextN = next != nullptr && next->n != nullptr &&
                                next->firstAtom->resSeq == residue.firstAtom->resSeq + 1
                            ? next->n
                            : nullptr;
    // Null comes back only when this residue's N and the next N are both absent, since no plane
    // can then be defined.
    if (BuildBackboneO(chain, residue.n, residue.ca, residue.c, nextN) != nullptr) ++tally->built;
  }
  ++tally->missing;
  WarnMsg(3, "Missing Oxygen @ %4d%c", residue.firstAtom->resSeq, residue.firstAtom->iCode);
}

void CBetaSummary(const Tally& tally) {
  if (tally.missing > 0) {
    WarnMsg(2, "Missing C-betas added : %u / %u", tally.built, tally.missing);
  }
}

void OxygenSummary(const Tally& tally) {
  if (tally.missing > 0) {
    WarnMsg(2, "Missing Oxygens added : %u / %u", tally.built, tally.missing);
  }
}

}  // namespace

// Gives the CA-CB bond length, with the angles converted to radians. SideChainCentroidGeometry
// returns the same angles with the centroid distance instead.
void CBetaBondGeometry(ResidueType type, double* length, double* angle1, double* angle2) {
  const PlacementEntry& entry = PlacementOf(type);
  *length = entry.bond;
  *angle1 = entry.angle1Degrees * kDegreesToRadians;
  *angle2 = entry.angle2Degrees * kDegreesToRadians;
}

void SideChainCentroidGeometry(ResidueType type, double* length, double* angle1,
                               double* angle2) {
  const PlacementEntry& entry = PlacementOf(type);
  *length = entry.centroid;
  *angle1 = entry.angle1Degrees * kDegreesToRadians;
  *angle2 = entry.angle2Degrees * kDegreesToRadians;
}

double AtomMassFromName(const char* atomName) {
  // The element letter is taken from the second character, as in " CA ". Any other letter weighs 0
  // and so has no influence on a centroid.
  switch (atomName[1]) {
    case 'C': return 12.011;
    case 'H': return 1.008;
    case 'N': return 14.0067;
    case 'O': return 15.9994;
    case 'S': return 32.06;
    default: return 0.0;
  }
}

// The table choice changes only the distance from CA: for type 4 it is 1.534 A as a bond and
// 2.5353 A as a centroid. The shared placement record is overwritten on each call, so after a pass
// over a chain it points to the last C-beta built.
Atom* BuildCBeta(Chain* chain, Atom* n, Atom* ca, Atom* c, bool useCentroidTable) {
  double length = 0.0;
  double angle1 = 0.0;
  double angle2 = 0.0;
  if (useCentroidTable) {
    SideChainCentroidGeometry(ca->residueType, &length, &angle1, &angle2);
  } else {
    CBetaBondGeometry(ca->residueType, &length, &angle1, &angle2);
  }
  double position[3];
  PlaceAtomOffPlane(n->coord, ca->coord, c->coord, length, angle1, angle2, position, nullptr);
  Atom* cb = new Atom(position, " CB ", ca->resName, ca->resSeq, ca->iCode);
  chain->InsertAtomAfter(cb, c);
  sideChainPlacement.cbAtom = cb;  // the side-chain builders grow from it
  return cb;
}

Atom* BuildBackboneO(Chain* chain, const Atom* n, const Atom* ca, Atom* c, const Atom* nextN) {
  double position[3];
  if (!PlaceOnVertexBisector(CoordOrNull(n), ca->coord, c->coord, CoordOrNull(nextN),
                             kEstimatedNextN, kCarbonylBond, position)) {
    return nullptr;
  }
  Atom* o = new Atom(position, " O  ", c->resName, c->resSeq, c->iCode);
  chain->InsertAtomAfter(o, c);
  return o;
}

// Mirrors BuildBackboneO at the other end of the peptide bond: the hydrogen lies opposite CA and
// the previous C. Without the previous C, the residue's own C is needed for the estimate,
// otherwise null is returned and nothing is inserted.
Atom* BuildAmideHydrogen(Chain* chain, const Atom* c, const Atom* ca, Atom* n,
                         const Atom* previousC) {
  double position[3];
  if (!PlaceOnVertexBisector(CoordOrNull(c), ca->coord, n->coord, CoordOrNull(previousC),
                             kEstimatedPreviousC, kAmideHBond, position)) {
    return nullptr;
  }
  Atom* h = new Atom(position, " H  ", n->resName, n->resSeq, n->iCode);
  chain->InsertAtomAfter(h, n);
  return h;
}

// The direction from CA is kept, so MoveSideChainReferenceToCBeta can undo the move by restoring
// the bond length. The flag records which of the two positions the atom holds.
void MoveSideChainReferenceToCentroid(const Atom* ca, Atom* reference) {
  MoveAlong(ca->coord, reference, PlacementOf(ca->residueType).centroid);
  reference->flags |= kFlagCentroid;
}

void MoveSideChainReferenceToCBeta(const Atom* ca, Atom* reference) {
  MoveAlong(ca->coord, reference, PlacementOf(ca->residueType).bond);
  reference->flags &= ~kFlagCentroid;
}

unsigned AddSideChainCentroids(Chain* chain, unsigned options) {
  // Starts at 1, so 1 means no fallback was taken and 3 means two residues took it.
  unsigned result = 1;
  chain->AssignResidues(true, false);
  for (const Residue* residue = chain->firstResidue; residue != nullptr;
       residue = residue->next) {
    if (!ReduceSideChain(chain, *residue, options)) ++result;
  }
  // Sorting waits until the walk is over, so the atom list is not reordered while residue records
  // are still in use.
  if (options & kCentroidPseudoAtom) chain->SortAtoms();
  return result;
}

unsigned AddAmideHydrogens(Chain* chain) {
  chain->AssignResidues(true, true);
  unsigned added = 0;
  unsigned missing = 0;
  for (const Residue* residue = chain->firstResidue; residue != nullptr;
       residue = residue->next) {
    const Residue* previous = residue->prev;
    // The first residue has no preceding carbonyl to take a direction from, and proline's N
    // carries no amide hydrogen. Neither counts as missing.
    if (previous == nullptr || residue->firstAtom->residueType == kProline) continue;
    if (FirstWithMask(residue->firstAtom, residue->lastAtom, kMaskH) != nullptr) continue;
    // Counted before the geometry tests, so residues skipped for a chain break or an absent atom
    // still show up in the summary.
    ++missing;
    if (residue->n == nullptr || previous->c == nullptr) continue;
    double bond[3];
    Subtract(residue->n->coord, previous->c->coord, bond);
    if (Dot3(bond, bond) > kChainBreak2) {
      WarnMsg(1, "Cannot add H atom, chain break at %4d%c - %4d%c", previous->firstAtom->resSeq,
              previous->firstAtom->iCode, residue->firstAtom->resSeq, residue->firstAtom->iCode);
      continue;
    }
    if (previous->o == nullptr) continue;
    double direction[3];
    // The N-H bond points opposite to the previous C=O bond. With C at the origin and O at (0,
    // 1.2, 0) the direction is (0, -1, 0), and H lies 1 A from N along it.
    Subtract(previous->c->coord, previous->o->coord, direction);
    MakeUnit(direction);
    double position[3];
    for (int k = 0; k < 3; ++k) position[k] = residue->n->coord[k] + direction[k];
    Atom* n = residue->n;
    chain->InsertAtomAfter(new Atom(position, " H  ", n->resName, n->resSeq, n->iCode), n);
    ++added;
  }
  if (missing > 0) WarnMsg(2, "Missing Hydrogens added : %u / %u", added, missing);
  return added;
}

unsigned AddMissingCBetas(Chain* chain) {
  // Records of atoms that are not contiguous are not valid: nothing to build on.
  if (!chain->AssignResidues(false, true)) return 0;
  Tally tally;
  for (const Residue* residue = chain->firstResidue; residue != nullptr;
       residue = residue->next) {
    CBetaStep(chain, *residue, &tally);
  }
  CBetaSummary(tally);
  return tally.built;
}

unsigned AddMissingOxygens(Chain* chain) {
  if (!chain->AssignResidues(false, true)) return 0;
  Tally tally;
  for (const Residue* residue = chain->firstResidue; residue != nullptr;
       residue = residue->next) {
    OxygenStep(chain, *residue, &tally);
  }
  OxygenSummary(tally);
  return tally.built;
}

unsigned AddMissingBackboneAtoms(Chain* chain) {
  if (!chain->AssignResidues(false, true)) return 0;
  Tally cbetas;
  Tally oxygens;
  for (const Residue* residue = chain->firstResidue; residue != nullptr;
       residue = residue->next) {
    // Both steps insert directly after C, so building CB first and O second leaves the order C, O,
    // CB. One set of residue records serves both, because a new CB does not change the N, CA and C
    // that the oxygen step reads.
    CBetaStep(chain, *residue, &cbetas);
    OxygenStep(chain, *residue, &oxygens);
  }
  CBetaSummary(cbetas);
  OxygenSummary(oxygens);
  const unsigned built = cbetas.built + oxygens.built;
  // An unchanged chain keeps its atom order, as sorting is skipped when nothing was built.
  if (built > 0) chain->SortAtoms();
  return built;
}

}  // namespace pelorvaine
