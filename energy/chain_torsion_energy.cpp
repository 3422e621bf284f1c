// Torsion energy of whole chains and structure files: the torsion potential
// summed over the residues, stored as the TE term.
#include "energy/chain_torsion_energy.h"


#include "energy/secondary_structure.h"
#include "energy/torsions.h"
#include "pdb/chain.h"
#include "pdb/containers.h"
#include "support/geometry.h"
#include "support/logger.h"
#include "support/placement.h"

namespace pelorvaine {

namespace {

// The last residue of a chain has no successor and counts as 0.
int FollowedByProline(const Residue& r) {
  return r.next != nullptr && r.next->residueType == kProline ? 1 : 0;
}

// Both chain totals go through here, so they share the pre-proline rule. The angles are in
// radians, and ssCode must be assigned before the call because both potentials take it.
double ResidueEnergy(const Residue& r, bool useProfile) {
  const int preProline = FollowedByProline(r);
  if (useProfile) {
    return ProfileTorsionEnergy(r.residueType, r.index, r.phi, r.psi, r.ssCode, preProline);
  }
  return TorsionEnergy(r.residueType, r.phi, r.psi, r.ssCode, preProline);
}

// phi and psi of r from the atoms when both neighbours are numbered next to
// it; false when either is missing.
bool RecomputeTorsions(Residue* r) {
  const Residue* before = r->prev;
  const Residue* after = r->next;
  // The number test is strict: with residues 52, 52A and 53, residue 52A is refused, since 52 + 1
  // is not 52. The neighbours themselves are not tested for null, so the caller must do that
  // first.
  if (before->c == nullptr || r->n == nullptr || r->ca == nullptr || r->c == nullptr ||
      before->c->resSeq + 1 != r->n->resSeq) {
    return false;
  }
  r->phi = DihedralAngle(before->c->coord, r->n->coord, r->ca->coord, r->c->coord);
  // phi is already replaced at this point, so a residue that fails here keeps its new phi and its
  // earlier psi.
  if (after->n == nullptr || after->n->resSeq - 1 != r->n->resSeq) return false;
  r->psi = DihedralAngle(r->n->coord, r->ca->coord, r->c->coord, after->n->coord);
  return true;
}

}  // namespace

double ChainTorsionEnergy(Chain* chain, bool useProfile) {
  chain->ComputeTorsions();
  // Must precede the sum, which reads each residue's ssCode.
  AssignSecondaryStructure(chain, kSsHBondFull | kSsThreeState, 0);
  double sum = 0.0;
  for (Residue* r = chain->firstResidue; r != nullptr; r = r->next) {
    sum += ResidueEnergy(*r, useProfile);
  }
  ChainTotals(*chain).TE = sum;
  return sum;
}

double ChainTorsionEnergyByResidue(Chain* chain, bool useProfile) {
  chain->AssignResidues(true, true);
  AssignSecondaryStructure(chain, kSsHBondFull | kSsThreeState, 0);
  double sum = 0.0;
  for (Residue* r = chain->firstResidue; r != nullptr; r = r->next) {
    // Reset before the test below, so that a skipped residue does not keep the share of an earlier
    // run.
    r->torsionEnergy = 0.0;
    // The null tests come first because RecomputeTorsions dereferences both neighbours. Its
    // success also guarantees the CA atom that the log line reads.
    if (r->prev == nullptr || r->next == nullptr || !RecomputeTorsions(r)) continue;
    const double energy = ResidueEnergy(*r, useProfile);
    InfoMsg(3, "%s %4d%c %c %8.3f %8.3f  %12g", r->ca->resName, r->ca->resSeq, r->ca->iCode,
            r->ssCode, r->phi * kRadiansToDegrees, r->psi * kRadiansToDegrees, energy);
    sum += energy;
    r->torsionEnergy = energy;
  }
  ChainTotals(*chain).TE = sum;
  return sum;
}

double PdbTorsionEnergy(PDB* pdb, bool useProfile) {
  double sum = 0.0;
  for (Chain* chain = pdb->firstChain; chain != nullptr; chain = chain->next) {
    // Each chain's own TE is stored along the way; a file without chains gets 0.0.
    sum += ChainTorsionEnergyByResidue(chain, useProfile);
  }
  PdbTotals(*pdb).TE = sum;
  return sum;
}

}  // namespace pelorvaine
