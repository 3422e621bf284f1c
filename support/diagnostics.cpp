// The process-wide diagnostic stream of the container and alignment classes.
#include "support/diagnostics.h"

#include <iostream>

namespace pelorvaine {

namespace {
std::ostream* diagnosticStream = &std::cerr;
}  // namespace

std::ostream& DiagnosticStream() { return *diagnosticStream; }

void SetDiagnosticStream(std::ostream* stream) {
  diagnosticStream = stream != nullptr ? stream : &std::cerr;
}

}  // namespace pelorvaine
