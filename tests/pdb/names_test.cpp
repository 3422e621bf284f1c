// Tests of the residue, atom and element name tables and the typing codes.
#include "pdb/names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pdb/atom.h"

namespace pelorvaine {
namespace {

// One row of the reference table. The letter is the one stored for the type, which is not what
// both one-letter functions return for every row.
struct ResidueRow {
  const char* name;  // three characters
  ResidueType type;
  char tableLetter;  // letter of the type table
};

// All 28 types in type order.
const ResidueRow kResidueRows[] = {
    {"GLY", 0, 'G'},  {"CYS", 1, 'C'},  {"ASP", 2, 'D'},  {"GLU", 3, 'E'},  {"PHE", 4, 'F'},
    {"ALA", 5, 'A'},  {"HIS", 6, 'H'},  {"ILE", 7, 'I'},  {"LYS", 8, 'K'},  {"LEU", 9, 'L'},
    {"MET", 10, 'M'}, {"ASN", 11, 'N'}, {"PRO", 12, 'P'}, {"GLN", 13, 'Q'}, {"ARG", 14, 'R'},
    {"SER", 15, 'S'}, {"THR", 16, 'T'}, {"VAL", 17, 'V'}, {"TRP", 18, 'W'}, {"TYR", 19, 'Y'},
    {"PCA", 20, 'E'}, {"ASX", 21, 'B'}, {"GLX", 22, 'Z'}, {"UNK", 23, 'X'}, {"  A", 24, 'a'},
    {"  T", 25, 't'}, {"  C", 26, 'c'}, {"  G", 27, 'g'},
};

TEST(ResidueNames, EveryTypeMapsBothWays) {
  for (const ResidueRow& row : kResidueRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ResidueTypeFromName(row.name), row.type);
    // A trailing blank must not matter: the lookup uses the first three characters.
    EXPECT_EQ(ResidueTypeFromName((std::string(row.name) + " ").c_str()), row.type);
    char buffer[4] = "???";
    EXPECT_STREQ(ResidueNameFromType(row.type, buffer), row.name);
    EXPECT_STREQ(ResidueNameFromTypeStatic(row.type), row.name);
    // The three-character letter rule: a third character X means ambiguous.
    char expectedFromName = row.name[2] == 'X' ? 'X' : row.tableLetter;
    // ASX and GLX have the letters B and Z in the type table but come out as X when looked up by
    // name.
    EXPECT_EQ(OneLetterFromName(row.name), expectedFromName);
    // Only the twenty standard types have a letter here. PCA has the table letter E, yet type 20
    // gives a lower-case x.
    EXPECT_EQ(OneLetterFromType(row.type), row.type < 20 ? row.tableLetter : 'x');
  }
}

// PCA shares the letter E with GLU; GLU has the lower type, 3 against 20, and wins.
TEST(ResidueNames, LettersToNamesTakeTheFirstTypeWithTheLetter) {
  struct Case {
    char letter;
    const char* name;  // null: no type has the letter
  } cases[] = {{'G', "GLY"}, {'E', "GLU"}, {'X', "UNK"},   {'B', "ASX"},   {'Z', "GLX"},
               {'a', "  A"}, {'g', "  G"}, {'J', nullptr}, {'O', nullptr}, {'e', nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    // The text abc shows that a failed lookup leaves the caller's buffer unchanged. The static
    // variant has no such result to return and gives UNK instead.
    char buffer[4] = "abc";
    int found = ResidueNameFromLetter(c.letter, buffer);
    EXPECT_EQ(found, c.name != nullptr ? 1 : 0);
    EXPECT_STREQ(buffer, c.name != nullptr ? c.name : "abc");
    EXPECT_STREQ(ResidueNameFromLetterStatic(c.letter), c.name != nullptr ? c.name : "UNK");
  }
}

TEST(ResidueNames, LetterTableCoversUpperCaseOnly) {
  const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // In alphabetical order. J, O, U and also X give -1, although UNK has the letter X in the type
  // table.
  const ResidueType types[] = {5,  21, 1,  2,  3,  4,  0,  6,  7,  -1, 8,  9,  10,
                               11, -1, 12, 13, 14, 15, 16, -1, 17, 18, -1, 19, 22};
  for (int i = 0; i < 26; ++i) EXPECT_EQ(ResidueTypeFromLetter(letters[i]), types[i]) << letters[i];
  // The lower-case nucleotide letters are refused here, while ResidueNameFromLetter accepts a and
  // g.
  for (char c : {'a', 'x', 'g', '1', ' ', '\0'}) EXPECT_EQ(ResidueTypeFromLetter(c), -1);
}

TEST(ResidueNames, FallbacksForUnknownInput) {
  EXPECT_EQ(ResidueTypeFromName("HOH"), -1);
  EXPECT_EQ(ResidueTypeFromName("GL"), -1);  // short names never match
  EXPECT_EQ(ResidueTypeFromName(""), -1);
  EXPECT_EQ(ResidueTypeFromName("GLYZ"), 0);  // only three characters count
  EXPECT_EQ(OneLetterFromName("HOH"), 'X');
  EXPECT_EQ(OneLetterFromName(""), 'X');
  char buffer[4];
  EXPECT_STREQ(ResidueNameFromType(-1, buffer), "UNK");
  // 28 is the first value past the last type, 27, so this checks the upper bound of the table.
  EXPECT_STREQ(ResidueNameFromType(28, buffer), "UNK");
  EXPECT_STREQ(ResidueNameFromTypeStatic(-32768), "UNK");
  EXPECT_EQ(OneLetterFromType(-1), 'x');
  EXPECT_EQ(OneLetterFromType(28), 'x');
}

TEST(AtomNames, IndexTableRoundTrips) {
  // The round trip also proves that the names are distinct: with a repeated name, one of the two
  // indices would not come back.
  for (AtomIndex i = 0; i < kAtomIndexCount; ++i) {
    const char* name = AtomNameFromIndex(i);
    ASSERT_EQ(std::strlen(name), 4u) << i;
    EXPECT_EQ(AtomIndexFromName(name), i) << name;
  }
  EXPECT_EQ(AtomIndexFromName(" N  "), 0);
  EXPECT_EQ(AtomIndexFromName(" CB "), 4);
  EXPECT_EQ(AtomIndexFromName("3H  "), 93);
  EXPECT_EQ(AtomIndexFromName(" OXT"), kUnknownAtomIndex);
  EXPECT_EQ(AtomIndexFromName(" CA"), kUnknownAtomIndex);  // the whole text must agree
  EXPECT_EQ(AtomIndexFromName(" CA  "), kUnknownAtomIndex);
  // Index 5 is the table's own entry for the unknown name. 94 and -1 lie outside the table and
  // fall back to the same text.
  EXPECT_STREQ(AtomNameFromIndex(5), " X  ");
  EXPECT_STREQ(AtomNameFromIndex(94), " X  ");
  EXPECT_STREQ(AtomNameFromIndex(-1), " X  ");
}

// The rows show four independent groups, one per character. For " CG1" these are 0x100000 for a
// blank first character, 0x2 for C, 0x200 for G and 0x20000 for the digit 1. A character without a
// bit of its own sets the "other" bit of its group, except in the first position.
TEST(AtomNames, FlagsFromTheFourCharacters) {
  struct Case {
    const char* name;
    AtomFlags flags;
  } cases[] = {
      {" N  ", 0x110041},
      {" CA ", 0x110082},
      {" CG1", 0x100000 | 0x2 | 0x200 | 0x20000},
      {"1HB ", 0x200000 | 0x10 | 0x100 | 0x10000},
      {"2HD2", 0x400000 | 0x10 | 0x400 | 0x40000},
      {"3HZ ", 0x800000 | 0x10 | 0x1000 | 0x10000},
      {" HH2", 0x100000 | 0x10 | 0x2000 | 0x40000},
      {" SD ", 0x100000 | 0x8 | 0x400 | 0x10000},
      {" OE1", 0x100000 | 0x4 | 0x800 | 0x20000},
      {"HB1 ", 0x20 | 0x4000 | 0x10000},  // element first: no prefix bit
      {" OXT", 0x100000 | 0x4 | 0x4000 | 0x10000},
      {"FE  ", 0x20 | 0x40 | 0x10000},
      {" CG3", 0x100000 | 0x2 | 0x200 | 0x80000},
      {"CA", 0x20 | 0x4000 | 0x10000},  // missing characters count as other
      {"", 0x20 | 0x4000 | 0x10000},
  };
  for (const Case& c : cases) EXPECT_EQ(AtomNameFlags(c.name), c.flags) << '"' << c.name << '"';
}

// Only what the flags record can be rebuilt. X and T in " OXT" are stored as "other" and come back
// as blanks, and FE has an unlisted second character and becomes " X  ".
TEST(AtomNames, NamesRebuiltFromFlags) {
  struct Case {
    const char* name;
    const char* rebuilt;
  } cases[] = {{" CG1", " CG1"}, {" N  ", " N  "}, {"1HB ", "1HB "}, {"3HG2", "3HG2"},
               {" HH2", " HH2"}, {" OXT", " O  "}, {"FE  ", " X  "}, {" SG ", " SG "},
               {" NZ ", " NZ "}, {"2HE3", "2HE3"}};
  for (const Case& c : cases) {
    EXPECT_STREQ(AtomNameFromFlags(AtomNameFlags(c.name)), c.rebuilt) << c.name;
  }
  // The side-chain reference bits do not disturb the name.
  EXPECT_STREQ(AtomNameFromFlags(0x110082 | 0xC000000), " CA ");
  EXPECT_STREQ(AtomNameFromFlags(0), " X  ");
}

// Only the first two characters count, and they must be in upper case with a one-letter symbol on
// the right. So " CA " is carbon, 6, while "CA  " is calcium, 20. Any text that matches no symbol
// gives 200.
TEST(Elements, NumbersBySymbol) {
  struct Case {
    const char* symbol;
    int number;
  } cases[] = {{" H", 1},   {"HE", 2},   {" C", 6},    {" N", 7},     {" O", 8},   {" S", 16},
               {"CA", 20},  {"FE", 26},  {"ZN", 30},   {" U", 92},    {"LR", 103}, {"RF", 104},
               {"HA", 105}, {" CA ", 6}, {"CA  ", 20}, {"1HB ", 200}, {"  ", 200}, {"C ", 200},
               {"ca", 200}, {"", 200},   {"C", 200}};
  for (const Case& c : cases)
    EXPECT_EQ(ElementNumber(c.symbol), c.number) << '"' << c.symbol << '"';
}

// Backbone atoms are typed for unknown residues and nucleotides too, whereas a side-chain atom
// needs a residue type that has it. That is why " SG " counts for type 1 but gives 0, 0 for type
// 15. Glycine's " CA " has codes of its own.
TEST(AtomTyping, CodesByResidueTypeAndName) {
  struct Case {
    ResidueType type;
    const char* name;
    int lj;
    int contact;
  } cases[] = {
      {0, " CA ", 4, 5},   {5, " CA ", 3, 2},   {-1, " CA ", 3, 2},  {24, " CA ", 3, 2},
      {12, " N  ", 7, 1},  {-1, " N  ", 7, 1},  {23, " C  ", 6, 3},  {27, " O  ", 2, 4},
      {1, " SG ", 9, 18},  {15, " SG ", 0, 0},  {15, " CB ", 4, 13}, {15, " OG ", 1, 13},
      {5, " CB ", 5, 6},   {0, " CB ", 0, 0},   {20, " CB ", 0, 0},  {-1, " CB ", 0, 0},
      {2, " OD2", 2, 9},   {3, " CG ", 4, 16},  {4, " CZ ", 6, 16},  {6, " ND1", 7, 14},
      {7, " CD1", 5, 17},  {8, " NZ ", 8, 7},   {8, " CE ", 4, 7},   {9, " CG ", 3, 16},
      {10, " SD ", 9, 16}, {11, " ND2", 7, 11}, {12, " CD ", 4, 6},  {13, " NE2", 7, 11},
      {14, " NH2", 7, 10}, {14, " CD ", 4, 12}, {16, " CG2", 5, 16}, {17, " CG2", 5, 17},
      {18, " NE1", 7, 14}, {18, " CH2", 6, 16}, {19, " CE1", 6, 15}, {19, " OH ", 1, 13},
      {19, " CG ", 6, 16}, {5, " OXT", 0, 0},   {5, " HB ", 0, 0},   {5, "1HB ", 0, 0},
      {7, " CD ", 0, 0},   {9, " CG1", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " of type " + std::to_string(c.type));
    // The side-chain reference bit must not change the typing.
    AtomFlags flags = ComputeAtomFlags(c.name, c.type);
    // Starting from -1 proves that untyped atoms get an explicit 0 written to both outputs.
    int32_t lj = -1, contact = -1;
    AtomTypeCodes(c.type, flags, &lj, &contact);
    EXPECT_EQ(lj, c.lj);
    EXPECT_EQ(contact, c.contact);
    // The two single-code functions must agree with AtomTypeCodes, so a change to the typing has
    // to reach all three.
    EXPECT_EQ(LJTypeFromFlags(c.type, flags), c.lj);
    EXPECT_EQ(ContactTypeFromFlags(c.type, flags), c.contact);
  }
}

// The second character decides: "1HB " gives the hydrogen radius. "FE  " is looked up under E and,
// like the empty name, gets the fallback of 2.0.
TEST(AtomTyping, VanDerWaalsRadiusByElementLetter) {
  struct Case {
    const char* name;
    double radius;
  } cases[] = {{" CA ", 1.7},  {" HA ", 1.2}, {" N  ", 1.55}, {" OG1", 1.4},
               {" SG ", 1.85}, {"FE  ", 2.0}, {"1HB ", 1.2},  {"", 2.0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(GetVDW(c.name), c.radius) << c.name;
}

}  // namespace
}  // namespace pelorvaine
