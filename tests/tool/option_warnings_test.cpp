// Options that would do nothing say so: a WARN on standard error naming the
// option, while the run goes on as the options say.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tool/tool_run.h"

namespace pelorvaine {
namespace {

using testing::RunTool;
using testing::SourceFile;
using testing::TempDir;
using testing::Transcript;

struct WarningCase {
  std::vector<std::string> options;
  std::string warning;  // empty: no WARN at all
};

// Each case runs an RMSD comparison of the two 1HPV chains, or an
// all-against-all run over them, and looks for its WARN line.
TEST(OptionWarnings, IneffectiveOptionsAreNamedAndTheRunGoesOn) {
  const std::string a = SourceFile("examples/1hpv_A.pdb"), b = SourceFile("examples/1hpv_B.pdb");
  TempDir dir;
  testing::WritePlain(dir.File("models.list"), a + "\n" + b + "\n");
  const std::vector<std::string> pair = {"-e", a, "-p", b, "-rmsd", "-noalign"};
  const std::vector<std::string> all = {"-l", "models.list", "-C", "0"};
  struct Case {
    std::vector<std::string> base;
    WarningCase c;
  };
  const std::vector<Case> cases = {
      {pair, {{"-contacts"}, "WARN  : Unknown option '-contacts' ignored\n"}},
      {pair, {{"-RMSD"}, "WARN  : Unknown option '-RMSD' ignored\n"}},
      {pair,
       {{"-d", "abc"}, "WARN  : Invalid value 'abc' for option -d ignored: the default is used\n"}},
      {pair,
       {{"-L", "2.5"}, "WARN  : Invalid value '2.5' for option -L ignored: the default is used\n"}},
      {pair,
       {{"-gdt", "nan"},
        "WARN  : Invalid value 'nan' for option -gdt ignored: the default is used\n"}},
      {pair,
       {{"-C", "9"}, "WARN  : Cluster method 9 (-C) names no method: single linkage is used\n"}},
      {pair,
       {{"-R", "out.txt"},
        "WARN  : Option -R ignored: this run writes no such file ('out.txt')\n"}},
      {all,
       {{"-Ru", "u.txt"}, "WARN  : Option -Ru ignored: this run writes no such file ('u.txt')\n"}},
      {all,
       {{"-gdt", "-Rl", "l.txt"},
        "WARN  : Option -Rl ignored: this run writes no such file ('l.txt')\n"}},
      {all,
       {{"-rmsd", "-R", "r.txt", "-Rl", "l.txt"},
        "WARN  : Option -Rl ignored: this run writes no such file ('l.txt')\n"}},
      // Options in their proper use, values that look like options, and a
      // GDT run without its optional value warn of nothing.
      {pair, {{"--rmsd", "-open", "-0.5", "-gdt", "-L", "1"}, ""}},
      {all, {{"-rmsd", "-R", "r.txt", "-Ru", "u.txt"}, ""}},
  };
  for (const Case& k : cases) {
    std::vector<std::string> args = k.base;
    args.insert(args.end(), k.c.options.begin(), k.c.options.end());
    SCOPED_TRACE(k.c.options[0] + " " + (k.c.options.size() > 1 ? k.c.options[1] : ""));
    Transcript t = RunTool(args, dir.path());
    EXPECT_EQ(t.status, 0) << t.err;
    if (k.c.warning.empty()) {
      EXPECT_EQ(t.err.find("WARN"), std::string::npos) << t.err;
    } else {
      EXPECT_NE(t.err.find(k.c.warning), std::string::npos) << t.err;
    }
    EXPECT_FALSE(t.out.empty());
  }
}

}  // namespace
}  // namespace pelorvaine
