// Leveled logger (placeholder until the full implementation lands).
#include "support/logger.h"

namespace pelorvaine {
int verbosityLevel = 1;
}  // namespace pelorvaine
