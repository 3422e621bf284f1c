// Model output files: a chain or a PDB as PDB text in a file of its own, and
// a whole ChainList as numbered model files in a directory.
#ifndef PELORVAINE_PDB_MODEL_FILES_H
#define PELORVAINE_PDB_MODEL_FILES_H

namespace pelorvaine {

class Chain;
class ChainList;
class PDB;

// Each writer returns 1 when the file was created and written in full, 0
// otherwise (no message). With useBaseName the object's file name first
// becomes the last component of path, so that its "File" line names the
// file itself.

// The PDB block into path (an existing file is truncated).
int WritePdbFile(PDB* pdb, const char* path, bool useBaseName);
// The chain block into path.
int WriteChainFile(Chain* chain, const char* path, bool useBaseName);
// WriteChainFile into "<directory>/model.<chain number>.pdb".
int WriteModelFile(Chain* chain, const char* directory, bool useBaseName);
// WriteModelFile for every chain in list order, also after a failure; 1
// when every chain was written (and for an empty list), else 0.
int WriteModelFiles(ChainList* list, const char* directory, bool useBaseName);

}  // namespace pelorvaine

#endif
