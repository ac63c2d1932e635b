// The pass after loading that derives what instances need: per graph input
// the frame context and skip, the look-ahead of streaming convolutions and
// sub-band analysis, a decoding subgraph per listen-attend-spell decoder, the
// complex variant of context convolutions, and the graph type.
#pragma once

#include "seqinfer/core/model.h"

namespace zur_eredi::mobile {

// False after a report when an operator's settings are inconsistent.
bool postprocess_model(Model* model);

}  // namespace zur_eredi::mobile
