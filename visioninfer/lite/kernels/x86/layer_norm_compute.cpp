// "layer_norm" on x86: X cut in two at begin_norm_axis, each row of the
// trailing extent normalised by the jit library's routine for its width,
// on X's and Y's own buffers.
#include <algorithm>
#include <limits>

#include "visioninfer/jit/helper.h"
#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/extra_op_params.h"
#include "visioninfer/x86math/jit_kernel_lookup.h"
#include "visioninfer/x86math/tensor_checks.h"

namespace varsok::lite {
namespace kernels::x86 {

namespace {

// An absent Scale or Bias goes to the routine as null, which skips that
// step; a present one must hold a value per column, whatever its count.
const float* PerColumn(const TensorLite* t, int64_t right) {
  if (t == nullptr) return nullptr;
  Check(t->numel() >= right);
  return ::varsok::lite::x86::math::ElementsHolding<float>(*t, right);
}

}  // namespace

template <typename T>
class LayerNormCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    namespace math = ::varsok::lite::x86::math;
    auto& p = Param<operators::LayerNormParam>();
    Check(p.X != nullptr && p.Y != nullptr && p.Mean != nullptr && p.Variance != nullptr);
    const DDimLite dims = p.X->dims();
    T* y = p.Y->template mutable_data<T>();
    T* mean = p.Mean->template mutable_data<T>();
    T* var = p.Variance->template mutable_data<T>();
    // The flattening takes the axis within 0 … rank.
    const int rank = static_cast<int>(dims.size());
    const auto flat = dims.Flatten2D(std::clamp(p.begin_norm_axis, 0, rank));
    // Widths past 32 bits would wrap in the routine's arguments.
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    Check(flat[0] <= kMax && flat[1] <= kMax);
    const int32_t left = static_cast<int32_t>(flat[0]), right = static_cast<int32_t>(flat[1]);
    const int64_t count = int64_t{left} * right;
    Check(p.Mean->numel() >= left && p.Variance->numel() >= left);
    const T* scale = PerColumn(p.Scale, right);
    const T* bias = PerColumn(p.Bias, right);
    Check(p.Y->numel() >= count);
    // The routine reads x only; X and Y are read as [left, right] in place.
    T* x = const_cast<T*>(math::ElementsHolding<T>(*p.X, count));
    const auto routine =
        jit::KernelFuncs<jit::LayerNormTuple<T>, jit::CPUPlace>::Cache().At(right);
    routine(x, y, mean, var, scale, bias, left, p.epsilon, right);
  }
};

}  // namespace kernels::x86

namespace {

// Every jit implementation stays linked and registered before this kernel
// can look one up.
const bool kJitTouched = ::varsok::lite::x86::math::TouchJitKernelRegistrations() > 0;

const bool kLayerNormArgs = kJitTouched && kernels::x86::RegisterX86Args(
    "layer_norm/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"X", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Scale", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Bias", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Y", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Mean", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Variance", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar layer_normkX86kFloatkNCHWdef_kernel_registry(
    "layer_norm", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::x86::X86Creator<kernels::x86::LayerNormCompute<float>>("layer_norm"));

VISIONINFER_X86_ANCHOR(layer_normkX86kFloatkNCHWdef, "layer_norm,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
