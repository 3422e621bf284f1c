// Greedy build: a clash of exactly the limit is refused and freed, later
// rotamers are tried in library order, and a reference rotamer goes first.
#include "sidechain/greedy_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "pdb/chain.h"
#include "sidechain/packer_graph.h"
#include "sidechain/rotamer_library.h"
#include "support/placement.h"
#include "tests/sidechain/rotamer_fixtures.h"
#include "tests/sidechain/serine_backbone.h"
#include "tests/sidechain/side_chain_state.h"
#include "tests/support/captured_output.h"
#include "tests/test_support.h"

namespace pelorvaine {
namespace {

using testing::Cross;
using testing::Distance;
using testing::Normalise;
using testing::Perpendiculars;
using testing::SerineBackbone;
using testing::SerineOxygen;
using testing::TempDir;
using testing::WriteAndReadLibrary;

constexpr double kDegree = M_PI / 180.0;

// The serine backbone, then residue 39: five carbons 1.2 A from where the
// first library rotamer puts OG, on the side away from the second, so that
// the first scores exactly 5 x 10.0 = 50.0 and the second 0.0.
class SerineFixture {
 public:
  SerineFixture() : chain_(SerineBackbone()) {
    if (!chain_) return;
    double og1[3], og2[3];
    SerineOxygen(chain_.get(), -65.0, og1);
    SerineOxygen(chain_.get(), 180.0, og2);
    double w[3], u[3], v[3];
    for (int k = 0; k < 3; ++k) w[k] = og1[k] - og2[k];
    Normalise(w);
    Perpendiculars(w, u, v);
    const double spread[5][2] = {{0, 0}, {0.35, 0}, {-0.35, 0}, {0, 0.35}, {0, -0.35}};
    static const char* names[5] = {" CB ", " CG ", " CD1", " CD2", " CE "};
    for (int i = 0; i < 5; ++i) {
      double d[3];
      for (int k = 0; k < 3; ++k) d[k] = w[k] + spread[i][0] * u[k] + spread[i][1] * v[k];
      Normalise(d);
      double p[3];
      for (int k = 0; k < 3; ++k) p[k] = og1[k] + 1.2 * d[k];
      minFromSecond_ = std::min(minFromSecond_, Distance(p, og2));
      chain_->AppendAtom(new Atom(p, names[i], "LEU", 39, ' '));
    }
  }

  Chain* chain() { return chain_.get(); }
  double minFromSecond() const { return minFromSecond_; }

  // Two serine rotamers in every cell: chi1 -65 (0.6), then 180 (0.4);
  // then one leucine rotamer at chi1 180.
  static void LoadLibrary(const TempDir& dir) {
    std::string path = dir.File("ser.lib");
    std::string text;
    for (int phi = -180; phi < 180; phi += 10) {
      for (int psi = -180; psi < 180; psi += 10) {
        text += testing::BbdepLine("SER", phi, psi, 1, 0, 0.6, -65.0, 0.0);
        text += testing::BbdepLine("SER", phi, psi, 2, 0, 0.4, 180.0, 0.0);
        text += testing::BbdepLine("LEU", phi, psi, 2, 1, 1.0, 180.0, 65.0);
      }
    }
    WriteAndReadLibrary(path, text);
  }

 private:
  std::unique_ptr<Chain> chain_;
  double minFromSecond_ = 1e9;
};

const Residue* Serine(Chain* chain) { return chain->FindResidue(37); }

// Every test starts and ends without libraries or packer state, whatever
// ran before.
class GreedyBuild : public testing::SideChainState {};

unsigned FilledSlots(uint32_t residueIndex) {
  unsigned n = 0;
  for (const Residue* c : Graph().candidates.Slots(residueIndex)) n += c != nullptr;
  return n;
}

TEST_F(GreedyBuild, AClashOfExactlyTheLimitIsRefusedAndFreed) {
  SerineFixture fixture;
  ASSERT_TRUE(fixture.chain()) << "cannot read examples/1hpv_A.pdb";
  ASSERT_GT(fixture.minFromSecond(), 3.1);
  TempDir dir;
  SerineFixture::LoadLibrary(dir);
  GreedyBuildRotamers(fixture.chain(), -1000, 1000, nullptr);
  const Residue* ser = Serine(fixture.chain());
  unsigned first = BbdepFirstRotamer(15, ser->phi, ser->psi);
  EXPECT_EQ(static_cast<unsigned>(ser->rotamerNumber), first + 1);
  EXPECT_EQ(ser->packerIndex, 1);
  // Only the accepted candidate is left; the one at 50.0 was freed.
  EXPECT_EQ(FilledSlots(ser->index), 1u);
  const Residue* kept = Graph().candidates.Slots(ser->index)[0];
  EXPECT_DOUBLE_EQ(kept->clashEnergy, 0.0);
}

TEST_F(GreedyBuild, AReferenceRotamerInTheSameBinsIsTriedFirst) {
  SerineFixture fixture;
  ASSERT_TRUE(fixture.chain()) << "cannot read examples/1hpv_A.pdb";
  TempDir dir;
  SerineFixture::LoadLibrary(dir);
  constexpr ResidueType kSer = 15, kLeu = 9;
  struct Case {
    const char* name;
    ResidueType type;  // of the reference residue
    int offset;        // reference rotamer: first record + offset, or none
    int32_t position;  // library position of the chosen rotamer
    double phiShift;   // degrees added to the reference's torsions
    double psiShift;
  };
  // The leucine record (offset 2) would be accepted at once: it is ignored
  // for a leucine of the reference, and for a serine that names it.
  for (const Case& c :
       {Case{"reference rotamer", kSer, 1, 0, 0, 0}, Case{"reference 0 ignored", kSer, -1, 1, 0, 0},
        Case{"reference residue of another type ignored", kLeu, 2, 1, 0, 0},
        Case{"record of another type ignored", kSer, 2, 1, 0, 0},
        Case{"reference in another phi bin ignored", kSer, 1, 1, 20, 0},
        Case{"reference in another psi bin ignored", kSer, 1, 1, 0, 20}}) {
    SCOPED_TRACE(c.name);
    SerineFixture fresh;
    SerineFixture reference;
    reference.chain()->ComputeTorsions();
    Residue* ref = reference.chain()->FindResidue(37);
    ref->residueType = c.type;
    unsigned first = BbdepFirstRotamer(kSer, ref->phi, ref->psi);
    ASSERT_EQ(BbdepRotamer(first + 2)->type, kLeu);
    ref->rotamerNumber = c.offset < 0 ? 0 : static_cast<int32_t>(first + c.offset);
    ref->phi += c.phiShift * kDegree;
    ref->psi += c.psiShift * kDegree;
    GreedyBuildRotamers(fresh.chain(), -1000, 1000, reference.chain());
    const Residue* ser = Serine(fresh.chain());
    EXPECT_EQ(static_cast<unsigned>(ser->rotamerNumber), first + 1);
    EXPECT_EQ(ser->packerIndex, c.position);
  }
}

// The serine backbone, then residue 39: carbons that make every serine
// rotamer clash. For chi1 -65, 180 and 60 they lie 2.0 A out from OG along
// CB-OG (inside the C-O hard core of 2.5587 A, and over 3.9 A from the other
// rotamers' OG): 7, 6 and 5 of them; 180 and 60 also have one carbon 2.829 A
// out, on the ramp: (1 - 2.829 / 3.1) 57.272 = 5.007. So the clash energies
// are about 70, 65 and 55. Each rotamer's carbons follow those of the one
// before, the ramp carbon last: scored with an early stop at 50.0, the 180
// rotamer stops at 60, before its ramp carbon.
class ClashingSerine {
 public:
  static constexpr double kChi1[3] = {-65.0, 180.0, 60.0};

  ClashingSerine() : chain_(SerineBackbone()) {
    if (!chain_) return;
    static const char* names[] = {" CB ", " CG ", " CD ", " CE ", " CZ ", " CH ", " CD1",
                                  " CD2", " CE1", " CE2", " CE3", " CZ2", " CZ3", " CH2",
                                  " CG1", " CG2", " CH1", " CZ1", " CB1", " CB2"};
    const int hard[3] = {7, 6, 5};
    const bool ramp[3] = {false, true, true};
    const double spread[7][2] = {{0, 0},     {0.25, 0},   {-0.25, 0}, {0, 0.25},
                                 {0, -0.25}, {0.18, 0.18}, {-0.18, -0.18}};
    double cb[3];
    for (const Atom* a = chain_->firstAtom; a; a = a->next) {
      if (a->resSeq == 37 && std::string(a->name) == " CB ") std::copy(a->coord, a->coord + 3, cb);
    }
    int next = 0;
    for (int r = 0; r < 3; ++r) {
      SerineOxygen(chain_.get(), kChi1[r], og_[r]);
      double w[3], u[3], v[3];
      for (int k = 0; k < 3; ++k) w[k] = og_[r][k] - cb[k];
      Normalise(w);
      Perpendiculars(w, u, v);
      for (int i = 0; i < hard[r] + (ramp[r] ? 1 : 0); ++i) {
        const bool onRamp = i == hard[r];
        double d[3], p[3];
        for (int k = 0; k < 3; ++k) {
          d[k] = w[k] + (onRamp ? 0.0 : spread[i][0] * u[k] + spread[i][1] * v[k]);
        }
        Normalise(d);
        for (int k = 0; k < 3; ++k) p[k] = og_[r][k] + (onRamp ? 2.829 : 2.0) * d[k];
        chain_->AppendAtom(new Atom(p, names[next++], "LEU", 39, ' '));
      }
    }
  }

  Chain* chain() { return chain_.get(); }

  // Clash energy of rotamer r's OG with the carbons of residue 39, summed
  // here: C-O contact distance 1.7 + 1.4, 10 inside 0.8254 of it.
  double Clash(int r) const {
    const double d0 = 3.1;
    double e = 0.0;
    for (const Atom* a = chain_->firstAtom; a; a = a->next) {
      if (a->resSeq != 39) continue;
      const double d = Distance(og_[r], a->coord);
      if (d < 0.8254 * d0) {
        e += 10.0;
      } else if (d <= d0) {
        e += (1.0 - d / d0) * 57.272;
      }
    }
    return e;
  }

  // The three rotamers in every cell with these probabilities, as text or
  // as raw records (whose probabilities stay doubles).
  static void LoadLibrary(const TempDir& dir, const double probability[3], bool raw) {
    std::string bytes;
    for (int phi = -180; phi < 180; phi += 10) {
      for (int psi = -180; psi < 180; psi += 10) {
        for (int r = 0; r < 3; ++r) {
          if (!raw) {
            bytes += testing::BbdepLine("SER", phi, psi, r + 1, 0, probability[r], kChi1[r], 0.0);
            continue;
          }
          testing::RawRecord record;
          record.type = 15;
          record.phi = phi * kDegree;
          record.psi = psi * kDegree;
          record.bins[0] = static_cast<int16_t>(r + 1);
          record.values[0] = probability[r];
          record.values[3] = kChi1[r] * kDegree;
          bytes += testing::EncodeRaw(record);
        }
      }
    }
    WriteAndReadLibrary(dir.File(raw ? "clash.bin" : "clash.lib"), bytes);
  }

 private:
  std::unique_ptr<Chain> chain_;
  double og_[3][3];
};

// -3 ln(p / p0): the rotamer energy of a record against the first of its
// category, as single-precision text probabilities give it.
double RelativeEnergy(double p, double p0, bool raw) {
  if (!raw) {
    p = static_cast<float>(p);
    p0 = static_cast<float>(p0);
  }
  return -3.0 * std::log(p / p0);
}

// When every rotamer clashes, rotamers are built in library order until the
// probabilities of those rejected pass 0.7 (a sum of exactly 0.7 goes on),
// and the least bad of those built, scored in full, is applied.
TEST_F(GreedyBuild, AllRotamersClashingGiveTheLeastBadOfThoseTried) {
  ClashingSerine probe;
  ASSERT_TRUE(probe.chain()) << "cannot read examples/1hpv_A.pdb";
  for (int r = 0; r < 3; ++r) ASSERT_GT(probe.Clash(r), 50.0) << r;
  struct Case {
    const char* name;
    double probability[3];
    bool raw;
    bool reference;  // rotamer 0 offered by a reference chain
    int chosen;      // rotamer applied
    int32_t slot;    // its library position
  };
  // Worked by hand: 0.4 + 0.4 passes 0.7, so 60 is never tried; 0.7 alone
  // does not pass it, 0.7 + 0.2 does; a reference rotamer that clashes adds
  // its probability first. In each case 180 is the least bad tried, and 60
  // would beat it (the case checks below make sure of that), the others not.
  const Case cases[] = {
      {"text probabilities", {0.4, 0.4, 0.2}, false, false, 1, 1},
      {"a sum of exactly 0.7 goes on", {0.7, 0.2, 0.1}, true, false, 1, 1},
      {"a clashing reference rotamer counts", {0.4, 0.4, 0.2}, false, true, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ClashingSerine::LoadLibrary(dir, c.probability, c.raw);
    ClashingSerine fresh;
    double packing[3];
    for (int r = 0; r < 3; ++r) {
      packing[r] = fresh.Clash(r) + RelativeEnergy(c.probability[r], c.probability[0], c.raw);
    }
    ASSERT_LT(packing[2], packing[1]);
    ASSERT_LT(packing[1], packing[0]);
    ClashingSerine reference;
    reference.chain()->ComputeTorsions();
    Residue* ref = reference.chain()->FindResidue(37);
    const unsigned first = BbdepFirstRotamer(15, ref->phi, ref->psi);
    ASSERT_GT(first, 0u);
    ref->rotamerNumber = c.reference ? static_cast<int32_t>(first) : 0;
    GreedyBuildRotamers(fresh.chain(), -1000, 1000, reference.chain());
    const Residue* ser = Serine(fresh.chain());
    EXPECT_EQ(static_cast<unsigned>(ser->rotamerNumber), first + c.chosen);
    EXPECT_EQ(ser->packerIndex, c.slot);
    // Only the one applied is left, with its full clash energy.
    ASSERT_EQ(FilledSlots(ser->index), 1u);
    const Residue* kept = Graph().candidates.Slots(ser->index)[0];
    EXPECT_NEAR(kept->clashEnergy, fresh.Clash(c.chosen), 1e-9);
    EXPECT_NEAR(kept->packerEnergy, packing[c.chosen], 1e-6);
  }
}

TEST_F(GreedyBuild, AReferenceChainShorterThanTheChainIsReadOnlyWhereItHasResidues) {
  SerineFixture fixture;
  ASSERT_TRUE(fixture.chain()) << "cannot read examples/1hpv_A.pdb";
  TempDir dir;
  SerineFixture::LoadLibrary(dir);
  // One residue only: the serine's index lies beyond it.
  Chain reference;
  reference.AppendAtom(new Atom(0, 0, 0, " CA ", "GLY", 36, ' '));
  GreedyBuildRotamers(fixture.chain(), -1000, 1000, &reference);
  EXPECT_EQ(Serine(fixture.chain())->packerIndex, 1);
}

TEST_F(GreedyBuild, APartialRangeLeavesTheRestAlone) {
  auto chain = testing::ReadAtomRecords(testing::ExampleFile("1hpv_A.pdb"));
  ASSERT_TRUE(chain) << "cannot read examples/1hpv_A.pdb";
  TempDir dir;
  SerineFixture::LoadLibrary(dir);
  // Only SER 37 is in range; the library has no other type.
  unsigned before = chain->atomCount;
  std::string outside;
  for (const Atom* a = chain->firstAtom; a; a = a->next) {
    if (a->resSeq != 37) outside += a->name + std::to_string(a->coord[0]);
  }
  GreedyBuildRotamers(chain.get(), 37, 37, nullptr);
  std::string after;
  for (const Atom* a = chain->firstAtom; a; a = a->next) {
    if (a->resSeq != 37) after += a->name + std::to_string(a->coord[0]);
  }
  EXPECT_EQ(after, outside);
  const Residue* ser = chain->FindResidue(37);
  EXPECT_GT(ser->rotamerNumber, 0);
  // OG kept its place count; the centroid pseudo-atom was added.
  EXPECT_EQ(chain->atomCount, before + 1);
}

// A range of only the first or only the last residue computes that
// residue's torsions from its neighbours: the missing phi of the first is
// taken as -60 degrees, the missing psi of the last as 60.
TEST_F(GreedyBuild, APartialRangeAtAnEndTakesTheMissingTorsionAsDefault) {
  {
    testing::CapturedOutput out(stdout);
    ASSERT_EQ(ReadBbdepRotamerLibrary(testing::SourceFile("data/rotamers/bbdep02.sortlib").c_str(),
                                      1.0, nullptr),
              1);
  }
  for (short number : {1, 99}) {
    SCOPED_TRACE("residue " + std::to_string(number));
    auto chain = testing::ReadAtomRecords(testing::ExampleFile("1hpv_A.pdb"));
    ASSERT_TRUE(chain) << "cannot read examples/1hpv_A.pdb";
    GreedyBuildRotamers(chain.get(), number, number, nullptr);
    const Residue* r = chain->FindResidue(number);
    ASSERT_NE(r, nullptr);
    const double phi = number == 1 ? -60.0 * kDegree : r->phi;
    const double psi = number == 99 ? 60.0 * kDegree : r->psi;
    EXPECT_DOUBLE_EQ(r->phi, phi);
    EXPECT_DOUBLE_EQ(r->psi, psi);
    EXPECT_GT(r->phi, -M_PI);
    EXPECT_LT(r->psi, M_PI);
    // The rotamer applied is one of the cell of those torsions.
    EXPECT_GE(static_cast<unsigned>(r->rotamerNumber), BbdepFirstRotamer(r->residueType, phi, psi));
    EXPECT_LE(static_cast<unsigned>(r->rotamerNumber), BbdepLastRotamer(r->residueType, phi, psi));
  }
}

// A range that holds none of the chain's residues builds nothing and says so.
TEST_F(GreedyBuild, ARangeWithoutResiduesIsAnError) {
  auto chain = testing::ReadAtomRecords(testing::ExampleFile("1hpv_A.pdb"));
  ASSERT_TRUE(chain) << "cannot read examples/1hpv_A.pdb";
  TempDir dir;
  SerineFixture::LoadLibrary(dir);
  const unsigned atoms = chain->atomCount;
  for (auto [first, last] : {std::pair<short, short>{500, 600}, {40, 30}}) {
    SCOPED_TRACE(std::to_string(first) + " to " + std::to_string(last));
    testing::CapturedOutput err(stderr);
    EXPECT_EQ(GreedyBuildRotamers(chain.get(), first, last, nullptr), 0u);
    const std::string expected = "ERROR : No residue numbered " + std::to_string(first) + " to " +
                                 std::to_string(last) + ": side chains not built\n";
    EXPECT_EQ(err.Release(), expected);
    EXPECT_EQ(chain->atomCount, atoms);
  }
}

}  // namespace
}  // namespace pelorvaine
