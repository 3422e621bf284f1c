// Rotamer placement: the shared placement state, the entry points that put
// one library rotamer's side chain on a residue, and the atom lookup that
// the side-chain builders share.
#ifndef PELORVAINE_SIDECHAIN_SIDE_CHAIN_PLACEMENT_H
#define PELORVAINE_SIDECHAIN_SIDE_CHAIN_PLACEMENT_H

#include <cstdint>

namespace pelorvaine {

class Atom;
class Chain;
struct Residue;
struct RotamerRecord;

// The slots that the entry points, the builders, the rotamer assignment and
// the packer share. Plain links: the state owns nothing, and nothing clears
// it. residue may be a record outside any chain while nAtom, caAtom and
// cbAtom are atoms of a chain residue.
struct SideChainPlacement {
  RotamerRecord* rotamer = nullptr;  // the record whose chi angles are built
  Residue* residue = nullptr;        // receives the side-chain atoms
  Atom* nAtom = nullptr;
  Atom* caAtom = nullptr;
  Atom* cbAtom = nullptr;        // every side chain grows from it and takes its labels
  Atom* centroidAtom = nullptr;  // " XX " of the side chain being built
};

extern SideChainPlacement sideChainPlacement;

// The first atom of the residue whose flags hold every bit of the name's
// flags; else a new pool atom at cbAtom's position with cbAtom's residue
// labels, linked after the residue's last atom (or as its only atom). The
// chain that owns the residue is not told.
Atom* FindOrAppendResidueAtom(Residue* residue, const char* atomName);

// Builds rotamer `index` of the library (0 backbone-independent, otherwise
// backbone-dependent) into residue from the nAtom, caAtom and cbAtom slots.
// 1 when a builder placed it; 0 without a record or a builder for the type.
int PlaceRotamer(Residue* residue, unsigned index, int library);

// Builds the rotamer in place into a residue of chain (N, CA, C found, CB
// built when missing), then brings the chain's atom count, last atom and
// caches up to date: its residue records and their rotamer numbers stay
// assigned, what depends on side-chain atoms is computed again. 1 for GLY,
// for ALA with its CB, and when a builder placed the side chain; 0 without
// N, CA or C, without a record, for a record of another type, or without a
// builder. chain may be null for a residue of no chain.
int PlaceRotamerOnResidue(Chain* chain, Residue* residue, unsigned index, int library);

// Prepares the four aromatic builders' templates (needs a backbone-dependent
// library to give record 0).
void PrepareAromaticTemplates();

}  // namespace pelorvaine

#endif
