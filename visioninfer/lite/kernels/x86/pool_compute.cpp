// "pool2d" on x86: picks max or average pooling and its flags; the windows
// and sums are the pooling functors'. Global pooling takes the input's plane
// as the window.
#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/x86math/pooling.h"

namespace varsok::lite {
namespace kernels::x86 {

namespace math = ::varsok::lite::x86::math;

template <typename T>
class PoolCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    auto& context = X86ContextOf(this);
    auto& p = Param<operators::PoolParam>();
    Check(p.x != nullptr && p.output != nullptr && p.paddings != nullptr);
    // Windows of X are read while Out is written: they cannot be one tensor.
    Check(p.output != p.x);
    if (p.global_pooling) {
      for (size_t i = 0; i < p.ksize.size() && i + 2 < p.x->dims().size(); ++i) {
        p.ksize[i] = static_cast<int32_t>(p.x->dims()[static_cast<int>(i) + 2]);
      }
    }
    // Anything else would leave Out unwritten behind a success.
    Check(p.ksize.size() == 2);
    Check(p.pooling_type == "max" || p.pooling_type == "avg");
    if (p.pooling_type == "max") {
      // Adaptive max takes the adaptive windows, as the op shaped Out for.
      math::Pool2dFunctor<TargetType::kX86, math::MaxPool<T>, T>()(
          context, p.x, p.ksize, p.strides, *p.paddings, math::MaxPool<T>(), true, p.adaptive,
          p.output);
    } else {
      math::Pool2dFunctor<TargetType::kX86, math::AvgPool<T>, T>()(
          context, p.x, p.ksize, p.strides, *p.paddings, math::AvgPool<T>(), p.exclusive,
          p.adaptive, p.output);
    }
  }
};

}  // namespace kernels::x86

namespace {

const bool kPoolArgs = kernels::x86::RegisterX86Args(
    "pool2d/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"X", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar pool2dkX86kFloatkNCHWdef_kernel_registry(
    "pool2d", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::x86::X86Creator<kernels::x86::PoolCompute<float>>("pool2d"));

VISIONINFER_X86_ANCHOR(pool2dkX86kFloatkNCHWdef, "pool2d,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
