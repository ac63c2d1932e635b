#pragma once
// The jit routine lookups the x86 math routines use: per-thread caches for
// softmax rows (keyed by the row width) and sequence pooling (keyed by
// width and pool type, not by height).

#include "visioninfer/jit/helper.h"
#include "visioninfer/jit/kernel_base.h"

namespace varsok::lite::jit {

extern template class KernelFuncs<SoftmaxTuple<float>, CPUPlace>;
extern template class KernelFuncs<SeqPoolTuple<float>, CPUPlace>;
extern template class KernelFuncs<SeqPoolTuple<double>, CPUPlace>;

}  // namespace varsok::lite::jit

namespace varsok::lite::x86::math {

// Touches every jit implementation's registration anchor, so that the
// registrations stay linked and the pools are filled before a lookup.
// Returns the number of anchors touched.
int TouchJitKernelRegistrations();

}  // namespace varsok::lite::x86::math
