// Residue, atom and element name tables and the atom-typing codes.
#include "pdb/names.h"

#include <cstring>

#include "pdb/atom.h"

namespace pelorvaine {
namespace {

// Translates PDB residue, atom and element names to small codes and back by linear search of
// constant tables, the first match winning. Atom names are also packed into flag words, one bit
// group per character, and the typing code compares those words with masks built from names in the
// same way. Table positions are the codes themselves, so the tables and the numeric constants in
// the header must change together. The only state that changes is the static result buffers, one
// for each function that has one.
struct ResidueEntry {
  // Four characters and a NUL. Searches compare only the first three, so "GLY" and "GLY " both
  // match; nucleotides are right-justified in those three, so "A  " does not match "  A ".
  char name[5];
  // Upper case for amino acids and lower case for nucleotides keeps 'A' (ALA) apart from 'a'. 'E'
  // occurs twice, for GLU and PCA.
  char letter;
};

// The row number is the ResidueType. kLetterTypes, kSideChains and constants such as kProline (12)
// rely on this order, and the twenty amino acids must stay in front because kAminoAcidCount is
// used as their upper bound.
constexpr ResidueEntry kResidues[kResidueTypeCount] = {
    {"GLY ", 'G'}, {"CYS ", 'C'}, {"ASP ", 'D'}, {"GLU ", 'E'}, {"PHE ", 'F'}, {"ALA ", 'A'},
    {"HIS ", 'H'}, {"ILE ", 'I'}, {"LYS ", 'K'}, {"LEU ", 'L'}, {"MET ", 'M'}, {"ASN ", 'N'},
    {"PRO ", 'P'}, {"GLN ", 'Q'}, {"ARG ", 'R'}, {"SER ", 'S'}, {"THR ", 'T'}, {"VAL ", 'V'},
    {"TRP ", 'W'}, {"TYR ", 'Y'}, {"PCA ", 'E'}, {"ASX ", 'B'}, {"GLX ", 'Z'}, {"UNK ", 'X'},
    {"  A ", 'a'}, {"  T ", 't'}, {"  C ", 'c'}, {"  G ", 'g'},
};

// Types of 'A'..'Z'.
constexpr ResidueType kLetterTypes[26] = {5,  21, 1,  2,  3,  4,  0,  6,  7,  -1, 8,  9,  10,
                                          11, -1, 12, 13, 14, 15, 16, -1, 17, 18, -1, 19, 22};

// The position is the AtomIndex, with the fallback name at 5. The table must fill all 94 entries:
// a missing one would be a null pointer handed to strcmp.
constexpr const char* kAtomNames[kAtomIndexCount] = {
    " N  ", " CA ", " C  ", " O  ", " CB ", " X  ", " CD ", " CD1", " CD2", " CE ", " CE1", " CE2",
    " CE3", " CG ", " CG1", " CG2", " CH2", " CZ ", " CZ2", " CZ3", " H  ", " HA ", " HB ", " HD1",
    " HD2", " HE ", " HE1", " HE2", " HE3", " HG ", " HG1", " HH ", " HH2", " HZ ", " HZ2", " HZ3",
    " ND1", " ND2", " NE ", " NE1", " NE2", " NH1", " NH2", " NZ ", " OD1", " OD2", " OE1", " OE2",
    " OG ", " OG1", " OH ", " SD ", " SG ", "1HA ", "1HB ", "1HD ", "1HD1", "1HD2", "1HE ", "1HE1",
    "1HE2", "1HG ", "1HG1", "1HG2", "1HH1", "1HH2", "1HZ ", "2HA ", "2HB ", "2HD ", "2HD1", "2HD2",
    "2HE ", "2HE1", "2HE2", "2HG ", "2HG1", "2HG2", "2HH1", "2HH2", "2HZ ", "3HB ", "3HD ", "3HD1",
    "3HD2", "3HE ", "3HE1", "3HE2", "3HG1", "3HG2", "3HZ ", "1H  ", "2H  ", "3H  ",
};

// Element symbols by atomic number - 1 (RF and HA, the old name of 105,
// close the list).
constexpr char kElements[][3] = {
    " H", "HE", "LI", "BE", " B", " C", " N", " O", " F", "NE", "NA", "MG", "AL", "SI", " P",
    " S", "CL", "AR", " K", "CA", "SC", "TI", " V", "CR", "MN", "FE", "CO", "NI", "CU", "ZN",
    "GA", "GE", "AS", "SE", "BR", "KR", "RB", "SR", " Y", "ZR", "NB", "MO", "TC", "RU", "RH",
    "PD", "AG", "CD", "IN", "SN", "SB", "TE", " I", "XE", "CS", "BA", "LA", "CE", "PR", "ND",
    "PM", "SM", "EU", "GD", "TB", "DY", "HO", "ER", "TM", "YB", "LU", "HF", "TA", " W", "RE",
    "OS", "IR", "PT", "AU", "HG", "TL", "PB", "BI", "PO", "AT", "RN", "FR", "RA", "AC", "TH",
    "PA", " U", "NP", "PU", "AM", "CM", "BK", "CF", "ES", "FM", "MD", "NO", "LR", "RF", "HA",
};

// An unlisted first character sets no bit at all, so "HG11" can never satisfy a mask that demands
// the blank prefix 0x100000.
constexpr AtomFlags PrefixBit(char c) {
  switch (c) {
    case ' ': return 0x100000;
    case '1': return 0x200000;
    case '2': return 0x400000;
    case '3': return 0x800000;
    default: return 0;
  }
}

constexpr AtomFlags ElementBit(char c) {
  switch (c) {
    case 'N': return 0x1;
    case 'C': return 0x2;
    case 'O': return 0x4;
    case 'S': return 0x8;
    case 'H': return 0x10;
    default: return 0x20;
  }
}

// Blank has a bit of its own, which keeps " C  " apart from " CA ". The X of " OXT" falls to
// 0x4000, so that atom lacks the 0x40 of kMaskO and does not count as " O  ".
constexpr AtomFlags RemotenessBit(char c) {
  switch (c) {
    case ' ': return 0x40;
    case 'A': return 0x80;
    case 'B': return 0x100;
    case 'G': return 0x200;
    case 'D': return 0x400;
    case 'E': return 0x800;
    case 'Z': return 0x1000;
    case 'H': return 0x2000;
    default: return 0x4000;
  }
}

// Blank and every character other than 1, 2 and 3 share 0x10000, so the fourth character of " OXT"
// counts like a blank.
constexpr AtomFlags BranchBit(char c) {
  switch (c) {
    case '1': return 0x20000;
    case '2': return 0x40000;
    case '3': return 0x80000;
    default: return 0x10000;
  }
}

// Characters past the end of a short name count as NUL ("other").
constexpr AtomFlags NameBits(const char* name) {
  char c[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4 && name[i] != '\0'; ++i) c[i] = name[i];
  // For " CA " this gives 0x100000 | 0x2 | 0x80 | 0x10000 = 0x110082, which is kMaskCA.
  return PrefixBit(c[0]) | ElementBit(c[1]) | RemotenessBit(c[2]) | BranchBit(c[3]);
}

struct TypedAtom {
  AtomFlags mask;
  int8_t lj;
  int8_t contact;
};

// A view of one residue's array, which lets rows of different lengths sit in one table. It owns
// nothing; the arrays are static.
struct TypedRow {
  const TypedAtom* atoms;
  int count;
};

// Builds the mask with the same NameBits that AtomNameFlags uses, so table and lookup cannot
// disagree about a name.
constexpr TypedAtom T(const char* name, int8_t lj, int8_t contact) {
  return {NameBits(name), lj, contact};
}

// The residue rows list no N, CA, C or O, because AtomTypeCodes settles those before it looks
// here. Masks within a row differ, so for flags made from one name the order of entries does not
// matter.
constexpr TypedAtom kCys[] = {T(" CB ", 4, 6), T(" SG ", 9, 18)};
constexpr TypedAtom kAsp[] = {T(" CB ", 3, 6), T(" CG ", 6, 9), T(" OD1", 2, 9), T(" OD2", 2, 9)};
constexpr TypedAtom kGlu[] = {T(" CB ", 4, 6), T(" CG ", 4, 16), T(" CD ", 6, 9), T(" OE1", 2, 9),
                              T(" OE2", 2, 9)};
constexpr TypedAtom kPhe[] = {T(" CB ", 4, 6),  T(" CG ", 6, 16), T(" CD1", 6, 16),
                              T(" CD2", 6, 16), T(" CE1", 6, 16), T(" CE2", 6, 16),
                              T(" CZ ", 6, 16)};
constexpr TypedAtom kAla[] = {T(" CB ", 5, 6)};
constexpr TypedAtom kHis[] = {T(" CB ", 4, 6),  T(" CG ", 6, 14), T(" CD2", 6, 14),
                              T(" CE1", 6, 14), T(" ND1", 7, 14), T(" NE2", 7, 14)};
constexpr TypedAtom kIle[] = {T(" CB ", 3, 6), T(" CG1", 4, 16), T(" CG2", 5, 17),
                              T(" CD1", 5, 17)};
constexpr TypedAtom kLys[] = {T(" CB ", 4, 6), T(" CG ", 4, 16), T(" CD ", 4, 8), T(" CE ", 4, 7),
                              T(" NZ ", 8, 7)};
constexpr TypedAtom kLeu[] = {T(" CB ", 4, 6), T(" CG ", 3, 16), T(" CD1", 5, 17),
                              T(" CD2", 5, 17)};
constexpr TypedAtom kMet[] = {T(" CB ", 4, 6), T(" CG ", 4, 16), T(" SD ", 9, 16),
                              T(" CE ", 5, 17)};
constexpr TypedAtom kAsn[] = {T(" CB ", 4, 6), T(" CG ", 6, 11), T(" OD1", 2, 11),
                              T(" ND2", 7, 11)};
constexpr TypedAtom kPro[] = {T(" CB ", 4, 6), T(" CG ", 4, 6), T(" CD ", 4, 6)};
constexpr TypedAtom kGln[] = {T(" CB ", 4, 6), T(" CG ", 4, 16), T(" CD ", 6, 11), T(" OE1", 2, 11),
                              T(" NE2", 7, 11)};
constexpr TypedAtom kArg[] = {T(" CB ", 4, 6),  T(" CG ", 4, 16), T(" CD ", 4, 12),
                              T(" NE ", 7, 12), T(" CZ ", 6, 10), T(" NH1", 7, 10),
                              T(" NH2", 7, 10)};
// The CB here has contact type 13, like its OG; in the other rows CB has 6.
constexpr TypedAtom kSer[] = {T(" CB ", 4, 13), T(" OG ", 1, 13)};
constexpr TypedAtom kThr[] = {T(" CB ", 3, 6), T(" OG1", 1, 13), T(" CG2", 5, 16)};
constexpr TypedAtom kVal[] = {T(" CB ", 3, 6), T(" CG1", 5, 17), T(" CG2", 5, 17)};
constexpr TypedAtom kTrp[] = {
    T(" CB ", 4, 6),  T(" NE1", 7, 14), T(" CG ", 6, 16), T(" CD1", 6, 16), T(" CD2", 6, 16),
    T(" CE2", 6, 16), T(" CE3", 6, 16), T(" CZ2", 6, 16), T(" CZ3", 6, 16), T(" CH2", 6, 16)};
constexpr TypedAtom kTyr[] = {T(" CB ", 4, 6),  T(" CG ", 6, 16), T(" CD1", 6, 16),
                              T(" CD2", 6, 16), T(" CE1", 6, 15), T(" CE2", 6, 15),
                              T(" CZ ", 6, 15), T(" OH ", 1, 13)};

// The count is deduced from the array, so adding an atom to a row needs no other edit. Glycine is
// written out by hand since an array cannot be empty.
template <int N>
constexpr TypedRow Row(const TypedAtom (&atoms)[N]) {
  return {atoms, N};
}

// Side-chain rows of types 0..19 (GLY has none).
constexpr TypedRow kSideChains[kAminoAcidCount] = {
    {nullptr, 0}, Row(kCys), Row(kAsp), Row(kGlu), Row(kPhe), Row(kAla), Row(kHis),
    Row(kIle),    Row(kLys), Row(kLeu), Row(kMet), Row(kAsn), Row(kPro), Row(kGln),
    Row(kArg),    Row(kSer), Row(kThr), Row(kVal), Row(kTrp), Row(kTyr),
};

// First n characters of a and b agree; a NUL agrees only with a NUL, and
// nothing past it is read.
bool SamePrefix(const char* a, const char* b, int n) {
  for (int i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == '\0') return true;
  }
  return true;
}

ResidueType FirstTypeByName(const char* resName) {
  for (int t = 0; t < kResidueTypeCount; ++t) {
    if (SamePrefix(resName, kResidues[t].name, 3)) return static_cast<ResidueType>(t);
  }
  return kUnknownResidueType;
}

// Taking the first match settles the shared letter: 'E' gives GLU (3), not PCA (20). Unlike
// ResidueTypeFromLetter, this also finds 'X' (UNK, 23) and the lower-case nucleotides.
ResidueType FirstTypeByLetter(char letter) {
  for (int t = 0; t < kResidueTypeCount; ++t) {
    if (kResidues[t].letter == letter) return static_cast<ResidueType>(t);
  }
  return kUnknownResidueType;
}

// Always reads three bytes, so name must hold at least three characters, as the table names and
// "UNK" do.
void CopyThreeCharacters(const char* name, char buffer[4]) {
  std::memcpy(buffer, name, 3);
  buffer[3] = '\0';
}

}  // namespace

ResidueType ResidueTypeFromName(const char* resName) { return FirstTypeByName(resName); }

// The first two characters are tested for NUL before the third is read, so a shorter string is not
// overrun. ASX and GLX leave here with 'X' and never reach their table letters B and Z.
char OneLetterFromName(const char* resName) {
  // A third character X marks an ambiguous or unknown residue (ASX, GLX).
  if (resName[0] != '\0' && resName[1] != '\0' && resName[2] == 'X') return 'X';
  ResidueType type = FirstTypeByName(resName);
  return type < 0 ? 'X' : kResidues[type].letter;
}

int ResidueNameFromLetter(char letter, char buffer[4]) {
  ResidueType type = FirstTypeByLetter(letter);
  if (type < 0) return 0;
  CopyThreeCharacters(kResidues[type].name, buffer);
  return 1;
}

const char* ResidueNameFromLetterStatic(char letter) {
  static char buffer[4];
  if (!ResidueNameFromLetter(letter, buffer)) CopyThreeCharacters("UNK", buffer);
  return buffer;
}

ResidueType ResidueTypeFromLetter(char letter) {
  // Keeps the table index within 0..25; lower-case nucleotide letters are therefore unknown here.
  if (letter < 'A' || letter > 'Z') return kUnknownResidueType;
  return kLetterTypes[letter - 'A'];
}

char* ResidueNameFromType(ResidueType type, char buffer[4]) {
  // As an unsigned value -1 becomes 65535, so the single upper-bound test below rejects negative
  // types too.
  uint16_t index = static_cast<uint16_t>(type);
  CopyThreeCharacters(index < kResidueTypeCount ? kResidues[index].name : "UNK", buffer);
  return buffer;
}

const char* ResidueNameFromTypeStatic(ResidueType type) {
  static char buffer[4];
  return ResidueNameFromType(type, buffer);
}

char OneLetterFromType(ResidueType type) {
  // PCA, ASX, GLX and UNK (20..23) also give 'x', although the table holds letters for them.
  return type >= 0 && type < kAminoAcidCount ? kResidues[type].letter : 'x';
}

AtomIndex AtomIndexFromName(const char* atomName) {
  for (AtomIndex i = 0; i < kAtomIndexCount; ++i) {
    // The comparison includes the blanks: "CA" is unknown, " CA " is 1.
    if (i != kUnknownAtomIndex && std::strcmp(atomName, kAtomNames[i]) == 0) return i;
  }
  return kUnknownAtomIndex;
}

const char* AtomNameFromIndex(AtomIndex index) {
  static char buffer[5];
  bool known = index >= 0 && index < kAtomIndexCount;
  std::memcpy(buffer, kAtomNames[known ? index : kUnknownAtomIndex], 5);
  return buffer;
}

// Reverses NameBits with some loss, as the "other" bits come back as blanks or, for the element,
// 'X': " OXT" returns as " O  ". Side-chain reference bits are ignored, and flags of 0 give " X
// ".
const char* AtomNameFromFlags(AtomFlags flags) {
  static char buffer[5];
  buffer[0] = (flags & 0x200000) ? '1' : (flags & 0x400000) ? '2' : (flags & 0x800000) ? '3' : ' ';
  buffer[1] = (flags & 0x1)    ? 'N'
              : (flags & 0x2)  ? 'C'
              : (flags & 0x4)  ? 'O'
              : (flags & 0x8)  ? 'S'
              : (flags & 0x10) ? 'H'
                               : 'X';
  buffer[2] = (flags & 0x80)     ? 'A'
              : (flags & 0x100)  ? 'B'
              : (flags & 0x200)  ? 'G'
              : (flags & 0x400)  ? 'D'
              : (flags & 0x800)  ? 'E'
              : (flags & 0x1000) ? 'Z'
              : (flags & 0x2000) ? 'H'
                                 : ' ';
  buffer[3] = (flags & 0x20000) ? '1' : (flags & 0x40000) ? '2' : (flags & 0x80000) ? '3' : ' ';
  buffer[4] = '\0';
  return buffer;
}

AtomFlags AtomNameFlags(const char* atomName) { return NameBits(atomName); }

int ElementNumber(const char* name) {
  for (int i = 0; i < static_cast<int>(sizeof kElements / sizeof kElements[0]); ++i) {
    // The blank decides between elements: " CA " matches " C" at index 5 and gives 6 (carbon),
    // while "CA  " matches "CA" and gives 20 (calcium). "1H  " matches nothing.
    if (SamePrefix(name, kElements[i], 2)) return i + 1;
  }
  return kUnknownElement;
}

// Backbone atoms are typed first and for any residue type, even -1; side-chain atoms need a type
// in 0..19. Both outputs are written on every path, so callers may pass uninitialised variables.
void AtomTypeCodes(ResidueType type, AtomFlags flags, int32_t* ljType, int32_t* contactType) {
  int32_t lj = 0;
  int32_t contact = 0;
  if (HasAllFlags(flags, kMaskN)) {
    lj = 7, contact = 1;
  } else if (HasAllFlags(flags, kMaskC)) {
    lj = 6, contact = 3;
  } else if (HasAllFlags(flags, kMaskO)) {
    lj = 2, contact = 4;
  } else if (HasAllFlags(flags, kMaskCA)) {
    if (type == kGlycine) {
      lj = 4, contact = 5;
    } else {
      lj = 3, contact = 2;
    }
  } else if (type >= 0 && type < kAminoAcidCount) {
    const TypedRow& row = kSideChains[type];
    for (int i = 0; i < row.count; ++i) {
      // Extra bits in flags, such as the side-chain reference bit, do not prevent a match. For
      // VAL, " CG1" is 0x120202 and gets 5 / 17; hydrogens match no entry and stay 0 / 0.
      if (HasAllFlags(flags, row.atoms[i].mask)) {
        lj = row.atoms[i].lj, contact = row.atoms[i].contact;
        break;
      }
    }
  }
  *ljType = lj;
  *contactType = contact;
}

int32_t LJTypeFromFlags(ResidueType type, AtomFlags flags) {
  int32_t lj, contact;
  AtomTypeCodes(type, flags, &lj, &contact);
  return lj;
}

int32_t ContactTypeFromFlags(ResidueType type, AtomFlags flags) {
  int32_t lj, contact;
  AtomTypeCodes(type, flags, &lj, &contact);
  return contact;
}

double GetVDW(const char* atomName) {
  // An empty name must leave before its second character is read. A one-character name reads its
  // NUL there and also gets 2.0.
  if (atomName[0] == '\0') return 2.0;
  switch (atomName[1]) {
    case 'C': return 1.7;
    case 'H': return 1.2;
    case 'N': return 1.55;
    case 'O': return 1.4;
    case 'S': return 1.85;
    default: return 2.0;
  }
}

}  // namespace pelorvaine
