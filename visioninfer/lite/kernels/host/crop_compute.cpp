// "crop": the box of X that starts at the offsets and has Out's extents.
#include "visioninfer/lite/kernels/host/crop_compute.h"

#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::host {

// Reduces crop to one CropBox call: Run settles the offsets, and CropBox checks the box and copies
// it. The extents are Out's dims as they stand when Run starts, so Out must have its final shape
// by then. With X [4, 5], offsets {1, 2} and Out [2, 3], rows 1 to 2 and columns 2 to 4 are
// copied.
template <typename T, PrecisionType P>
class CropCompute : public KernelLite<TargetType::kHost, P, DataLayoutType::kAny> {
 public:
  // An "Offsets" tensor wins over the attribute.
  void Run() override {
    auto& p = this->template Param<operators::CropParam>();
    Check(p.X && p.Out);
    // May hold fewer entries than X has axes; the axes left over are then copied whole. For X [4,
    // 5], offsets {1} go with Out [2, 5], while Out [2, 3] is refused.
    const std::vector<int32_t> offsets = p.Offsets ? Int32Elements(*p.Offsets) : p.offsets;
    CropBox<T>(*p.X, offsets, p.Out);
  }
};

}  // namespace kernels::host

namespace {

// The two calls share a name and differ in precision, which X and Out follow; Offsets stays kInt32
// in both.
bool CropArgs() {
  const auto i = PrecisionType::kInt32;
  const auto f = PrecisionType::kFloat;
  const auto a = DataLayoutType::kAny;
  return kernels::host::RegisterHostArgs("crop/def", f, a,
                                         {{"X", true, f, a, 0},
                                          {"Y", true, i, a, 0},
                                          {"Offsets", true, i, a, 0},
                                          {"Out", false, f, a, 0}}) &&
         kernels::host::RegisterHostArgs("crop/def", i, a,
                                         {{"X", true, i, a, 0},
                                          {"Y", true, i, a, 0},
                                          {"Offsets", true, i, a, 0},
                                          {"Out", false, i, a, 0}});
}

const bool kCropArgs = CropArgs();

using CropFloat = kernels::host::CropCompute<float, PrecisionType::kFloat>;
using CropInt = kernels::host::CropCompute<int32_t, PrecisionType::kInt32>;

}  // namespace

static KernelRegistrar cropkHostkFloatkAnydef_kernel_registry(
    "crop", TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kAny,
    kernels::host::HostCreator<CropFloat>("crop"));
// The precision has to agree with CropInt, whose element type is int32_t.
static KernelRegistrar cropkHostkInt32kAnydef_kernel_registry(
    "crop", TargetType::kHost, PrecisionType::kInt32, DataLayoutType::kAny,
    kernels::host::HostCreator<CropInt>("crop"));

int touch_cropkHostkFloatkAnydef() {
  OpKernelInfoCollector::Global().AddKernel2path("crop,kHost,kFloat,kAny,def", __FILE__);
  return 0;
}

int touch_cropkHostkInt32kAnydef() {
  OpKernelInfoCollector::Global().AddKernel2path("crop,kHost,kInt32,kAny,def", __FILE__);
  return 0;
}

}  // namespace varsok::lite
