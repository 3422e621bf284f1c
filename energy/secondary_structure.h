// Secondary-structure assignment by three methods (backbone hydrogen bonds,
// C-alpha distances, torsion windows), the reduction to three states, and
// the loop classes between strands.
#ifndef PELORVAINE_ENERGY_SECONDARY_STRUCTURE_H
#define PELORVAINE_ENERGY_SECONDARY_STRUCTURE_H

#include <string>

namespace pelorvaine {

class Chain;

// Bits of a SecondaryStructureOptions word.
using SecondaryStructureOptions = unsigned;
constexpr SecondaryStructureOptions kSsHBondShort = 0x1;   // no ladders, pi helices, bends
constexpr SecondaryStructureOptions kSsHBondFull = 0x2;
constexpr SecondaryStructureOptions kSsDetectBreaks = 0x4;
constexpr SecondaryStructureOptions kSsExtendedMarks = 0x10;  // 'e' beside strands
constexpr SecondaryStructureOptions kSsThreeState = 0x20;
constexpr SecondaryStructureOptions kSsPotentialEnergy = 0x40;
constexpr SecondaryStructureOptions kSsTableEnergy = 0x80;
constexpr SecondaryStructureOptions kSsCalpha = 0x100;

// Assigns (unless the chain's assignment is valid and force is 0) and
// returns the chain's ssString, one letter per residue; the chain owns it.
// Every residue's ssCode holds the same letter (chains of more than three
// residues; a shorter chain gets 'C' throughout).
const char* AssignSecondaryStructure(Chain* chain, SecondaryStructureOptions options, int force);

// Letter of the C-alpha method from six squared CA-CA distances of the
// residues i-2 .. i+2 (1..5): 'H', 'E', 'S' or 'C'.
char CaDistanceClass(double d13, double d14, double d15, double d24, double d25, double d35);

// The C-alpha method's smoothing, in place: isolated H and E letters, then
// isolated HH pairs (and EE pairs after an H), become C; single gaps in H and
// E runs are closed.
void SmoothCalphaLetters(std::string& letters);

// Loop classes: 'H', 'E' and 'C' of the full hydrogen-bond assignment, with
// 'D'/'d' on loops between consecutive strands (at most 15 residues apart or
// more) and 'P'/'p' on hairpin loops of antiparallel ladders. The caller
// frees the string with delete[].
char* ClassifyStrandConnections(Chain* chain);

// 'E' for B, E and e; 'H' for G and H; 'C' for every other letter.
char ThreeStateLetter(char letter);

// Replaces the chain's ssString by letters and writes every residue's
// ssCode; new letters make any earlier three-state reduction void.
void StoreSecondaryStructure(Chain* chain, const std::string& letters);

}  // namespace pelorvaine

#endif
