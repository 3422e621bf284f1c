// The tool's driver: reads the command line and runs one of the run modes.
#include "tool/driver.h"

#include <cstdio>

namespace pelorvaine {

int RunTool(int, char**) {
  std::printf("Pelorvaine %s\n", PELORVAINE_VERSION);
  return 0;
}

}  // namespace pelorvaine
