// Secondary structure from backbone hydrogen bonds after Kabsch and Sander
// (Biopolymers 22, 1983): n-turns and helices, bridges, ladders joined
// across bulges into sheets, bends, and one letter per residue.
#ifndef PELORVAINE_ENERGY_HBOND_SECONDARY_H
#define PELORVAINE_ENERGY_HBOND_SECONDARY_H

#include <cstdint>

namespace pelorvaine {

class Chain;

// Residue::flags bits of the secondary-structure methods (the break bit
// 0x20000 belongs to the chain-break detection).
constexpr uint32_t kTurnEnd3 = 0x1, kTurnEnd4 = 0x2, kTurnEnd5 = 0x4;
constexpr uint32_t kTurnStart3 = 0x8, kTurnStart4 = 0x10, kTurnStart5 = 0x20;
constexpr uint32_t kTurnInside3 = 0x40, kTurnInside4 = 0x80, kTurnInside5 = 0x100;
constexpr uint32_t kHelix3 = 0x200, kHelix4 = 0x400, kHelix5 = 0x800;
constexpr uint32_t kBridgeParallel = 0x1000, kBridgeAntiparallel = 0x2000;
constexpr uint32_t kStrand = 0x4000;
constexpr uint32_t kBend = 0x8000;
constexpr uint32_t kBulge = 0x10000;
constexpr uint32_t kExtendedWindow = 0x40000;
constexpr uint32_t kHelicalWindow = 0x80000;
constexpr uint32_t kStrandMark = 0x100000;
constexpr uint32_t kHelixMark = 0x200000;

// The hydrogen-bond method of AssignSecondaryStructure on a chain of at
// least 4 residues. Returns 0, having written nothing, when the chain has no
// hydrogen-bond records and options has 0x100 (the caller runs the C-alpha
// method); otherwise writes the letters and returns 1.
int HBondSecondaryStructure(Chain* chain, unsigned options);

// M[a][b] = 1 when the N-H of residue a is bonded (energy below -0.5) to the
// O of residue b; built once (kCacheHBondMatrix), rebuilt when its size is
// not the residue count.
void BuildHBondMatrix(Chain* chain);

// n-turns (M[i+n][i]) with their start, end and inside flags; two turns at
// consecutive positions set helixFlag on i .. i + span where no helix is yet.
void MarkTurnsAndHelices(Chain* chain, unsigned n, unsigned endFlag, unsigned startFlag,
                         unsigned insideFlag, unsigned span, unsigned helixFlag);

// Bridges of every pair i < j - 1, their ladders and sheets, once
// (kCacheLadders). Needs the bond matrix of this chain; nothing happens
// without one.
void BuildBridgesAndLadders(Chain* chain);
void TestBridge(Chain* chain, unsigned i, unsigned j);
void RegisterBridge(Chain* chain, unsigned i, unsigned j, unsigned type);
void BuildSheets(Chain* chain);

// 1 when (i, j) matches a bridge pattern, or when no matrix is built.
int IsBridgePair(const Chain* chain, unsigned i, unsigned j);

// kBend on residue i - 2 where the CA direction turns by more than 70 degrees.
void MarkBends(Chain* chain);

// Clears flag on every run of it of at most maxLength residues.
void DropShortHelixRuns(Chain* chain, unsigned maxLength, unsigned flag);

// Letter of a residue's flags: H, E, B, G, I, T, S, C in that priority.
char LetterFromFlags(uint32_t flags);

// The low eight option bits of the latest run that had hydrogen bonds.
unsigned SsOptionsInUse();

}  // namespace pelorvaine

#endif
