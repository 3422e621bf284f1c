// Command-line option lookups (flag test, string, real and integer values
// with defaults), their syntax checks, and the program name and version.
#ifndef PELORVAINE_SUPPORT_OPTIONS_H
#define PELORVAINE_SUPPORT_OPTIONS_H

namespace pelorvaine {

// A run of leading dashes counts as one dash, in the name and in every
// argument a lookup examines; examined arguments are rewritten in argv to
// their one-dash form (the entry points past the extra dashes).

// 1 when an argument equals the name, else 0.
int HasOption(const char* name, int argc, char** argv);
// The argument after the first one equal to the name, whatever it is; the
// default when the option is absent or is the last argument.
const char* OptionValue(const char* name, const char* defaultValue, int argc, char** argv);
// The value parsed when it passes its syntax check and fits the result
// type, else the default. An absent option yields the default as printed
// by "%f" (six decimals).
double FloatOption(const char* name, double defaultValue, int argc, char** argv);
long IntOption(const char* name, long defaultValue, int argc, char** argv);
long UnsignedOption(const char* name, long defaultValue, int argc, char** argv);

// Syntax checks of option values: 1 when the whole text is a decimal number
// (a real with optional point and exponent; digits with an optional leading
// '-'; digits only). The empty text and a lone sign are no real and no
// integer; the empty text passes the unsigned check (as zero digits).
int IsFloatString(const char* text);
int IsIntegerString(const char* text);
int IsUnsignedString(const char* text);

// The syntax check and the parse: 1 with the value stored when the text is
// a number of its kind that the type holds (a finite double, a long; for
// the unsigned parse at least one digit), else 0 with the value untouched.
int ParseFloatString(const char* text, double* value);
int ParseIntegerString(const char* text, long* value);
int ParseUnsignedString(const char* text, long* value);

// Remembers the part of the path after its last '/' (not copied); a null
// path forgets the name.
void SetProgramName(const char* path);
// The remembered name, or null.
const char* GetProgramName();
// SetProgramName (name), then PrintVersion.
[[noreturn]] void ShowVersion(const char* name, const char* buildDate, const char* buildTime);
// Program name and version, then the build date and time, on standard
// output; exits with status 0.
[[noreturn]] void PrintVersion(const char* buildDate, const char* buildTime);

}  // namespace pelorvaine

#endif
