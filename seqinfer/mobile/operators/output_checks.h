// The check of operators that write output 0 alone and so take any number of
// outputs: only a model that gives them none is refused.
#pragma once

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/core/operator.h"

namespace zur_eredi::mobile {

inline bool has_output_zero(const Operator& op) {
  KESTO_CHECK_AS(!op._outputs.empty(), "!_outputs.empty()", false);
  return true;
}

}  // namespace zur_eredi::mobile
