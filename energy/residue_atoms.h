// Finding an atom of a residue's range by its AtomFlags mask.
#ifndef PELORVAINE_ENERGY_RESIDUE_ATOMS_H
#define PELORVAINE_ENERGY_RESIDUE_ATOMS_H

#include "pdb/chain.h"

namespace pelorvaine {

// The first atom from firstAtom to lastAtom that holds every bit of mask,
// or null.
inline Atom* FindResidueAtom(const Residue* residue, AtomFlags mask) {
  for (Atom* a = residue->firstAtom; a; a = a->next) {
    if (HasAllFlags(a->flags, mask)) return a;
    if (a == residue->lastAtom) break;
  }
  return nullptr;
}

}  // namespace pelorvaine

#endif
