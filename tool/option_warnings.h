// Checks of the command line beyond the option lookups: options that would
// otherwise do nothing silently (unknown names, malformed or replaced
// values, repeated options, words of no option, cluster methods that do not
// exist, result files a mode never writes) and file options without a name.
#ifndef PELORVAINE_TOOL_OPTION_WARNINGS_H
#define PELORVAINE_TOOL_OPTION_WARNINGS_H

#include <string>
#include <vector>

#include "tool/tool_options.h"

namespace pelorvaine {

// Stops the run when an option that names a file (-e, -l, -R, -log, ...)
// has no name: it is the last argument, or another option follows it.
void RefuseFileOptionsWithoutName(int argc, char** argv);

// One WARN on standard error per option that has no effect as given; the
// run goes on as the options say. `tool` holds the settled settings of the
// run; `replaced` the texts of the values that the driver replaced.
void WarnAboutIneffectiveOptions(int argc, char** argv, const ToolOptions& tool,
                                 const std::vector<std::string>& replaced);

}  // namespace pelorvaine

#endif
