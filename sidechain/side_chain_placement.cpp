// Rotamer placement: the shared placement state, the entry points and the
// residue atom lookup of the side-chain builders.
#include "sidechain/side_chain_placement.h"

#include <memory>

#include "pdb/atom.h"
#include "pdb/chain.h"
#include "pdb/completion.h"
#include "sidechain/residue_templates.h"
#include "sidechain/rotamer_library.h"
#include "sidechain/side_chain_builders.h"
#include "support/placement.h"

namespace pelorvaine {

SideChainPlacement sideChainPlacement;

namespace {

// Links atom after the residue's last atom, or as its only atom.
void AppendToResidue(Residue* residue, Atom* atom) {
  atom->residue = residue;
  Atom* last = residue->lastAtom;
  if (residue->firstAtom == nullptr || last == nullptr) {
    atom->next = atom->prev = nullptr;
    residue->firstAtom = residue->lastAtom = atom;
    return;
  }
  atom->next = last->next;
  if (last->next != nullptr) last->next->prev = atom;
  last->next = atom;
  atom->prev = last;
  residue->lastAtom = atom;
}

// Fills an empty backbone slot from the residue's atoms; false when the atom
// is not there.
bool FillSlot(const Residue* residue, Atom** slot, const char* atomName) {
  if (*slot == nullptr) {
    *slot = FirstWithMask(residue->firstAtom, residue->lastAtom, AtomNameFlags(atomName));
  }
  return *slot != nullptr;
}

// The residue's CB, built from N, CA and C when it has none; a CB built
// becomes the residue's side-chain reference when it has none.
Atom* CBetaOf(Residue* residue) {
  Atom* cb = FirstWithMask(residue->firstAtom, residue->lastAtom, AtomNameFlags(" CB "));
  if (cb != nullptr) return cb;
  const Atom* ca = residue->ca;
  cb = new Atom(ca->coord, " CB ", ca->resName, ca->resSeq, ca->iCode);
  double length = 0.0, alpha = 0.0, beta = 0.0;
  CBetaBondGeometry(ca->residueType, &length, &alpha, &beta);
  PlaceAtomOffPlane(residue->n->coord, ca->coord, residue->c->coord, length, alpha, beta, cb->coord,
                    nullptr);
  AppendToResidue(residue, cb);
  if (residue->sideChainRef == nullptr) residue->sideChainRef = cb;
  return cb;
}

int RunBuilder(Residue* residue) {
  const SideChainBuilder builder = BuilderOfType(residue->residueType);
  return builder != nullptr ? builder() : 0;
}

void SetRotamerNumber(Residue* residue, unsigned index, int library) {
  residue->rotamerNumber = static_cast<int32_t>(index);
  residue->rotamerBbdep = library != 0;
}

// *built is set once a builder has run: it may have moved atoms without
// adding any.
int PlaceInResidue(Residue* residue, unsigned index, int library, bool* built) {
  if (residue->residueType == kGlycine) return 1;
  if (!FillSlot(residue, &residue->n, " N  ") || !FillSlot(residue, &residue->ca, " CA ") ||
      !FillSlot(residue, &residue->c, " C  ")) {
    return 0;
  }
  sideChainPlacement.cbAtom = CBetaOf(residue);
  if (residue->residueType == kAlanine) return 1;
  RotamerRecord* record = LibraryRotamer(index, library != 0);
  sideChainPlacement.rotamer = record;
  if (record == nullptr || record->type != residue->residueType) return 0;
  sideChainPlacement.nAtom = residue->n;
  sideChainPlacement.caAtom = residue->ca;
  sideChainPlacement.residue = residue;
  SetRotamerNumber(residue, index, library);
  *built = true;
  return RunBuilder(residue);
}

}  // namespace

Atom* FindOrAppendResidueAtom(Residue* residue, const char* atomName) {
  Atom* found = FirstWithMask(residue->firstAtom, residue->lastAtom, AtomNameFlags(atomName));
  if (found != nullptr) return found;
  const Atom* cb = sideChainPlacement.cbAtom;
  Atom* atom = new Atom(cb->coord, atomName, cb->resName, cb->resSeq, cb->iCode);
  AppendToResidue(residue, atom);
  return atom;
}

int PlaceRotamer(Residue* residue, unsigned index, int library) {
  RotamerRecord* record = LibraryRotamer(index, library != 0);
  sideChainPlacement.rotamer = record;
  if (record == nullptr) return 0;
  sideChainPlacement.residue = residue;
  SetRotamerNumber(residue, index, library);
  return RunBuilder(residue);
}

int PlaceRotamerOnResidue(Chain* chain, Residue* residue, unsigned index, int library) {
  const Atom* lastBefore = residue->lastAtom;
  bool built = false;
  const int result = PlaceInResidue(residue, index, library, &built);
  // Every atom added was linked in after the residue's last atom, behind
  // the chain's back; the residue records stay valid.
  if (chain != nullptr && (built || residue->lastAtom != lastBefore)) chain->RecountAtoms();
  return result;
}

void PrepareAromaticTemplates() {
  sideChainPlacement.rotamer = LibraryRotamer(0, true);
  if (sideChainPlacement.rotamer == nullptr) return;
  std::unique_ptr<Chain> alanine(AlanineTemplate());
  alanine->AssignResidues(true, true);
  Residue* residue = alanine->firstResidue;
  sideChainPlacement.residue = residue;
  sideChainPlacement.nAtom = residue->n;
  sideChainPlacement.caAtom = residue->ca;
  sideChainPlacement.cbAtom = FirstWithMask(residue->firstAtom, residue->lastAtom, kMaskCB);
  BuildSideChainHis();
  BuildSideChainPhe();
  BuildSideChainTrp();
  BuildSideChainTyr();
}

}  // namespace pelorvaine
