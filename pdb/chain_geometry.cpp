// Chain geometry: backbone torsions, amide hydrogens, side-chain directions,
// bounding boxes, centroid and rigid moves.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "pdb/chain.h"
#include "support/geometry.h"

namespace pelorvaine {
namespace {

// Longest C(i-1)-N(i) distance, squared, of a peptide link.
constexpr double kPeptideLink2 = 4.0;

double Distance2Of(const Atom* a, const Atom* b) {
  double d2 = 0.0;
  for (int k = 0; k < 3; ++k) {
    double d = a->coord[k] - b->coord[k];
    d2 += d * d;
  }
  return d2;
}

// Degenerate geometry (coincident or collinear atoms) has no torsion.
double Torsion(const Atom* a, const Atom* b, const Atom* c, const Atom* d) {
  double angle = DihedralAngle(a->coord, b->coord, c->coord, d->coord);
  return std::isnan(angle) ? kUndefinedTorsion : angle;
}

// Divides by the length only when it exceeds 1e-6.
void Unit(double v[3]) {
  double length = std::sqrt(Dot3(v, v));
  if (length > 1e-6) {
    for (int k = 0; k < 3; ++k) v[k] /= length;
  }
}

// Flags within one mask must all be present, while one matching mask is enough to pass. With
// maskCount 0 no atom passes.
bool Selected(const Atom* atom, unsigned maskCount, const AtomFlags* masks) {
  for (unsigned m = 0; m < maskCount; ++m) {
    if (HasAllFlags(atom->flags, masks[m])) return true;
  }
  return false;
}

// The box must already hold a real point, so that min <= max on each axis. Only then can a
// coordinate above max not also lie below min, which the else branch relies on.
void Extend(const double p[3], double min[3], double max[3]) {
  for (int k = 0; k < 3; ++k) {
    if (p[k] > max[k]) {
      max[k] = p[k];
    } else if (p[k] < min[k]) {
      min[k] = p[k];
    }
  }
}

}  // namespace

// Each turn handles the link between residues i-1 and i, giving phi of i but psi and omega of i-1.
// So the first residue keeps an undefined phi, the last an undefined psi and omega, and a link
// that is too long or lacks its C or N leaves all three undefined.
void Chain::ComputeTorsions() {
  if ((cacheFlags & kCacheTorsions) != 0) return;
  cacheFlags |= kCacheTorsions;
  // On failure the loop still runs on the residues there are, but the flag is dropped so that the
  // next call computes again.
  if (!AssignResidues(false, true)) cacheFlags &= static_cast<uint16_t>(~kCacheTorsions);
  for (uint32_t i = 0; i < residueCapacity; ++i) {
    Residue& here = residues[i];
    // This reset must come before the next turn, which writes psi and omega into this same
    // residue; a loop running backwards would wipe them.
    here.phi = here.psi = here.omega = kUndefinedTorsion;
    if (i == 0) continue;
    Residue& before = residues[i - 1];
    if (here.n == nullptr || before.c == nullptr) continue;
    if (Distance2Of(here.n, before.c) > kPeptideLink2) continue;
    if (here.ca != nullptr && here.c != nullptr) {
      here.phi = Torsion(before.c, here.n, here.ca, here.c);
    }
    if (before.n != nullptr && before.ca != nullptr) {
      before.psi = Torsion(before.n, before.ca, before.c, here.n);
    }
    if (before.ca != nullptr && here.ca != nullptr) {
      before.omega = Torsion(before.ca, before.c, here.n, here.ca);
    }
  }
}

// Places each hydrogen one unit from N, along the O-to-C direction of the preceding residue. The
// first residue has no predecessor and so never gets one; amideH is meaningful only where
// hasAmideH is 1.
void Chain::ComputeAmideHydrogens() {
  if ((cacheFlags & kCacheAmideH) != 0) return;
  cacheFlags |= kCacheAmideH;
  AssignResidues(true, true);
  // Without this return residues[0] would not exist and the unsigned residueCapacity - 1 would
  // wrap round.
  if (residueCapacity == 0) return;
  residues[0].hasAmideH = 0;
  for (uint32_t i = residueCapacity - 1; i > 0; --i) {
    Residue& here = residues[i];
    const Residue& before = residues[i - 1];
    here.hasAmideH = 0;
    if (here.n == nullptr || before.c == nullptr || before.o == nullptr) continue;
    // Break flags, once computed, decide alone; the distance test only stands in for them.
    if ((cacheFlags & kCacheBreaks) != 0) {
      if ((before.flags & kResidueBreakAfter) != 0) continue;
    } else if (Distance2Of(here.n, before.c) > kPeptideLink2) {
      continue;
    }
    double oc[3];
    for (int k = 0; k < 3; ++k) oc[k] = before.c->coord[k] - before.o->coord[k];
    double length = std::sqrt(Dot3(oc, oc));
    if (length == 0.0) continue;  // C on O: no direction
    // With C at (0,0,0) and O at (0,1.2,0), oc is (0,-1.2,0), so the hydrogen sits at N +
    // (0,-1,0).
    for (int k = 0; k < 3; ++k) here.amideH[k] = here.n->coord[k] + oc[k] / length;
    here.hasAmideH = 1;
  }
}

// Stops at the first residue that lacks a needed atom, leaving the directions after it unset by
// this call. That 0 is cached too, and later calls return it without another try. Directions built
// without centroids do not serve a call that asks for them.
int Chain::SideChainDirections(bool useCentroids) {
  if ((cacheFlags & kCacheSideChainDirs) != 0 &&
      (!useCentroids || (cacheFlags & kCacheCentroidDirs) != 0)) {
    return sideChainStatus;
  }
  cacheFlags |= kCacheSideChainDirs;
  sideChainStatus = 1;
  AssignResidues(true, true);
  for (uint32_t i = 0; i < residueCapacity; ++i) {
    Residue& record = residues[i];
    if (useCentroids) {
      for (Atom* atom = record.firstAtom; atom != nullptr; atom = atom->next) {
        if ((atom->flags & kFlagCentroid) != 0) {
          record.sideChainRef = atom;
          break;
        }
        // The atom list runs on through the whole chain, so without this stop a residue with no
        // centroid would take one from a later residue.
        if (atom == record.lastAtom) break;
      }
    }
    const Atom* ref = record.sideChainRef;
    if (ref == nullptr) {
      sideChainStatus = 0;
      break;
    }
    double* dir = record.sideChainDir;
    if (record.residueType != kGlycine) {
      if (record.ca == nullptr) {
        sideChainStatus = 0;
        break;
      }
      for (int k = 0; k < 3; ++k) dir[k] = ref->coord[k] - record.ca->coord[k];
      Unit(dir);
    } else {
      if (record.n == nullptr || record.c == nullptr) {
        sideChainStatus = 0;
        break;
      }
      // A glycine points away from its N and C: with ref at the origin, N at (1,1,0) and C at
      // (-1,1,0), the sum is (0,2,0) and the final direction (0,-1,0).
      for (int k = 0; k < 3; ++k) {
        dir[k] = (record.n->coord[k] - ref->coord[k]) + (record.c->coord[k] - ref->coord[k]);
      }
      Unit(dir);
      for (int k = 0; k < 3; ++k) dir[k] = -dir[k];
    }
  }
  if (useCentroids) cacheFlags |= kCacheCentroidDirs;
  return sideChainStatus;
}

// Returns 0 and leaves min and max untouched when no atom matches a mask.
int Chain::BoundingBox(double min[3], double max[3], unsigned maskCount, const AtomFlags* masks) {
  if (firstAtom == nullptr) return 0;
  if ((cacheFlags & kCacheBox) != 0 && maskCount != 0) {
    bool cached = true;
    for (unsigned m = 0; m < maskCount && cached; ++m) {
      cached = std::find(bboxMasks.get(), bboxMasks.get() + bboxMaskCount, masks[m]) !=
               bboxMasks.get() + bboxMaskCount;
    }
    if (cached) {
      std::memcpy(min, bboxMin, sizeof bboxMin);
      std::memcpy(max, bboxMax, sizeof bboxMax);
      return 1;
    }
  }
  // The masks are replaced before a matching atom is known to exist, so the failure path below
  // must clear kCacheBox, or the new masks would be paired with the old box.
  bboxMasks.reset(maskCount > 0 ? new AtomFlags[maskCount] : nullptr);
  std::copy(masks, masks + maskCount, bboxMasks.get());
  bboxMaskCount = maskCount;
  const Atom* atom = firstAtom;
  while (atom != nullptr && !Selected(atom, maskCount, masks)) atom = atom->next;
  if (atom == nullptr) {
    // Nothing to enclose: no box is cached, so the next call looks again.
    cacheFlags &= static_cast<uint16_t>(~kCacheBox);
    return 0;
  }
  std::memcpy(bboxMin, atom->coord, sizeof bboxMin);
  std::memcpy(bboxMax, atom->coord, sizeof bboxMax);
  for (atom = atom->next; atom != nullptr; atom = atom->next) {
    if (Selected(atom, maskCount, masks)) Extend(atom->coord, bboxMin, bboxMax);
  }
  cacheFlags |= kCacheBox;
  std::memcpy(min, bboxMin, sizeof bboxMin);
  std::memcpy(max, bboxMax, sizeof bboxMax);
  return 1;
}

int Chain::BoundingBoxAll(double min[3], double max[3]) {
  if (firstAtom == nullptr) return 0;
  if (!bboxAllValid) {
    std::memcpy(bboxAllMin, firstAtom->coord, sizeof bboxAllMin);
    std::memcpy(bboxAllMax, firstAtom->coord, sizeof bboxAllMax);
    for (const Atom* atom = firstAtom->next; atom != nullptr; atom = atom->next) {
      Extend(atom->coord, bboxAllMin, bboxAllMax);
    }
    bboxAllValid = true;
  }
  std::memcpy(min, bboxAllMin, sizeof bboxAllMin);
  std::memcpy(max, bboxAllMax, sizeof bboxAllMax);
  return 1;
}

void Chain::Centroid(double c[3], bool calphaOnly) const {
  double sum[3] = {0.0, 0.0, 0.0};
  unsigned count = 0;
  for (const Atom* atom = firstAtom; atom != nullptr; atom = atom->next) {
    if (calphaOnly && !HasAllFlags(atom->flags, kMaskCA)) continue;
    for (int k = 0; k < 3; ++k) sum[k] += atom->coord[k];
    ++count;
  }
  // The mean is unweighted. With no atom counted this gives (0,0,0) instead of dividing by zero.
  for (int k = 0; k < 3; ++k) c[k] = count > 1 ? sum[k] / count : sum[k];
}

void Chain::Translate(const double d[3]) {
  // Cached boxes hold absolute coordinates, which no longer fit once the atoms move.
  ClearBoxes();
  for (Atom* atom = firstAtom; atom != nullptr; atom = atom->next) {
    for (int k = 0; k < 3; ++k) atom->coord[k] += d[k];
  }
}

// If calphaOnly finds no atom, the centroid is zero and the chain stays where it is.
void Chain::CentreAtOrigin(bool calphaOnly) {
  double c[3];
  Centroid(c, calphaOnly);
  for (double& v : c) v = -v;
  Translate(c);
}

// Turns about an axis through the coordinate origin, not the chain's centre; call CentreAtOrigin
// first to turn a chain in place. Any axis other than 'X' or 'Y', lower-case letters included,
// means Z.
void Chain::Rotate(double degrees, char axis) {
  ClearBoxes();
  double angle = degrees / 57.29577951;
  double c = std::cos(angle);
  double s = std::sin(angle);
  for (Atom* atom = firstAtom; atom != nullptr; atom = atom->next) {
    // Both new values need both old ones, so the coordinates are copied before the first is
    // overwritten.
    double x = atom->coord[0];
    double y = atom->coord[1];
    double z = atom->coord[2];
    if (axis == 'X') {
      atom->coord[1] = c * y - s * z;
      atom->coord[2] = s * y + c * z;
    } else if (axis == 'Y') {
      atom->coord[0] = c * x - s * z;
      atom->coord[2] = s * x + c * z;
    } else {
      atom->coord[0] = c * x - s * y;
      atom->coord[1] = s * x + c * y;
    }
  }
}

}  // namespace pelorvaine
