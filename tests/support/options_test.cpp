// Tests of the option lookups, their syntax checks, and the program name
// and version output.
#include "support/options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/process_state.h"

namespace pelorvaine {
namespace {

// The program name is process-wide.
using Options = testing::KeptStateTest<testing::KeptProgramName>;

// An argument vector over owned copies of the texts, as main receives it.
class Args {
 public:
  Args(std::initializer_list<const char*> args) {
    for (const char* a : args) storage_.emplace_back(a);
    for (std::string& s : storage_) argv_.push_back(&s[0]);
    argv_.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(storage_.size()); }
  char** argv() { return argv_.data(); }

 private:
  std::vector<std::string> storage_;
  std::vector<char*> argv_;
};

TEST_F(Options, DashRunsCountAsOneDash) {
  Args args{"tool", "--gap", "3", "---x"};
  EXPECT_EQ(IntOption("-gap", 7, args.argc(), args.argv()), 3);
  EXPECT_STREQ(args.argv()[1], "-gap");
  EXPECT_EQ(HasOption("-x", args.argc(), args.argv()), 1);
  EXPECT_EQ(HasOption("--gap", args.argc(), args.argv()), 1);
  EXPECT_STREQ(args.argv()[3], "-x");
}

TEST_F(Options, OnlyLeadingDashesAreCollapsed) {
  // A dash inside a file name is part of the name.
  Args args{"tool", "-p", "a-b.pdb", "-e", "ref.pdb"};
  EXPECT_STREQ(OptionValue("-e", "", args.argc(), args.argv()), "ref.pdb");
  EXPECT_STREQ(OptionValue("-p", "", args.argc(), args.argv()), "a-b.pdb");
  EXPECT_EQ(HasOption("-b.pdb", args.argc(), args.argv()), 0);
  EXPECT_STREQ(args.argv()[2], "a-b.pdb");
}

TEST_F(Options, HasOptionAndOptionValue) {
  Args args{"tool", "-e", "-p", "b.pdb", "-d"};
  EXPECT_STREQ(OptionValue("-e", "none", args.argc(), args.argv()), "-p");
  EXPECT_STREQ(OptionValue("-p", "none", args.argc(), args.argv()), "b.pdb");
  EXPECT_STREQ(OptionValue("-q", "none", args.argc(), args.argv()), "none");
  // Given last, an option is present but has no value.
  EXPECT_EQ(HasOption("-d", args.argc(), args.argv()), 1);
  EXPECT_STREQ(OptionValue("-d", "none", args.argc(), args.argv()), "none");
  EXPECT_EQ(FloatOption("-d", 0.0, args.argc(), args.argv()), 0.0);
  EXPECT_EQ(HasOption("-E", args.argc(), args.argv()), 0);

  // A repeated option gives the value after its first occurrence.
  Args twice{"tool", "-d", "3", "--d", "4"};
  EXPECT_STREQ(OptionValue("-d", "none", twice.argc(), twice.argv()), "3");
  EXPECT_EQ(FloatOption("-d", 0.0, twice.argc(), twice.argv()), 3.0);
  EXPECT_EQ(IntOption("-d", 0, twice.argc(), twice.argv()), 3);

  Args alone{"tool"};
  EXPECT_STREQ(OptionValue("tool", "none", alone.argc(), alone.argv()), "none");
  EXPECT_EQ(HasOption("tool", alone.argc(), alone.argv()), 1);
}

TEST_F(Options, FloatValuesAndDefaults) {
  struct Case {
    const char* value;
    double expected;
  };
  // Only a whole decimal number that a double holds is taken: an exponent
  // needs digits and no point, and an overflow is no value.
  const Case cases[] = {
      {"3.5", 3.5},   {"-2", -2.0},    {"+4", 4.0},      {"1e2", 100.0},  {"2.5E-1", 0.25},
      {".5", 0.5},    {"7.", 7.0},     {"-.5", -0.5},    {"1e+2", 100.0}, {"1e", 9.0},
      {"+-5", 9.0},   {"1.2.3", 9.0},  {"abc", 9.0},     {"1e2e3", 9.0},  {"e5", 9.0},
      {"5-", 9.0},    {"", 9.0},       {"-e", 9.0},      {".", 9.0},      {"-", 9.0},
      {"+e", 9.0},    {"1,5", 9.0},    {"-e5", 9.0},     {"1e5.5", 9.0},  {"1e400", 9.0},
      {"-1e400", 9.0}, {" 5", 9.0},    {"inf", 9.0},     {"0x10", 9.0},
  };
  for (const Case& c : cases) {
    Args args{"tool", "-gdt", c.value};
    EXPECT_DOUBLE_EQ(FloatOption("-gdt", 9.0, args.argc(), args.argv()), c.expected)
        << "value '" << c.value << "'";
  }
  // An absent option comes back as its default printed with six decimals.
  Args none{"tool", "-x"};
  EXPECT_DOUBLE_EQ(FloatOption("-gdt", 0.1234567, none.argc(), none.argv()), 0.123457);
}

TEST_F(Options, IntegerAndUnsignedValues) {
  struct Case {
    const char* value;
    long asInt;
    long asUnsigned;
  };
  // Digits are needed, and the value must fit a long.
  const Case cases[] = {
      {"12", 12, 12}, {"-3", -3, 9},  {"-", 9, 9},   {"", 9, 9},
      {"+5", 9, 9},   {"5.0", 9, 9},  {"1e3", 9, 9}, {"x", 9, 9},
      {"-0", 0, 9},   {"99999999999999999999", 9, 9}, {"-99999999999999999999", 9, 9},
  };
  for (const Case& c : cases) {
    Args args{"tool", "-gap", c.value};
    EXPECT_EQ(IntOption("-gap", 9, args.argc(), args.argv()), c.asInt) << "'" << c.value << "'";
    EXPECT_EQ(UnsignedOption("-gap", 9, args.argc(), args.argv()), c.asUnsigned)
        << "'" << c.value << "'";
  }
  Args none{"tool"};
  EXPECT_EQ(IntOption("-gap", -4, none.argc(), none.argv()), -4);
}

TEST_F(Options, ProgramNameIsTheLastPathComponent) {
  EXPECT_EQ(GetProgramName(), nullptr);
  SetProgramName("/usr/bin/tool");
  EXPECT_STREQ(GetProgramName(), "tool");
  SetProgramName("tool2");
  EXPECT_STREQ(GetProgramName(), "tool2");
  SetProgramName(nullptr);
  EXPECT_EQ(GetProgramName(), nullptr);
}

TEST(OptionsDeathTest, VersionPrintsNameVersionAndBuildDate) {
  EXPECT_EXIT(
      {
        dup2(fileno(stderr), fileno(stdout));
        ShowVersion("/opt/bin/Pelorvaine", "Mar 12 2007", "13:59:31");
      },
      ::testing::ExitedWithCode(0), "^Pelorvaine 0\\.6\\.6\nBuilt on Mar 12 2007 at 13:59:31\\.\n$");
}

}  // namespace
}  // namespace pelorvaine
