// The pelorvaine command: compare and cluster protein structures.
#include "tool/driver.h"

int main(int argc, char** argv) { return pelorvaine::RunTool(argc, argv); }
