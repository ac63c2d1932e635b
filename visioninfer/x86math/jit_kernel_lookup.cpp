/*
 * Instantiates the routine lookups that the header declares extern, so that their code is emitted
 * here, and touches the registration anchors of the jit implementations to keep them linked.
 */
#include "visioninfer/x86math/jit_kernel_lookup.h"

#include "visioninfer/jit/anchors.h"

namespace varsok::lite::jit {

template class KernelFuncs<SoftmaxTuple<float>, CPUPlace>;
template class KernelFuncs<SeqPoolTuple<float>, CPUPlace>;
template class KernelFuncs<SeqPoolTuple<double>, CPUPlace>;

}  // namespace varsok::lite::jit

namespace varsok::lite::x86::math {

int TouchJitKernelRegistrations() {
  // Every kind of implementation: the lookups choose among all of them.
  const int composed[] = {
      LiteTouchJitKernelReg_kVSigmoid_mix_CPUPlace_(),
      LiteTouchJitKernelReg_kVTanh_mix_CPUPlace_(),
      LiteTouchJitKernelReg_kLSTMCtHt_mix_CPUPlace_(),
      LiteTouchJitKernelReg_kLSTMC1H1_mix_CPUPlace_(),
      LiteTouchJitKernelReg_kGRUH1_mix_CPUPlace_(),
      LiteTouchJitKernelReg_kGRUHtPart1_mix_CPUPlace_(),
      LiteTouchJitKernelReg_kGRUHtPart2_mix_CPUPlace_(),
      LiteTouchJitKernelReg_kSoftmax_mix_CPUPlace_(),
  };
  // The second term is the number of entries in the array, 8 here, so an anchor added to the list
  // is counted without another change.
  return LiteTouchJitImplementations() + static_cast<int>(sizeof(composed) / sizeof(composed[0]));
}

}  // namespace varsok::lite::x86::math
