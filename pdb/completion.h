// Completion of missing atoms: C-beta, carbonyl oxygen and amide hydrogen
// placed from the backbone geometry, and side chains reduced to their
// mass-weighted centroid.
#ifndef PELORVAINE_PDB_COMPLETION_H
#define PELORVAINE_PDB_COMPLETION_H

#include "pdb/atom.h"
#include "pdb/names.h"

namespace pelorvaine {

class Chain;

// Options of AddSideChainCentroids.
constexpr unsigned kCentroidApply = 0x1;       // build or move; without it only the 0x8 marks
constexpr unsigned kCentroidProject = 0x2;     // CB to the centroid's projection on CA-CB
constexpr unsigned kCentroidReport = 0x4;      // report the centroid's geometry
constexpr unsigned kCentroidPseudoAtom = 0x8;  // add " XX ", mark Gly/Ala, sort at the end

// Per-residue-type placement of the atom that PlaceAtomOffPlane builds from
// N, CA and C: the CA distance and the two angles it takes, in radians (the
// table holds both in degrees). Types outside 1..19 (glycine, codes above
// 19, unknown) share a tetrahedral entry.
void CBetaBondGeometry(ResidueType type, double* length, double* angle1, double* angle2);
// The same angles with the CA to side-chain centroid distance.
void SideChainCentroidGeometry(ResidueType type, double* length, double* angle1, double* angle2);

// Mass by the element letter (second name character): C, H, N, O, S; 0.0
// for any other.
double AtomMassFromName(const char* atomName);

// Builds " CB " (residue fields of ca) from N, CA and C with the C-beta table
// (or the centroid table) of ca's type and inserts it right after c. The new
// atom is also left in sideChainPlacement.cbAtom. Returns the new atom.
Atom* BuildCBeta(Chain* chain, Atom* n, Atom* ca, Atom* c, bool useCentroidTable);
// Builds " O  " (residue fields of c) on the outward bisector of CA-C-N',
// 1.234 A from C, and inserts it right after c. N' is nextN, or without it
// a point at 116.785 degrees from CA about C and at the torsion N-CA-C-N'
// of 147 degrees from the residue's own n, so that the atom moves with the
// chain. Returns the new atom; null (nothing built) when n and nextN are
// both null.
Atom* BuildBackboneO(Chain* chain, const Atom* n, const Atom* ca, Atom* c, const Atom* nextN);
// Builds " H  " (residue fields of n) on the outward bisector of CA-N-C',
// 0.912 A from N, and inserts it right after n. C' is previousC, or without
// it a point at 121.628 degrees from CA about N and at the torsion C-CA-N-C'
// of -78 degrees from the residue's own c. Returns the new atom; null
// (nothing built) when c and previousC are both null.
Atom* BuildAmideHydrogen(Chain* chain, const Atom* c, const Atom* ca, Atom* n,
                         const Atom* previousC);

// Moves the reference atom along CA -> reference to the centroid distance
// of CA's type and marks it with kFlagCentroid.
void MoveSideChainReferenceToCentroid(const Atom* ca, Atom* reference);
// The same to the C-beta bond length; the mark is cleared.
void MoveSideChainReferenceToCBeta(const Atom* ca, Atom* reference);

// Reduces every residue's side chain to its centroid as the options say.
// Returns 1 plus the number of residues that fell back to moving their CB
// to the centroid distance (incomplete side chains, unusual types).
unsigned AddSideChainCentroids(Chain* chain, unsigned options);
// " H  " at N + unit(C - O) of the previous residue for every residue but
// the first and prolines that has none; returns the number added.
unsigned AddAmideHydrogens(Chain* chain);
// Builds the missing CB of every non-glycine residue that has N, CA and C;
// returns the number built.
unsigned AddMissingCBetas(Chain* chain);
// Builds the missing O of every residue that has CA, C and its own N or the
// next residue's; returns the number built.
unsigned AddMissingOxygens(Chain* chain);
// Both of the above in one pass, then the atoms are sorted when anything
// was built; returns the total built.
unsigned AddMissingBackboneAtoms(Chain* chain);

}  // namespace pelorvaine

#endif
