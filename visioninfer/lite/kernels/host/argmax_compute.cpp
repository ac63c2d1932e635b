// "arg_max" on the host, one kernel per input element type.
#include "visioninfer/lite/backends/host/math/argmax.h"
#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::host {

// T is the element type X is read as. It is not part of the KernelLite arguments, so the alias has
// to tell the instances apart. The type of the output is no template parameter either: Run picks
// it from the dtype attribute.
template <typename T>
class ArgmaxCompute
    : public KernelLite<TargetType::kHost, PrecisionType::kAny, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    auto& param = Param<operators::ArgmaxParam>();
    // The five kernels share one place; reading X as another element type
    // would give positions of the wrong values.
    Check(param.x->precision() == PrecisionOf<T>());
    // Made signed before the sum below, so a negative axis is added in signed arithmetic.
    const auto rank = static_cast<int32_t>(param.x->dims().size());
    // A negative axis counts from the end: with rank 4, -1 becomes 3. One wrap is applied, so axis
    // is expected in -rank to rank - 1.
    const int32_t axis = param.axis < 0 ? param.axis + rank : param.axis;
    switch (param.dtype) {
      case 2:
        return lite::host::math::argmax_func<T, int32_t>(param.x, axis, param.output);
      case 3:
      // -1 shares the int64 case, so positions come out as int64 for it too.
      case -1:
        return lite::host::math::argmax_func<T, int64_t>(param.x, axis, param.output);
      default:
        // No output is written for other codes.
        CheckFailed();
    }
  }
};

}  // namespace kernels::host

namespace {

// Defined ahead of kArgmaxArgs, whose initializer uses it: within a file, such variables are
// initialized in order of definition.
const Place kArgmaxPlace(TargetType::kHost, PrecisionType::kAny, DataLayoutType::kNCHW, 0);

// Records the argument types of one alias, then binds the op version under the same "arg_max/"
// key, such as "arg_max/fp32". Out is kAny because its element type is not known until Run reads
// dtype.
bool RegisterArgmax(const std::string& alias, PrecisionType x) {
  kernels::host::RegisterHostArgs(
      "arg_max/" + alias, PrecisionType::kAny, DataLayoutType::kNCHW,
      {{"X", true, x, DataLayoutType::kNCHW, 0},
       {"Out", false, PrecisionType::kAny, DataLayoutType::kNCHW, 0}});
  ParamTypeRegistry::Global().BindVarsokOpVersion("arg_max", 1, "arg_max/" + alias, kArgmaxPlace);
  return true;
}

// The variable exists for its initializer. RegisterArgmax returns true, so && goes on through all
// five.
const bool kArgmaxArgs = RegisterArgmax("fp32", PrecisionType::kFloat) &&
                         RegisterArgmax("int64", PrecisionType::kInt64) &&
                         RegisterArgmax("int32", PrecisionType::kInt32) &&
                         RegisterArgmax("int16", PrecisionType::kInt16) &&
                         RegisterArgmax("uint8", PrecisionType::kUInt8);

template <typename T>
KernelFactory::Creator ArgmaxCreator(const std::string& alias) {
  return kernels::host::HostCreator<kernels::host::ArgmaxCompute<T>>("arg_max", alias);
}

}  // namespace

// Type and alias must pair up as in kArgmaxArgs: float with "fp32", recorded there as kFloat. A
// mismatched pair would fail the precision check in Run.
static KernelRegistrar arg_maxkHostkAnykNCHWfp32_kernel_registry(
    "arg_max", TargetType::kHost, PrecisionType::kAny, DataLayoutType::kNCHW,
    ArgmaxCreator<float>("fp32"));
static KernelRegistrar arg_maxkHostkAnykNCHWint64_kernel_registry(
    "arg_max", TargetType::kHost, PrecisionType::kAny, DataLayoutType::kNCHW,
    ArgmaxCreator<int64_t>("int64"));
static KernelRegistrar arg_maxkHostkAnykNCHWint32_kernel_registry(
    "arg_max", TargetType::kHost, PrecisionType::kAny, DataLayoutType::kNCHW,
    ArgmaxCreator<int32_t>("int32"));
static KernelRegistrar arg_maxkHostkAnykNCHWint16_kernel_registry(
    "arg_max", TargetType::kHost, PrecisionType::kAny, DataLayoutType::kNCHW,
    ArgmaxCreator<int16_t>("int16"));
static KernelRegistrar arg_maxkHostkAnykNCHWuint8_kernel_registry(
    "arg_max", TargetType::kHost, PrecisionType::kAny, DataLayoutType::kNCHW,
    ArgmaxCreator<uint8_t>("uint8"));

// ## pastes the alias into the function name and # turns it into a string that joins the key,
// giving "arg_max,kHost,kAny,kNCHW,fp32".
#define VISIONINFER_ARGMAX_ANCHOR(alias)                                                     \
  int touch_arg_maxkHostkAnykNCHW##alias() {                                                 \
    OpKernelInfoCollector::Global().AddKernel2path("arg_max,kHost,kAny,kNCHW," #alias, __FILE__); \
    return 0;                                                                                \
  }
VISIONINFER_ARGMAX_ANCHOR(fp32)
VISIONINFER_ARGMAX_ANCHOR(int64)
VISIONINFER_ARGMAX_ANCHOR(int32)
VISIONINFER_ARGMAX_ANCHOR(int16)
VISIONINFER_ARGMAX_ANCHOR(uint8)
#undef VISIONINFER_ARGMAX_ANCHOR

}  // namespace varsok::lite
