// The tool's fixed texts: short usage, usage and extended help.
#ifndef PELORVAINE_TOOL_USAGE_H
#define PELORVAINE_TOOL_USAGE_H

namespace pelorvaine {

// The two-line usage of a call without arguments; exits with status 0.
[[noreturn]] void PrintShortUsage();

// The usage text on standard output; returns.
void PrintUsageText();

// The usage text; exits with status 0.
[[noreturn]] void PrintUsage();

// The usage text and the extended help (with the alignment line width in
// force); exits with status 0.
[[noreturn]] void PrintHelp();

}  // namespace pelorvaine

#endif
