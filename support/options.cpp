// Command-line option lookups (flag test, string, real and integer values
// with defaults), their syntax checks, and the program name and version.
#include "support/options.h"

#include <cctype>
#include <cerrno>
#include <cmath>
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

// Past a run of digits.
const char* SkipDigits(const char* text) {
  while (IsDigit(*text)) ++text;
  return text;
}

// An integer of the syntax check, parsed into a long: 1, or 0 when it does
// not fit one.
int ParseLong(const char* text, long* value) {
  errno = 0;
  char* end = nullptr;
  const long parsed = std::strtol(text, &end, 10);
  if (errno == ERANGE || end == text || *end != '\0') return 0;
  *value = parsed;
  return 1;
}

// The default goes in as text, so that an absent option is parsed like a
// given one (a real default thus comes back rounded to six decimals).
template <typename Number>
Number CheckedOption(const char* name, Number defaultValue, const char* defaultText, int argc,
                     char** argv, int (*parse)(const char*, Number*)) {
  const char* text = OptionValue(name, defaultText, argc, argv);
  Number value = defaultValue;
  return parse(text, &value) ? value : defaultValue;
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
  return CheckedOption(name, defaultValue, text, argc, argv, ParseFloatString);
}

long IntOption(const char* name, long defaultValue, int argc, char** argv) {
  char text[kNumberTextSize];
  std::snprintf(text, sizeof text, "%ld", defaultValue);
  return CheckedOption(name, defaultValue, text, argc, argv, ParseIntegerString);
}

long UnsignedOption(const char* name, long defaultValue, int argc, char** argv) {
  char text[kNumberTextSize];
  std::snprintf(text, sizeof text, "%ld", defaultValue);
  return CheckedOption(name, defaultValue, text, argc, argv, ParseUnsignedString);
}

// A decimal number wholly: an optional sign, digits with at most one point
// (at least one digit), and an optional exponent of its own sign and digits.
int IsFloatString(const char* text) {
  if (*text == '+' || *text == '-') ++text;
  const char* digits = text;
  text = SkipDigits(text);
  bool seenDigit = text != digits;
  if (*text == '.') {
    digits = ++text;
    text = SkipDigits(text);
    seenDigit = seenDigit || text != digits;
  }
  if (!seenDigit) return 0;
  if (*text == 'e' || *text == 'E') {
    ++text;
    if (*text == '+' || *text == '-') ++text;
    digits = text;
    text = SkipDigits(text);
    if (text == digits) return 0;
  }
  return *text == '\0' ? 1 : 0;
}

int IsIntegerString(const char* text) {
  if (text[0] == '-') ++text;
  return *text != '\0' && IsUnsignedString(text);
}

// The empty text passes: the size records of the data files rely on it to
// report a size of zero.
int IsUnsignedString(const char* text) { return *SkipDigits(text) == '\0' ? 1 : 0; }

int ParseFloatString(const char* text, double* value) {
  if (!IsFloatString(text)) return 0;
  const double parsed = std::strtod(text, nullptr);
  // An overflow comes back infinite; an underflow as the nearest value.
  if (!std::isfinite(parsed)) return 0;
  *value = parsed;
  return 1;
}

int ParseIntegerString(const char* text, long* value) {
  return IsIntegerString(text) ? ParseLong(text, value) : 0;
}

int ParseUnsignedString(const char* text, long* value) {
  return IsUnsignedString(text) ? ParseLong(text, value) : 0;
}

void SetProgramName(const char* path) {
  if (path == nullptr) {
    programState.name = nullptr;
    return;
  }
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
