// Reading structure files into chains: the ATOM-record parser, the plain,
// gzip and bzip2 PDB text readers, the dispatcher by file suffix, model list
// files and the residue exclusion file.
#ifndef PELORVAINE_PDB_PDB_READER_H
#define PELORVAINE_PDB_PDB_READER_H

#include <cstdint>
#include <cstdio>
#include <memory>

namespace pelorvaine {

class Chain;
class ChainList;
class CompressedInput;
class FullAtom;
class PDB;
class PdbList;

// One word of independent bits: atom selection, one chain per file, and the
// checks and repairs of Chain::Check.
using PdbReadOptions = uint32_t;

constexpr PdbReadOptions kReadGapCheck = 0x1;
constexpr PdbReadOptions kReadCalphaOnly = 0x2;
constexpr PdbReadOptions kReadBackboneAndCB = 0x4;
constexpr PdbReadOptions kReadAllAtoms = 0x8;
constexpr PdbReadOptions kReadDuplicateCheck = 0x10;
constexpr PdbReadOptions kReadReportAll = 0x20;
constexpr PdbReadOptions kReadCalphaDistanceCheck = 0x40;
constexpr PdbReadOptions kReadStrictBackbone = 0x80;
constexpr PdbReadOptions kReadOneChain = 0x100;
constexpr PdbReadOptions kReadOneInsertionCode = 0x200;
constexpr PdbReadOptions kReadNoHydrogens = 0x400;
constexpr PdbReadOptions kReadAddAmideH = 0x800;
constexpr PdbReadOptions kReadChainBreakCheck = 0x1000;
constexpr PdbReadOptions kReadTolerantBackbone = 0x2000;
constexpr PdbReadOptions kReadRadiusOfGyrationCheck = 0x4000;
constexpr PdbReadOptions kReadAddCentroids = 0x8000;

// The words the tool reads models with: every problem reported, duplicate
// atoms refused, and C-alpha atoms, C-alpha with backbone and C-beta atoms,
// or every atom.
constexpr PdbReadOptions kReadModelCalpha = kReadReportAll | kReadDuplicateCheck | kReadCalphaOnly;
constexpr PdbReadOptions kReadModelBackbone = kReadModelCalpha | kReadBackboneAndCB;
constexpr PdbReadOptions kReadModelAllAtoms = kReadModelCalpha | kReadAllAtoms;

// Parses one ATOM record (with or without its line end) into the atom in the
// slot, taking a new FullAtom when the slot is empty. 1 when the record is
// accepted: the slot's atom is complete and the caller takes it. 0 when it
// is refused: the slot keeps its atom for the next record. Columns past the
// end of the record read as blanks.
int ParseAtomRecord(const char* record, PdbReadOptions options, FullAtom*& slot);

// Second name character 'H', first a digit or a blank.
bool IsHydrogenName(const char* name);

// Reads plain PDB text to the end of the stream into a new PDB, closes the
// stream (never standard input) and validates the chains. Returns the number
// of chains that remain; 0 on failure, with out null. `sourceName` names the
// input in messages.
unsigned ReadPdbStream(std::FILE* stream, PDB*& out, PdbReadOptions options,
                       const char* templateSeq, unsigned minCalpha, unsigned maxGap,
                       const char* sourceName = "-");

// The same for gzip- or bzip2-compressed PDB text, scanned in chunks for
// lines that begin with "ATOM  "; closes the input. Truncated or corrupt
// data fail the file.
unsigned ReadPdbCompressed(std::unique_ptr<CompressedInput> input, PDB*& out,
                           PdbReadOptions options, const char* templateSeq, unsigned minCalpha,
                           unsigned maxGap, const char* sourceName);

// Reads a structure file by its suffix: ".pz2" and ".bin" chain files,
// ".bz2" and ".gz" compressed text, anything else plain text ("-" is
// standard input). Returns the number of chains of the new PDB (1 for chain
// files), 0 on failure with out null. The PDB's file name is the path.
unsigned ReadStructureFile(const char* path, PDB*& out, PdbReadOptions options,
                           const char* templateSeq, unsigned minCalpha, unsigned maxGap);

// Reads every structure file named in a list file (one path a line, '#'
// starts a comment) and appends each PDB to the list, with its list index as
// its ID. `counter` counts the non-empty lines. Returns the files read.
unsigned ReadPdbListFile(const char* path, PdbList& list, unsigned& counter,
                         PdbReadOptions options, const char* templateSeq, unsigned minCalpha,
                         unsigned maxGap);

// ReadPdbListFile with one chain per file; every chain moves into `chains`
// with its file's list index as chain number and the path as file name.
// Returns the files read; 0 leaves `chains` unchanged.
unsigned ReadChainListFile(const char* path, ChainList& chains, unsigned& counter,
                           PdbReadOptions options, const char* templateSeq, unsigned minCalpha,
                           unsigned maxGap);

// ReadStructureFile with one chain per file; out is the file's chain (its
// file name the path), or null on failure. Returns what the dispatcher did.
unsigned ReadChainFile(const char* path, Chain*& out, PdbReadOptions options,
                       const char* templateSeq, unsigned minCalpha, unsigned maxGap);

// Appends the residue keys of an exclusion file (columns 23-27 of the ATOM
// records it excludes: number right-aligned in four columns, insertion code)
// to the process-wide exclusion list; false when the file cannot be opened.
bool ReadResidueExclusionFile(const char* path);

// Empties the exclusion list; for tests.
void ResetResidueExclusions();

}  // namespace pelorvaine

#endif
