// Tests of the position records, the residue mapping and the alignment print.
#include "compare/residue_mapping.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "pdb/atom.h"
#include "pdb/chain.h"
#include "tests/compare/engine_fixture.h"
#include "tests/compare/record_fixtures.h"
#include "tests/pdb/real_chain_fixture.h"

using namespace pelorvaine;
using namespace pelorvaine::testing;

namespace {

// Covers how C-alpha and backbone records are drawn from a chain, paired with those of another and
// printed as an alignment. Records come from small chains put together by BuildChain, from example
// chains, or from bare points through RecordsFromPoints, and tests then overwrite fields such as
// key, partner or ssCode to set up a case. MapResidues leaves its result in the partner fields of
// both sides, which PrintAlignment reads back as indices. Printed text depends on the engine
// level, so tests set that level and then collect stdout through Captured.
class ResidueMapping : public EngineTest {};

// One atom, in the field order of the brace lists below. Names keep the four-character PDB
// padding, because selection looks at the character position: " CA " is a C-alpha.
struct AtomSpec {
  const char* name;
  const char* resName;
  short resSeq;
  char iCode;
};

// Atom i is placed at (i, 2i, -i), so no two atoms coincide and every step points the same way.
std::unique_ptr<Chain> BuildChain(const std::vector<AtomSpec>& atoms) {
  auto chain = std::make_unique<Chain>();
  double x = 0.0;
  for (const AtomSpec& a : atoms) {
    chain->AppendAtom(new Atom(x, 2.0 * x, -x, a.name, a.resName, a.resSeq, a.iCode));
    x += 1.0;
  }
  return chain;
}

// Calls must not be nested, since GoogleTest allows one stdout capture at a time.
std::string Captured(const std::function<void()>& f) {
  ::testing::internal::CaptureStdout();
  f();
  return ::testing::internal::GetCapturedStdout();
}

}  // namespace

TEST_F(ResidueMapping, ExtractionSelectsAndFillsRecords) {
  std::unique_ptr<Chain> chain = BuildChain({{" N  ", "GLY", 1, ' '},
                                             {" CA ", "GLY", 1, ' '},
                                             {" C  ", "GLY", 1, ' '},
                                             {" O  ", "GLY", 1, ' '},
                                             {" H  ", "GLY", 1, ' '},
                                             {" N  ", "SER", 2, 'A'},
                                             {" CA ", "SER", 2, 'A'},
                                             {" CB ", "SER", 2, 'A'},
                                             {" OG ", "SER", 2, 'A'},
                                             {" N  ", "LYS", -3, ' '}});
  // A second argument of 0 selects C-alpha atoms only, 1 selects the backbone set tested further
  // down.
  PositionArray ca = ExtractPositions(*chain, 0);
  StoreResidueNameCodes(*chain, ca, 0);
  // Residue -3 sorts first and has no C-alpha.
  ASSERT_EQ(ca.count, 2u);
  const PositionRecord& r = ca.records[1];
  EXPECT_EQ(r.resSeq, 2);
  EXPECT_EQ(r.iCode, 'A');
  // The counters differ on purpose: index and sourceIndex count records, while residueIndex counts
  // residues in sorted order, so -3 is 0, 1 is 1 and 2A is 2. Within its residue the C-alpha
  // follows N, which gives atomIndex 1.
  EXPECT_EQ(r.index, 1);
  EXPECT_EQ(r.sourceIndex, 1);
  EXPECT_EQ(r.residueIndex, 2);
  EXPECT_EQ(r.atomIndex, 1);
  EXPECT_EQ(r.oneLetter, 'S');
  EXPECT_EQ(r.key, KeyOf(2, 'A', 1));
  // The three letters fill the top three bytes and the lowest byte stays 0, here 0x53455200.
  EXPECT_EQ(r.residueNameCode, static_cast<std::uint32_t>(('S' << 24) | ('E' << 16) | ('R' << 8)));
  EXPECT_EQ(r.partner, -1);
  EXPECT_EQ(ca.records[0].residueIndex, 1);
  // The chain has three residues although only two gave a record.
  EXPECT_GE(WorkArea().capacity, 3u);

  // Backbone records: name characters blank, A or B in the third place, no hydrogens.
  PositionArray bb = ExtractPositions(*chain, 1);
  // OG is dropped for the G in its third place. H has a blank there, just like N, so the total of
  // 1 + 4 + 3 also depends on the separate hydrogen rule.
  EXPECT_EQ(bb.count, 8u);  // N of -3; N CA C O of 1; N CA CB of 2A
  EXPECT_EQ(bb.records[0].resSeq, -3);
  EXPECT_EQ(bb.records[0].key, KeyOf(-3, ' ', 0));
}

TEST_F(ResidueMapping, SequencePrintAtLevelFive) {
  std::vector<AtomSpec> atoms;
  // Sixty letters fill one line as six groups of ten, so 62 residues leave two for a second line.
  for (short i = 1; i <= 62; ++i) atoms.push_back({" CA ", "ALA", i, ' '});
  std::unique_ptr<Chain> chain = BuildChain(atoms);
  SetEngineLevel(4);
  EXPECT_EQ(Captured([&] { ExtractPositions(*chain, 0); }), "");
  SetEngineLevel(5);
  const std::string ten = "AAAAAAAAAA ";
  EXPECT_EQ(Captured([&] { ExtractPositions(*chain, 0); }),
            ">\n" + ten + ten + ten + ten + ten + ten + "\nAA\n");
}

TEST_F(ResidueMapping, MappingRules) {
  // With every point at the origin, coordinates cannot influence which residues pair.
  const std::vector<Point> points(6, Point{0, 0, 0});
  PositionArray e = RecordsFromPoints(points);
  PositionArray p = RecordsFromPoints(points);
  // Prediction 2: another residue type at the same number.
  p.records[1].residueNameCode = ('G' << 24) | ('L' << 16) | ('Y' << 8);
  // Prediction 3: an insertion code the experiment lacks.
  p.records[2].iCode = 'B';
  p.records[2].key = KeyOf(3, 'B', 1);
  // Predictions 5 and 6 and experiments 5 and 6 all carry residue 5's key.
  for (unsigned i : {4u, 5u}) {
    p.records[i].resSeq = e.records[i].resSeq = 5;
    p.records[i].key = e.records[i].key = KeyOf(5, ' ', 1);
  }
  SetEngineLevel(6);
  unsigned pairs = 0;
  const std::string out = Captured([&] { pairs = MapResidues(p.data(), p.count, e.data(), e.count); });
  EXPECT_EQ(pairs, 4u);
  // The missing key 3B is reported before the type mismatch at residue 2, although residue 2 comes
  // first in the records. The blank insertion code accounts for the second space after "Residue
  // 2".
  EXPECT_EQ(out, "Residue 3B not found in reference\nResidue 2  not found in reference\n");
  // Entries are experiment indices. The two records sharing residue 5's key pair in order, 4 with
  // 4 and 5 with 5, instead of both taking the same partner.
  const int partners[] = {0, -1, -1, 3, 4, 5};  // the last with the last
  for (unsigned i = 0; i < 6; ++i) {
    EXPECT_EQ(p.records[i].partner, partners[i]) << i;
    EXPECT_EQ(p.records[i].subsetFlag, partners[i] != -1 ? 1 : 0) << i;
  }
  EXPECT_EQ(e.records[1].partner, -1);
  EXPECT_EQ(e.records[5].partner, 5);
  // Mapping again starts from a clean state.
  SetEngineLevel(5);
  // The count is 4 again rather than 8, and at level 5 the messages about unmapped residues are
  // silent.
  EXPECT_EQ(Captured([&] { EXPECT_EQ(MapResidues(p.data(), p.count, e.data(), e.count), 4u); }), "");
}

TEST_F(ResidueMapping, AlignmentPrint) {
  PositionArray e = RecordsFromPoints(std::vector<Point>(3, Point{0, 0, 0}));
  PositionArray p = RecordsFromPoints(std::vector<Point>(3, Point{0, 0, 0}));
  p.records[1].oneLetter = e.records[1].oneLetter = 'C';
  p.records[2].oneLetter = 'D';
  e.records[2].oneLetter = 'E';
  // The third pair stays unmapped, so D and E each get a column of their own, opposite a dot.
  for (unsigned i = 0; i < 2; ++i) p.records[i].partner = e.records[i].partner = static_cast<int>(i);
  // The flag on the prediction side alone turns the mark of the first pair from ' into |.
  p.records[0].selectedFlag = 1;
  SetEngineLevel(3);
  EXPECT_EQ(Captured([&] { PrintAlignment(e.data(), 3, p.data(), 3); }), "");
  SetEngineLevel(4);
  EXPECT_EQ(Captured([&] { PrintAlignment(e.data(), 3, p.data(), 3); }),
            "Alignment   ' = mapped, | = maxsub\n"
            "\n"
            "Prediction  ACD.\n"
            "            |'  \n"
            "Experiment  AC.E\n");
  // The sequence-independent mode adds each side's three-state codes.
  const char pCodes[] = {'H', 'E', 'H'}, eCodes[] = {'E', '-', 'E'};
  // In the experiment's row E--E the first dash is the code of record 1, while the second fills
  // the gap opposite D.
  for (unsigned i = 0; i < 3; ++i) p.records[i].ssCode = pCodes[i], e.records[i].ssCode = eCodes[i];
  ChangeOptions([](MaxSubOptions& o) { o.sequenceIndependent = true; });
  EXPECT_EQ(Captured([&] { PrintAlignment(e.data(), 3, p.data(), 3); }),
            "Alignment   ' = mapped, | = maxsub\n"
            "\n"
            "Prediction  ACD.\n"
            "            HEH-\n"
            "            |'  \n"
            "            E--E\n"
            "Experiment  AC.E\n");
  ChangeOptions([](MaxSubOptions& o) { o.sequenceIndependent = false; });
  // Nothing mapped: every prediction record, then every experiment record.
  for (unsigned i = 0; i < 3; ++i) p.records[i].partner = e.records[i].partner = -1;
  EXPECT_EQ(Captured([&] { PrintAlignment(e.data(), 3, p.data(), 3); }),
            "Alignment   ' = mapped, | = maxsub\n\nPrediction  ACD...\n            "
            "      \nExperiment  ...ACE\n");
}

TEST_F(ResidueMapping, AlignmentBlocksFollowTheLineWidth) {
  PositionArray e = RecordsFromPoints(std::vector<Point>(65, Point{0, 0, 0}));
  PositionArray p = RecordsFromPoints(std::vector<Point>(65, Point{0, 0, 0}));
  // All 65 residues map in order, so the text splits into a block of 60 columns and one of 5.
  for (unsigned i = 0; i < 65; ++i) p.records[i].partner = e.records[i].partner = static_cast<int>(i);
  SetEngineLevel(4);
  const std::string group = "AAAAAAAAAA ", marks = "'''''''''' ";
  std::string full, fullMarks;
  for (int i = 0; i < 6; ++i) full += group, fullMarks += marks;
  EXPECT_EQ(Captured([&] { PrintAlignment(e.data(), 65, p.data(), 65); }),
            "Alignment   ' = mapped, | = maxsub\n"
            "\nPrediction  " + full + "\n            " + fullMarks + "\nExperiment  " + full + "\n"
            "\nPrediction  AAAAA\n            '''''\nExperiment  AAAAA\n");
  // A width of 0 or less prints one block.
  SetAlignmentLineWidth(0);
  // Letters are still grouped by ten inside the single block; only the break after 60 columns
  // goes.
  EXPECT_EQ(Captured([&] { PrintAlignment(e.data(), 65, p.data(), 65); }),
            "Alignment   ' = mapped, | = maxsub\n"
            "\nPrediction  " + full + "AAAAA\n            " + fullMarks + "'''''\nExperiment  " + full + "AAAAA\n");
}

TEST_F(ResidueMapping, UnitVectors) {
  // Leaving out record 1, the steps are (2, 0, 0) of length 2 and (0, 3, 4) of length 5, giving
  // (1, 0, 0) and (0, 0.6, 0.8). Three C-alphas thus yield two vectors.
  PositionArray r = RecordsFromPoints({{0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 3, 4}});
  r.records[1].atomIndex = 0;  // not a C-alpha: skipped
  PositionArray u = BuildUnitVectors(r.data(), r.count);
  ASSERT_EQ(u.count, 2u);
  EXPECT_DOUBLE_EQ(u.records[0].x, 1.0);
  EXPECT_DOUBLE_EQ(u.records[1].y, 0.6);
  EXPECT_DOUBLE_EQ(u.records[1].z, 0.8);
  // The source records carry the letter A, so the letter of a unit vector is not copied from them.
  EXPECT_EQ(u.records[1].oneLetter, 'C');
  EXPECT_EQ(BuildUnitVectors(r.data(), 1).count, 0u);
  EXPECT_EQ(BuildUnitVectors(r.data(), 2).count, 0u);  // one C-alpha among them
  PositionArray two = BuildUnitVectors(r.data() + 2, 2);
  ASSERT_EQ(two.count, 1u);
  EXPECT_DOUBLE_EQ(two.records[0].z, 0.8);
}

TEST_F(ResidueMapping, ReferenceSetters) {
  // Two C-alphas among three backbone atoms let the two selections be told apart by their counts.
  std::unique_ptr<Chain> chain = BuildChain({{" N  ", "GLY", 1, ' '}, {" CA ", "GLY", 1, ' '}, {" CA ", "ALA", 2, ' '}});
  EXPECT_EQ(SetExperiment(*chain, 4.5, 3), 2u);
  EXPECT_EQ(Engine().experimentCutOff, 4.5);
  EXPECT_EQ(Engine().experimentSolutions, 3u);
  // The cut-off given to SetExperiment is kept with the engine and does not alter the option of
  // similar name.
  EXPECT_EQ(EngineOptions().distanceCutOff, 0.0);
  ASSERT_EQ(ExperimentSlot().count, 2u);
  EXPECT_NE(ExperimentSlot().records[1].residueNameCode, 0u);
  EXPECT_EQ(SetRmsdReference(*chain, 1), 2u);
  // The slot holds all three backbone records while the setter returned 2, so the return value is
  // not the record count.
  EXPECT_EQ(RmsdReferenceSlot().count, 3u);
}

// The sequence-independent mapping pairs the fourth C-alpha of aligned
// direction windows; the records carry three-state codes.
TEST_F(ResidueMapping, SequenceIndependentMapping) {
  ChangeOptions([&](MaxSubOptions& o) { o.sequenceIndependent = true; });
  std::unique_ptr<Chain> a = ReadExampleChain("1hpv_A.pdb");
  std::unique_ptr<Chain> b = ReadExampleChain("1hpv_B.pdb");
  ASSERT_TRUE(a && b) << "cannot read examples/1hpv_A.pdb and 1hpv_B.pdb";
  // New numbers keep chain B from matching chain A by residue key, leaving local shape to decide
  // the pairs.
  b->Renumber(101);
  PositionArray e = ExtractPositions(*a, false);
  PositionArray p = ExtractPositions(*b, false);
  std::string codes;
  for (unsigned i = 0; i < e.count; ++i) codes += e.records[i].ssCode;
  EXPECT_EQ(codes.find_first_not_of("HE-"), std::string::npos) << codes;
  EXPECT_NE(codes.find('E'), std::string::npos);
  // Windows cover residues 3 .. n - 5: 92 of the 99.
  const unsigned pairs = MapResidues(p.data(), p.count, e.data(), e.count);
  // The 99 C-alphas give 98 directions, and windows of seven directions can start at 98 - 7 + 1 =
  // 92 places.
  EXPECT_EQ(pairs, 92u);
  unsigned same = 0;
  for (unsigned i = 0; i < p.count; ++i) {
    if (p.records[i].partner == -1) continue;
    // Each pair must be recorded on both sides, each naming the other's index.
    EXPECT_EQ(e.records[p.records[i].partner].partner, static_cast<int>(i));
    if (p.records[i].partner == static_cast<int>(i)) ++same;
  }
  // The two chains are separate copies with slightly different coordinates, so up to four of the
  // 92 pairs may be shifted.
  EXPECT_GE(same, 88u);

  // Seven C-alpha atoms give six directions: too few for one window.
  std::unique_ptr<Chain> seven = BuildChain({{" CA ", "GLY", 1, ' '}, {" CA ", "GLY", 2, ' '},
                                             {" CA ", "GLY", 3, ' '}, {" CA ", "GLY", 4, ' '},
                                             {" CA ", "GLY", 5, ' '}, {" CA ", "GLY", 6, ' '},
                                             {" CA ", "GLY", 7, ' '}});
  PositionArray s = ExtractPositions(*seven, false);
  SetEngineLevel(5);
  const std::string out = Captured([&] { EXPECT_EQ(MapResidues(s.data(), s.count, e.data(), e.count), 0u); });
  // The message counts directions, one fewer than the C-alphas on each side: 7 give 6 and 99 give
  // 98.
  EXPECT_EQ(out, "Not enough unit vectors for sequence independent alignment (6 vs 98)\n");
}
