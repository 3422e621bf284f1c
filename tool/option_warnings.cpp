// Warnings about command-line options that have no effect.
#include "tool/option_warnings.h"

#include <cstring>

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

bool ValueFits(ValueKind kind, const char* value) {
  if (kind == ValueKind::kInteger) return IsIntegerString(value) != 0;
  if (kind == ValueKind::kReal || kind == ValueKind::kOptionalReal)
    return IsFloatString(value) != 0;
  return true;
}

// Unknown names, and numeric values that the lookups would replace by the
// default. Values are skipped, so that a file named like an option is no
// unknown option.
void WarnAboutNamesAndValues(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (!LooksLikeOption(argument)) continue;
    const KnownOption* option = FindOption(argument);
    if (option == nullptr) {
      WarnMsg(0, "Unknown option '%s' ignored", argument);
      continue;
    }
    if (option->value == ValueKind::kNone) continue;
    const bool hasValue = i + 1 < argc;
    if (option->value == ValueKind::kOptionalReal) {
      if (hasValue && !LooksLikeOption(argv[i + 1]) && !ValueFits(option->value, argv[i + 1]))
        WarnMsg(0, "Invalid value '%s' for option %s ignored: the default is used", argv[i + 1],
                option->name);
      continue;
    }
    if (!hasValue) {
      WarnMsg(0, "Option %s has no value: the default is used", option->name);
      continue;
    }
    if (!ValueFits(option->value, argv[i + 1]))
      WarnMsg(0, "Invalid value '%s' for option %s ignored: the default is used", argv[i + 1],
              option->name);
    ++i;
  }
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

void WarnAboutIneffectiveOptions(int argc, char** argv, const ToolOptions& tool) {
  WarnAboutNamesAndValues(argc, argv);
  // The settings hold the method the number stands for; the number itself
  // is read again.
  const long method = IntOption("-C", 5, argc, argv);
  if (method < 0 || method > 5)
    WarnMsg(0, "Cluster method %ld (-C) names no method: single linkage is used", method);
  WarnAboutUnwrittenResults(tool);
}

}  // namespace pelorvaine
