// "sequence_reverse" on x86: the rows of every sequence of X's last LoD level
// in reverse order, for float and 64-bit integer elements. Y may not share
// X's data: rows would be overwritten before they are read.
#include <cstring>

#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/x86math/lod_checks.h"
#include "visioninfer/x86math/tensor_checks.h"

namespace varsok::lite {
namespace kernels::x86 {

template <typename T, PrecisionType Precision>
class SequenceReverseCompute
    : public KernelLite<TargetType::kX86, Precision, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    namespace math = ::varsok::lite::x86::math;
    auto& p = this->template Param<operators::SequenceReverseParam>();
    Check(p.X != nullptr && p.Y != nullptr && !p.X->dims().empty() && !p.X->lod().empty());
    const std::vector<uint64_t>& lod = p.X->lod().back();
    Check(!lod.empty());
    math::CheckOffsets(lod, p.X->dims()[0], false);
    if (p.Y != p.X) p.Y->Resize(p.X->dims());
    T* y = p.Y->template mutable_data<T>();
    const T* x = math::ElementsHolding<T>(*p.X);
    Check(static_cast<const void*>(y) != static_cast<const void*>(x) || p.X->numel() == 0);
    const int64_t rows = p.X->dims()[0];
    const int64_t width = rows > 0 ? p.X->numel() / rows : 0;
    for (size_t i = 0; i + 1 < lod.size(); ++i) {
      const int64_t s = static_cast<int64_t>(lod[i]), e = static_cast<int64_t>(lod[i + 1]);
      for (int64_t r = s; r < e; ++r) {
        std::memcpy(y + r * width, x + (s + e - 1 - r) * width, width * sizeof(T));
      }
    }
    if (p.Y != p.X) p.Y->set_lod(p.X->lod());
  }
};

}  // namespace kernels::x86

namespace {

template <typename T, PrecisionType Precision>
KernelRegistrar ReverseRegistrar() {
  kernels::x86::RegisterX86Args("sequence_reverse/def", Precision, DataLayoutType::kNCHW,
                                {{"X", true, Precision, DataLayoutType::kNCHW, 0},
                                 {"Y", false, Precision, DataLayoutType::kNCHW, 0}});
  return KernelRegistrar(
      "sequence_reverse", TargetType::kX86, Precision, DataLayoutType::kNCHW,
      kernels::x86::X86Creator<kernels::x86::SequenceReverseCompute<T, Precision>>(
          "sequence_reverse"));
}

}  // namespace

static KernelRegistrar sequence_reversekX86kFloatkNCHWdef_kernel_registry =
    ReverseRegistrar<float, PrecisionType::kFloat>();
static KernelRegistrar sequence_reversekX86kInt64kNCHWdef_kernel_registry =
    ReverseRegistrar<int64_t, PrecisionType::kInt64>();

VISIONINFER_X86_ANCHOR(sequence_reversekX86kFloatkNCHWdef, "sequence_reverse,kX86,kFloat,kNCHW,def")
VISIONINFER_X86_ANCHOR(sequence_reversekX86kInt64kNCHWdef, "sequence_reverse,kX86,kInt64,kNCHW,def")

}  // namespace varsok::lite
