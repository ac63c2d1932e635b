#pragma once
// The LoD forms of "ctc_align", which reads its levels as lengths.

#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::kernels::host {

// Lengths to offsets: a leading 0 and the running sums, level by level.
LoD ToAbs(const LoD& in);
// Offsets to lengths, level by level; an empty level is refused.
LoD ToNorm(const LoD& in);
// Every level made to address elements through the levels below it.
LoD ToAbsOffset(const LoD& in);

}  // namespace varsok::lite::kernels::host
