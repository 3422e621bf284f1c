// Command-line option lookups (flag test, string, real and integer values
// with defaults), their syntax checks, and the program name and version.
#include "support/options.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef PELORVAINE_VERSION
#define PELORVAINE_VERSION "0.6.6"
#endif

namespace pelorvaine {

namespace {

struct ProgramState {
  const char* name = nullptr;
};
ProgramState programState;

// Past a run of leading dashes so that exactly one remains. Only a leading
// run is collapsed: a file name such as "a-b.pdb" is left as it is.
template <typename Text>
Text* CollapseDashes(Text* text) {
  while (text[0] == '-' && text[1] == '-') ++text;
  return text;
}

// Examines argv[i]: rewrites it to its collapsed form and compares.
bool ArgumentIs(char** argv, int i, const char* collapsedName) {
  argv[i] = CollapseDashes(argv[i]);
  return std::strcmp(argv[i], collapsedName) == 0;
}

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Wide enough for "%f" of the largest double.
constexpr std::size_t kNumberTextSize = 400;

// The default goes in as text, so that an absent option is parsed like a
// given one (a real default thus comes back rounded to six decimals).
template <typename Number, typename Parse>
Number CheckedOption(const char* name, Number defaultValue, const char* defaultText, int argc,
                     char** argv, int (*check)(const char*), Parse parse) {
  const char* value = OptionValue(name, defaultText, argc, argv);
  return check(value) ? static_cast<Number>(parse(value)) : defaultValue;
}

}  // namespace

int HasOption(const char* name, int argc, char** argv) {
  const char* wanted = CollapseDashes(name);
  for (int i = argc - 1; i >= 0; --i) {
    if (ArgumentIs(argv, i, wanted)) return 1;
  }
  return 0;
}

const char* OptionValue(const char* name, const char* defaultValue, int argc, char** argv) {
  if (argc - 1 <= 0) return defaultValue;
  const char* wanted = CollapseDashes(name);
  for (int i = 0; i < argc - 1; ++i) {
    if (ArgumentIs(argv, i, wanted)) return argv[i + 1];
  }
  return defaultValue;
}

double FloatOption(const char* name, double defaultValue, int argc, char** argv) {
  char text[kNumberTextSize];
  std::snprintf(text, sizeof text, "%f", defaultValue);
  return CheckedOption(name, defaultValue, text, argc, argv, IsFloatString,
                       [](const char* v) { return std::atof(v); });
}

long IntOption(const char* name, long defaultValue, int argc, char** argv) {
  char text[kNumberTextSize];
  std::snprintf(text, sizeof text, "%ld", defaultValue);
  return CheckedOption(name, defaultValue, text, argc, argv, IsIntegerString,
                       [](const char* v) { return std::atol(v); });
}

long UnsignedOption(const char* name, long defaultValue, int argc, char** argv) {
  char text[kNumberTextSize];
  std::snprintf(text, sizeof text, "%ld", defaultValue);
  return CheckedOption(name, defaultValue, text, argc, argv, IsUnsignedString,
                       [](const char* v) { return std::atol(v); });
}

int IsFloatString(const char* text) {
  bool seenPoint = false;
  bool seenExponent = false;
  bool seenDigit = false;
  for (int i = 0; text[i] != '\0'; ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      seenDigit = true;
    } else if (c == '+' || c == '-') {
      if (i != 0 && text[i - 1] != 'e' && text[i - 1] != 'E') return 0;
    } else if (c == '.') {
      if (seenPoint) return 0;
      seenPoint = true;
    } else if (c == 'e' || c == 'E') {
      if (i == 0 || seenExponent) return 0;
      seenExponent = true;
    } else {
      return 0;
    }
  }
  // Without a digit ("-e", ".", "") the value is another option or a slip,
  // not a number: the caller keeps its default.
  return seenDigit ? 1 : 0;
}

int IsIntegerString(const char* text) {
  if (text[0] == '-') ++text;
  return IsUnsignedString(text);
}

int IsUnsignedString(const char* text) {
  for (; *text != '\0'; ++text) {
    if (!IsDigit(*text)) return 0;
  }
  return 1;
}

void SetProgramName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  programState.name = slash != nullptr ? slash + 1 : path;
}

const char* GetProgramName() { return programState.name; }

void ShowVersion(const char* name, const char* buildDate, const char* buildTime) {
  SetProgramName(name);
  PrintVersion(buildDate, buildTime);
}

void PrintVersion(const char* buildDate, const char* buildTime) {
  const char* name = programState.name != nullptr ? programState.name : "unknown";
  std::printf("%s %s\n", name, PELORVAINE_VERSION);
  std::printf("Built on %s at %s.\n", buildDate, buildTime);
  std::exit(0);
}

}  // namespace pelorvaine
