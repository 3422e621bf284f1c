// Side-chain packing of real chains with the bundled rotamer library: the
// exact packer and the greedy build, their processor time and energy, the
// residues the reduction resolved before stack resolution, and the chi1 and
// chi1+2 agreement (within 40 degrees) with the crystal side chains.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pdb/chain.h"
#include "pdb/containers.h"
#include "pdb/pdb_reader.h"
#include "sidechain/greedy_build.h"
#include "sidechain/packer.h"
#include "sidechain/packer_graph.h"
#include "sidechain/rotamer_library.h"
#include "support/geometry.h"
#include "support/logger.h"

using namespace pelorvaine;

namespace {

// Limits only the corpus part: ChainPaths puts two fixed entries in front, so at most 22 chains
// are benchmarked.
constexpr unsigned kCorpusChains = 20;

std::string DataDir() { return std::string(PELORVAINE_DATA_DIR) + "/"; }

std::vector<std::string> ChainPaths() {
  std::vector<std::string> paths = {DataDir() + "pdb-entries/1hpv_A.pdb",
                                    DataDir() + "pdb-entries/1tii_D.pdb"};
  std::vector<std::string> corpus;
  for (const auto& e : std::filesystem::directory_iterator(DataDir() + "pdb-corpus")) {
    if (e.path().extension() == ".gz") corpus.push_back(e.path().string());
  }
  // Directory iteration has no specified order, so sorting before the cut makes every run over the
  // same directory pick the same 20 files.
  std::sort(corpus.begin(), corpus.end());
  if (corpus.size() > kCorpusChains) corpus.resize(kCorpusChains);
  paths.insert(paths.end(), corpus.begin(), corpus.end());
  return paths;
}

// The first chain of the file, all atoms, no hydrogens; null when unread.
std::unique_ptr<Chain> ReadFirstChain(const std::string& path) {
  PDB* pdb = nullptr;
  // A return of 0, a null PDB and a PDB without a chain all count as unread. In the last case pdb
  // is set, which is why this path deletes it too; deleting null does nothing.
  if (ReadStructureFile(path.c_str(), pdb, kReadAllAtoms | kReadOneChain, nullptr, 0, 0) == 0 ||
      pdb == nullptr || pdb->firstChain == nullptr) {
    delete pdb;
    return nullptr;
  }
  // The chain is detached before the PDB is deleted so that it outlives it. From here the
  // unique_ptr owns it.
  std::unique_ptr<Chain> chain(pdb->DetachChain(pdb->firstChain));
  delete pdb;
  return chain;
}

// Returns the first atom of the residue whose name matches in full, blanks included, or null: "CA"
// would not find " CA ".
const Atom* Named(const Residue& r, const char* name) {
  for (const Atom* a = r.firstAtom; a; a = a->next) {
    if (std::string(a->name) == name) return a;
    // The next links can lead on past this residue, so the walk ends at lastAtom; otherwise it
    // could return an atom of a neighbour.
    if (a == r.lastAtom) break;
  }
  return nullptr;
}

// The atoms that define chi1 and chi2 beyond N, CA and CB, by type.
struct ChiAtoms {
  const char* gamma;
  const char* delta;  // null without chi2
  bool symmetric;     // chi2 equal under a 180-degree flip
};
// Keyed by residueType. Types 0 and 5 have no entry, so Chis gives NAN for both of their angles
// and Compare leaves them out. The map is built once, on the first call.
const std::map<int, ChiAtoms>& ChiTable() {
  static const std::map<int, ChiAtoms> table = {
      {1, {" SG ", nullptr, false}},  {2, {" CG ", " OD1", true}},
      {3, {" CG ", " CD ", false}},   {4, {" CG ", " CD1", true}},
      {6, {" CG ", " ND1", false}},   {7, {" CG1", " CD1", false}},
      {8, {" CG ", " CD ", false}},   {9, {" CG ", " CD1", false}},
      {10, {" CG ", " SD ", false}},  {11, {" CG ", " OD1", false}},
      {12, {" CG ", " CD ", false}},  {13, {" CG ", " CD ", false}},
      {14, {" CG ", " CD ", false}},  {15, {" OG ", nullptr, false}},
      {16, {" OG1", nullptr, false}}, {17, {" CG1", nullptr, false}},
      {18, {" CG ", " CD1", false}},  {19, {" CG ", " CD1", true}},
  };
  return table;
}

// chi1 and chi2 in degrees (NAN where undefined).
std::pair<double, double> Chis(const Residue& r) {
  auto it = ChiTable().find(r.residueType);
  if (it == ChiTable().end()) return {NAN, NAN};
  const Atom* n = Named(r, " N  ");
  const Atom* ca = Named(r, " CA ");
  const Atom* cb = Named(r, " CB ");
  const Atom* g = Named(r, it->second.gamma);
  // Without any one of these four atoms both angles are given up, even where chi2 alone could
  // still be measured.
  if (!n || !ca || !cb || !g) return {NAN, NAN};
  double chi1 = DihedralAngleDegrees(n->coord, ca->coord, cb->coord, g->coord);
  const Atom* d = it->second.delta ? Named(r, it->second.delta) : nullptr;
  double chi2 = d ? DihedralAngleDegrees(ca->coord, cb->coord, g->coord, d->coord) : NAN;
  return {chi1, chi2};
}

// The remainder by 360 brings the difference into -180 .. 180, so 170 and -170 differ by 20 and
// not 340. For a symmetric group the flipped angle is tried too: 90 against -80 gives 170 directly
// but 10 after the flip, and the smaller one counts.
double AngleGap(double a, double b, bool symmetric) {
  double d = std::fabs(std::remainder(a - b, 360.0));
  if (symmetric) d = std::min(d, std::fabs(std::remainder(a - b + 180.0, 360.0)));
  return d;
}

// chi1 counts the residues where both chains have the angle and chi1Right those that agree. chi12
// and chi12Right do the same where both also have chi2, so chi12 never exceeds chi1.
struct Agreement {
  unsigned chi1 = 0, chi1Right = 0, chi12 = 0, chi12Right = 0;
};

// Agreement of the packed chain's chis with the crystal ones, residue by
// residue (both chains have the same residues in the same order).
Agreement Compare(Chain& crystal, Chain& packed) {
  Agreement a;
  crystal.AssignResidues(true, true);
  packed.AssignResidues(true, true);
  for (uint32_t i = 0; i < crystal.residueCount && i < packed.residueCount; ++i) {
    auto x = Chis(crystal.residues[i]);
    auto y = Chis(packed.residues[i]);
    // A residue that lacks chi1 in either chain leaves the counts altogether, so it does not lower
    // the percentage.
    if (std::isnan(x.first) || std::isnan(y.first)) continue;
    bool right1 = AngleGap(x.first, y.first, false) <= 40.0;
    ++a.chi1;
    a.chi1Right += right1;
    if (std::isnan(x.second) || std::isnan(y.second)) continue;
    bool sym = ChiTable().at(crystal.residues[i].residueType).symmetric;
    ++a.chi12;
    // chi1+2 is right only when chi1 is right too: gaps of 50 and 10 degrees count as wrong.
    a.chi12Right += right1 && AngleGap(x.second, y.second, sym) <= 40.0;
  }
  return a;
}

std::vector<int32_t> RotamerNumbers(Chain& chain) {
  chain.AssignResidues(true, true);
  std::vector<int32_t> numbers;
  for (uint32_t i = 0; i < chain.residueCount; ++i)
    numbers.push_back(chain.residues[i].rotamerNumber);
  return numbers;
}

// The exact packer's objective for a choice of rotamer numbers, from the
// candidates of the last exact run: self energies plus pair energies. A
// choice the screen left out counts its greedy self energy.
double Objective(const std::vector<int32_t>& numbers, const std::vector<double>& fallback) {
  PackerGraph& g = Graph();
  std::vector<const Residue*> chosen(numbers.size(), nullptr);
  double total = 0.0;
  for (uint32_t i = 0; i < numbers.size() && i < g.candidates.Size(); ++i) {
    // Slots can be null and are passed over. When no remaining candidate has the wanted number,
    // chosen[i] stays null and the residue enters with fallback[i], or with 0.0 beyond the end of
    // fallback.
    for (const Residue* c : g.candidates.Slots(i)) {
      if (c != nullptr && c->rotamerNumber == numbers[i]) chosen[i] = c;
    }
    total += chosen[i] ? chosen[i]->packerEnergy : (i < fallback.size() ? fallback[i] : 0.0);
  }
  for (uint32_t i = 0; i < chosen.size(); ++i) {
    // Starting j at i + 1 counts each pair once, so 4 residues give 6 pairs. A residue without a
    // chosen candidate adds no pair energy.
    for (uint32_t j = i + 1; j < chosen.size(); ++j) {
      if (chosen[i] && chosen[j]) total += CandidatePairEnergy(chosen[i], chosen[j]);
    }
  }
  return total;
}

// Sums over all chains that ran: BM_PackChain adds to them and main prints them at the end.
Agreement totalExact, totalGreedy;

void Add(Agreement& sum, const Agreement& a) {
  sum.chi1 += a.chi1;
  sum.chi1Right += a.chi1Right;
  sum.chi12 += a.chi12;
  sum.chi12Right += a.chi12Right;
}

double Percent(unsigned right, unsigned n) { return n ? 100.0 * right / n : 0.0; }

void BM_PackChain(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    // Three separate reads, because each packer works on the chain it is given and the crystal
    // copy must keep its side chains as the reference.
    auto crystal = ReadFirstChain(path);
    auto greedyChain = ReadFirstChain(path);
    auto chain = ReadFirstChain(path);
    if (!crystal || !greedyChain || !chain) {
      state.SkipWithError("chain not read");
      return;
    }
    // The processor time is taken around the packer call alone. The benchmark's own time also
    // covers reading and comparing, which lie inside the loop.
    double t = ProcessorSeconds();
    GreedyBuildRotamers(greedyChain.get(), -30000, 30000, nullptr);
    double greedyTime = ProcessorSeconds() - t;
    // The first non-null candidate of each residue supplies its greedy self energy. This has to be
    // read before PackSideChains runs, because Graph() is shared and Objective later expects the
    // exact run's candidates there.
    std::vector<double> greedySelf;
    for (uint32_t i = 0; i < greedyChain->residueCount; ++i) {
      const Residue* c = nullptr;
      if (i < Graph().candidates.Size()) {
        for (const Residue* s : Graph().candidates.Slots(i)) c = c ? c : s;
      }
      greedySelf.push_back(c ? c->packerEnergy : 0.0);
    }
    std::vector<int32_t> greedy = RotamerNumbers(*greedyChain);

    t = ProcessorSeconds();
    PackSideChains(chain.get(), 0, 0);
    double exactTime = ProcessorSeconds() - t;
    const PackingReport& report = LastPackingReport();
    std::vector<int32_t> exact = RotamerNumbers(*chain);
    Agreement e = Compare(*crystal, *chain);
    Agreement g = Compare(*crystal, *greedyChain);
    Add(totalExact, e);
    Add(totalGreedy, g);
    state.counters["residues"] = chain->residueCount;
    state.counters["cpu_s"] = exactTime;
    // Both choices are scored after the exact run and on its candidates, so the two energies are
    // comparable. Without an exact result they are reported as NAN.
    state.counters["energy"] = report.exact ? Objective(exact, greedySelf) : NAN;
    state.counters["exact"] = report.exact;
    state.counters["reduced"] = report.residuesReduced;
    state.counters["greedy_s"] = greedyTime;
    state.counters["greedy_energy"] = report.exact ? Objective(greedy, greedySelf) : NAN;
    state.counters["chi1_%"] = Percent(e.chi1Right, e.chi1);
    state.counters["chi12_%"] = Percent(e.chi12Right, e.chi12);
    state.counters["greedy_chi1_%"] = Percent(g.chi1Right, g.chi1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  SetVerbosity(0);
  std::string library = std::string(PELORVAINE_SOURCE_DIR) + "/data/rotamers/bbdep02.sortlib";
  // The run ends only when the read fails and the library is also reported missing; a failed read
  // alone does not stop it.
  if (!ReadBbdepRotamerLibrary(library.c_str(), 1.01, nullptr) && RotamerLibraryMissing(true)) {
    std::fprintf(stderr, "cannot read %s\n", library.c_str());
    return 1;
  }
  for (const std::string& path : ChainPaths()) {
    std::string name = std::filesystem::path(path).filename().string();
    // Each chain is a benchmark of its own, so a name filter can select it. The single iteration
    // keeps the framework from repeating a chain, which would add it to the totals again.
    benchmark::RegisterBenchmark(("PackChain/" + name).c_str(), BM_PackChain, path)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::printf(
      "All chains: exact chi1 %.1f%% (%u), chi1+2 %.1f%% (%u); greedy chi1 %.1f%%, "
      "chi1+2 %.1f%%\n",
      Percent(totalExact.chi1Right, totalExact.chi1), totalExact.chi1,
      Percent(totalExact.chi12Right, totalExact.chi12), totalExact.chi12,
      Percent(totalGreedy.chi1Right, totalGreedy.chi1),
      Percent(totalGreedy.chi12Right, totalGreedy.chi12));
  benchmark::Shutdown();
  return 0;
}
