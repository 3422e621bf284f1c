// Checks of the command line beyond the option lookups.
#include "tool/option_warnings.h"

#include <cstring>
#include <string>
#include <vector>

#include "support/logger.h"
#include "support/options.h"

namespace pelorvaine {

namespace {

enum class ValueKind { kNone, kText, kReal, kInteger, kOptionalReal };

struct KnownOption {
  const char* name;
  ValueKind value;
};

// Every option the driver reads, with the value it takes.
constexpr KnownOption kKnownOptions[] = {
    {"-e", ValueKind::kText},       {"-p", ValueKind::kText},
    {"-F", ValueKind::kText},       {"-M", ValueKind::kText},
    {"-l", ValueKind::kText},       {"-R", ValueKind::kText},
    {"-Rl", ValueKind::kText},      {"-Ru", ValueKind::kText},
    {"-log", ValueKind::kText},     {"-T", ValueKind::kReal},
    {"-Tm", ValueKind::kReal},      {"-a", ValueKind::kReal},
    {"-s", ValueKind::kReal},       {"-TSF", ValueKind::kReal},
    {"-dist", ValueKind::kReal},    {"-mS", ValueKind::kReal},
    {"-d", ValueKind::kReal},       {"-open", ValueKind::kReal},
    {"-aff", ValueKind::kReal},     {"-gdt", ValueKind::kOptionalReal},
    {"-L", ValueKind::kInteger},    {"-is", ValueKind::kInteger},
    {"-ms", ValueKind::kInteger},   {"-O", ValueKind::kInteger},
    {"-C", ValueKind::kInteger},    {"-P", ValueKind::kInteger},
    {"-gap", ValueKind::kInteger},  {"-super", ValueKind::kInteger},
    {"-i", ValueKind::kInteger},    {"-mP", ValueKind::kInteger},
    {"-opt", ValueKind::kInteger},  {"-N", ValueKind::kInteger},
    {"-seed", ValueKind::kInteger}, {"-lws", ValueKind::kInteger},
    {"-h", ValueKind::kNone},       {"-help", ValueKind::kNone},
    {"-V", ValueKind::kNone},       {"-version", ValueKind::kNone},
    {"-all", ValueKind::kNone},     {"-rms", ValueKind::kNone},
    {"-rmsd", ValueKind::kNone},    {"-contact", ValueKind::kNone},
    {"-av", ValueKind::kNone},      {"-nosort", ValueKind::kNone},
    {"-noscore", ValueKind::kNone}, {"-rankMS", ValueKind::kNone},
    {"-bb", ValueKind::kNone},      {"-maxRMSD", ValueKind::kNone},
    {"-matrix", ValueKind::kNone},  {"-in", ValueKind::kNone},
    {"-TM", ValueKind::kNone},      {"-noalign", ValueKind::kNone},
    {"-nourmsd", ValueKind::kNone}, {"-urmsd", ValueKind::kNone},
};

// Past a run of leading dashes so that exactly one remains, as the option
// lookups match names.
const char* Collapsed(const char* text) {
  while (text[0] == '-' && text[1] == '-') ++text;
  return text;
}

const KnownOption* FindOption(const char* argument) {
  const char* name = Collapsed(argument);
  for (const KnownOption& option : kKnownOptions)
    if (std::strcmp(option.name, name) == 0) return &option;
  return nullptr;
}

bool LooksLikeOption(const char* argument) {
  return argument[0] == '-' && argument[1] != '\0' && !IsFloatString(argument);
}

// Whether the text is a number the option's lookup takes (a real or an
// integer within the range of its type).
bool ValueFits(ValueKind kind, const char* value) {
  double real = 0.0;
  long integer = 0;
  if (kind == ValueKind::kInteger) return ParseIntegerString(value, &integer) != 0;
  if (kind == ValueKind::kReal || kind == ValueKind::kOptionalReal)
    return ParseFloatString(value, &real) != 0;
  return true;
}

// One argument as the lookups read it: an option and the index of its value
// (0 when it has none), or a word (option null) that is no option's value.
struct Argument {
  int index;
  const KnownOption* option;
  int value;
};

// Visits the arguments from `first` on. A value is the next argument
// whatever it is, as OptionValue takes it; the optional value of -gdt only
// when it does not look like an option.
template <typename Visit>
void ForEachArgument(int first, int argc, char** argv, Visit visit) {
  for (int i = first; i < argc; ++i) {
    const KnownOption* option = FindOption(argv[i]);
    int value = 0;
    if (option != nullptr && option->value != ValueKind::kNone && i + 1 < argc &&
        (option->value != ValueKind::kOptionalReal || !LooksLikeOption(argv[i + 1])))
      value = i + 1;
    visit(Argument{i, option, value});
    if (value != 0) i = value;
  }
}

void WarnAboutValue(char** argv, const Argument& a) {
  const KnownOption& option = *a.option;
  if (option.value == ValueKind::kNone || option.value == ValueKind::kText) return;
  if (a.value == 0) {
    if (option.value != ValueKind::kOptionalReal)
      WarnMsg(0, "Option %s has no value: the default is used", option.name);
    return;
  }
  if (!ValueFits(option.value, argv[a.value]))
    WarnMsg(0, "Invalid value '%s' for option %s ignored: the default is used", argv[a.value],
            option.name);
}

// Unknown names, values that the lookups would replace by the default,
// options given twice (the first one counts), and words that belong to no
// option. The words of the positional form are skipped.
void WarnAboutNamesAndValues(int argc, char** argv, int positionalWords) {
  std::vector<Argument> seen;
  ForEachArgument(1 + positionalWords, argc, argv, [&](const Argument& a) {
    const char* argument = argv[a.index];
    if (a.option == nullptr) {
      if (LooksLikeOption(argument))
        WarnMsg(0, "Unknown option '%s' ignored", argument);
      else
        WarnMsg(0, "Argument '%s' belongs to no option and is ignored", argument);
      return;
    }
    WarnAboutValue(argv, a);
    if (a.option->value == ValueKind::kNone) return;
    for (const Argument& earlier : seen) {
      if (earlier.option != a.option) continue;
      if (earlier.value != 0)
        WarnMsg(0, "Option %s is given more than once: the first value '%s' is used",
                a.option->name, argv[earlier.value]);
      else
        WarnMsg(0, "Option %s is given more than once: the first one is used", a.option->name);
      return;
    }
    seen.push_back(a);
  });
}

// Whether the mode that runs writes the file of each result option.
void WarnAboutUnwrittenResults(const ToolOptions& tool) {
  const bool allAgainstAll =
      tool.listFile && !tool.experimentFile && !tool.distanceFile && !tool.maxSubFile;
  bool results = false, lite = false, urmsd = false;
  if (allAgainstAll) {
    results = true;
    lite = tool.kind == ScoreKind::kMaxSub || (tool.kind == ScoreKind::kRmsd && !tool.resultsFile);
    urmsd = tool.kind == ScoreKind::kRmsd;
  }
  const struct {
    const char* name;
    const char* path;
    bool written;
  } files[] = {{"-R", tool.resultsFile, results},
               {"-Rl", tool.liteResultsFile, lite},
               {"-Ru", tool.urmsdResultsFile, urmsd}};
  for (const auto& file : files)
    if (file.path != nullptr && !file.written)
      WarnMsg(0, "Option %s ignored: this run writes no such file ('%s')", file.name, file.path);
}

}  // namespace

void RefuseFileOptionsWithoutName(int argc, char** argv) {
  ForEachArgument(1, argc, argv, [&](const Argument& a) {
    if (a.option == nullptr || a.option->value != ValueKind::kText) return;
    if (a.value == 0) AbendMsg("Option %s needs a file name", a.option->name);
    if (const KnownOption* next = FindOption(argv[a.value]))
      AbendMsg("Option %s needs a file name, but the option %s follows it", a.option->name,
               next->name);
  });
}

void WarnAboutIneffectiveOptions(int argc, char** argv, const ToolOptions& tool,
                                 const std::vector<std::string>& replaced) {
  WarnAboutNamesAndValues(argc, argv, tool.positionalWords);
  for (const std::string& text : replaced) WarnMsg(0, "%s", text.c_str());
  // The settings hold the method the number stands for; the number itself
  // is read again.
  const long method = IntOption("-C", 5, argc, argv);
  if (method < 0 || method > 5)
    WarnMsg(0, "Cluster method %ld (-C) names no method: single linkage is used", method);
  WarnAboutUnwrittenResults(tool);
}

}  // namespace pelorvaine
