// The program's own chain files: binary chain files (".bin", a full form
// with torsions and a short backbone form) and compressed chain files
// (".pz2", a text header and a bzip2 stream of fixed-width atom records).
#ifndef PELORVAINE_PDB_CHAIN_FILE_H
#define PELORVAINE_PDB_CHAIN_FILE_H

#include <vector>

namespace pelorvaine {

class Chain;

// What a full-form binary chain file holds per residue beside its atoms.
struct BinaryResidueInfo {
  double phi = 0.0;
  double psi = 0.0;
  double omega = 0.0;
  char ssCode = ' ';
};

// Reads records first .. last (counted from 0, last included; last 0 reads
// to the end of the file) of a binary chain file into a new chain. info,
// when given, is filled with one entry per residue of a full-form file.
// Returns the residue count, or 0 with *out null. "-" reads standard input.
int ReadBinaryChainFile(const char* path, Chain** out, unsigned first, unsigned last,
                        std::vector<BinaryResidueInfo>* info);

// Reads a compressed chain file into a new chain: 1, or 0 with *out null.
// "-" reads standard input.
int ReadCompressedChainFile(const char* path, Chain** out);

}  // namespace pelorvaine

#endif
