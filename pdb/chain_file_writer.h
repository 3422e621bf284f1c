// Writers of the program's own chain files: binary chain files (".bin", full
// and backbone forms), compressed chain files (".pz2") and bzip2-compressed
// PDB text (".bz2") with a "REMARK  99" header.
#ifndef PELORVAINE_PDB_CHAIN_FILE_WRITER_H
#define PELORVAINE_PDB_CHAIN_FILE_WRITER_H

namespace pelorvaine {

class Chain;
struct Residue;

// Every writer names its file by a stem: the path is the stem followed by
// the suffix. Each returns 1 on success and 0 after an ERROR message; a
// failure that comes after the file was created leaves it partly written.

// Assigns the residues (sorting the atoms) and writes all of them.
int WriteBinaryChainFile(Chain* chain, const char* stem, int form);
// form 0: the backbone form (N, CA, C) of every residue; first and stop are
// not used. Any other form: the full form (N, CA, C, O, CB, torsions and
// secondary-structure code) of the residues from first up to, not including,
// stop (null: to the last). Form 2 assigns torsions and three-state
// secondary structure first. The full form stores residue numbers without
// insertion codes, so a range in which two residues share a number (10 and
// 10A) is refused with an ERROR before any file is made.
int WriteBinaryChainRange(Chain* chain, const char* stem, Residue* first, Residue* stop,
                          int form);

// Header line of the chain's numbers and 18 score terms, then a bzip2 stream
// of one 34-character record per atom. A value that does not fit its
// record columns fails the write rather than give a file that reads back
// wrong.
int WriteCompressedChainFile(Chain* chain, const char* stem);

// "REMARK  99" lines and one full ATOM record per atom (" XX " included, no
// TER or END) in a bzip2 stream.
int WriteCompressedPdbFile(Chain* chain, const char* stem);

}  // namespace pelorvaine

#endif
