// "scale" on x86: Out = scale · X + b, with b the bias, or scale · bias when
// the bias comes before the scale. The product and the sum round separately
// (no fused multiply-add), so the vectorised loop gives the scalar result.
#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/float_map.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::x86 {

template <typename T>
class ScaleCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    auto& p = Param<operators::ScaleParam>();
    const FloatMap m = MapFloats(p.x, p.output);
    const T scale = p.scale;
    const T bias = p.bias_after_scale ? p.bias : scale * p.bias;
    for (int64_t i = 0; i < m.n; ++i) {
      const T product = scale * m.in[i];
      m.out[i] = product + bias;
    }
  }
};

}  // namespace kernels::x86

namespace {

const bool kScaleArgs = kernels::x86::RegisterX86Args(
    "scale/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"X", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar scalekX86kFloatkNCHWdef_kernel_registry(
    "scale", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::x86::X86Creator<kernels::x86::ScaleCompute<float>>("scale"));

VISIONINFER_X86_ANCHOR(scalekX86kFloatkNCHWdef, "scale,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
