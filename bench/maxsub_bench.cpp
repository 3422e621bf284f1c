// Speed of the MaxSub search on real model pairs: the all-against-all
// MaxSub kind over the first 60 models of CASP10 target T0644.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "compare/engine_context.h"
#include "compare/maxsub_search.h"
#include "compare/residue_mapping.h"
#include "pdb/chain.h"
#include "pdb/pdb_reader.h"

using namespace pelorvaine;

namespace {

constexpr unsigned kModels = 60;

std::vector<std::string> ModelPaths(unsigned count) {
  const std::string dir = std::string(PELORVAINE_DATA_DIR) + "/";
  std::vector<std::string> paths;
  std::FILE* f = std::fopen((dir + "casp10-T0644.list").c_str(), "r");
  if (f == nullptr) return paths;
  char line[512];
  while (paths.size() < count && std::fgets(line, sizeof line, f) != nullptr) {
    std::string name(line);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    if (!name.empty()) paths.push_back(dir + "casp10-T0644/" + name);
  }
  std::fclose(f);
  return paths;
}

// The options the driver installs for an all-against-all MaxSub run.
void InstallRunOptions() {
  MaxSubOptions options = DefaultRunOptions();
  // As with -R, which keeps every solution's pairs.
  options.keepPairLists = true;
  SetMaxSubOptions(options);
  SetEngineLevel(1);
}

struct Models {
  std::vector<std::unique_ptr<Chain>> chains;
  std::vector<PositionArray> records;
};

bool ReadModels(Models& m, unsigned count = kModels) {
  for (const std::string& path : ModelPaths(count)) {
    Chain* chain = nullptr;
    if (ReadChainFile(path.c_str(), chain, kReadModelCalpha, nullptr, 0, 1) == 0 || chain == nullptr) return false;
    m.chains.emplace_back(chain);
    PositionArray r = ExtractPositions(*chain, 0);
    StoreResidueNameCodes(*chain, r, 0);
    m.records.push_back(std::move(r));
  }
  return m.chains.size() == count;
}

// Every unordered pair once, model i as experiment; returns the pairs done.
unsigned long AllPairs(Models& m) {
  unsigned long pairs = 0;
  for (unsigned i = 1; i < m.records.size(); ++i) {
    for (unsigned j = i; j-- > 0;) {
      unsigned mapped = 0, total = 0;
      double gRmsd = 0.0, rmsd = 0.0, tm = 0.0, msi = 0.0;
      const double s = MaxSubSolutions(m.records[i].data(), m.records[i].count, m.records[j].data(),
                                       m.records[j].count, &mapped, &gRmsd, &rmsd, &total, &tm, &msi);
      benchmark::DoNotOptimize(s);
      ++pairs;
    }
  }
  return pairs;
}

void BM_MaxSubAllPairs(benchmark::State& state) {
  InstallRunOptions();
  Models m;
  if (!ReadModels(m, static_cast<unsigned>(state.range(0)))) {
    state.SkipWithError("casp10-T0644 models not found");
    return;
  }
  unsigned long pairs = 0;
  for (auto _ : state) pairs += AllPairs(m);
  state.counters["pairs_per_second"] = benchmark::Counter(static_cast<double>(pairs), benchmark::Counter::kIsRate);
}
// The 60-model run of the target, and a 20-model one for profiling.
BENCHMARK(BM_MaxSubAllPairs)->Arg(kModels)->Arg(20)->Unit(benchmark::kMillisecond);

// The same with the reading and extraction of the 60 models in every round.
void BM_MaxSubAllPairsWithReading(benchmark::State& state) {
  InstallRunOptions();
  unsigned long pairs = 0;
  for (auto _ : state) {
    Models m;
    if (!ReadModels(m)) {
      state.SkipWithError("casp10-T0644 models not found");
      return;
    }
    pairs += AllPairs(m);
  }
  state.counters["pairs_per_second"] = benchmark::Counter(static_cast<double>(pairs), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MaxSubAllPairsWithReading)->Unit(benchmark::kMillisecond);

// Reading and extraction alone.
void BM_ReadModels(benchmark::State& state) {
  InstallRunOptions();
  for (auto _ : state) {
    Models m;
    if (!ReadModels(m)) {
      state.SkipWithError("casp10-T0644 models not found");
      return;
    }
  }
}
BENCHMARK(BM_ReadModels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
