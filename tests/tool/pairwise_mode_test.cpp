// Pairwise mode end to end on the two chains of 1HPV: result lines of the
// three score kinds, "align.rsm" in both forms (its coordinates checked by a
// direct computation), and the script loaded by RasMol.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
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

using testing::DataFile;
using testing::ReadWholeFile;
using testing::RunTool;
using testing::TempDir;
using testing::Transcript;

// Scores of one "Iter" result line. The -1 defaults lie outside what a count or score can be, and
// a line that fills only some of the fields is dropped by IterLines, so a caller does not meet
// them there.
struct IterLine {
  int pairs = -1, mapped = -1;
  double rmsd = -1.0, maxSub = -1.0, tm = -1.0;
};

// Collects the result lines of a run, in output order, so the size of the vector is the number of
// solutions reported. Other lines that start alike are passed over: "Iter 1: Initial mapping 92
// residues" converts only the number 1 and stops at "Pairs=".
std::vector<IterLine> IterLines(const std::string& out) {
  std::vector<IterLine> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    IterLine l;
    unsigned k = 0;
    double global = 0.0;
    // All seven conversions must succeed. The number formats skip leading blanks, so padded values
    // such as "Pairs=  99" are read too. The solution number and gRMSD have to be parsed to reach
    // the later fields, but they are not kept.
    if (std::sscanf(line.c_str(), "Iter %u: Pairs=%d, RMSD=%lf, MAXSUB=%lf. Len=%d. gRMSD=%lf, TM=%lf",
                    &k, &l.pairs, &l.rmsd, &l.maxSub, &l.mapped, &global, &l.tm) == 7) {
      lines.push_back(l);
    }
  }
  return lines;
}

// One ATOM record read back from a script. The name keeps its four columns with the blanks, so a
// C-alpha is " CA " and must be compared in that form.
struct ScriptAtom {
  std::string name;
  int resSeq;
  double x, y, z;
};

// ATOM records of one chain of a script, by the chain column.
std::vector<ScriptAtom> ChainAtoms(const std::string& script, char chain) {
  std::vector<ScriptAtom> atoms;
  std::istringstream in(script);
  std::string line;
  while (std::getline(in, line)) {
    // Fixed PDB columns, counted from 0: name at 12, chain at 21, residue number at 22, and x, y,
    // z in three fields of 8 from 30 to 53. The length test must stand before line[21] and the
    // substr calls below, which need all 54 columns.
    if (line.compare(0, 6, "ATOM  ") != 0 || line.size() < 54 || line[21] != chain) continue;
    atoms.push_back({line.substr(12, 4), std::stoi(line.substr(22, 4)), std::stod(line.substr(30, 8)),
                     std::stod(line.substr(38, 8)), std::stod(line.substr(46, 8))});
  }
  return atoms;
}

// Root mean square distance of the C-alphas of two chains of a script,
// paired by residue number, as the coordinates stand.
double CalphaRmsd(const std::string& script, char a, char b, int* pairs) {
  // Keyed by residue number alone: if chain a holds a number twice, the later C-alpha replaces the
  // earlier one.
  std::map<int, ScriptAtom> first;
  for (const ScriptAtom& atom : ChainAtoms(script, a)) {
    if (atom.name == " CA ") first[atom.resSeq] = atom;
  }
  double sum = 0.0;
  *pairs = 0;
  // A residue of chain b without a partner in chain a is left out of both the sum and the count,
  // so callers check *pairs as well when the number of residues matters.
  for (const ScriptAtom& atom : ChainAtoms(script, b)) {
    auto it = first.find(atom.resSeq);
    if (atom.name != " CA " || it == first.end()) continue;
    const double dx = atom.x - it->second.x, dy = atom.y - it->second.y, dz = atom.z - it->second.z;
    sum += dx * dx + dy * dy + dz * dz;
    ++*pairs;
  }
  // With no pair at all the result is -1, which avoids a division by zero and cannot be taken for
  // a distance.
  return *pairs ? std::sqrt(sum / *pairs) : -1.0;
}

// Matches a whole line, not a part of one. The newline put in front lets the first line of the
// text match as well; the last line matches only if it ends in a newline.
bool HasLine(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// Counts whole lines equal to `line`, framed as in HasLine. The search resumes one character after
// the last hit, so the newline that closes one line can open the next: in "a\na\n" the hits are at
// 0 and 2 of the framed text, and the count is 2.
int CountLines(const std::string& text, const std::string& line) {
  int count = 0;
  const std::string framed = "\n" + text;
  for (std::size_t at = framed.find("\n" + line + "\n"); at != std::string::npos;
       at = framed.find("\n" + line + "\n", at + 1)) {
    ++count;
  }
  return count;
}

// Copies a PDB file line by line, letting `edit` change or drop ATOM lines.
void CopyPdb(const std::string& from, const std::string& to,
             const std::function<bool(std::string&)>& edit) {
  std::ifstream in(from);
  std::ofstream out(to);
  std::string line;
  while (std::getline(in, line)) {
    // `edit` sees ATOM lines only and changes them in place before they are written; returning
    // false drops the line. All other records are copied as they are.
    if (line.compare(0, 4, "ATOM") == 0 && !edit(line)) continue;
    out << line << '\n';
  }
}

// Each test gets a fresh fixture and so its own folder, which is also handed to the runs. Within
// one test the runs share that folder, so Script() gives what the latest run left there, and a
// check that no script exists covers all runs so far.
class PairwiseMode : public ::testing::Test {
 protected:
  void SetUp() override {
    reference_ = testing::ExampleFile("1hpv_A.pdb");
    model_ = testing::ExampleFile("1hpv_B.pdb");
  }
  std::string Script() const { return ReadWholeFile(dir_.File("align.rsm")); }
  bool ScriptExists() const {
    struct stat st;
    return stat(dir_.File("align.rsm").c_str(), &st) == 0;
  }

  std::string reference_, model_;
  TempDir dir_;
};

// Reference values of 1HPV B on A, worked out independently: 99 pairs, RMSD
// 0.232, MaxSub 0.996, TM-score 0.996.
TEST_F(PairwiseMode, MaxSubKindScoresAndWritesExecutableScript) {
  Transcript t = RunTool({"-e", reference_, "-p", model_}, dir_.path());
  ASSERT_EQ(t.status, 0) << t.err;
  EXPECT_EQ(t.err, "");
  // rfind with position 0 can only match at the very start, so this is a prefix test: the banner
  // must come before anything else on standard output.
  EXPECT_EQ(t.out.rfind("\n _______________________________________________________________________________\n\n"
                        "                                     Pelorvaine\n\n"
                        "                     Protein structure comparison and clustering\n",
                        0),
            0u);
  std::vector<IterLine> iters = IterLines(t.out);
  // An assertion rather than an expectation, because iters[0] is read below.
  ASSERT_EQ(iters.size(), 1u) << t.out;
  EXPECT_EQ(iters[0].pairs, 99);
  EXPECT_NEAR(iters[0].rmsd, 0.232, 0.0005);
  EXPECT_NEAR(iters[0].maxSub, 0.996, 0.0005);
  EXPECT_NEAR(iters[0].tm, 0.996, 0.0005);
  EXPECT_EQ(t.out.find("Total:"), std::string::npos);  // one solution

  struct stat st;
  ASSERT_EQ(stat(dir_.File("align.rsm").c_str(), &st), 0);
  // The mask drops the file type but keeps the set-id and sticky bits, so the mode must be exactly
  // 0755. The execute bits let the script be started through its "#!" line.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  const std::string script = Script();
  // The matched residues are consecutive, so the script is expected to name them as the single
  // range 1-99 for each chain.
  EXPECT_EQ(script.rfind("#!/usr/bin/rasmol -script\nload inline\nselect :A\nbackbone 60\n"
                         "colour [102,204,255]\nselect :B\nbackbone 60\ncolour [204,255,153]\n"
                         "select 1-99:A\ncolour [102,102,255]\nbackbone 130\n"
                         "select 1-99:B\ncolour [051,255,051]\nbackbone 130\n",
                         0),
            0u)
      << script.substr(0, 400);
  EXPECT_TRUE(HasLine(script, "echo Chain 'A' - Experiment : " + reference_));
  EXPECT_TRUE(HasLine(script, "echo Chain 'B' - Prediction : " + model_));
  EXPECT_TRUE(HasLine(script, "echo Sequence dependent model-reference superposition."));
  // Automatic cut-off of 99 mapped residues: 1.24 * 84^0.33333 - 1.8.
  EXPECT_TRUE(HasLine(script, "echo Only CA atom pairs closer than 3.63052 were used"));
  // The whole model (one solution), superposed: its C-alphas lie at the RMSD.
  EXPECT_EQ(ChainAtoms(script, 'B').size(), ChainAtoms(script, 'A').size());
  int pairs = 0;
  // CalphaRmsd does no fitting of its own, so this value is reached only if chain B was written
  // with its coordinates already moved onto chain A.
  EXPECT_NEAR(CalphaRmsd(script, 'A', 'B', &pairs), 0.232, 0.001);
  EXPECT_EQ(pairs, 99);
}

TEST_F(PairwiseMode, RmsdKindLineAndScript) {
  Transcript t = RunTool({"-e", reference_, "-p", model_, "-rmsd"}, dir_.path());
  ASSERT_EQ(t.status, 0) << t.err;
  double rmsd, relative, z, urmsd, relativeUrmsd;
  int pairs;
  // The format begins with a literal, so the RMSD line must open the output; a banner in front, as
  // the MaxSub kind prints, would give no conversion at all. The count of 6 covers the numbers,
  // not the text after the last of them.
  ASSERT_EQ(std::sscanf(t.out.c_str(),
                        "RMSD=%lf (Pairs=%d, rRMSD=%lf (%lf)), URMSD=%lf (rURMSD=%lf)\n", &rmsd,
                        &pairs, &relative, &z, &urmsd, &relativeUrmsd),
            6)
      << t.out;
  EXPECT_NEAR(rmsd, 0.232, 0.0005);
  EXPECT_EQ(pairs, 99);
  // URMSD relative to its random expectation sqrt(2 - 2.84 / sqrt(pairs)).
  EXPECT_NEAR(relativeUrmsd, urmsd / std::sqrt(2.0 - 2.84 / std::sqrt(99.0)), 0.001);

  const std::string script = Script();
  EXPECT_TRUE(HasLine(script, "echo Superposition generated from RMSD analysis."));
  EXPECT_TRUE(HasLine(script, "select 1-99:B"));
  int fitted = 0;
  EXPECT_NEAR(CalphaRmsd(script, 'A', 'B', &fitted), 0.232, 0.001);
  EXPECT_EQ(fitted, 99);
}

// rRMSD divides the RMSD by the RMSD expected of random chains with the
// radii of gyration of the two chains' C-alpha atoms, so the same two files
// give the same value in every mode, whatever else was read (every atom in
// the pairwise mode, more atoms with -contact or -bb). The expected value
// comes from an independent fit and radii of the C-alpha atoms.
TEST_F(PairwiseMode, RelativeRmsdIsTheSameInEveryMode) {
  using testing::Point;
  const std::vector<Point> a = testing::ReadCalphaPoints(reference_);
  const std::vector<Point> b = testing::ReadCalphaPoints(model_);
  // The formulas below use 99 as a fixed number, so both chains must have that length before any
  // expected value is worked out.
  ASSERT_EQ(a.size(), 99u) << "cannot read " << reference_;
  ASSERT_EQ(b.size(), 99u) << "cannot read " << model_;
  // Radius of gyration with equal weights: the root mean square distance of the points from their
  // centroid.
  auto radius = [](const std::vector<Point>& set) {
    const Point c = testing::Centroid(set);
    double sum = 0.0;
    for (const Point& p : set)
      for (int k = 0; k < 3; ++k) sum += (p[k] - c[k]) * (p[k] - c[k]);
    return std::sqrt(sum / static_cast<double>(set.size()));
  };
  const double ra = radius(a), rb = radius(b);
  // One minus the number of pairs, here -98. The exponentials below therefore shrink as chains get
  // longer.
  const double v = 1.0 - 99.0;
  // For 99 pairs the middle term is practically zero and the last is about 0.045, so c is about
  // 0.465.
  const double c = 0.42 + 0.05 * v * std::exp(v / 4.7) + 0.63 * std::exp(v / 37.0);
  // Has the form of the law of cosines, with c as the cosine. For two equal radii r it gives about
  // 1.035 r. It is symmetric in ra and rb, so it does not matter which chain a mode takes as the
  // reference.
  const double randomRmsd = std::sqrt(ra * ra + rb * rb - 2.0 * ra * rb * c);
  // Divisor of the value printed in brackets after rRMSD, which is (rRMSD - 1) / spread. For 99
  // pairs it is about 0.106.
  const double spread = 0.09 + 1.16 * std::exp(v / 1.6) + 0.25 * std::exp(v / 36.0);

  // The unnamed streams are destroyed at the end of each statement, which flushes and closes the
  // lists before a run reads them.
  std::ofstream(dir_.File("one.list")) << model_ << "\n";
  std::ofstream(dir_.File("two.list")) << reference_ << "\n" << model_ << "\n";
  const std::vector<std::string> pairwise = {"-e", reference_, "-p", model_, "-rmsd"};
  const std::vector<std::string> againstList = {"-e", reference_, "-l", "one.list", "-rmsd"};
  const std::vector<std::string> allAgainstAll = {"-l", "two.list", "-rmsd", "-L", "2", "-C", "0"};
  // Group 1 is the RMSD, group 2 the whole rRMSD text with its bracket, group 3 the rRMSD and
  // group 4 the bracketed value. The pattern starts at the equals sign and allows padding, so it
  // does not depend on how a mode begins or aligns its line.
  const std::regex field("= *([0-9.]+) \\(Pairs= *99, (rRMSD=([0-9.]+) \\( *(-?[0-9.]+)\\))\\)");
  for (const char* extra : {"", "-contact", "-bb"}) {
    // Reset for each extra option: the three modes must agree under the same option, while
    // different options may print different values.
    std::string first;
    // Taken by value, so adding the extra option changes this copy only. In the failure messages
    // args[2] tells the modes apart: "-p" for the pair, "-l" for the list and "-rmsd" for all
    // against all.
    for (std::vector<std::string> args : {pairwise, againstList, allAgainstAll}) {
      if (*extra != '\0') args.push_back(extra);
      const Transcript t = RunTool(args, dir_.path());
      ASSERT_EQ(t.status, 0) << args[2] << " " << extra << ": " << t.err;
      std::smatch m;
      ASSERT_TRUE(std::regex_search(t.out, m, field)) << args[2] << " " << extra << ": " << t.out;
      const double rmsd = std::stod(m[1]), relative = std::stod(m[3]), z = std::stod(m[4]);
      // The printed RMSD carries three decimals.
      EXPECT_NEAR(relative, rmsd / randomRmsd, 0.0005 + 0.0005 / randomRmsd) << extra;
      // The tolerance adds the rounding of the printed value, 0.005, to that of rRMSD divided by
      // the spread, about 0.0047, which makes about 0.0097 in all.
      EXPECT_NEAR(z, (relative - 1.0) / spread, 0.005 + 0.0005 / spread) << extra;
      // Only the run without an extra option is held to the C-alpha fit in absolute terms; the
      // others are checked through the ratio to their own printed RMSD.
      if (*extra == '\0') {
        EXPECT_NEAR(rmsd, testing::ReferenceFit(a, b, true), 0.0005);
        EXPECT_NEAR(relative, testing::ReferenceFit(a, b, true) / randomRmsd, 0.0005);
      }
      if (first.empty()) first = m[2];
      // Compared as text, so the modes must agree in every printed digit and not just within a
      // tolerance.
      EXPECT_EQ(m[2], first) << args[2] << " " << extra;
    }
  }
}

TEST_F(PairwiseMode, NativeContactsOfAChainWithItself) {
  Transcript t = RunTool({"-e", reference_, "-p", reference_, "-rmsd", "-contact"}, dir_.path());
  ASSERT_EQ(t.status, 0) << t.err;
  double rmsd, relative, z, urmsd, relativeUrmsd, native;
  int pairs, matched, total;
  ASSERT_EQ(std::sscanf(t.out.c_str(),
                        "RMSD=%lf (Pairs=%d, rRMSD=%lf (%lf)), URMSD=%lf (rURMSD=%lf), "
                        "NC=%lf%% (%d/%d)\n",
                        &rmsd, &pairs, &relative, &z, &urmsd, &relativeUrmsd, &native, &matched,
                        &total),
            9)
      << t.out;
  EXPECT_NE(t.out.find("NC=100.00% ("), std::string::npos);
  EXPECT_EQ(matched, total);
  // Without a lower bound, 0 of 0 contacts would satisfy the equality above.
  EXPECT_GT(total, 50);
  EXPECT_NEAR(rmsd, 0.0, 0.0005);
}

TEST_F(PairwiseMode, GdtKindWritesNoScript) {
  // The same comparison in named and positional form; the positional one takes the prediction
  // first, hence the swapped order.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-e", reference_, "-p", model_, "-gdt"},
        std::vector<std::string>{model_, reference_, "-gdt"}}) {
    Transcript t = RunTool(args, dir_.path());
    ASSERT_EQ(t.status, 0) << t.err;
    const std::string tail =
        "Percentage aligned at distance 1.000 = 100.00\n"
        "Percentage aligned at distance 2.000 = 100.00\n"
        "Percentage aligned at distance 4.000 = 100.00\n"
        "Percentage aligned at distance 8.000 = 100.00\n"
        "GDT=100.000\n";
    // Must hold before the substr below: with a shorter output the unsigned difference would wrap
    // around and substr would throw.
    ASSERT_GE(t.out.size(), tail.size());
    EXPECT_EQ(t.out.substr(t.out.size() - tail.size()), tail) << t.out;
    EXPECT_FALSE(ScriptExists());
  }
}

TEST_F(PairwiseMode, NoAlignSuppressesTheScript) {
  for (const char* kind : {"-rmsd", "-i"}) {
    std::vector<std::string> args = {"-e", reference_, "-p", model_, "-noalign", kind};
    // -i takes a value and -rmsd does not, so the number is added for that round only.
    if (std::string(kind) == "-i") args.push_back("1");
    Transcript t = RunTool(args, dir_.path());
    ASSERT_EQ(t.status, 0) << t.err;
    EXPECT_FALSE(ScriptExists()) << kind;
  }
}

// Positional form: prediction first, then experiment, then the cut-off.
TEST_F(PairwiseMode, PositionalFormWithCutOff) {
  Transcript t = RunTool({model_, reference_, "4.5"}, dir_.path());
  ASSERT_EQ(t.status, 0) << t.err;
  ASSERT_EQ(IterLines(t.out).size(), 1u);
  const std::string script = Script();
  EXPECT_TRUE(HasLine(script, "echo Chain 'A' - Experiment : " + reference_));
  EXPECT_TRUE(HasLine(script, "echo Chain 'B' - Prediction : " + model_));
  EXPECT_TRUE(HasLine(script, "echo Only CA atom pairs closer than 4.5 were used"));
}

TEST_F(PairwiseMode, SolutionCountIsCappedAt200) {
  Transcript t = RunTool({"-e", reference_, "-p", model_, "-i", "250"}, dir_.path());
  ASSERT_EQ(t.status, 0) << t.err;
  // The limit shown is the capped 200, not the 250 asked for. The search still ends after one
  // solution, because that one matches all 99 residues.
  EXPECT_NE(t.out.find("Exiting iterations at 1 / 200 - No more subsets (99 / 99 matched)"),
            std::string::npos)
      << t.out;
  // The total is expected here although one solution was found; the first test, which runs without
  // -i, expects no such line.
  EXPECT_NE(t.out.find("Total: Pairs=  99. MAXSUB=0.996. MSI="), std::string::npos) << t.out;
  EXPECT_NE(t.err.find("WARN  : Value '250' for option -i is out of range (0 to 200): 200 is used"),
            std::string::npos)
      << t.err;
}

// The alignment of 99 residues is printed in blocks of the line width; a
// width below 1 takes the default 60 and says so.
TEST_F(PairwiseMode, LineWidthSetsTheAlignmentBlocks) {
  // A width of 30 splits 99 residues into 30 + 30 + 30 + 9, so 4 blocks; 60 gives 60 + 39, so 2.
  // The widths 0 and -5 fall back to 60 and must also give 2, with the warning.
  const struct {
    const char* width;
    int blocks;
    bool warned;
  } cases[] = {{"30", 4, false}, {"60", 2, false}, {"0", 2, true}, {"-5", 2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    Transcript t = RunTool({"-e", reference_, "-p", model_, "-lws", c.width}, dir_.path());
    ASSERT_EQ(t.status, 0) << t.err;
    int blocks = 0;
    std::istringstream lines(t.out);
    std::string line;
    while (std::getline(lines, line)) blocks += line.compare(0, 12, "Prediction  ") == 0;
    EXPECT_EQ(blocks, c.blocks) << t.out;
    // Comparing the search result with the flag checks both directions: the warning must appear
    // for 0 and -5 and must be absent for valid widths.
    EXPECT_EQ(t.err.find("for option -lws is out of range (1 to 2147483647): the default 60 is "
                         "used") != std::string::npos,
              c.warned)
        << t.err;
  }
}

TEST_F(PairwiseMode, ReadFailuresAbend) {
  Transcript t = RunTool({"-e", dir_.File("missing.pdb"), "-p", model_}, dir_.path());
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(t.err.find("ABEND : Failed to read PDB file '" + dir_.File("missing.pdb") + "'\n"),
            std::string::npos)
      << t.err;
}

// Residue 1 of the model loses its C-alpha, so the C-alpha ordinals of the
// matched records run one behind the residues: the scripts must select and
// write residues 2-99 of the model.
TEST_F(PairwiseMode, ScriptsSelectResiduesNotCalphaOrdinals) {
  const std::string model = dir_.File("no_first_ca.pdb");
  // Drops a single record, the C-alpha of residue 1. The other atoms of that residue stay, so the
  // residue itself is still in the file.
  CopyPdb(model_, model, [](std::string& line) {
    return !(line.substr(12, 4) == " CA " && std::stoi(line.substr(22, 4)) == 1);
  });
  // The order matters: the checks after the loop read the script of the last run, which has to be
  // the one with -O 0.
  for (const char* kind : {"-rmsd", "-O"}) {
    SCOPED_TRACE(kind);
    std::vector<std::string> args = {"-e", reference_, "-p", model, kind};
    if (std::string(kind) == "-O") args.push_back("0");
    Transcript t = RunTool(args, dir_.path());
    ASSERT_EQ(t.status, 0) << t.err;
    const std::string script = Script();
    EXPECT_TRUE(HasLine(script, "select 2-99:A")) << script.substr(0, 500);
    EXPECT_TRUE(HasLine(script, "select 2-99:B")) << script.substr(0, 500);
  }
  // With -O 0 chain B carries exactly the matched residues 2-99.
  const std::vector<ScriptAtom> chainB = ChainAtoms(Script(), 'B');
  // front() and back() are undefined on an empty vector, so the test has to stop here if chain B
  // is missing.
  ASSERT_FALSE(chainB.empty());
  EXPECT_EQ(chainB.front().resSeq, 2);
  EXPECT_EQ(chainB.back().resSeq, 99);
}

// A control character in a file name must not add a line to the script.
TEST_F(PairwiseMode, FileNamesCannotAddScriptLines) {
  // The name holds a real newline. Written unchanged, it would split the echo line and leave "zap
  // all.pdb" as a line of its own, which RasMol would take as a command.
  const std::string model = dir_.File("model\nzap all.pdb");
  CopyPdb(model_, model, [](std::string&) { return true; });
  Transcript t = RunTool({"-e", reference_, "-p", model, "-rmsd"}, dir_.path());
  ASSERT_EQ(t.status, 0) << t.err;
  const std::string script = Script();
  // The newline is expected to be replaced by one question mark, with the rest of the path kept.
  EXPECT_TRUE(HasLine(script, "echo Chain 'B' - Prediction : " + dir_.File("model?zap all.pdb")));
  EXPECT_TRUE(HasLine(script, "REMARK  99  File     : " + dir_.File("model?zap all.pdb")));
  EXPECT_FALSE(HasLine(script, "zap all.pdb"));
}

// The second half of the model turned by a hinge, so that two solutions
// (one per half) are found.
class TwoSolutions : public PairwiseMode {
 protected:
  void SetUp() override {
    // Must run first: it sets model_, the source of the copy below.
    PairwiseMode::SetUp();
    hinged_ = dir_.File("hinged.pdb");
    CopyPdb(model_, hinged_, [](std::string& line) {
      // Residues below 50 stay in place. The rest are turned by 0.8 radians, about 46 degrees,
      // around the z axis, so z needs no change and no single superposition fits both halves.
      if (std::stoi(line.substr(22, 4)) < 50) return true;
      const double x = std::stod(line.substr(30, 8)), y = std::stod(line.substr(38, 8));
      const double c = std::cos(0.8), s = std::sin(0.8);
      // Two fields of 8 characters and the terminating zero. Writing back exactly 16 characters
      // over x and y keeps z and the later columns where a PDB reader looks for them.
      char xy[17];
      std::snprintf(xy, sizeof(xy), "%8.3f%8.3f", c * x - s * y, s * x + c * y);
      line.replace(30, 16, xy);
      return true;
    });
  }
  std::string hinged_;
};

TEST_F(TwoSolutions, UniformColoursWithMatchedResiduesOnly) {
  Transcript t = RunTool({"-e", reference_, "-p", hinged_, "-i", "2", "-L", "5"}, dir_.path());
  ASSERT_EQ(t.status, 0) << t.err;
  std::vector<IterLine> iters = IterLines(t.out);
  ASSERT_EQ(iters.size(), 2u) << t.out;
  EXPECT_NE(t.out.find("Total: Pairs="), std::string::npos);

  // Solution table: running sum of the scores and the mean of the sums.
  const double ms1 = iters[0].maxSub, ms2 = iters[1].maxSub;
  char expected[160];
  // The header and first row are built from the score parsed above and searched as one text. In
  // row 1 the mean, the running sum and the score are all the same number.
  std::snprintf(expected, sizeof(expected), "Iter   Area    MS\n1      %5.3f : %5.3f = %5.3f\n", ms1,
                ms1, ms1);
  const std::size_t table = t.out.find(expected);
  ASSERT_NE(table, std::string::npos) << t.out;
  double area2 = 0.0, mean2 = 0.0, a = 0.0, b = 0.0;
  // Reads the second row directly behind the text just found. The mean comes first, then the
  // running sum, then the two scores it adds up.
  ASSERT_EQ(std::sscanf(t.out.c_str() + table + std::strlen(expected), "2      %lf : %lf = %lf + %lf",
                        &mean2, &area2, &a, &b),
            4);
  EXPECT_NEAR(a, ms1, 1e-9);
  EXPECT_NEAR(b, ms2, 1e-9);
  EXPECT_NEAR(area2, ms1 + ms2, 0.0011);
  // Mean of the running sums, not of the scores: scores of 0.5 and 0.4 give sums of 0.5 and 0.9,
  // and so a mean of 0.7.
  EXPECT_NEAR(mean2, (ms1 + ms1 + ms2) / 2.0, 0.0011);

  const std::string script = Script();
  EXPECT_FALSE(HasLine(script, "colour chain"));
  // One line for each of the two model copies, chains B and C, which share the same colour.
  EXPECT_EQ(CountLines(script, "colour [204,255,153]"), 2);
  const std::size_t inB = ChainAtoms(script, 'B').size(), inC = ChainAtoms(script, 'C').size();
  EXPECT_GT(inB, 0u);
  EXPECT_GT(inC, 0u);
  // The + 1 turns "less than" into "at most": the two copies hold matched residues only, so
  // together they cannot have more atoms than one whole chain.
  EXPECT_LT(inB + inC, ChainAtoms(script, 'A').size() + 1);
  // Each copy is superposed on the half it matched.
  int pairs = 0;
  EXPECT_LT(CalphaRmsd(script, 'A', 'B', &pairs), 1.0);
  EXPECT_LT(CalphaRmsd(script, 'A', 'C', &pairs), 1.0);
}

TEST_F(TwoSolutions, AllAtomsWithChainColours) {
  Transcript t = RunTool({"-e", reference_, "-p", hinged_, "-i", "2", "-O", "2"}, dir_.path());
  ASSERT_EQ(t.status, 0) << t.err;
  const std::string script = Script();
  EXPECT_EQ(script.rfind("#!/usr/bin/rasmol -script\nload inline\nselect all\ncolour chain\n", 0), 0u);
  EXPECT_EQ(CountLines(script, "colour [204,255,153]"), 0);
  // With -O 2 each copy carries the whole model, matched or not. The model has as many atoms as
  // the reference, so all three chains must be equal in size.
  const std::size_t all = ChainAtoms(script, 'A').size();
  EXPECT_EQ(ChainAtoms(script, 'B').size(), all);
  EXPECT_EQ(ChainAtoms(script, 'C').size(), all);
}

// A real RasMol runs the script without a display: no complaint, every echo
// line shown, both molecules loaded.
TEST_F(PairwiseMode, RasMolLoadsTheScripts) {
  const std::string rasmol = "/usr/lib/rasmol/rasmol.32";
  struct stat st;
  // RasMol is optional on the test machine, so its absence skips the test and does not fail it.
  if (stat(rasmol.c_str(), &st) != 0) GTEST_SKIP() << rasmol << " not installed (Debian package rasmol)";
  for (const char* kind : {"-rmsd", "-TM"}) {
    SCOPED_TRACE(kind);
    ASSERT_EQ(RunTool({"-e", reference_, "-p", model_, kind}, dir_.path()).status, 0);
    const std::string script = Script();
    // "show information" makes RasMol print the chain and atom counts checked below, and "quit"
    // ends the session.
    Transcript r = testing::RunProgram(rasmol, {"-nodisplay", "-script", "align.rsm"}, dir_.path(),
                                       "show information\nquit\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // "rror" finds both "Error" and "error".
    for (const char* complaint : {"Unrecognised", "rror", "align.rsm\", line"}) {
      EXPECT_EQ(r.out.find(complaint), std::string::npos) << r.out;
    }
    std::istringstream lines(script);
    std::string line;
    // The commands end at "exit"; what follows is the inline coordinate data, which RasMol does
    // not echo.
    while (std::getline(lines, line) && line != "exit") {
      if (line.compare(0, 5, "echo ") == 0) {
        EXPECT_TRUE(HasLine(r.out, line.substr(5))) << line;
      }
    }
    const std::size_t atoms = ChainAtoms(script, 'A').size() + ChainAtoms(script, 'B').size();
    EXPECT_NE(r.out.find("Number of Chains ...... 2\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Number of Atoms ....... " + std::to_string(atoms) + "\n"),
              std::string::npos)
        << r.out;
  }
}

// Chain B renumbered by +100: no residue matches by number, so only the
// sequence-independent mapping can pair them.
class SequenceIndependentMode : public PairwiseMode {
 protected:
  void SetUp() override {
    PairwiseMode::SetUp();
    renumbered_ = dir_.File("B_renumbered.pdb");
    CopyPdb(model_, renumbered_, [](std::string& line) {
      char number[16];
      // Residues 1 to 99 become 101 to 199, which share no number with the reference. The width of
      // 4 keeps the following columns in place.
      std::snprintf(number, sizeof number, "%4d", std::atoi(line.substr(22, 4).c_str()) + 100);
      line.replace(22, 4, number);
      return true;
    });
  }
  std::string renumbered_;
};

// Within 0.01 of the sequence-dependent result of B on A (0.996, above).
TEST_F(SequenceIndependentMode, MapsARenumberedChain) {
  Transcript t = RunTool({"-e", reference_, "-p", renumbered_, "-in"}, dir_.path());
  ASSERT_EQ(t.status, 0) << t.err;
  EXPECT_EQ(t.err, "");
  std::vector<IterLine> iters = IterLines(t.out);
  ASSERT_EQ(iters.size(), 1u) << t.out;
  EXPECT_GE(iters[0].mapped, 95);
  EXPECT_GE(iters[0].pairs, 95);
  EXPECT_NEAR(iters[0].maxSub, 0.996, 0.01);
  EXPECT_NEAR(iters[0].tm, 0.996, 0.01);
  EXPECT_TRUE(HasLine(Script(), "echo Sequence independent model-reference superposition."));
  // By number nothing maps: a comparison that scored nothing.
  Transcript byNumber = RunTool({"-e", reference_, "-p", renumbered_}, dir_.path());
  // A control run on the same files without -in: it shows that the good scores above come from the
  // sequence-independent mapping and not from residue numbers.
  EXPECT_EQ(byNumber.status, 1) << byNumber.err;
  EXPECT_NE(byNumber.err.find("ERROR : Failed to compare"), std::string::npos) << byNumber.err;
  EXPECT_TRUE(IterLines(byNumber.out).empty()) << byNumber.out;
}

TEST_F(SequenceIndependentMode, MatrixDumps) {
  Transcript t = RunTool({"-e", reference_, "-p", renumbered_, "-in", "-matrix"}, dir_.path());
  ASSERT_EQ(t.status, 0) << t.err;
  const std::string shape = ReadWholeFile(dir_.File("align.matrix.1.0"));
  const std::string residues = ReadWholeFile(dir_.File("align.matrix.1.1"));
  EXPECT_EQ(shape.rfind("# View similarity matrix with following command\n", 0), 0u);
  EXPECT_NE(shape.find("-range 0:10 > out.png\n*\t0\t1\t"), std::string::npos);
  EXPECT_NE(residues.find("-range 0:1 > out.png\n*\t0\t1\t"), std::string::npos);
  // 92 window rows, 99 residue rows, each after the three header lines.
  EXPECT_EQ(std::count(shape.begin(), shape.end(), '\n'), 3 + 92);
  // Counting newlines gives the number of rows because each row ends in one, the last included.
  EXPECT_EQ(std::count(residues.begin(), residues.end(), '\n'), 3 + 99);
}

// A matrix that cannot be written (here a folder holds its name) is output
// the run lost: it says so and ends with status 1, the scores still printed.
TEST_F(SequenceIndependentMode, UnwritableMatrixFailsTheRun) {
  // A folder under that name makes opening the file for writing fail for every user, whereas
  // permission bits would not stop root.
  std::filesystem::create_directory(dir_.File("align.matrix.1.0"));
  Transcript t = RunTool({"-e", reference_, "-p", renumbered_, "-in", "-matrix"}, dir_.path());
  EXPECT_EQ(t.status, 1) << t.err;
  EXPECT_NE(t.err.find("ERROR : Failed to write output file 'align.matrix.1.0'"),
            std::string::npos)
      << t.err;
  EXPECT_FALSE(IterLines(t.out).empty()) << t.out;
}

TEST_F(SequenceIndependentMode, PassesConverge) {
  Transcript t = RunTool({"-e", reference_, "-p", renumbered_, "-in", "-L", "6"}, dir_.path());
  ASSERT_EQ(t.status, 0) << t.err;
  // The first mapping has 92 entries, as many as the window rows in MatrixDumps; the next pass
  // must extend it to all 99 residues.
  EXPECT_NE(t.out.find("Iter 1: Initial mapping 92 residues\n"), std::string::npos) << t.out;
  EXPECT_NE(t.out.find("Opt  1: Mapped 99 residues\n"), std::string::npos);
  EXPECT_NE(t.out.find("Opt  2: Pairs=  99"), std::string::npos);
  EXPECT_NE(t.out.find("Opt  2: Mapping has converged\n"), std::string::npos);
  // Once the mapping has converged in pass 2, no third pass may start.
  EXPECT_EQ(t.out.find("Opt  3:"), std::string::npos);
  // The three-state codes of both chains.
  EXPECT_NE(t.out.find(" : SS\n"), std::string::npos);
}

// Two solutions of two unrelated chains: the GDT refit after the search
// stages only mapped records.
TEST_F(SequenceIndependentMode, GdtOfTwoSolutions) {
  const std::string other = DataFile("pdb-entries/1tii_D.pdb");
  if (other.empty()) GTEST_SKIP() << "1tii_D.pdb not found";
  Transcript t = RunTool({"-e", reference_, "-p", other, "-gdt", "-in", "-i", "2", "-L", "3"}, dir_.path());
  ASSERT_EQ(t.status, 0) << t.err;
  EXPECT_EQ(t.err, "");
  EXPECT_EQ(IterLines(t.out).size(), 2u) << t.out;
  double gdt = -1.0;
  // Takes the last "GDT=" in the output, in case the text occurs earlier as well.
  const std::size_t at = t.out.rfind("GDT=");
  ASSERT_NE(at, std::string::npos) << t.out;
  // The 4 steps over "GDT=". If no number followed, atof would return 0 and the check against 0
  // would fail.
  gdt = std::atof(t.out.c_str() + at + 4);
  EXPECT_GT(gdt, 0.0);
  EXPECT_LT(gdt, 100.0);
}

}  // namespace
}  // namespace pelorvaine
