// Disulphide scoring and the chain's bond selection.
#include "energy/disulphide.h"

#include <algorithm>
#include <cmath>

#include "energy/residue_prescreens.h"
#include "pdb/chain.h"
#include "support/geometry.h"
#include "support/logger.h"

namespace pelorvaine {

namespace {

// Far from any real angle: the theta term alone then exceeds 11000, so such a pair cannot pass the
// score limit.
constexpr double kNoAngle = 999.0;  // radians, for a zero-length arm

// One selection for the whole process, not one per chain: the queries below answer for the chain
// that SelectDisulphides handled last.
struct DisulphideState {
  std::vector<DisulphideCandidate> selection;
};

DisulphideState& State() {
  static DisulphideState state;
  return state;
}

double Radians(double degrees) { return degrees * M_PI / 180.0; }

// Angle at b between a and c.
double BondAngle(const double* a, const double* b, const double* c) {
  double u[3], v[3];
  for (int k = 0; k < 3; ++k) {
    u[k] = a[k] - b[k];
    v[k] = c[k] - b[k];
  }
  const double lengths = std::sqrt(Dot3(u, u) * Dot3(v, v));
  if (lengths == 0.0) return kNoAngle;
  // Rounding can push the cosine of nearly collinear arms just past 1, where acos would return
  // not-a-number.
  return std::acos(std::clamp(Dot3(u, v) / lengths, -1.0, 1.0));
}

// Distance of a side-chain dihedral from the nearer of its two preferred
// values, in units of 10 degrees.
double ChiTerm(double chi) {
  static const double trans = Radians(180.0), gauche = Radians(80.0), unit = Radians(10.0);
  // Takes an unsigned angle, 0 to 180 degrees in radians. For 100 degrees the distances are 80 and
  // 20, which gives 2.
  return std::min(std::fabs(chi - trans), std::fabs(chi - gauche)) / unit;
}

// Pointers are null for missing atoms; complete() must hold before the score reads any
// coordinates.
struct BondAtoms {
  Atom* ca;
  Atom* cb;
  Atom* sg;
  bool complete() const { return ca && cb && sg; }
};

BondAtoms AtomsOf(const Residue* r) {
  Atom* first = r->firstAtom;
  Atom* last = r->lastAtom;
  return {FirstWithMask(first, last, kMaskCA), FirstWithMask(first, last, kMaskCB),
          FirstWithMask(first, last, kMaskSG)};
}

// q starts after p, so each pair is tried once, with the residue earlier in the chain as first.
// IsDisulphidePair depends on that order.
std::vector<DisulphideCandidate> Candidates(Chain* chain) {
  std::vector<DisulphideCandidate> candidates;
  for (const Residue* p = chain->firstResidue; p; p = p->next) {
    const BondAtoms a = AtomsOf(p);
    if (p->residueType != kCysteine || !a.complete()) continue;
    for (const Residue* q = p->next; q; q = q->next) {
      const BondAtoms b = AtomsOf(q);
      if (!b.complete() || ResiduePairOutOfRangeCB(p, q)) continue;
      const double score = DisulphideScore(a.ca, a.cb, a.sg, b.ca, b.cb, b.sg, 0.0, 0.0);
      // With all angles ideal, the distance term alone reaches 45 at 4.25 A (20 x 2.25), so longer
      // SG-SG distances are out.
      if (score < kDisulphideScoreLimit) {
        DisulphideCandidate c;
        c.first = p->index;
        c.second = q->index;
        c.score = score;
        candidates.push_back(c);
      }
    }
  }
  return candidates;
}

}  // namespace

// Taking absolute dihedrals makes mirror-image bonds score alike. Example: d = 2.1, both thetas
// 109, chiSS -100, chiA 70 and chiB 180 give 2 + 1 + 1 + 0.5 + 1 + 0 = 5.5 with no extras.
double DisulphideScore(const Atom* caA, const Atom* cbA, const Atom* sgA, const Atom* caB,
                       const Atom* cbB, const Atom* sgB, double extraA, double extraB) {
  static const double tetrahedral = Radians(104.0), angleUnit = Radians(5.0);
  static const double right = Radians(90.0), chiSSUnit = Radians(20.0);
  const double d = Chain::Distance(sgA, sgB);
  const double theta1 = BondAngle(cbA->coord, sgA->coord, sgB->coord);
  const double theta2 = BondAngle(sgA->coord, sgB->coord, cbB->coord);
  const double chiA = std::fabs(DihedralAngle(caA->coord, cbA->coord, sgA->coord, sgB->coord));
  const double chiSS = DihedralAngle(cbA->coord, sgA->coord, sgB->coord, cbB->coord);
  const double chiB = std::fabs(DihedralAngle(sgA->coord, sgB->coord, cbB->coord, caB->coord));
  return 20.0 * std::fabs(d - 2.0) + std::fabs(theta1 - tetrahedral) / angleUnit +
         std::fabs(theta2 - tetrahedral) / angleUnit +
         std::fabs(std::fabs(chiSS) - right) / chiSSUnit + ChiTerm(chiA) + ChiTerm(chiB) +
         (extraA + extraB) / 2.0;
}

// Equal scores are not less either way, so the stable sort leaves tied candidates in chain order.
bool ThirdValueLess(const DisulphideCandidate* a, const DisulphideCandidate* b) {
  return a->score < b->score;
}

// Greedy choice: candidates are taken from the best score up, and one is refused when either
// residue is already bonded. With A-B at 3, B-C at 5 and C-D at 9, A-B and C-D are selected. The
// total score is not minimised as such.
void SelectDisulphides(Chain* chain) {
  std::vector<DisulphideCandidate>& selection = State().selection;
  unsigned cysteines = 0;
  for (const Residue* r = chain->firstResidue; r; r = r->next) {
    if (r->residueType == kCysteine) ++cysteines;
  }
  std::vector<DisulphideCandidate> candidates;
  // The pair search is quadratic, so it is skipped when no two cysteines exist.
  if (cysteines >= 2) candidates = Candidates(chain);
  // Emptied even without candidates, so that bonds of the previous chain do not linger.
  selection.clear();
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const DisulphideCandidate& a, const DisulphideCandidate& b) {
                     return ThirdValueLess(&a, &b);
                   });
  // Indexed by residue index, which must stay below residueCapacity and match the position in
  // residues.
  std::vector<bool> paired(chain->residueCapacity, false);
  for (const DisulphideCandidate& c : candidates) {
    if (paired[c.first] || paired[c.second]) continue;
    paired[c.first] = paired[c.second] = true;
    InfoMsg(2, "Disulphide bond     %4hd - %4hd", chain->residues[c.first].firstAtom->resSeq,
            chain->residues[c.second].firstAtom->resSeq);
    selection.push_back(c);
  }
}

// The order matters: with bond 3-7 selected, (3, 7) gives 1 and (7, 3) gives 0.
int IsDisulphidePair(unsigned i, unsigned j) {
  for (const DisulphideCandidate& c : State().selection) {
    if (c.first == i && c.second == j) return 1;
  }
  return 0;
}

// Refers to the live selection, so its contents change with the next SelectDisulphides call.
const std::vector<DisulphideCandidate>& SelectedDisulphides() { return State().selection; }

}  // namespace pelorvaine
