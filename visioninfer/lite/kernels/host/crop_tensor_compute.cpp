// "crop_tensor": crop with Out's −1 extents taken from X, and offsets from a
// tensor, a list of one-element tensors, or the attribute.
#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/crop_compute.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::host {

// Settles Out's shape and the offsets, then leaves the bounds checks and the copy to CropBox. The
// shape has to be written back to Out before that call, because CropBox takes the extents from Out
// and not from an argument.
template <typename T, PrecisionType P>
class CropTensorCompute : public KernelLite<TargetType::kHost, P, DataLayoutType::kAny> {
 public:
  // X must have at least Out's rank for the −1 extents to be resolved.
  void Run() override {
    auto& p = this->template Param<operators::CropTensorParam>();
    Check(p.X && p.Out);
    const std::vector<int64_t> in = p.X->dims().data();
    std::vector<int64_t> shape = p.Out->dims().data();
    // Keeps in[k] below within range. A lower rank passes here, but CropBox goes on to demand
    // equal ranks.
    Check(shape.size() <= in.size());
    for (size_t k = 0; k < shape.size(); ++k) {
      // Takes X's full extent, not what remains after the offset, so the offset on such an axis
      // must be 0. With X [4, 6] and Out [-1, 3] the shape becomes [4, 3]: offsets {0, 2} copy
      // columns 2 to 4, while {1, 2} are refused since 1 + 4 exceeds 4.
      if (shape[k] == -1) shape[k] = in[k];
    }
    std::vector<int32_t> offsets;
    // The first source that is present wins, even when it is empty: an empty OffsetsTensor list
    // gives no offsets and does not fall back to the attribute, and CropBox then accepts only an
    // Out shaped like X.
    if (p.Offsets) {
      offsets = Int32Elements(*p.Offsets);
    } else if (p.OffsetsTensor) {
      for (const TensorLite& t : *p.OffsetsTensor) {
        const std::vector<int32_t> first = Int32Elements(t);
        // Calling front() on an empty vector is undefined. Elements after the first are ignored.
        Check(!first.empty());
        offsets.push_back(first.front());
      }
    } else {
      offsets = p.offsets;
    }
    // Without this a -1 would still be in Out's dims, and CropBox refuses negative extents.
    p.Out->Resize(shape);
    CropBox<T>(*p.X, offsets, p.Out);
  }
};

}  // namespace kernels::host

namespace {

bool CropTensorArgs() {
  const auto i = PrecisionType::kInt32;
  const auto f = PrecisionType::kFloat;
  const auto a = DataLayoutType::kAny;
  return kernels::host::RegisterHostArgs("crop_tensor/def", f, a,
                                         {{"X", true, f, a, 0},
                                          {"Shape", true, i, a, 0},
                                          {"Offsets", true, i, a, 0},
                                          {"ShapeTensor", true, i, a, 0, true},
                                          {"OffsetsTensor", true, i, a, 0, true},
                                          {"Out", false, f, a, 0}}) &&
         kernels::host::RegisterHostArgs("crop_tensor/int32_precision", f, a,
                                         {{"X", true, i, a, 0},
                                          {"Shape", true, i, a, 0},
                                          {"Offsets", true, i, a, 0},
                                          {"ShapeTensor", true, i, a, 0, true},
                                          {"OffsetsTensor", true, i, a, 0, true},
                                          {"Out", false, i, a, 0}});
}

const bool kCropTensorArgs = CropTensorArgs();

using CropTensorFloat = kernels::host::CropTensorCompute<float, PrecisionType::kFloat>;
using CropTensorInt = kernels::host::CropTensorCompute<int32_t, PrecisionType::kFloat>;

}  // namespace

static KernelRegistrar crop_tensorkHostkFloatkAnydef_kernel_registry(
    "crop_tensor", TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kAny,
    kernels::host::HostCreator<CropTensorFloat>("crop_tensor"));
// Registered under kFloat like the kernel above although its elements are int32_t, so the alias is
// what tells the two apart. The same alias ends the name given to RegisterHostArgs, where X and
// Out are declared kInt32.
static KernelRegistrar crop_tensorkHostkFloatkAnyint32_precision_kernel_registry(
    "crop_tensor", TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kAny,
    kernels::host::HostCreator<CropTensorInt>("crop_tensor", "int32_precision"));

int touch_crop_tensorkHostkFloatkAnydef() {
  OpKernelInfoCollector::Global().AddKernel2path("crop_tensor,kHost,kFloat,kAny,def", __FILE__);
  return 0;
}

int touch_crop_tensorkHostkFloatkAnyint32_precision() {
  OpKernelInfoCollector::Global().AddKernel2path("crop_tensor,kHost,kFloat,kAny,int32_precision",
                                                 __FILE__);
  return 0;
}

}  // namespace varsok::lite
