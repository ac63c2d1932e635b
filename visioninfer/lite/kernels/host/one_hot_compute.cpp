// "one_hot" and "one_hot_v2": a row of `depth` zeros per index with a 1 at
// the index, as int32, int64 or float by the "dtype" code.
#include <cstdint>
#include <cstring>

#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace kernels::host {

// Out must hold a row of `depth` values for every index; a smaller Out is
// refused before it is written. Positions are 64-bit, so Out may hold any
// count. A depth below 1 leaves every index out of range.
template <typename Index, typename Out>
void OneHotKernelFunctor(const TensorLite& in, TensorLite* out, int32_t depth,
                         bool allow_out_of_range) {
  const int64_t count = in.numel();
  Check(count >= 0 && static_cast<uint64_t>(count) <= SIZE_MAX / sizeof(Index));
  Check(count == 0 || in.memory_size() >= static_cast<size_t>(count) * sizeof(Index));
  // Compared by division: count × depth may pass 64 bits.
  Check(depth <= 0 || count <= out->numel() / depth);
  Out* values = out->mutable_data<Out>();
  if (out->numel() > 0) std::memset(values, 0, static_cast<size_t>(out->numel()) * sizeof(Out));
  if (count == 0) return;
  const Index* ids = in.data<Index>();
  for (int64_t i = 0; i < count; ++i) {
    const int64_t v = ids[i];
    if (v < 0 || v >= depth) {
      Check(allow_out_of_range);
      continue;
    }
    values[i * depth + v] = static_cast<Out>(1);
  }
}

template <typename Index, PrecisionType P>
class OneHotCompute
    : public KernelLite<TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny> {
 public:
  // Another "dtype" code leaves Out untouched.
  void Run() override {
    operators::OneHotParam& p = Param<operators::OneHotParam>();
    Check(p.X && p.Out && p.X->precision() == P);
    switch (p.dtype) {
      case 2:
        return OneHotKernelFunctor<Index, int32_t>(*p.X, p.Out, p.depth, p.allow_out_of_range);
      case 3:
        return OneHotKernelFunctor<Index, int64_t>(*p.X, p.Out, p.depth, p.allow_out_of_range);
      case 5:
        return OneHotKernelFunctor<Index, float>(*p.X, p.Out, p.depth, p.allow_out_of_range);
      default:
        return;
    }
  }
};

}  // namespace kernels::host

namespace {

using kernels::host::ArgType;

bool OneHotArgs(const std::string& kernel_type, PrecisionType index) {
  return kernels::host::RegisterHostArgs(
      kernel_type, PrecisionType::kAny, DataLayoutType::kAny,
      {{"X", true, index, DataLayoutType::kAny, 0},
       {"depth_tensor", true, PrecisionType::kAny, DataLayoutType::kAny, 0},
       {"Out", false, PrecisionType::kAny, DataLayoutType::kAny, 0}});
}

const bool kOneHotArgs = OneHotArgs("one_hot/def", PrecisionType::kInt64) &&
                         OneHotArgs("one_hot_v2/def", PrecisionType::kInt64) &&
                         OneHotArgs("one_hot_v2/one_hot_v2_int32", PrecisionType::kInt32);

using OneHot64 = kernels::host::OneHotCompute<int64_t, PrecisionType::kInt64>;
using OneHot32 = kernels::host::OneHotCompute<int32_t, PrecisionType::kInt32>;

}  // namespace

static KernelRegistrar one_hotkHostkAnykAnydef_kernel_registry(
    "one_hot", TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny,
    kernels::host::HostCreator<OneHot64>("one_hot"));
static KernelRegistrar one_hot_v2kHostkAnykAnydef_kernel_registry(
    "one_hot_v2", TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny,
    kernels::host::HostCreator<OneHot64>("one_hot_v2"));
static KernelRegistrar one_hot_v2kHostkAnykAnyone_hot_v2_int32_kernel_registry(
    "one_hot_v2", TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny,
    kernels::host::HostCreator<OneHot32>("one_hot_v2", "one_hot_v2_int32"));

VISIONINFER_HOST_ANCHOR(one_hot, "one_hot,kHost,kAny,kAny,def")
VISIONINFER_HOST_ANCHOR(one_hot_v2, "one_hot_v2,kHost,kAny,kAny,def")

int touch_one_hot_v2kHostkAnykAnyone_hot_v2_int32() {
  OpKernelInfoCollector::Global().AddKernel2path("one_hot_v2,kHost,kAny,kAny,one_hot_v2_int32",
                                                 __FILE__);
  return 0;
}

}  // namespace varsok::lite
