// Warnings about command-line options that would otherwise do nothing
// silently: unknown names, malformed values that fall back to the default,
// cluster methods that do not exist, and result files a mode never writes.
#ifndef PELORVAINE_TOOL_OPTION_WARNINGS_H
#define PELORVAINE_TOOL_OPTION_WARNINGS_H

#include "tool/tool_options.h"

namespace pelorvaine {

// One WARN on standard error per option that has no effect; the run goes on
// as the options say. `tool` holds the settled settings of the run.
void WarnAboutIneffectiveOptions(int argc, char** argv, const ToolOptions& tool);

}  // namespace pelorvaine

#endif
