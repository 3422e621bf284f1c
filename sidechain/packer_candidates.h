// Candidate side chains of one residue, shared by the packing driver and the
// greedy build: which library range serves the residue, its environment,
// and one candidate built from one library record.
#ifndef PELORVAINE_SIDECHAIN_PACKER_CANDIDATES_H
#define PELORVAINE_SIDECHAIN_PACKER_CANDIDATES_H

#include <cstdint>

namespace pelorvaine {

class Chain;
struct Residue;

// The library records that serve a residue and the ends of its environment.
struct CandidateSource {
  bool bbdep = false;
  uint32_t first = 0;
  uint32_t count = 0;  // 0 for an empty range (last = -1 or before first)
  Residue* before = nullptr;
  Residue* after = nullptr;
};

// GLY and ALA: no side chain beyond CB to build.
bool WithoutSideChain(int type);

// A residue type with a rotamer library entry: 0..19 other than GLY and ALA.
// Any other value (-1 for an unknown name, 20 and up) is not handled.
bool PackableType(int type);

// Points the placement slots at R's N, CA and CB and finds its library
// range and environment; false after reporting a missing atom or library.
bool PrepareCandidateSource(Residue* R, CandidateSource* source);

// A candidate of R's type placed from the library record, with its rotamer
// number, R's index, the library position and the record's probability and
// energy; null (nothing kept) when the record cannot be placed.
Residue* BuildLibraryCandidate(const Residue* R, uint32_t record, bool bbdep, int32_t position);

// The candidate's self energy: clash energy plus rotamer energy.
void SetPackingEnergy(Residue* candidate);

// "  Unable to build rotamers for residue %s %4d".
void ReportUnbuiltResidue(const Residue* R);

// Three-letter name and residue number of R's first atom, for messages.
const char* ResidueName(const Residue* R);
int ResidueNumber(const Residue* R);
// Rotamer classes of the type in the library's table; 0 outside 0..19.
uint32_t LibraryRotamerCount(int type);

// The lowest and highest residue numbers of the chain's atoms, whatever
// their order (0 for a chain without atoms): the range that holds every
// residue.
short LowestResidueNumber(const Chain* chain);
short HighestResidueNumber(const Chain* chain);

// At verbosity above 3, one line per residue numbered first to last: its
// chosen library position, rotamer number and probability.
void ReportChosenRotamers(Chain* chain, short first, short last);

}  // namespace pelorvaine

#endif
