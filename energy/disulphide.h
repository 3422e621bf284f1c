// Disulphide bonds: the geometric score of two cysteines from their CA, CB
// and SG atoms, and the selection of a chain's bonds (best scores first,
// each cysteine in at most one bond).
#ifndef PELORVAINE_ENERGY_DISULPHIDE_H
#define PELORVAINE_ENERGY_DISULPHIDE_H

#include <cstdint>
#include <vector>

namespace pelorvaine {

class Atom;
class Chain;

// A candidate bond: the two residue indices (first cysteine, later one),
// two states kept by the side-chain packer, and the score.
struct DisulphideCandidate {
  uint32_t first = 0;
  uint32_t second = 0;
  uint32_t firstState = 0;
  uint32_t secondState = 0;
  double score = 0.0;
};

// Candidates score below this.
constexpr double kDisulphideScoreLimit = 45.0;

// 20 |d - 2.0| + |theta1 - 104| / 5 + |theta2 - 104| / 5
// + ||chiSS| - 90| / 20 + min(|chiA - 180|, |chiA - 80|) / 10
// + min(|chiB - 180|, |chiB - 80|) / 10 + (extraA + extraB) / 2, angles in
// degrees (computed in radians): d the SG-SG distance, theta the CB-SG-SG
// angles, chiSS the CB-SG-SG-CB dihedral, chiA and chiB the CA-CB-SG-SG
// dihedrals. Lower is better; 0 for ideal geometry.
double DisulphideScore(const Atom* caA, const Atom* cbA, const Atom* sgA, const Atom* caB,
                       const Atom* cbB, const Atom* sgB, double extraA, double extraB);

// a's score is smaller than b's.
bool ThirdValueLess(const DisulphideCandidate* a, const DisulphideCandidate* b);

// Replaces the selection by the chain's bonds when it has candidates (pairs
// of residues with CA, CB and SG, the first a cysteine, within CB range,
// scoring below the limit), and empties it otherwise. Needs residue records
// with backbone pointers.
void SelectDisulphides(Chain* chain);
// 1 when the selection holds the bond (i, j), i the first index, else 0.
int IsDisulphidePair(unsigned i, unsigned j);
// The bonds selected last.
const std::vector<DisulphideCandidate>& SelectedDisulphides();

}  // namespace pelorvaine

#endif
