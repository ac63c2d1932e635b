// "expand_v2": X broadcast to a target shape, size-1 dimensions repeated and
// new leading ones added, by block copies inside Out.
#include <vector>

#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/expand_compute.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/kernels/int32_elements.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace kernels::host {
namespace {

// The first source present: the "Shape" tensor, the list, the attribute.
std::vector<int32_t> TargetShape(const operators::ExpandV2Param& p) {
  if (p.Shape != nullptr) return Int32Elements(*p.Shape, p.Shape->numel());
  if (!p.expand_shapes_tensor.empty()) {
    std::vector<int32_t> target;
    for (const TensorLite* t : p.expand_shapes_tensor) {
      Check(t != nullptr);
      target.push_back(Int32Elements(*t, 1).front());
    }
    return target;
  }
  return p.shape;
}

}  // namespace

template <typename T, PrecisionType P>
class ExpandV2Compute : public KernelLite<TargetType::kHost, P, DataLayoutType::kAny> {
 public:
  // The target may come from tensors that changed since the op shaped Out:
  // a target the op would refuse, or one whose count is not Out's, is
  // refused here rather than copied past Out.
  void Run() override {
    auto& p = this->template Param<operators::ExpandV2Param>();
    Check(p.X && p.Out);
    const std::vector<int32_t> target = TargetShape(p);
    const std::vector<int64_t> dims = p.X->dims().data();
    Check(!dims.empty() && target.size() >= dims.size());
    const size_t diff = target.size() - dims.size();
    std::vector<int64_t> padded(diff, 1);
    padded.insert(padded.end(), dims.begin(), dims.end());
    std::vector<int32_t> factors;
    for (size_t i = 0; i < target.size(); ++i) {
      const int32_t e = target[i];
      if (i < diff) {
        Check(e > 0);
        factors.push_back(e);
      } else {
        Check(e == -1 || (e > 0 && (padded[i] == 1 || e == padded[i])));
        factors.push_back(e > 0 && padded[i] == 1 ? e : 1);
      }
    }
    // Out must hold exactly what the factors give (a product that overflows
    // fails).
    std::vector<int64_t> expanded;
    for (size_t i = 0; i < padded.size(); ++i) {
      int64_t extent = 0;
      Check(!__builtin_mul_overflow(padded[i], int64_t{factors[i]}, &extent));
      expanded.push_back(extent);
    }
    Check(p.Out->numel() == DDimLite(expanded).production());
    TensorLite view = *p.X;
    view.Resize(padded);
    char* dst = reinterpret_cast<char*>(p.Out->template mutable_data<T>());
    Tile(view, factors, *p.Out, dst, sizeof(T));
  }
};

}  // namespace kernels::host

namespace {

bool ExpandV2Args(PrecisionType p) {
  const auto i = PrecisionType::kInt32;
  const auto a = DataLayoutType::kAny;
  return kernels::host::RegisterHostArgs("expand_v2/def", p, a,
                                         {{"X", true, p, a, 0},
                                          {"Shape", true, i, a, 0},
                                          {"expand_shapes_tensor", true, i, a, 0},
                                          {"Out", false, p, a, 0}});
}

const bool kExpandV2Args = ExpandV2Args(PrecisionType::kFloat) &&
                           ExpandV2Args(PrecisionType::kInt32) &&
                           ExpandV2Args(PrecisionType::kInt64);

using ExpandV2Float = kernels::host::ExpandV2Compute<float, PrecisionType::kFloat>;
using ExpandV2Int32 = kernels::host::ExpandV2Compute<int32_t, PrecisionType::kInt32>;
using ExpandV2Int64 = kernels::host::ExpandV2Compute<int64_t, PrecisionType::kInt64>;

}  // namespace

static KernelRegistrar expand_v2kHostkFloatkAnydef_kernel_registry(
    "expand_v2", TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kAny,
    kernels::host::HostCreator<ExpandV2Float>("expand_v2"));
static KernelRegistrar expand_v2kHostkInt32kAnydef_kernel_registry(
    "expand_v2", TargetType::kHost, PrecisionType::kInt32, DataLayoutType::kAny,
    kernels::host::HostCreator<ExpandV2Int32>("expand_v2"));
static KernelRegistrar expand_v2kHostkInt64kAnydef_kernel_registry(
    "expand_v2", TargetType::kHost, PrecisionType::kInt64, DataLayoutType::kAny,
    kernels::host::HostCreator<ExpandV2Int64>("expand_v2"));

int touch_expand_v2kHostkFloatkAnydef() {
  OpKernelInfoCollector::Global().AddKernel2path("expand_v2,kHost,kFloat,kAny,def", __FILE__);
  return 0;
}
int touch_expand_v2kHostkInt32kAnydef() {
  OpKernelInfoCollector::Global().AddKernel2path("expand_v2,kHost,kInt32,kAny,def", __FILE__);
  return 0;
}
int touch_expand_v2kHostkInt64kAnydef() {
  OpKernelInfoCollector::Global().AddKernel2path("expand_v2,kHost,kInt64,kAny,def", __FILE__);
  return 0;
}

}  // namespace varsok::lite
