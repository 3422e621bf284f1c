// Greedy build: a clash of exactly the limit is refused and freed, later
// rotamers are tried in library order, and a reference rotamer goes first.
#include "sidechain/greedy_build.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "pdb/chain.h"
#include "sidechain/packer_graph.h"
#include "sidechain/rotamer_library.h"
#include "support/placement.h"
#include "tests/sidechain/rotamer_fixtures.h"
#include "tests/sidechain/side_chain_state.h"
#include "tests/support/captured_output.h"
#include "tests/test_support.h"

namespace pelorvaine {
namespace {

using testing::TempDir;

constexpr double kDegree = M_PI / 180.0;

// Residues 36 to 38 of 1hpv_A (36 and 38 as glycines, 37 the serine with
// N, CA, C, O and CB), then residue 39: five carbons 1.2 A from where the
// first library rotamer puts OG, on the side away from the second, so that
// the first scores exactly 5 x 10.0 = 50.0 and the second 0.0.
class SerineFixture {
 public:
  SerineFixture() {
    auto source = testing::ReadAtomRecords(testing::ExampleFile("1hpv_A.pdb"));
    if (!source) return;
    chain_ = std::make_unique<Chain>();
    const Atom* n = nullptr;
    const Atom* ca = nullptr;
    const Atom* cb = nullptr;
    for (const Atom* a = source->firstAtom; a; a = a->next) {
      std::string name = a->name;
      bool backbone = name == " N  " || name == " CA " || name == " C  " || name == " O  ";
      if (a->resSeq < 36 || a->resSeq > 38) continue;
      if (a->resSeq == 37 && (backbone || name == " CB ")) {
        Atom* copy = new Atom(a->coord, a->name, "SER", a->resSeq, ' ');
        chain_->AppendAtom(copy);
        if (name == " N  ") n = copy;
        if (name == " CA ") ca = copy;
        if (name == " CB ") cb = copy;
      } else if (a->resSeq != 37 && backbone) {
        chain_->AppendAtom(new Atom(a->coord, a->name, "GLY", a->resSeq, ' '));
      }
    }
    double og1[3], og2[3];
    PlaceAtomByTorsion(n->coord, ca->coord, cb->coord, 1.42, 110.1 * kDegree, -65.0 * kDegree, og1);
    PlaceAtomByTorsion(n->coord, ca->coord, cb->coord, 1.42, 110.1 * kDegree, 180.0 * kDegree, og2);
    double w[3], u[3], v[3];
    for (int k = 0; k < 3; ++k) w[k] = og1[k] - og2[k];
    Normalise(w);
    double any[3] = {w[1], -w[0], 0.3};
    Cross(w, any, u);
    Normalise(u);
    Cross(w, u, v);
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
    testing::WritePlain(path, text);
    testing::CapturedOutput out(stdout);
    testing::CapturedOutput err(stderr);
    ReadBbdepRotamerLibrary(path.c_str(), 1.01, nullptr);
  }

 private:
  static void Normalise(double* x) {
    double n = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    for (int k = 0; k < 3; ++k) x[k] /= n;
  }
  static void Cross(const double* a, const double* b, double* c) {
    c[0] = a[1] * b[2] - a[2] * b[1];
    c[1] = a[2] * b[0] - a[0] * b[2];
    c[2] = a[0] * b[1] - a[1] * b[0];
  }
  static double Distance(const double* a, const double* b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
  }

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
  };
  // The leucine record (offset 2) would be accepted at once: it is ignored
  // for a leucine of the reference, and for a serine that names it.
  for (const Case& c :
       {Case{"reference rotamer", kSer, 1, 0}, Case{"reference 0 ignored", kSer, -1, 1},
        Case{"reference residue of another type ignored", kLeu, 2, 1},
        Case{"record of another type ignored", kSer, 2, 1}}) {
    SCOPED_TRACE(c.name);
    SerineFixture fresh;
    SerineFixture reference;
    reference.chain()->ComputeTorsions();
    Residue* ref = reference.chain()->FindResidue(37);
    ref->residueType = c.type;
    unsigned first = BbdepFirstRotamer(kSer, ref->phi, ref->psi);
    ASSERT_EQ(BbdepRotamer(first + 2)->type, kLeu);
    ref->rotamerNumber = c.offset < 0 ? 0 : static_cast<int32_t>(first + c.offset);
    GreedyBuildRotamers(fresh.chain(), -1000, 1000, reference.chain());
    const Residue* ser = Serine(fresh.chain());
    EXPECT_EQ(static_cast<unsigned>(ser->rotamerNumber), first + 1);
    EXPECT_EQ(ser->packerIndex, c.position);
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
