// End-to-end tests of the list and file modes: the built tool runs in a
// temporary directory on list files of absolute paths.
#include "tool/list_modes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/compare/reference_fit.h"
#include "tests/tool/tool_run.h"

namespace pelorvaine {
namespace {

using testing::RunTool;
using testing::TempDir;
using testing::Transcript;
using pelorvaine::testing::ReadCalphaPoints;
using pelorvaine::testing::ReferenceFit;

std::string Data(const std::string& relative) {
  return pelorvaine::testing::DataPath(relative);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines from the first that contains `from` up to the end.
std::string From(const std::string& text, const std::string& from) {
  const std::size_t at = text.find(from);
  return at == std::string::npos ? std::string() : text.substr(at);
}

// Runs of the tool in a fresh directory, with list files written there.
class ListRuns : public ::testing::Test {
 protected:
  // A list file of absolute paths in the run directory.
  std::string WriteList(const std::string& name, const std::vector<std::string>& paths) {
    std::ofstream out(dir_.File(name));
    for (const std::string& p : paths) out << p << "\n";
    return name;
  }
  Transcript Run(const std::vector<std::string>& args) { return RunTool(args, dir_.path()); }

  TempDir dir_;
};

// Runs on the real model sets of the shared data folder.
class ListModes : public ListRuns {
 protected:
  void SetUp() override {
    if (!std::ifstream(Data("nmr-1ni7.list")))
      GTEST_SKIP() << "shared data folder not found at " << PELORVAINE_DATA_DIR;
  }

  std::string NmrList() {
    std::vector<std::string> paths;
    std::ifstream in(Data("nmr-1ni7.list"));
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) paths.push_back(Data("nmr-1ni7/" + line));
    return WriteList("nmr.list", paths);
  }
  std::vector<std::string> Subunits(const std::string& letters) {
    std::vector<std::string> paths;
    for (char c : letters) paths.push_back(Data(std::string("pdb-entries/1tii_") + c + ".pdb"));
    return paths;
  }
};

// "N. ref vs. model   RMSD= x ..." lines of a one-against-list RMSD run.
struct RowLine {
  int rank;
  std::string model;
  double value;
};

std::vector<RowLine> RowLines(const std::string& out, const std::string& key) {
  std::vector<RowLine> rows;
  const std::regex row("INFO  : +([0-9]+)\\. \\S+ vs\\. (\\S+) +.*?" + key + "= *([0-9.]+)");
  for (const std::string& line : Lines(out)) {
    std::smatch m;
    if (std::regex_search(line, m, row)) rows.push_back({std::stoi(m[1]), m[2], std::stod(m[3])});
  }
  return rows;
}

TEST_F(ListModes, OneAgainstListRmsdRanksBestLast) {
  const std::string reference = Data("pdb-entries/1tii_D.pdb");
  const std::string list = WriteList("four.list", Subunits("EFGH"));
  const Transcript t = Run({"-e", reference, "-l", list, "-rmsd"});
  ASSERT_EQ(t.status, 0) << t.err;
  EXPECT_NE(t.out.find("INFO  : Successfully read 4 PDB structures"), std::string::npos);
  EXPECT_NE(t.out.find("INFO  : Processing PDB " + reference + " vs. List four.list"),
            std::string::npos);
  const std::vector<RowLine> rows = RowLines(t.out, "RMSD");
  ASSERT_EQ(rows.size(), 4u);
  const auto referencePoints = ReadCalphaPoints(reference);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    EXPECT_EQ(rows[k].rank, static_cast<int>(4 - k));
    // The printed RMSD (3 decimals) is that of a direct fit of the C-alphas.
    EXPECT_NEAR(rows[k].value, ReferenceFit(referencePoints, ReadCalphaPoints(rows[k].model), true),
                6e-4)
        << rows[k].model;
    if (k > 0) {
      EXPECT_LE(rows[k].value, rows[k - 1].value);
    }
  }
}

TEST_F(ListModes, OneAgainstListNoSortKeepsListOrder) {
  const std::vector<std::string> models = Subunits("EFGH");
  const std::string list = WriteList("four.list", models);
  const Transcript t =
      Run({"-e", Data("pdb-entries/1tii_D.pdb"), "-l", list, "-nosort", "-super", "2"});
  ASSERT_EQ(t.status, 0) << t.err;
  const std::vector<RowLine> rows = RowLines(t.out, "TM");
  ASSERT_EQ(rows.size(), 4u);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    EXPECT_EQ(rows[k].model, models[k]);
    EXPECT_EQ(rows[k].rank, static_cast<int>(4 - k));
  }
  // The two rows of rank 1 and 2, the last two models of the list, go to
  // the script: echo lines best first, the models in printing order.
  const std::string script = testing::ReadWholeFile(dir_.File("super.rsm"));
  struct stat info;
  ASSERT_EQ(stat(dir_.File("super.rsm").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  EXPECT_EQ(script.rfind("#!/usr/bin/rasmol -script\n", 0), 0u);
  EXPECT_NE(script.find("echo Chain 'A' - Prediction : " + models[3] + "   ("), std::string::npos);
  EXPECT_NE(script.find("echo Chain 'B' - Prediction : " + models[2] + "   ("), std::string::npos);
  EXPECT_EQ(script.find("Prediction : " + models[1]), std::string::npos);
  const std::size_t exitAt = script.find("\nexit\n");
  ASSERT_NE(exitAt, std::string::npos);
  const std::size_t chainB = script.find(" B ", exitAt), chainA = script.find(" A ", exitAt);
  ASSERT_NE(chainA, std::string::npos);
  EXPECT_LT(chainB, chainA);
}

TEST_F(ListModes, OneAgainstListGdtOfIdenticalSubunits) {
  const Transcript t = Run(
      {"-e", Data("pdb-entries/1tii_D.pdb"), "-l", WriteList("one.list", Subunits("D")), "-gdt"});
  ASSERT_EQ(t.status, 0) << t.err;
  const std::vector<RowLine> rows = RowLines(t.out, "GDT");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_DOUBLE_EQ(rows[0].value, 100.0);
}

// The groups of every output line that the pattern finds.
std::vector<std::vector<std::string>> Matches(const std::string& out, const std::string& pattern) {
  std::vector<std::vector<std::string>> found;
  const std::regex re(pattern);
  for (const std::string& line : Lines(out)) {
    std::smatch m;
    if (!std::regex_search(line, m, re)) continue;
    std::vector<std::string> groups;
    for (std::size_t k = 1; k < m.size(); ++k) groups.push_back(m[k]);
    found.push_back(groups);
  }
  return found;
}

// "Model i name vs. Model j name" and what follows, of the -L 2 pair lines.
const char kPairLine[] = "Model +([0-9]+) \\S+ +vs\\. Model +([0-9]+) \\S+ +";

TEST_F(ListModes, AllAgainstAllRmsdMatchesIndependentFits) {
  const Transcript t = Run({"-l", NmrList(), "-rmsd", "-L", "2", "-av", "-C", "0"});
  ASSERT_EQ(t.status, 0) << t.err;
  EXPECT_NE(t.out.find("INFO  : All vs. All RMSD"), std::string::npos);
  const auto lines = Matches(t.out, std::string(kPairLine) + "= +([0-9.]+) \\(Pairs= *([0-9]+)");
  ASSERT_EQ(lines.size(), 190u);
  std::vector<std::vector<pelorvaine::testing::Point>> models;
  for (int k = 1; k <= 20; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "nmr-1ni7/model_%02d.pdb", k);
    models.push_back(ReadCalphaPoints(Data(name)));
  }
  double sum = 0.0;
  for (const auto& p : lines) {
    const double expected =
        ReferenceFit(models[std::stoi(p[0]) - 1], models[std::stoi(p[1]) - 1], true);
    EXPECT_NEAR(std::stod(p[2]), expected, 6e-4) << p[0] << " " << p[1];
    EXPECT_EQ(p[3], "149");
    sum += expected;
  }
  char average[96];
  std::snprintf(average, sizeof average,
                "INFO  : All-vs-All average            = %6.3f (count = 190)", sum / 190.0);
  EXPECT_NE(t.out.find(average), std::string::npos) << average;
}

TEST_F(ListModes, AllAgainstAllGdt) {
  const Transcript t = Run({"-l", NmrList(), "-gdt", "-L", "2", "-av"});
  ASSERT_EQ(t.status, 0) << t.err;
  const auto lines = Matches(t.out, std::string(kPairLine) + "GDT= *([0-9.]+)");
  ASSERT_EQ(lines.size(), 190u);
  double sum = 0.0;
  for (const auto& p : lines) {
    const double gdt = std::stod(p[2]);
    EXPECT_GT(gdt, 0.0);
    EXPECT_LE(gdt, 100.0);
    sum += gdt;
  }
  // The average of the printed values, within their rounding.
  const std::regex average("All-vs-All average = +([0-9.]+) \\(count = 190\\)");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(t.out, m, average)) << t.out;
  EXPECT_NEAR(std::stod(m[1]), sum / 190.0, 1e-3);
  EXPECT_NE(t.out.find("Nearest Neighbour clustering"), std::string::npos);
}

TEST_F(ListModes, AllAgainstAllMaxSubJuryAgreesWithPairLines) {
  const Transcript t = Run({"-l", NmrList(), "-L", "2", "-C", "0"});
  ASSERT_EQ(t.status, 0) << t.err;
  const auto lines =
      Matches(t.out, std::string(kPairLine) + "Pairs= *([0-9]+), RMSD= *[0-9.]+, MaxSub=([0-9.]+)");
  ASSERT_EQ(lines.size(), 190u);
  // Identical lengths: both directions hold the same score and pair count,
  // and each model adds its own 149 residues.
  std::map<int, long> jury;
  for (int k = 1; k <= 20; ++k) jury[k] = 149;
  for (const auto& p : lines) {
    const int pairs = std::stoi(p[2]);
    if (pairs > 20 && std::stod(p[3]) > 0.2) {
      jury[std::stoi(p[0])] += pairs;
      jury[std::stoi(p[1])] += pairs;
    }
  }
  const std::regex record("INFO  : +([0-9]+) :  +([0-9]+)  +([0-9]+)       (\\S+)");
  int rank = 0;
  long previous = -1;
  for (const std::string& line :
       Lines(From(t.out, "3Djury (Threshold: >    20 pairs @ > 0.200)"))) {
    std::smatch m;
    if (!std::regex_search(line, m, record)) continue;
    EXPECT_EQ(std::stoi(m[1]), ++rank);
    const long score = std::stol(m[3]);
    EXPECT_EQ(score, jury[std::stoi(m[2])]) << line;
    if (previous >= 0) {
      EXPECT_LE(score, previous);
    }
    previous = score;
  }
  EXPECT_EQ(rank, 20);
}

// The 3D-Jury table: its title, header and one line per model.
std::string JuryTable(const std::string& out, int models) {
  const std::vector<std::string> lines = Lines(From(out, "INFO  : 3Djury"));
  std::string table;
  for (int k = 0; k < models + 3 && k < static_cast<int>(lines.size()); ++k)
    table += lines[k] + "\n";
  return table;
}

TEST_F(ListModes, MaxSubFilesGiveTheDirectJuryTable) {
  const std::string list = NmrList();
  const Transcript direct = Run({"-l", list, "-R", "all.maxsub", "-Rl", "all.lite"});
  ASSERT_EQ(direct.status, 0) << direct.err;
  const std::string jury = JuryTable(direct.out, 20);
  ASSERT_NE(jury.find("INFO  :    20 :"), std::string::npos) << jury;
  for (const char* file : {"all.maxsub", "all.lite"}) {
    SCOPED_TRACE(file);
    const Transcript read = Run({"-M", file});
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(JuryTable(read.out, 20), jury);
    EXPECT_NE(read.out.find("INFO  : Nearest Neighbour clustering"), std::string::npos);
  }
  // Several solutions with summed scores: the file is read back.
  const Transcript multi = Run({"-l", list, "-i", "2", "-rankMS", "-R", "multi.maxsub", "-C", "0"});
  ASSERT_EQ(multi.status, 0) << multi.err;
  const Transcript readMulti = Run({"-M", "multi.maxsub", "-C", "0"});
  EXPECT_EQ(readMulti.status, 0) << readMulti.err;
  EXPECT_EQ(readMulti.out.find("clustering"), std::string::npos);
}

TEST_F(ListModes, DistanceFileGivesTheDirectClusters) {
  const Transcript direct =
      Run({"-l", NmrList(), "-rmsd", "-R", "all.dist", "-T", "1", "-a", "0.1", "-is", "8"});
  ASSERT_EQ(direct.status, 0) << direct.err;
  const std::string clusters = From(direct.out, "INFO  : Nearest Neighbour clustering");
  ASSERT_NE(clusters.find("Clusters @ Threshold"), std::string::npos);
  const Transcript read = Run({"-F", "all.dist", "-T", "1", "-a", "0.1", "-is", "8"});
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(From(read.out, "INFO  : Nearest Neighbour clustering"), clusters);
  // -C 0 still clusters a distance file, with single linkage.
  const Transcript single = Run({"-F", "all.dist", "-C", "0"});
  EXPECT_NE(single.out.find("INFO  : Pairwise single linkage clustering"), std::string::npos);
}

// GDT is in percent: its default thresholds are 50, 80 and 5 (on 100 - GDT),
// and a GDT distance file read back with -gdt clusters as the run did.
TEST_F(ListModes, GdtClustersOnItsOwnScaleAndItsDistanceFileReadsBack) {
  std::ifstream list(Data("casp10-T0644.list"));
  if (!list) GTEST_SKIP() << "casp10-T0644.list not found under " << PELORVAINE_DATA_DIR;
  std::vector<std::string> paths;
  for (std::string line; paths.size() < 60 && std::getline(list, line);)
    if (!line.empty()) paths.push_back(Data("casp10-T0644/" + line));
  const std::string models = WriteList("casp.list", paths);
  const Transcript byDefault = Run({"-l", models, "-gdt", "-R", "gdt.dist"});
  ASSERT_EQ(byDefault.status, 0) << byDefault.err;
  const std::string clusters = From(byDefault.out, "INFO  : Nearest Neighbour clustering");
  EXPECT_EQ(clusters.find("No clusters assigned"), std::string::npos) << clusters;
  EXPECT_NE(clusters.find("INFO  : 2 Clusters @ Threshold"), std::string::npos) << clusters;
  const Transcript given = Run({"-l", models, "-gdt", "-T", "50", "-Tm", "80", "-a", "5"});
  EXPECT_EQ(From(given.out, "INFO  : Nearest Neighbour clustering"), clusters);
  const Transcript read = Run({"-F", "gdt.dist", "-gdt"});
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(From(read.out, "INFO  : Nearest Neighbour clustering"), clusters);
}

// A superposition: x' = rotation (x - second) + first.
struct Fit {
  double first[3], second[3], rotation[9];
};

// Squared distance of `moved` under s to `fixed`.
double Distance2Under(const Fit& s, const pelorvaine::testing::Point& fixed,
                      const pelorvaine::testing::Point& moved) {
  double x[3], d2 = 0.0;
  for (int r = 0; r < 3; ++r) x[r] = moved[r] - s.second[r];
  for (int r = 0; r < 3; ++r) {
    const double y = s.rotation[3 * r] * x[0] + s.rotation[3 * r + 1] * x[1] +
                     s.rotation[3 * r + 2] * x[2] + s.first[r];
    d2 += (y - fixed[r]) * (y - fixed[r]);
  }
  return d2;
}

// The TM-score of `moved` under s against `fixed`, residue k with residue k,
// worked out here: the sum of 1 / (1 + (d / d0)^2) over the length.
double TmScoreUnder(const Fit& s, const std::vector<pelorvaine::testing::Point>& fixed,
                    const std::vector<pelorvaine::testing::Point>& moved) {
  const double n = static_cast<double>(fixed.size());
  const double d0 = 1.24 * std::cbrt(n - 15.0) - 1.8;
  double sum = 0.0;
  for (std::size_t k = 0; k < fixed.size(); ++k)
    sum += 1.0 / (1.0 + Distance2Under(s, fixed[k], moved[k]) / (d0 * d0));
  return sum / n;
}

// GDT of `moved` under s against `fixed`, residue k with residue k: the mean
// over 1, 2, 4 and 8 angstrom of the percentage of residues closer.
double GdtUnder(const Fit& s, const std::vector<pelorvaine::testing::Point>& fixed,
                const std::vector<pelorvaine::testing::Point>& moved) {
  double sum = 0.0;
  for (double cut : {1.0, 2.0, 4.0, 8.0}) {
    int within = 0;
    for (std::size_t k = 0; k < fixed.size(); ++k)
      if (Distance2Under(s, fixed[k], moved[k]) < cut * cut) ++within;
    sum += within * 100.0 / static_cast<double>(fixed.size());
  }
  return sum / 4.0;
}

// The TM-score of the first "Iter 1: Pairs=" line of a -L 5 run and the
// superposition printed under it; tm < 0 when there is none.
struct PrintedSolution {
  double tm = -1.0;
  Fit fit;
};

PrintedSolution FirstSolution(const std::string& out) {
  PrintedSolution p;
  const std::vector<std::string> lines = Lines(From(out, "Iter 1: Pairs="));
  if (lines.size() < 7) return p;
  double* r = p.fit.rotation;
  double shift[3];
  const bool read =
      std::sscanf(lines[0].c_str() + lines[0].find("TM="), "TM=%lf", &p.tm) == 1 &&
      std::sscanf(lines[1].c_str(), "Center Pred. %lf %lf %lf", &p.fit.second[0], &p.fit.second[1],
                  &p.fit.second[2]) == 3 &&
      std::sscanf(lines[2].c_str(), "Center Exp. %lf %lf %lf", &p.fit.first[0], &p.fit.first[1],
                  &p.fit.first[2]) == 3 &&
      std::sscanf(lines[3].c_str(), "Translation %lf %lf %lf", &shift[0], &shift[1], &shift[2]) == 3 &&
      std::sscanf(lines[4].c_str(), "Rot. Mat. %lf %lf %lf", &r[0], &r[1], &r[2]) == 3 &&
      std::sscanf(lines[5].c_str(), "%lf %lf %lf", &r[3], &r[4], &r[5]) == 3 &&
      std::sscanf(lines[6].c_str(), "%lf %lf %lf", &r[6], &r[7], &r[8]) == 3;
  if (!read) p.tm = -1.0;
  return p;
}

// Runs one pair in the three modes at -L 5, by the MaxSub-driven and by the
// TM-driven search: both score it, the TM-driven search never below the
// other, each with the TM-score that the superposition it prints gives.
// The all-against-all runs leave their MaxSub file in "pair.maxsub".
void ExpectTmSearchAtLeastMaxSubSearch(const std::function<Transcript(std::vector<std::string>)>& run,
                                       const std::string& experiment, const std::string& prediction,
                                       const std::string& one, const std::string& two) {
  const auto e = ReadCalphaPoints(experiment);
  const auto p = ReadCalphaPoints(prediction);
  ASSERT_EQ(e.size(), 166u);
  ASSERT_EQ(p.size(), 166u);  // same numbering: residue k pairs with residue k
  struct Mode {
    const char* name;
    std::vector<std::string> args;
    bool predictionIsExperiment;  // all against all: the second model is the experiment
  } modes[] = {
      {"pairwise", {"-e", experiment, "-p", prediction}, false},
      {"one against list", {"-e", experiment, "-l", one}, false},
      {"all against all", {"-l", two, "-C", "0", "-R", "pair.maxsub"}, true},
  };
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.name);
    std::vector<std::string> args = mode.args;
    args.insert(args.end(), {"-L", "5"});
    const Transcript byMaxSub = run(args);
    args.push_back("-TM");
    const Transcript byTm = run(args);
    ASSERT_EQ(byMaxSub.status, 0) << byMaxSub.err;
    ASSERT_EQ(byTm.status, 0) << byTm.err;
    const PrintedSolution maxSub = FirstSolution(byMaxSub.out);
    const PrintedSolution tm = FirstSolution(byTm.out);
    ASSERT_GE(maxSub.tm, 0.0) << byMaxSub.out;
    ASSERT_GE(tm.tm, 0.0) << byTm.out;
    EXPECT_GE(tm.tm, maxSub.tm);
    const auto& fixed = mode.predictionIsExperiment ? p : e;
    const auto& moved = mode.predictionIsExperiment ? e : p;
    // Three decimals printed.
    EXPECT_NEAR(maxSub.tm, TmScoreUnder(maxSub.fit, fixed, moved), 6e-4);
    EXPECT_NEAR(tm.tm, TmScoreUnder(tm.fit, fixed, moved), 6e-4);
  }
}

// In the first CASP pair the superposition of best TM-score brings only one
// pair within the MaxSub cut-off; in the second the TM-driven growth alone
// ends below the MaxSub-driven search. The TM-driven search scores both in
// every mode; for the first, GDT is taken under the TM-driven superposition,
// and the full MaxSub file keeps that superposition and reads back.
TEST_F(ListModes, TmSearchScoresEveryPairTheDefaultScores) {
  const std::string pairs[][2] = {{"PconsD_TS2", "BhageerathH_TS4"}, {"BhageerathH_TS2", "BhageerathH_TS5"}};
  for (const auto& pair : pairs) {
    for (const std::string& model : pair) {
      if (!std::ifstream(Data("casp10-T0644/" + model)))
        GTEST_SKIP() << "casp10-T0644 models not found under " << PELORVAINE_DATA_DIR;
    }
  }
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair[0] + " and " + pair[1]);
    const std::string experiment = Data("casp10-T0644/" + pair[0]);
    const std::string prediction = Data("casp10-T0644/" + pair[1]);
    const std::string one = WriteList("one.list", {prediction});
    const std::string two = WriteList("two.list", {experiment, prediction});
    ExpectTmSearchAtLeastMaxSubSearch([this](std::vector<std::string> args) { return Run(args); },
                                      experiment, prediction, one, two);
    if (pair[0] != "PconsD_TS2") continue;
    // Too few pairs within the cut-off to refit on: GDT under the solution's
    // own superposition.
    const Transcript gdt = Run({"-e", experiment, "-p", prediction, "-TM", "-gdt", "-L", "5"});
    ASSERT_EQ(gdt.status, 0) << gdt.err;
    const PrintedSolution solution = FirstSolution(gdt.out);
    double value = -1.0;
    ASSERT_EQ(std::sscanf(From(gdt.out, "GDT=").c_str(), "GDT=%lf", &value), 1) << gdt.out;
    EXPECT_NEAR(value, GdtUnder(solution.fit, ReadCalphaPoints(experiment), ReadCalphaPoints(prediction)),
                6e-4);
    EXPECT_GT(value, 0.0);
    // The record of the pair superposes model 2 on model 1 (three decimals).
    const std::string file = testing::ReadWholeFile(dir_.File("pair.maxsub"));
    const std::size_t at = file.find("TRANS:      1      2");
    ASSERT_NE(at, std::string::npos) << file;
    Fit record;
    double score12 = 0.0, score21 = 0.0;
    int count = -1;
    double* r = record.rotation;
    ASSERT_EQ(std::sscanf(file.c_str() + at,
                          "TRANS: %*d %*d %lf %lf %d %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf "
                          "%lf %lf %lf",
                          &score12, &score21, &count, &record.first[0], &record.first[1],
                          &record.first[2], &record.second[0], &record.second[1], &record.second[2],
                          &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7], &r[8]),
              18);
    EXPECT_GE(count, 1);
    EXPECT_NEAR(score12, TmScoreUnder(record, ReadCalphaPoints(experiment), ReadCalphaPoints(prediction)),
                0.003);
    const Transcript read = Run({"-M", "pair.maxsub", "-C", "0"});
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.err, "");
  }
}

// The two chains of the bundled 1HPV and a copy of the first renumbered by
// 1000, which shares no residue with them.
TEST_F(ListRuns, FailedRmsdPairIsNoNeighbour) {
  const std::string first = testing::ExampleFile("1hpv_A.pdb");
  const std::string shifted = dir_.File("shifted.pdb");
  {
    std::ifstream in(first);
    std::ofstream out(shifted);
    for (std::string line; std::getline(in, line);) {
      if (line.compare(0, 6, "ATOM  ") != 0 || line.size() < 54) continue;
      char number[16];
      std::snprintf(number, sizeof number, "%4d", std::stoi(line.substr(22, 4)) % 1000 + 1000);
      out << line.substr(0, 22) << number << line.substr(26) << "\n";
    }
  }
  const std::vector<std::string> models = {first, testing::ExampleFile("1hpv_B.pdb"), shifted};
  const Transcript t = Run({"-l", WriteList("three.list", models), "-rmsd", "-L", "2", "-T", "4",
                            "-Tm", "8", "-is", "2", "-ms", "2", "-R", "three.dist"});
  ASSERT_EQ(t.status, 0) << t.err;
  const auto lines = Matches(t.out, std::string(kPairLine) + "= +([0-9.]+) \\(Pairs= *([0-9]+)");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0][3], "99");
  EXPECT_EQ(lines[1], (std::vector<std::string>{"1", "3", "1000.000", "0"}));
  EXPECT_EQ(lines[2], (std::vector<std::string>{"2", "3", "1000.000", "0"}));
  // Models 1 and 2 form the cluster; model 3 joins none.
  EXPECT_NE(t.out.find("INFO  : 1 Clusters @ Threshold  4.000 (Assigned 2 / 3)"), std::string::npos)
      << t.out;
  EXPECT_NE(t.out.find("INFO  :     3 :        0"), std::string::npos);
  EXPECT_NE(testing::ReadWholeFile(dir_.File("three.dist"))
                .find("DIST :      1      3  1000.0000\nDIST :      2      3  1000.0000\n"),
            std::string::npos);
}

TEST_F(ListRuns, RunsThatCannotStart) {
  const std::string one = WriteList("one.list", {testing::ExampleFile("1hpv_A.pdb")});
  const std::string two =
      WriteList("two.list", {testing::ExampleFile("1hpv_A.pdb"), testing::ExampleFile("1hpv_B.pdb")});
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"-l", one}, "ABEND : Not enough structures for all vs. all clustering\n"},
      {{"-l", "absent.list", "-rmsd"}, "ABEND : Failed to read PDB list file 'absent.list'\n"},
      {{"-l", "absent.list"},
       "ERROR : Can't open model list file 'absent.list' - No such file or directory\n"
       "ABEND : Failed to read PDB list file 'absent.list'\n"},
      {{"-e", "absent.pdb", "-l", one}, "ABEND : Failed to read PDB file 'absent.pdb'\n"},
      {{"-l", two, "-rmsd", "-a", "0", "-T", "1", "-Tm", "2"},
       "ABEND : Clustering threshold adjustment must be positive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const Transcript t = Run(c.args);
    EXPECT_EQ(t.status, 1);
    EXPECT_NE(t.err.find(c.message), std::string::npos) << t.err;
  }
  // A MaxSub file that fails its checks ends the run with status 1.
  std::ofstream(dir_.File("bad.lite")) << "SIZE : 2\nPDB: 1 a\nPDB: 2 b\nMS : 1 1 1.0 1.0 5\n";
  const Transcript bad = Run({"-M", "bad.lite"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("ERROR : Missing MaxSub record for 1 - 2\n"), std::string::npos);
}

}  // namespace
}  // namespace pelorvaine
