// The tool's driver: reads the command line and runs one of the run modes.
#ifndef PELORVAINE_TOOL_DRIVER_H
#define PELORVAINE_TOOL_DRIVER_H

namespace pelorvaine {

// Runs the tool on the command line; returns the process exit status.
int RunTool(int argc, char** argv);

}  // namespace pelorvaine

#endif
