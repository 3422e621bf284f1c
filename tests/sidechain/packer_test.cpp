// The packing driver: keep-existing, disulphides, unknown residue types,
// the time-limit fall-back, and a whole real chain packed with a small
// library, checked against the greedy build and for clashes.
#include "sidechain/packer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "energy/disulphide.h"
#include "pdb/chain.h"
#include "sidechain/greedy_build.h"
#include "sidechain/packer_graph.h"
#include "sidechain/packer_reduction.h"
#include "sidechain/residue_templates.h"
#include "sidechain/rotamer_assignment.h"
#include "sidechain/rotamer_library.h"
#include "support/logger.h"
#include "tests/sidechain/packer_graph_fixture.h"
#include "tests/sidechain/serine_backbone.h"
#include "tests/sidechain/side_chain_state.h"
#include "tests/sidechain/test_rotamer_library.h"
#include "tests/support/captured_output.h"
#include "tests/support/reference_dihedral.h"
#include "tests/test_support.h"

namespace pelorvaine {
namespace {

using testing::ReadAtomRecords;
using testing::TempDir;

// 1hpv_A, bundled in examples/.
std::unique_ptr<Chain> ReadExample() { return ReadAtomRecords(testing::ExampleFile("1hpv_A.pdb")); }

// Reads a library written for the chain; the chain is left as read.
void LoadChainLibrary(const TempDir& dir, Chain& chain) {
  std::string path = dir.File("chain.lib");
  testing::WriteChainLibrary(path, chain);
  ReadBbdepRotamerLibrary(path.c_str(), 1.01, nullptr);
  ASSERT_FALSE(RotamerLibraryMissing(true));
}

std::vector<int32_t> RotamerNumbers(Chain& chain) {
  chain.AssignResidues(true, true);
  std::vector<int32_t> numbers;
  for (uint32_t i = 0; i < chain.residueCount; ++i)
    numbers.push_back(chain.residues[i].rotamerNumber);
  return numbers;
}

// Side-chain atoms (beyond CB) a complete residue of each type holds.
const std::vector<std::string>& ExpectedSideChain(int type) {
  static const std::map<int, std::vector<std::string>> names = {
      {1, {" SG "}},
      {2, {" CG ", " OD1", " OD2"}},
      {3, {" CG ", " CD ", " OE1", " OE2"}},
      {4, {" CG ", " CD1", " CD2", " CE1", " CE2", " CZ "}},
      {6, {" CG ", " ND1", " CD2", " CE1", " NE2"}},
      {7, {" CG1", " CG2", " CD1"}},
      {8, {" CG ", " CD ", " CE ", " NZ "}},
      {9, {" CG ", " CD1", " CD2"}},
      {10, {" CG ", " SD ", " CE "}},
      {11, {" CG ", " OD1", " ND2"}},
      {12, {" CG ", " CD "}},
      {13, {" CG ", " CD ", " OE1", " NE2"}},
      {14, {" CG ", " CD ", " NE ", " CZ ", " NH1", " NH2"}},
      {15, {" OG "}},
      {16, {" OG1", " CG2"}},
      {17, {" CG1", " CG2"}},
      {18, {" CG ", " CD1", " CD2", " NE1", " CE2", " CE3", " CZ2", " CZ3", " CH2"}},
      {19, {" CG ", " CD1", " CD2", " CE1", " CE2", " CZ ", " OH "}},
  };
  static const std::vector<std::string> none;
  auto it = names.find(type);
  return it == names.end() ? none : it->second;
}

bool HasAtom(const Residue& r, const std::string& name) {
  for (const Atom* a = r.firstAtom; a != nullptr; a = a->next) {
    if (name == a->name) return true;
    if (a == r.lastAtom) break;
  }
  return false;
}

double HardCore(char a, char b) {
  auto radius = [](char e) { return e == 'C' ? 1.7 : e == 'N' ? 1.55 : e == 'O' ? 1.4 : 1.85; };
  return 0.8254 * (radius(a) + radius(b));
}

bool Heavy(const Atom* a) {
  char e = a->name[1];
  return e == 'C' || e == 'N' || e == 'O' || e == 'S';
}

// Pairs of a new side-chain atom with a heavy atom of another residue that
// lie inside the hard core, among the pairs the packer scores: side chain
// with side chain, and side chain with the backbone of residues two or more
// apart (with the backbone-dependent library the direct neighbours' backbone
// is left to the library's statistics). Disulphide sulphurs are bonded.
int HardCoreOverlaps(Chain& chain) {
  chain.AssignResidues(true, true);
  int overlaps = 0;
  for (const Atom* a = chain.firstAtom; a != nullptr; a = a->next) {
    if ((a->flags & kFlagBackboneGroup) != 0 || !Heavy(a)) continue;
    for (const Atom* b = chain.firstAtom; b != nullptr; b = b->next) {
      if (b->residue == a->residue || !Heavy(b)) continue;
      bool backbone = (b->flags & kFlagBackboneGroup) != 0;
      if (backbone && std::abs(a->residue->index - b->residue->index) < 2) continue;
      if (a->name[1] == 'S' && b->name[1] == 'S') continue;
      double d = Chain::Distance(a, b);
      if (d < HardCore(a->name[1], b->name[1])) {
        ++overlaps;
        ADD_FAILURE() << a->resSeq << a->name << " - " << b->resSeq << b->name << " " << d;
      }
    }
  }
  return overlaps;
}

// The packer's objective for the chain's current rotamers, from the
// candidates of the last exact run: self energies plus every pair energy.
double PackerObjective(Chain& chain, const std::vector<int32_t>& numbers) {
  PackerGraph& g = Graph();
  std::vector<const Residue*> chosen(numbers.size(), nullptr);
  double total = 0.0;
  for (uint32_t i = 0; i < numbers.size(); ++i) {
    if (i >= g.candidates.Size()) break;
    for (const Residue* c : g.candidates.Slots(i)) {
      if (c != nullptr && c->rotamerNumber == numbers[i]) chosen[i] = c;
    }
    if (chosen[i] != nullptr) total += chosen[i]->packerEnergy;
  }
  for (uint32_t i = 0; i < chosen.size(); ++i) {
    for (uint32_t j = i + 1; j < chosen.size(); ++j) {
      if (chosen[i] && chosen[j]) total += CandidatePairEnergy(chosen[i], chosen[j]);
    }
  }
  (void)chain;
  return total;
}

class SideChainPacking : public testing::SideChainState {};

TEST_F(SideChainPacking, PacksARealChainCompletelyWithoutClashesAndBeatsGreedy) {
  auto chain = ReadExample();
  ASSERT_TRUE(chain) << "cannot read examples/1hpv_A.pdb";
  TempDir dir;
  LoadChainLibrary(dir, *chain);

  auto greedyChain = ReadExample();
  GreedyBuildRotamers(greedyChain.get(), -1000, 1000, nullptr);
  std::vector<int32_t> greedy = RotamerNumbers(*greedyChain);

  PackSideChains(chain.get(), 0, 0);
  ASSERT_TRUE(LastPackingReport().exact);
  std::vector<int32_t> exact = RotamerNumbers(*chain);
  double exactEnergy = PackerObjective(*chain, exact);
  double greedyEnergy = PackerObjective(*chain, greedy);
  EXPECT_LE(exactEnergy, greedyEnergy + 1e-9);

  for (uint32_t i = 0; i < chain->residueCount; ++i) {
    const Residue& r = chain->residues[i];
    for (const std::string& name : ExpectedSideChain(r.residueType)) {
      EXPECT_TRUE(HasAtom(r, name)) << "residue " << r.firstAtom->resSeq << " lacks " << name;
    }
    if (!ExpectedSideChain(r.residueType).empty()) {
      EXPECT_GT(r.rotamerNumber, 0);
    }
  }
  EXPECT_EQ(HardCoreOverlaps(*chain), 0);

  // A second run on a fresh copy gives the same side chains.
  auto again = ReadExample();
  PackSideChains(again.get(), 0, 0);
  EXPECT_EQ(RotamerNumbers(*again), exact);
  ASSERT_EQ(again->atomCount, chain->atomCount);
  for (const Atom *a = chain->firstAtom, *b = again->firstAtom; a && b; a = a->next, b = b->next) {
    ASSERT_STREQ(a->name, b->name);
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(a->coord[k], b->coord[k]);
  }
}

TEST_F(SideChainPacking, KeepExistingGivesEachCompleteResidueItsOwnSlot) {
  struct Case {
    const char* name;
    bool emptyLibrary;
  };
  for (const Case& c : {Case{"empty library range", true}, Case{"library range", false}}) {
    SCOPED_TRACE(c.name);
    auto chain = ReadExample();
    ASSERT_TRUE(chain) << "cannot read examples/1hpv_A.pdb";
    TempDir dir;
    if (c.emptyLibrary) {
      // A library of CYS only: every other residue's range is empty.
      std::string path = dir.File("cys.lib");
      testing::WriteTypeLibrary(path, 1);
      ReadBbdepRotamerLibrary(path.c_str(), 1.01, nullptr);
    } else {
      LoadChainLibrary(dir, *chain);
    }
    std::vector<std::vector<double>> before;
    for (const Atom* a = chain->firstAtom; a; a = a->next)
      before.push_back({a->coord[0], a->coord[1], a->coord[2]});
    PackSideChains(chain.get(), 0, 1);
    chain->AssignResidues(true, true);
    for (uint32_t i = 0; i < chain->residueCount; ++i) {
      const Residue& r = chain->residues[i];
      if (ExpectedSideChain(r.residueType).empty()) continue;
      EXPECT_EQ(static_cast<uint32_t>(r.rotamerNumber), kKeptRotamerNumber)
          << "residue " << r.firstAtom->resSeq;
    }
    size_t k = 0;
    for (const Atom* a = chain->firstAtom; a && k < before.size(); a = a->next, ++k) {
      EXPECT_DOUBLE_EQ(a->coord[0], before[k][0]);
    }
    // Each kept side chain's self energy is its clash with the backbone.
    double clashes = 0.0;
    for (uint32_t i = 0; i < chain->residueCount; ++i) {
      if (ExpectedSideChain(chain->residues[i].residueType).empty()) continue;
      const Residue* kept = Graph().candidates.Slots(i)[0];
      ASSERT_NE(kept, nullptr);
      EXPECT_EQ(kept->packerEnergy, kept->clashEnergy);
      clashes += kept->clashEnergy;
    }
    EXPECT_GT(clashes, 0.0);
  }
}

TEST_F(SideChainPacking, KeepExistingRepacksAResidueLackingAnAtom) {
  auto chain = ReadExample();
  ASSERT_TRUE(chain) << "cannot read examples/1hpv_A.pdb";
  TempDir dir;
  LoadChainLibrary(dir, *chain);
  chain->AssignResidues(true, true);
  Residue* asp = nullptr;
  for (uint32_t i = 0; i < chain->residueCount && !asp; ++i) {
    if (chain->residues[i].residueType == 2) asp = &chain->residues[i];
  }
  ASSERT_NE(asp, nullptr);
  short number = asp->firstAtom->resSeq;
  for (Atom* a = asp->firstAtom; a; a = a->next) {
    if (std::string(a->name) == " OD2") {
      chain->DeleteAtom(a);
      break;
    }
  }
  SetVerbosity(3);
  ::testing::internal::CaptureStderr();
  PackSideChains(chain.get(), 0, 1);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("is missing side chain atoms  OD2"), std::string::npos) << err;
  Residue* packed = chain->FindResidue(number);
  EXPECT_NE(static_cast<uint32_t>(packed->rotamerNumber), kKeptRotamerNumber);
  EXPECT_TRUE(HasAtom(*packed, " OD2"));
}

// With keepExisting, a residue keeps its own side chain only when it holds
// every atom of its side chain beyond CB; one missing atom, whichever, has
// it packed from the library and named in a warning. One template residue
// of each type, complete and then without each atom in turn.
TEST_F(SideChainPacking, KeepExistingNeedsEveryAtomOfTheType) {
  // One record of each type in the cell of the undefined torsions (-60, 60).
  std::vector<int> types;
  for (int type = 1; type < 20; ++type) {
    if (!ExpectedSideChain(type).empty()) types.push_back(type);
  }
  ASSERT_EQ(types.size(), 18u);
  std::string text;
  for (int type : types) text += testing::BbdepLine(testing::kTypeNames[type], -60, 60, 1, 1, 1.0);
  TempDir dir;
  testing::WriteAndReadLibrary(dir.File("types.lib"), text);
  SetVerbosity(3);
  for (int type : types) {
    const std::vector<std::string>& atoms = ExpectedSideChain(type);
    for (size_t missing = 0; missing <= atoms.size(); ++missing) {
      const std::string name = missing < atoms.size() ? atoms[missing] : "";
      SCOPED_TRACE(std::string(testing::kTypeNames[type]) + " without '" + name + "'");
      std::unique_ptr<Chain> chain(ResidueTemplate(static_cast<ResidueType>(type)));
      for (Atom* a = chain->firstAtom; a != nullptr; a = a->next) {
        if (a->name == name) {
          chain->DeleteAtom(a);
          break;
        }
      }
      testing::CapturedOutput err(stderr);
      testing::CapturedOutput out(stdout);
      PackSideChains(chain.get(), 0, 1);
      const std::string messages = err.Release();
      const Residue* r = chain->firstResidue;
      if (name.empty()) {
        EXPECT_EQ(static_cast<uint32_t>(r->rotamerNumber), kKeptRotamerNumber);
        EXPECT_EQ(messages.find("is missing side chain atoms"), std::string::npos) << messages;
      } else {
        EXPECT_NE(static_cast<uint32_t>(r->rotamerNumber), kKeptRotamerNumber);
        EXPECT_NE(messages.find("is missing side chain atoms " + name), std::string::npos)
            << messages;
        EXPECT_TRUE(HasAtom(*r, name));
      }
    }
  }
}

TEST_F(SideChainPacking, DisulphidePairKeepsOneStateEach) {
  if (testing::DataDir().empty()) GTEST_SKIP() << "the shared data folder is not there";
  auto chain = ReadAtomRecords(testing::DataPath("pdb-entries/1tii_D.pdb"));
  ASSERT_TRUE(chain) << "cannot read pdb-entries/1tii_D.pdb of the shared data";
  TempDir dir;
  LoadChainLibrary(dir, *chain);
  SetVerbosity(2);
  ::testing::internal::CaptureStdout();
  PackSideChains(chain.get(), 0, 0);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Disulphide bond       10 -   81"), std::string::npos) << out;
  Residue* a = chain->FindResidue(10);
  Residue* b = chain->FindResidue(81);
  const Atom* sgA = nullptr;
  const Atom* sgB = nullptr;
  for (const Atom* x = a->firstAtom; x; x = x->next) {
    if (std::string(x->name) == " SG ") sgA = x;
    if (x == a->lastAtom) break;
  }
  for (const Atom* x = b->firstAtom; x; x = x->next) {
    if (std::string(x->name) == " SG ") sgB = x;
    if (x == b->lastAtom) break;
  }
  ASSERT_TRUE(sgA && sgB);
  EXPECT_LT(Chain::Distance(sgA, sgB), 3.0);

  // A cysteine bonds once. CYS 10 and CYS 81 as they are, and between them
  // (as residue 11) CYS 10 mirrored through the plane of CA, CB and SG of
  // CYS 81: with their own side chains kept, the mirror image pairs with
  // CYS 81 as CYS 10 does (distances, angles and unsigned dihedrals alike),
  // so two pairs that share CYS 81 qualify, and only the first is bonded.
  const auto source = ReadAtomRecords(testing::DataPath("pdb-entries/1tii_D.pdb"));
  const Atom *ca81 = nullptr, *cb81 = nullptr, *sg81 = nullptr;
  for (const Atom* x = source->firstAtom; x; x = x->next) {
    if (x->resSeq != 81) continue;
    if (std::string(x->name) == " CA ") ca81 = x;
    if (std::string(x->name) == " CB ") cb81 = x;
    if (std::string(x->name) == " SG ") sg81 = x;
  }
  ASSERT_TRUE(ca81 && cb81 && sg81);
  double u[3], v[3], n[3];
  for (int k = 0; k < 3; ++k) {
    u[k] = cb81->coord[k] - ca81->coord[k];
    v[k] = sg81->coord[k] - ca81->coord[k];
  }
  testing::Cross(u, v, n);
  testing::Normalise(n);
  Chain three;
  for (int pass = 0; pass < 3; ++pass) {
    const short wanted = pass == 2 ? 81 : 10;
    for (const Atom* x = source->firstAtom; x; x = x->next) {
      if (x->resSeq != wanted) continue;
      double p[3] = {x->coord[0], x->coord[1], x->coord[2]};
      if (pass == 1) {
        double h = 0.0;
        for (int k = 0; k < 3; ++k) h += (p[k] - ca81->coord[k]) * n[k];
        for (int k = 0; k < 3; ++k) p[k] -= 2.0 * h * n[k];
      }
      const short number = pass == 1 ? 11 : wanted;
      three.AppendAtom(new Atom(p, x->name, "CYS", number, ' '));
    }
  }
  // Both pairs with CYS 81 qualify, and CYS 10 with its mirror image does
  // not come first.
  three.AssignResidues(true, true);
  auto score = [&three](short p, short q) {
    const Residue* x = three.FindResidue(p);
    const Residue* y = three.FindResidue(q);
    auto find = [](const Residue* r, AtomFlags mask) {
      return FirstWithMask(r->firstAtom, r->lastAtom, mask);
    };
    return DisulphideScore(find(x, kMaskCA), find(x, kMaskCB), find(x, kMaskSG), find(y, kMaskCA),
                           find(y, kMaskCB), find(y, kMaskSG), 0.0, 0.0);
  };
  ASSERT_LT(score(10, 81), 45.0);
  ASSERT_NEAR(score(11, 81), score(10, 81), 1e-6);
  ASSERT_GT(score(10, 11), score(10, 81) + 1.0);
  testing::CapturedOutput bonds(stdout);
  PackSideChains(&three, 0, 1);
  const std::string said = bonds.Release();
  size_t count = 0;
  for (size_t at = said.find("Disulphide bond"); at != std::string::npos;
       at = said.find("Disulphide bond", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 1u) << said;
  EXPECT_NE(said.find("-   81"), std::string::npos) << said;
}

TEST_F(SideChainPacking, UnknownResidueTypeIsNotHandled) {
  auto chain = ReadExample();
  ASSERT_TRUE(chain) << "cannot read examples/1hpv_A.pdb";
  // Residue 5 renamed to an unknown name keeps its atoms.
  for (Atom* a = chain->firstAtom; a; a = a->next) {
    if (a->resSeq == 5) {
      std::snprintf(a->resName, sizeof a->resName, "XYZ");
      a->residueType = kUnknownResidueType;
    }
  }
  TempDir dir;
  // The library also holds records of a name nobody knows.
  std::string path = dir.File("odd.lib");
  testing::WriteChainLibrary(path, *chain);
  {
    std::FILE* f = std::fopen(path.c_str(), "a");
    std::fprintf(f, "XYZ -60 60 10 1 1 1 1 1.0 -60 180 180 180 10 10 10 10\n");
    std::fclose(f);
  }
  ReadBbdepRotamerLibrary(path.c_str(), 1.01, nullptr);
  SetVerbosity(2);
  ::testing::internal::CaptureStderr();
  PackSideChains(chain.get(), 0, 0);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Unable to build rotamers for residue"), std::string::npos);
  Residue* odd = chain->FindResidue(5);
  EXPECT_EQ(odd->rotamerNumber, 0);
}

TEST_F(SideChainPacking, MissingLibraryIsAnError) {
  auto chain = ReadExample();
  ASSERT_TRUE(chain) << "cannot read examples/1hpv_A.pdb";
  for (int greedy : {0, 1}) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(PackSideChains(chain.get(), greedy, 0), 0u);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                  "ERROR : No backbone-dependent rotamer library loaded"),
              std::string::npos);
  }
}

// Residue 39, an ALA, holds its N, CA, C, O and CB 1.2 A from where the
// first serine rotamer (chi1 -65) puts OG, on the side away from the second
// (180): the first rotamer's backbone screen is exactly 5 x 10.0 = 50.0,
// which does not exceed the screen, so both candidates stay. With the CA
// of residue 40 there too it is 60.0, past the screen after the sum stood
// at exactly 50.0, and only the second stays.
TEST_F(SideChainPacking, ACandidateAtExactlyTheScreenStays) {
  std::string text;
  for (int phi = -180; phi < 180; phi += 10) {
    for (int psi = -180; psi < 180; psi += 10) {
      text += testing::BbdepLine("SER", phi, psi, 1, 0, 0.6, -65.0, 0.0);
      text += testing::BbdepLine("SER", phi, psi, 2, 0, 0.4, 180.0, 0.0);
    }
  }
  TempDir dir;
  testing::WriteAndReadLibrary(dir.File("ser.lib"), text);
  for (int atoms : {5, 6}) {
    SCOPED_TRACE(std::to_string(atoms) + " atoms");
    auto chain = testing::SerineBackbone();
    ASSERT_TRUE(chain) << "cannot read examples/1hpv_A.pdb";
    double og1[3], og2[3], w[3], u[3], v[3];
    testing::SerineOxygen(chain.get(), -65.0, og1);
    testing::SerineOxygen(chain.get(), 180.0, og2);
    for (int k = 0; k < 3; ++k) w[k] = og1[k] - og2[k];
    testing::Normalise(w);
    testing::Perpendiculars(w, u, v);
    const double spread[6][2] = {{0, 0},     {0.35, 0},  {-0.35, 0},
                                 {0, 0.35},  {0, -0.35}, {0.25, 0.25}};
    const char* names[6] = {" N  ", " CA ", " C  ", " O  ", " CB ", " CA "};
    for (int i = 0; i < atoms; ++i) {
      double d[3], p[3];
      for (int k = 0; k < 3; ++k) d[k] = w[k] + spread[i][0] * u[k] + spread[i][1] * v[k];
      testing::Normalise(d);
      for (int k = 0; k < 3; ++k) p[k] = og1[k] + 1.2 * d[k];
      ASSERT_GT(testing::Distance(p, og2), 3.1);  // beyond every O contact distance
      chain->AppendAtom(new Atom(p, names[i], "ALA", static_cast<short>(i < 5 ? 39 : 40), ' '));
    }
    PackSideChains(chain.get(), 0, 0);
    ASSERT_TRUE(LastPackingReport().exact);
    const Residue* ser = chain->FindResidue(37);
    const auto& slots = Graph().candidates.Slots(ser->index);
    ASSERT_EQ(slots.size(), 2u);
    ASSERT_NE(slots[0], nullptr);
    // Sorted by packing energy: 180 (0.0 + 3 ln 1.5) before -65 (50.0 + 0).
    EXPECT_EQ(slots[0]->clashEnergy, 0.0);
    if (atoms == 5) {
      EXPECT_EQ(LastPackingReport().candidatesKept, 2u);
      ASSERT_NE(slots[1], nullptr);
      EXPECT_EQ(slots[1]->clashEnergy, 50.0);
    } else {
      EXPECT_EQ(LastPackingReport().candidatesKept, 1u);
      EXPECT_EQ(slots[1], nullptr);
    }
  }
}

// When every candidate clashes past the screen, the least bad one stays,
// the last slot among equals: two identical serine rotamers whose OG has
// ALA 39's five backbone atoms and ALA 40's CA within 1.2 A score 60.0
// each, and the second is applied.
TEST_F(SideChainPacking, AllCandidatesPastTheScreenKeepTheLastOfTheLeastBad) {
  auto chain = testing::SerineBackbone();
  ASSERT_TRUE(chain) << "cannot read examples/1hpv_A.pdb";
  double og[3], w[3], u[3], v[3];
  testing::SerineOxygen(chain.get(), -65.0, og);
  for (const Atom* a = chain->firstAtom; a; a = a->next) {
    if (a->resSeq == 37 && std::string(a->name) == " CB ") {
      for (int k = 0; k < 3; ++k) w[k] = og[k] - a->coord[k];
    }
  }
  testing::Normalise(w);
  testing::Perpendiculars(w, u, v);
  const double spread[6][2] = {{0, 0}, {0.35, 0}, {-0.35, 0}, {0, 0.35}, {0, -0.35}, {0.25, 0.25}};
  const char* names[6] = {" N  ", " CA ", " C  ", " O  ", " CB ", " CA "};
  for (int i = 0; i < 6; ++i) {
    double d[3], p[3];
    for (int k = 0; k < 3; ++k) d[k] = w[k] + spread[i][0] * u[k] + spread[i][1] * v[k];
    testing::Normalise(d);
    for (int k = 0; k < 3; ++k) p[k] = og[k] + 1.2 * d[k];
    chain->AppendAtom(new Atom(p, names[i], "ALA", static_cast<short>(i < 5 ? 39 : 40), ' '));
  }
  std::string text;
  for (int phi = -180; phi < 180; phi += 10) {
    for (int psi = -180; psi < 180; psi += 10) {
      for (int copy = 0; copy < 2; ++copy) {
        text += testing::BbdepLine("SER", phi, psi, 1, 0, 0.5, -65.0, 0.0);
      }
    }
  }
  TempDir dir;
  testing::WriteAndReadLibrary(dir.File("twins.lib"), text);
  PackSideChains(chain.get(), 0, 0);
  const Residue* ser = chain->FindResidue(37);
  const unsigned first = BbdepFirstRotamer(15, ser->phi, ser->psi);
  const auto& slots = Graph().candidates.Slots(ser->index);
  ASSERT_NE(slots[0], nullptr);
  EXPECT_EQ(slots[1], nullptr);
  EXPECT_EQ(slots[0]->clashEnergy, 60.0);
  EXPECT_EQ(static_cast<unsigned>(ser->rotamerNumber), first + 1);
}

double AlwaysLate() {
  static double t = 0.0;
  return t += 100.0;
}

TEST_F(SideChainPacking, TimeLimitHandsTheChainToTheGreedyBuild) {
  auto chain = ReadExample();
  ASSERT_TRUE(chain) << "cannot read examples/1hpv_A.pdb";
  TempDir dir;
  LoadChainLibrary(dir, *chain);
  auto greedyChain = ReadExample();
  uint32_t greedy = GreedyBuildRotamers(greedyChain.get(), -1000, 1000, nullptr);

  // Only the check after a merge ends the phases: this chain needs one.
  PackingClock().packingTimeLimit = 0.0;
  ::testing::internal::CaptureStderr();
  uint32_t result = PackSideChains(chain.get(), 0, 0);
  std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(LastPackingReport().exact) << "the reduction solved the chain without a merge";
  EXPECT_NE(err.find("Time limit exceeded (>0.0)"), std::string::npos);
  EXPECT_EQ(result, greedy);
  EXPECT_EQ(RotamerNumbers(*chain), RotamerNumbers(*greedyChain));
}

TEST_F(SideChainPacking, TimeLimitEndsThePhasesAfterAMerge) {
  // The clock jumps 100 s per reading.
  testing::SyntheticPacking packing(testing::FrustratedCluster());
  PackingClock().packingTimeLimit = 30.0;
  PackingClock().read = AlwaysLate;
  PackingReport report;
  ::testing::internal::CaptureStderr();
  bool solved = RunReductionPhases(ProcessorSeconds(), &report);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(solved);
  EXPECT_EQ(Reduction().unificationPasses, 1u);
  EXPECT_EQ(err, "WARN  : Time limit exceeded (>30.0)\n");
  // The merged node and the two residues left.
  CountActive();
  EXPECT_EQ(Graph().activeResidueCount, 3u);
  EXPECT_EQ(Graph().activeRotamerCount, 8u);
}

class PackWholeChain : public testing::SideChainState {};

void LoadBundledLibrary() {
  testing::CapturedOutput out(stdout);
  ASSERT_EQ(ReadBbdepRotamerLibrary(testing::SourceFile("data/rotamers/bbdep02.sortlib").c_str(),
                                    1.0, nullptr),
            1);
}

// Adds shift to the residue numbers of the first half of the residues in
// list order, so that the numbers no longer rise along the chain.
void RenumberFirstHalf(Chain& chain, int shift) {
  std::vector<std::pair<Atom*, unsigned>> runs;
  for (Atom* a = chain.firstAtom; a != nullptr; a = a->next) {
    const bool next =
        a->prev != nullptr && (a->resSeq != a->prev->resSeq || a->iCode != a->prev->iCode);
    runs.emplace_back(a, runs.empty() ? 0 : runs.back().second + (next ? 1 : 0));
  }
  const unsigned half = runs.empty() ? 0 : (runs.back().second + 1) / 2;
  for (auto& [atom, run] : runs) {
    if (run < half) atom->resSeq = static_cast<int16_t>(atom->resSeq + shift);
  }
}

// Residue numbers of the residues with a side chain beyond CB that do not
// carry their own rebuilt rotamer: the rotamer number must name a
// backbone-dependent record of the residue's type, and chi1 of the atoms
// (measured here) must be that record's.
std::vector<int> ResiduesWithoutTheirRotamer(Chain& chain) {
  chain.AssignResidues(true, true);
  std::vector<int> wrong;
  for (uint32_t i = 0; i < chain.residueCount; ++i) {
    const Residue& r = chain.residues[i];
    const auto& names = ExpectedSideChain(r.residueType);
    if (names.empty()) continue;
    const RotamerRecord* record = BbdepRotamer(static_cast<uint32_t>(r.rotamerNumber));
    const Atom* cb = FirstWithMask(r.firstAtom, r.lastAtom, kMaskCB);
    const Atom* gamma = FirstWithMask(r.firstAtom, r.lastAtom, AtomNameFlags(names[0].c_str()));
    bool own = record != nullptr && record->type == r.residueType && cb && gamma && r.n && r.ca;
    if (own) {
      double chi1 = testing::ReferenceDihedral(r.n->coord, r.ca->coord, cb->coord, gamma->coord);
      own = std::fabs(std::remainder(chi1 - record->chi1, 2.0 * M_PI)) < 1e-4;
    }
    if (!own) wrong.push_back(r.firstAtom->resSeq);
  }
  return wrong;
}

// The chain's rotamer energy worked out from the probabilities the packer
// wrote into the residues: the sum of -ln(1 + p).
double EnergyFromProbabilities(const Chain& chain) {
  double sum = 0.0;
  for (uint32_t i = 0; i < chain.residueCount; ++i) {
    const Residue& r = chain.residues[i];
    if (!ExpectedSideChain(r.residueType).empty()) sum -= std::log1p(r.packerWeight);
  }
  return sum;
}

// 1hpv_A with residues 1-49 renumbered 5001-5049: every mode rebuilds every
// side chain, and after the sorting assignment each residue still carries
// its own rotamer, with the library it numbers.
TEST_F(PackWholeChain, ARenumberedChainIsPackedWhole) {
  ASSERT_NO_FATAL_FAILURE(LoadBundledLibrary());
  struct Case {
    const char* name;
    int greedy;
    bool late;  // the clock passes the time limit: the greedy build finishes
  };
  for (const Case& c : {Case{"greedy", 1, false}, Case{"exact", 0, false},
                        Case{"exact past the time limit", 0, true}}) {
    SCOPED_TRACE(c.name);
    auto chain = ReadExample();
    ASSERT_TRUE(chain) << "cannot read examples/1hpv_A.pdb";
    RenumberFirstHalf(*chain, 5000);
    PackingClock().read = c.late ? AlwaysLate : nullptr;
    testing::CapturedOutput err(stderr);
    const uint32_t evaluations = PackSideChains(chain.get(), c.greedy, 0);
    const std::string messages = err.Release();
    PackingClock().read = nullptr;
    EXPECT_GT(evaluations, 0u);
    EXPECT_EQ(messages.find("ERROR"), std::string::npos) << messages;
    EXPECT_EQ(LastPackingReport().exact, c.greedy == 0 && !c.late);
    EXPECT_EQ(ResiduesWithoutTheirRotamer(*chain), std::vector<int>{});
    EXPECT_NEAR(ChainRotamerEnergy(chain.get()), EnergyFromProbabilities(*chain), 1e-9);
  }
}

TEST_F(PackWholeChain, AGreedyRunLeavesNoExactReportBehind) {
  ASSERT_NO_FATAL_FAILURE(LoadBundledLibrary());
  auto exact = ReadExample();
  ASSERT_TRUE(exact) << "cannot read examples/1hpv_A.pdb";
  PackSideChains(exact.get(), 0, 0);
  ASSERT_TRUE(LastPackingReport().exact);
  ASSERT_GT(LastPackingReport().candidatesKept, 0u);
  auto greedy = ReadExample();
  PackSideChains(greedy.get(), 1, 0);
  const PackingReport& report = LastPackingReport();
  EXPECT_FALSE(report.exact);
  EXPECT_EQ(report.candidatesKept, 0u);
  EXPECT_EQ(report.linkedPairs, 0u);
  EXPECT_EQ(report.residuesReduced, 0u);
  EXPECT_EQ(report.operationsResolved, 0u);
  EXPECT_EQ(report.buildRotamers, 0.0);
}

// PHE 99 ends in OXT: the rebuilt last residue keeps it, unmoved, as its
// last atom after the new side chain.
TEST_F(PackWholeChain, TheTerminalOxygenIsKept) {
  ASSERT_NO_FATAL_FAILURE(LoadBundledLibrary());
  for (int greedy : {1, 0}) {
    SCOPED_TRACE(greedy ? "greedy" : "exact");
    auto chain = ReadExample();
    ASSERT_TRUE(chain) << "cannot read examples/1hpv_A.pdb";
    auto terminalOxygens = [&chain] {
      std::vector<std::vector<double>> found;
      for (const Atom* a = chain->firstAtom; a != nullptr; a = a->next) {
        if (std::string(a->name) != " OXT") continue;
        found.push_back({a->coord[0], a->coord[1], a->coord[2]});
      }
      return found;
    };
    const auto before = terminalOxygens();
    ASSERT_EQ(before.size(), 1u);
    PackSideChains(chain.get(), greedy, 0);
    EXPECT_EQ(terminalOxygens(), before);
    EXPECT_EQ(ResiduesWithoutTheirRotamer(*chain), std::vector<int>{});
    const Residue* last = chain->lastResidue;
    EXPECT_EQ(last->firstAtom->resSeq, 99);
    EXPECT_STREQ(last->lastAtom->name, " OXT");
    EXPECT_STREQ(last->lastAtom->prev->name, " XX ");
  }
}

}  // namespace
}  // namespace pelorvaine
