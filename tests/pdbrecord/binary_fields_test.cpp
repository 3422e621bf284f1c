// Tests of the binary record fields: records cut short by the end of the
// file, and counts larger than the file, are refused and leave the target
// as it was.
#include "pdbrecord/binary_fields.h"

#include <gtest/gtest.h>

#include <string>

#include "pdbrecord/pdb_chain.h"
#include "tests/pdbrecord/record_fixtures.h"

namespace pelorvaine {
namespace {

using testing::BinaryFile;
using testing::Bytes;
using testing::kAtomRecord;
using testing::ResidueAtom;

enum class Target { kAtom, kResidue, kChain };

struct Truncated {
  std::string what;
  Target target;
  std::string bytes;
};

// Offsets and sizes of the fields of an atom record.
struct Field {
  const char* name;
  std::size_t offset;
  std::size_t size;
};
constexpr Field kAtomFields[] = {
    {"serial", 0, 4},     {"name", 4, 5},        {"altLoc", 9, 1},      {"resName", 10, 4},
    {"chainID", 14, 1},   {"resSeq", 15, 4},     {"iCode", 19, 1},      {"x", 20, 4},
    {"y", 24, 4},         {"z", 28, 4},          {"occupancy", 32, 4},  {"tempFactor", 36, 4},
    {"segID", 40, 5},     {"element", 45, 3},    {"charge", 48, 3},
};

// A residue record header: altLoc, resName, chainID, resSeq, iCode,
// equivalence, shortResName, then the atom count.
std::string ResidueHeader(unsigned char count0, unsigned char count1, unsigned char count2,
                          unsigned char count3) {
  return Bytes({'A', 'G', 'L', 'Y', 0, 'B', 0, 0, 0, 7, ' ', 0, 0, 0, 1, 'G', count0, count1,
                count2, count3});
}

std::vector<Truncated> Cases() {
  std::vector<Truncated> cases;
  // The last byte of each field missing (all of it for one-byte fields).
  for (const Field& f : kAtomFields) {
    const std::size_t cut = f.offset + (f.size > 1 ? f.size - 1 : 0);
    cases.push_back(
        {std::string("atom cut inside ") + f.name, Target::kAtom, kAtomRecord.substr(0, cut)});
  }
  const std::string oneAtom = ResidueHeader(0, 0, 0, 1);
  cases.push_back({"residue cut inside resSeq", Target::kResidue, oneAtom.substr(0, 8)});
  cases.push_back({"residue cut inside its atom count", Target::kResidue, oneAtom.substr(0, 18)});
  cases.push_back(
      {"residue cut inside its atom", Target::kResidue, oneAtom + kAtomRecord.substr(0, 30)});
  cases.push_back({"residue count 2^32 - 1, then one atom", Target::kResidue,
                   ResidueHeader(0xFF, 0xFF, 0xFF, 0xFF) + kAtomRecord});
  cases.push_back({"chain cut inside its residue count", Target::kChain, Bytes({'A', 0, 0})});
  cases.push_back({"chain count 2^32 - 1, then one residue", Target::kChain,
                   Bytes({'A', 0xFF, 0xFF, 0xFF, 0xFF}) + oneAtom + kAtomRecord});
  cases.push_back({"chain cut inside its second residue", Target::kChain,
                   Bytes({'A', 0, 0, 0, 2}) + oneAtom + kAtomRecord + oneAtom.substr(0, 3)});
  return cases;
}

PdbChain Held() {
  PdbChain chain;
  chain.addPdbAtom(ResidueAtom(1, " N  ", "SER", 4));
  chain.addPdbAtom(ResidueAtom(2, " CA ", "SER", 4));
  chain.addPdbAtom(ResidueAtom(3, " CA ", "THR", 5));
  return chain;
}

TEST(BinaryRecords, ShortInputIsRefusedAndChangesNothing) {
  for (const Truncated& c : Cases()) {
    BinaryFile file(c.bytes);
    const PdbChain before = Held();
    PdbChain chain = before;
    PdbResidue& residue = *chain.pdbResidue(0);
    PdbAtom& atom = *residue.pdbAtom(1);
    int result = -1;
    switch (c.target) {
      case Target::kAtom: result = atom.read(file.in()); break;
      case Target::kResidue: result = residue.read(file.in()); break;
      case Target::kChain: result = chain.read(file.in()); break;
    }
    EXPECT_EQ(result, 0) << c.what;
    EXPECT_TRUE(chain == before) << c.what;
  }
}

// The same records whole are read, so the refusals above come from the cut.
TEST(BinaryRecords, WholeRecordsAreRead) {
  BinaryFile file(kAtomRecord + ResidueHeader(0, 0, 0, 1) + kAtomRecord +
                  Bytes({'A', 0, 0, 0, 1}) + ResidueHeader(0, 0, 0, 1) + kAtomRecord);
  PdbAtom atom;
  PdbResidue residue;
  PdbChain chain;
  EXPECT_EQ(atom.read(file.in()), 1);
  EXPECT_EQ(residue.read(file.in()), 1);
  EXPECT_EQ(residue.resSeq(), 7);
  EXPECT_EQ(residue.equivalence(), 1);
  EXPECT_EQ(chain.read(file.in()), 1);
  ASSERT_EQ(chain.noOfPdbResidues(), 1u);
  EXPECT_TRUE(*chain.pdbResidue(0) == residue);
  ASSERT_EQ(residue.noOfPdbAtoms(), 1u);
  EXPECT_TRUE(*residue.pdbAtom(0) == atom);
}

}  // namespace
}  // namespace pelorvaine
