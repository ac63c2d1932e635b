// The check of operators that write output 0 alone and so take any number of
// outputs: only a model that gives them none is refused.
#pragma once

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/core/operator.h"

namespace zur_eredi::mobile {

// The report names the calling operator's file and line.
inline bool has_output_zero(const Operator& op, const char* file = __builtin_FILE(),
                            int line = __builtin_LINE()) {
  if (!op._outputs.empty()) return true;
  ErrorReporter::get()->report_source(file, line, "%s was not true.", "!_outputs.empty()");
  return false;
}

}  // namespace zur_eredi::mobile
