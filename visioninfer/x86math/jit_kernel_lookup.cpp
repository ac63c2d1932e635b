#include "visioninfer/x86math/jit_kernel_lookup.h"

#include "visioninfer/jit/anchors.h"

namespace varsok::lite::jit {

template class KernelFuncs<SoftmaxTuple<float>, CPUPlace>;
template class KernelFuncs<SeqPoolTuple<float>, CPUPlace>;
template class KernelFuncs<SeqPoolTuple<double>, CPUPlace>;

}  // namespace varsok::lite::jit

namespace varsok::lite::x86::math {

int TouchJitKernelRegistrations() {
  // The reference implementations are the ones this library registers.
  const int anchors[] = {
      LiteTouchJitKernelReg_kVMul_refer_CPUPlace_(),
      LiteTouchJitKernelReg_kVAdd_refer_CPUPlace_(),
      LiteTouchJitKernelReg_kVAddRelu_refer_CPUPlace_(),
      LiteTouchJitKernelReg_kVSub_refer_CPUPlace_(),
      LiteTouchJitKernelReg_kVScal_refer_CPUPlace_(),
      LiteTouchJitKernelReg_kStrideScal_refer_CPUPlace_(),
      LiteTouchJitKernelReg_kVAddBias_refer_CPUPlace_(),
      LiteTouchJitKernelReg_kVRelu_refer_CPUPlace_(),
      LiteTouchJitKernelReg_kVCopy_refer_CPUPlace_(),
      LiteTouchJitKernelReg_kVIdentity_refer_CPUPlace_(),
      LiteTouchJitKernelReg_kVSquare_refer_CPUPlace_(),
      LiteTouchJitKernelReg_kVExp_refer_CPUPlace_(),
      LiteTouchJitKernelReg_kVSigmoid_refer_CPUPlace_(),
      LiteTouchJitKernelReg_kVTanh_refer_CPUPlace_(),
      LiteTouchJitKernelReg_kLSTMCtHt_refer_CPUPlace_(),
      LiteTouchJitKernelReg_kLSTMC1H1_refer_CPUPlace_(),
      LiteTouchJitKernelReg_kGRUH1_refer_CPUPlace_(),
      LiteTouchJitKernelReg_kGRUHtPart1_refer_CPUPlace_(),
      LiteTouchJitKernelReg_kGRUHtPart2_refer_CPUPlace_(),
      LiteTouchJitKernelReg_kCRFDecoding_refer_CPUPlace_(),
      LiteTouchJitKernelReg_kLayerNorm_refer_CPUPlace_(),
      LiteTouchJitKernelReg_kNCHW16CMulNC_refer_CPUPlace_(),
      LiteTouchJitKernelReg_kSeqPool_refer_CPUPlace_(),
      LiteTouchJitKernelReg_kMatMul_refer_CPUPlace_(),
      LiteTouchJitKernelReg_kHMax_refer_CPUPlace_(),
      LiteTouchJitKernelReg_kHSum_refer_CPUPlace_(),
      LiteTouchJitKernelReg_kStrideASum_refer_CPUPlace_(),
      LiteTouchJitKernelReg_kSoftmax_refer_CPUPlace_(),
      LiteTouchJitKernelReg_kEmbSeqPool_refer_CPUPlace_(),
      LiteTouchJitKernelReg_kSgd_refer_CPUPlace_(),
      LiteTouchJitKernelReg_kVBroadcast_refer_CPUPlace_(),
  };
  return static_cast<int>(sizeof(anchors) / sizeof(anchors[0]));
}

}  // namespace varsok::lite::x86::math
