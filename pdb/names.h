// Residue, atom and element name tables: PDB names to small integer codes
// and back, the atom-flag masks, the two atom-typing codes and van der Waals
// radii.
#ifndef PELORVAINE_PDB_NAMES_H
#define PELORVAINE_PDB_NAMES_H

#include <cstdint>

namespace pelorvaine {

// Residue type 0..27: the twenty amino acids G C D E F A H I K L M N P Q R S
// T V W Y (0..19), PCA, ASX, GLX, UNK, and the nucleotides A T C G (24..27).
// -1 is unknown.
using ResidueType = int16_t;
constexpr ResidueType kUnknownResidueType = -1;
constexpr ResidueType kGlycine = 0;
constexpr ResidueType kCysteine = 1;
constexpr ResidueType kAlanine = 5;
constexpr ResidueType kProline = 12;
constexpr int kResidueTypeCount = 28;
constexpr int kAminoAcidCount = 20;

// Index of a standard four-character atom name (0 " N  ", 1 " CA ", 2 " C  ",
// 3 " O  ", 4 " CB ", ... 93 "3H  "); 5 stands for any other name.
using AtomIndex = int;
constexpr AtomIndex kUnknownAtomIndex = 5;
constexpr int kAtomIndexCount = 94;

// Bits derived from the four characters of an atom name (one per character)
// plus side-chain reference bits.
using AtomFlags = uint32_t;

// An atom "is" the named atom when its flags hold every bit of the mask.
constexpr AtomFlags kMaskN = 0x110041;   // " N  "
constexpr AtomFlags kMaskCA = 0x110082;  // " CA "
constexpr AtomFlags kMaskC = 0x110042;   // " C  "
constexpr AtomFlags kMaskO = 0x110044;   // " O  "
constexpr AtomFlags kMaskCB = 0x110102;  // " CB "
constexpr AtomFlags kMaskSG = 0x110208;  // " SG "

constexpr AtomFlags kFlagHydrogen = 0x10;           // element letter H
constexpr AtomFlags kFlagBackboneGroup = 0x1C0;     // third character blank, A or B
constexpr AtomFlags kFlagSideChainRef = 0x4000000;  // CB, or CA of glycine
constexpr AtomFlags kFlagCentroid = 0x8000000;      // reference moved to the centroid
constexpr AtomFlags kFlagGlycineRef = kFlagSideChainRef | kFlagCentroid;

inline bool HasAllFlags(AtomFlags flags, AtomFlags mask) { return (flags & mask) == mask; }

constexpr int kUnknownElement = 200;

// Functions that return const char* hand out a static buffer that the next
// call of the same function overwrites. Unknown input gives the fallback
// value, never an error.

// First type whose name agrees in the first three characters, else -1.
ResidueType ResidueTypeFromName(const char* resName);
// Letter of the first type whose name agrees in three characters; 'X' when
// the third character is 'X' (ASX, GLX) or nothing agrees.
char OneLetterFromName(const char* resName);
// Writes the three-character name and a NUL of the first type with this
// letter into buffer (4 characters) and returns 1; 0 and buffer untouched
// when no type has the letter.
int ResidueNameFromLetter(char letter, char buffer[4]);
// As ResidueNameFromLetter into a static buffer; "UNK" when unknown.
const char* ResidueNameFromLetterStatic(char letter);
// Type of an upper-case letter; -1 for J, O, U, X and anything else.
ResidueType ResidueTypeFromLetter(char letter);
// Writes the three-character name and a NUL into buffer (4 characters);
// "UNK" for a type outside 0..27. Returns buffer.
char* ResidueNameFromType(ResidueType type, char buffer[4]);
const char* ResidueNameFromTypeStatic(ResidueType type);
// Letter for types 0..19, 'x' for every other value.
char OneLetterFromType(ResidueType type);

// Index of the name that equals atomName exactly, else 5.
AtomIndex AtomIndexFromName(const char* atomName);
// Table name of index, " X  " for 5 and anything outside 0..93.
const char* AtomNameFromIndex(AtomIndex index);
// The four name characters that the bits of flags stand for.
const char* AtomNameFromFlags(AtomFlags flags);
// Bits of the four name characters alone (no side-chain reference bit). A
// name shorter than four characters counts its missing characters as "other".
AtomFlags AtomNameFlags(const char* atomName);
// Atomic number of the element whose upper-case symbol, right-justified in
// two characters, equals the first two characters of name; 200 otherwise.
int ElementNumber(const char* name);

// Lennard-Jones class (0..9) and atomic-contact type (0..18) of an atom of
// residue type `type` with name bits `flags`; 0 / 0 when not typed.
void AtomTypeCodes(ResidueType type, AtomFlags flags, int32_t* ljType, int32_t* contactType);
int32_t LJTypeFromFlags(ResidueType type, AtomFlags flags);
int32_t ContactTypeFromFlags(ResidueType type, AtomFlags flags);

// Van der Waals radius (Angstrom) by the element letter, the second name
// character: C 1.7, H 1.2, N 1.55, O 1.4, S 1.85, other 2.0.
double GetVDW(const char* atomName);

}  // namespace pelorvaine

#endif
