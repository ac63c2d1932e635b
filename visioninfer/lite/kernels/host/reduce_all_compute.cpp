// "reduce_all" on the host: X viewed as N x C x H x W, one axis or two
// neighbouring ones (or all, for an empty list) reduced by logical AND.
#include "visioninfer/lite/backends/host/math/reduce_all.h"
#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::host {

class ReduceAllCompute
    : public KernelLite<TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    auto& param = Param<operators::ReduceParam>();
    const std::vector<int64_t>& dims = param.X->dims().data();
    // No four-dimensional view beyond rank 4.
    Check(dims.size() <= 4);
    std::vector<int32_t> axes = param.dim;
    for (auto& a : axes) {
      if (a < 0) a += static_cast<int32_t>(dims.size());
    }
    int view[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < dims.size(); ++i) {
      Check(dims[i] >= 0 && dims[i] <= INT32_MAX);
      view[i] = static_cast<int>(dims[i]);
    }
    using Fn = void (*)(const bool*, bool*, int, int, int, int);
    Fn fn = nullptr;
    int64_t kept = 1;
    if (axes.empty()) {
      fn = lite::host::math::reduce_all_all<bool>;
    } else if (axes.size() == 1 && axes[0] >= 0 && axes[0] <= 3) {
      const Fn one[] = {lite::host::math::reduce_all_n<bool>, lite::host::math::reduce_all_c<bool>,
                        lite::host::math::reduce_all_h<bool>, lite::host::math::reduce_all_w<bool>};
      fn = one[axes[0]];
      for (int a = 0; a < 4; ++a) {
        if (a != axes[0]) kept *= view[a];
      }
    } else if (axes.size() == 2 && axes[0] >= 0 && axes[0] <= 2 && axes[1] == axes[0] + 1) {
      const Fn two[] = {lite::host::math::reduce_all_nc<bool>,
                        lite::host::math::reduce_all_ch<bool>,
                        lite::host::math::reduce_all_hw<bool>};
      fn = two[axes[0]];
      for (int a = 0; a < 4; ++a) {
        if (a != axes[0] && a != axes[1]) kept *= view[a];
      }
    }
    // Out is claimed as bool before an unsupported axis list is refused.
    bool* out = param.Out->mutable_data<bool>();
    Check(fn != nullptr);
    Check(param.X->precision() == PrecisionType::kBool &&
          param.X->memory_size() >= static_cast<size_t>(param.X->numel()));
    // Out must hold one element per kept position, whatever its shape.
    Check(param.Out->numel() >= kept);
    fn(param.X->data<bool>(), out, view[0], view[1], view[2], view[3]);
  }
};

}  // namespace kernels::host

namespace {
const bool kReduceAllArgs = kernels::host::RegisterHostArgs(
    "reduce_all/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"X", true, PrecisionType::kBool, DataLayoutType::kNCHW, 0},
     {"Out", false, PrecisionType::kBool, DataLayoutType::kNCHW, 0}});
}  // namespace

static KernelRegistrar reduce_allkHostkFloatkNCHWdef_kernel_registry(
    "reduce_all", TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::host::HostCreator<kernels::host::ReduceAllCompute>("reduce_all"));

int touch_reduce_allkHostkFloatkNCHWdef() {
  OpKernelInfoCollector::Global().AddKernel2path("reduce_all,kHost,kFloat,kNCHW,def", __FILE__);
  return 0;
}

}  // namespace varsok::lite
