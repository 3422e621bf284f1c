// The solvation potential: per residue type one energy per neighbour-count
// bin for an inner and an outer radius, read from text or big-endian ".b"
// files as one set or as three sets chosen by chain length, with tables
// weighted by the residue probability profile; and the hydrophobicity
// scale of the pair term.
#ifndef PELORVAINE_ENERGY_SOLVATION_POTENTIAL_H
#define PELORVAINE_ENERGY_SOLVATION_POTENTIAL_H

#include "pdb/names.h"

namespace pelorvaine {

struct Residue;

// Built-in radii (angstrom), used until a potential file is read.
constexpr double kSolvationInnerRadius = 8.0;
constexpr double kSolvationOuterRadius = 11.5;

// Reads path (DefaultSolvationPotentialFile() when null) as set 0. 1, or 0
// on failure.
int LoadSolvationPotential(const char* path);
// Reads "<stub>.2.b", ".1.b", ".0.b", or after any failure among them the
// text files "<stub>.2", ".1", ".0" (DefaultSolvationPotentialStub() when
// stub is null); 1 when all three sets were read, after which chains are
// scored with set 0 up to 100 residues, set 1 up to 200 and set 2 beyond.
int LoadSolvationPotentialSets(const char* stub);
// Reads one file into set 0, 1 or 2 (any other value) and makes it current.
// A name whose text from its last '.' (not the first character) is ".b" is
// read as binary. 1, or 0 with every table as it was. Each set keeps the
// radii, bins and scale of its own file.
int ReadSolvationPotential(const char* path, int set);
// $SOLV_POTENTIAL_FILE, else $HOME/potentials/default.sp.0; and the stub,
// $SOLV_POTENTIAL_FILE_STUB, else $HOME/potentials/default.sp. Both are
// fixed on the first call.
const char* DefaultSolvationPotentialFile();
const char* DefaultSolvationPotentialStub();
// Makes set 2, 1 or 0 current by chain length once three sets are loaded;
// set 0 otherwise.
void SelectSolvationPotentialSet(unsigned residueCount);

// The radii and the buried threshold of the current set (the built-in radii
// while nothing is loaded).
double SolvationInnerRadius();
double SolvationOuterRadius();

// Table entries of the current set. Types outside 0..19, and every lookup
// while the set holds no tables, give 0.0; setters ignore them.
void SetInnerSolvationValue(ResidueType type, unsigned bin, double value);  // stores value x S
void SetOuterSolvationValue(ResidueType type, unsigned bin, double value);
double InnerSolvationTerm(ResidueType type, unsigned count);
double OuterSolvationTerm(ResidueType type, unsigned count);
double ResidueSolvationEnergy(ResidueType type, unsigned inner, unsigned outer);
// The profile-weighted energy of a position; the plain energy of type for a
// position the weighted tables do not cover.
double ProfileSolvationEnergy(ResidueType type, unsigned position, unsigned inner,
                              unsigned outer);
double ResidueProfileSolvationEnergy(const Residue* residue);

// Hydrophobicity of a type (Kyte-Doolittle until a file replaces it; 0.0
// outside 0..19). The file gives up to 20 values in type order, one per
// line, '#' lines skipped; 1, or 0 when it cannot be opened.
double Hydrophobicity(ResidueType type);
int ReadHydrophobicityFile(const char* path);

// Back to the start-up state: no sets, the built-in radii, the default
// hydrophobicity (the default paths, fixed on first use, stay); for tests
// that load potentials in one process.
void ResetSolvationPotential();

}  // namespace pelorvaine

#endif
