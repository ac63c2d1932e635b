// The reference kernel objects, one per kernel type and element type, and
// their registration in the reference pool, float before double.
#include "visioninfer/jit/refer.h"

#include "visioninfer/jit/anchors.h"
#include "visioninfer/jit/helper.h"

namespace varsok::lite::jit::refer {

// The name argument ties three things together: the function template in refer.h, the tuple that
// describes its signature, and the class made here. The constructor hands name<T> to the base, so
// a function whose parameters differ from those the base expects for that tuple fails to compile.
// Unlike the library-backed classes, these add no usability rule of their own.
#define VISIONINFER_REFER_KERNEL(name)                       \
  template <typename T>                                      \
  class name##Kernel : public ReferKernel<name##Tuple<T>> {  \
   public:                                                   \
    name##Kernel() : ReferKernel<name##Tuple<T>>(name<T>) {} \
  };

// The order of this list has no effect at run time, since it only defines class templates. A new
// kernel type also needs an entry in the registration chain and an anchor at the end; without the
// chain entry its class would never reach the pool.
VISIONINFER_REFER_KERNEL(VMul)
VISIONINFER_REFER_KERNEL(VAdd)
VISIONINFER_REFER_KERNEL(VAddRelu)
VISIONINFER_REFER_KERNEL(VSub)
VISIONINFER_REFER_KERNEL(VScal)
VISIONINFER_REFER_KERNEL(StrideScal)
VISIONINFER_REFER_KERNEL(VAddBias)
VISIONINFER_REFER_KERNEL(VRelu)
VISIONINFER_REFER_KERNEL(VCopy)
VISIONINFER_REFER_KERNEL(VIdentity)
VISIONINFER_REFER_KERNEL(VSquare)
VISIONINFER_REFER_KERNEL(VExp)
VISIONINFER_REFER_KERNEL(VSigmoid)
VISIONINFER_REFER_KERNEL(VTanh)
VISIONINFER_REFER_KERNEL(NCHW16CMulNC)
VISIONINFER_REFER_KERNEL(MatMul)
VISIONINFER_REFER_KERNEL(HMax)
VISIONINFER_REFER_KERNEL(HSum)
VISIONINFER_REFER_KERNEL(StrideASum)
VISIONINFER_REFER_KERNEL(Softmax)
VISIONINFER_REFER_KERNEL(VBroadcast)
VISIONINFER_REFER_KERNEL(LSTMCtHt)
VISIONINFER_REFER_KERNEL(LSTMC1H1)
VISIONINFER_REFER_KERNEL(GRUH1)
VISIONINFER_REFER_KERNEL(GRUHtPart1)
VISIONINFER_REFER_KERNEL(GRUHtPart2)
VISIONINFER_REFER_KERNEL(CRFDecoding)
VISIONINFER_REFER_KERNEL(LayerNorm)
VISIONINFER_REFER_KERNEL(SeqPool)
VISIONINFER_REFER_KERNEL(EmbSeqPool)
VISIONINFER_REFER_KERNEL(Sgd)

#undef VISIONINFER_REFER_KERNEL

namespace {

// K is passed as a template, not as a finished class, so that one entry in the chain covers both
// element types.
template <template <typename> class K>
bool Register(KernelType type) {
  // Entries go to ReferKernelPool, not to the KernelPool that the library-backed kernels use,
  // though the key is built in the same way. The returned flag feeds the && chain below, where a
  // false would skip the registrations that follow it.
  return JitKernelRegistrarFunctor<ReferKernelPool, CPUPlace, K<float>, K<double>>()(
      KernelKey(type, CPUPlace()));
}

// One sequence, in the order of preference's table.
const bool kRegistered =
    Register<VMulKernel>(kVMul) && Register<VAddKernel>(kVAdd) &&
    Register<VAddReluKernel>(kVAddRelu) && Register<VSubKernel>(kVSub) &&
    Register<VScalKernel>(kVScal) && Register<StrideScalKernel>(kStrideScal) &&
    Register<VAddBiasKernel>(kVAddBias) && Register<VReluKernel>(kVRelu) &&
    Register<VCopyKernel>(kVCopy) && Register<VIdentityKernel>(kVIdentity) &&
    Register<VSquareKernel>(kVSquare) && Register<VExpKernel>(kVExp) &&
    Register<VSigmoidKernel>(kVSigmoid) && Register<VTanhKernel>(kVTanh) &&
    Register<LSTMCtHtKernel>(kLSTMCtHt) && Register<LSTMC1H1Kernel>(kLSTMC1H1) &&
    Register<GRUH1Kernel>(kGRUH1) && Register<GRUHtPart1Kernel>(kGRUHtPart1) &&
    Register<GRUHtPart2Kernel>(kGRUHtPart2) && Register<CRFDecodingKernel>(kCRFDecoding) &&
    Register<LayerNormKernel>(kLayerNorm) && Register<NCHW16CMulNCKernel>(kNCHW16CMulNC) &&
    Register<SeqPoolKernel>(kSeqPool) && Register<MatMulKernel>(kMatMul) &&
    Register<HMaxKernel>(kHMax) && Register<HSumKernel>(kHSum) &&
    Register<StrideASumKernel>(kStrideASum) && Register<SoftmaxKernel>(kSoftmax) &&
    Register<EmbSeqPoolKernel>(kEmbSeqPool) && Register<SgdKernel>(kSgd) &&
    Register<VBroadcastKernel>(kVBroadcast);

}  // namespace
}  // namespace varsok::lite::jit::refer

// Anchors that keep the reference registrations linked.
#define VISIONINFER_REFER_ANCHOR(type) \
  int LiteTouchJitKernelReg_##type##_refer_CPUPlace_() { return 0; }
// Each name is built from the enumerator, and the registration in mkl.cpp builds the same names to
// call them, so the two spellings have to agree. The functions are defined at global scope and do
// no work; what matters is that referring to one links this object file and its registrations.
VISIONINFER_REFER_ANCHOR(kVMul)
VISIONINFER_REFER_ANCHOR(kVAdd)
VISIONINFER_REFER_ANCHOR(kVAddRelu)
VISIONINFER_REFER_ANCHOR(kVSub)
VISIONINFER_REFER_ANCHOR(kVScal)
VISIONINFER_REFER_ANCHOR(kStrideScal)
VISIONINFER_REFER_ANCHOR(kVAddBias)
VISIONINFER_REFER_ANCHOR(kVRelu)
VISIONINFER_REFER_ANCHOR(kVCopy)
VISIONINFER_REFER_ANCHOR(kVIdentity)
VISIONINFER_REFER_ANCHOR(kVSquare)
VISIONINFER_REFER_ANCHOR(kVExp)
VISIONINFER_REFER_ANCHOR(kVSigmoid)
VISIONINFER_REFER_ANCHOR(kVTanh)
VISIONINFER_REFER_ANCHOR(kNCHW16CMulNC)
VISIONINFER_REFER_ANCHOR(kMatMul)
VISIONINFER_REFER_ANCHOR(kHMax)
VISIONINFER_REFER_ANCHOR(kHSum)
VISIONINFER_REFER_ANCHOR(kStrideASum)
VISIONINFER_REFER_ANCHOR(kSoftmax)
VISIONINFER_REFER_ANCHOR(kVBroadcast)
VISIONINFER_REFER_ANCHOR(kLSTMCtHt)
VISIONINFER_REFER_ANCHOR(kLSTMC1H1)
VISIONINFER_REFER_ANCHOR(kGRUH1)
VISIONINFER_REFER_ANCHOR(kGRUHtPart1)
VISIONINFER_REFER_ANCHOR(kGRUHtPart2)
VISIONINFER_REFER_ANCHOR(kCRFDecoding)
VISIONINFER_REFER_ANCHOR(kLayerNorm)
VISIONINFER_REFER_ANCHOR(kSeqPool)
VISIONINFER_REFER_ANCHOR(kEmbSeqPool)
VISIONINFER_REFER_ANCHOR(kSgd)
#undef VISIONINFER_REFER_ANCHOR
