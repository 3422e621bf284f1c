// The process-wide diagnostic stream of the container and alignment classes:
// their "Error: " lines and "## Begin ... info" blocks go here.
#ifndef PELORVAINE_SUPPORT_DIAGNOSTICS_H
#define PELORVAINE_SUPPORT_DIAGNOSTICS_H

#include <ostream>

namespace pelorvaine {

// Standard error unless redirected.
std::ostream& DiagnosticStream();
// Redirects the diagnostic stream (tests); null returns it to standard error.
void SetDiagnosticStream(std::ostream* stream);

}  // namespace pelorvaine

#endif
