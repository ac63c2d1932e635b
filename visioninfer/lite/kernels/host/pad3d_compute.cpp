// "pad3d": a five-dimensional float tensor padded on depth, height and width
// in "constant", "reflect", "replicate" or "circular" mode, NCDHW or NDHWC.
#include <limits>
#include <string>
#include <vector>

#include "visioninfer/lite/backends/host/math/pad3d.h"
#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::host {

class Pad3dCompute
    : public KernelLite<TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  // Beyond the replicate check, reflect pads must lie below their extent
  // and circular needs a non-empty axis; the padding routine refuses both
  // before Out is written. Ranks other than 5 and extents past 32 bits are
  // refused too.
  void Run() override {
    auto& p = Param<operators::Pad2dParam>();
    static const std::vector<std::string> kModes = {"constant", "reflect", "replicate", "circular"};
    int32_t code = -1;
    for (size_t i = 0; i < kModes.size(); ++i) {
      if (p.mode == kModes[i]) code = static_cast<int32_t>(i);
    }
    Check(code >= 0);
    Check(p.x && p.output && p.paddings.size() >= 6);
    mode_ = code;
    pad_h_ = {p.paddings[2], p.paddings[3]};
    pad_w_ = {p.paddings[0], p.paddings[1]};
    pad_d_ = {p.paddings[4], p.paddings[5]};
    pad_value_ = p.pad_value;
    data_format_ = p.data_format;
    const std::vector<int64_t> x = p.x->dims().data();
    const std::vector<int64_t> o = p.output->dims().data();
    Check(x.size() == 5 && o.size() == 5);
    for (size_t i = 0; i < 5; ++i) {
      Check(x[i] <= std::numeric_limits<int32_t>::max() &&
            o[i] <= std::numeric_limits<int32_t>::max());
    }
    const bool last = data_format_ == "NDHWC";
    // Positions of C, D, H, W in the layout.
    const size_t c = last ? 4 : 1, d = last ? 1 : 2, h = d + 1, w = d + 2;
    auto i32 = [](int64_t v) { return static_cast<int>(v); };
    if (mode_ == 2) {
      Check(pad_d_[0] < x[d] && pad_d_[1] < x[d] && pad_h_[0] < x[h] && pad_h_[1] < x[h] &&
            pad_w_[0] < x[w] && pad_w_[1] < x[w]);
    }
    Check(data_format_ == "NCDHW" || last);
    auto pad = last ? lite::host::math::pad3d_ndhwc_func : lite::host::math::pad3d_ncdhw_func;
    pad(p.x, p.output, i32(x[0]), i32(x[c]), i32(x[d]), i32(x[h]), i32(x[w]), i32(o[d]), i32(o[h]),
        i32(o[w]), mode_, pad_h_, pad_w_, pad_d_, pad_value_);
  }

 private:
  int32_t mode_{0};
  std::vector<int32_t> pad_h_{0, 0};
  std::vector<int32_t> pad_w_{0, 0};
  std::vector<int32_t> pad_d_{0, 0};
  float pad_value_{0.0f};
  std::string data_format_{"NCDHW"};
};

}  // namespace kernels::host

namespace {

const bool kPad3dArgs = kernels::host::RegisterHostArgs(
    "pad3d/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"X", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar pad3dkHostkFloatkNCHWdef_kernel_registry(
    "pad3d", TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::host::HostCreator<kernels::host::Pad3dCompute>("pad3d"));

int touch_pad3dkHostkFloatkNCHWdef() {
  OpKernelInfoCollector::Global().AddKernel2path("pad3d,kHost,kFloat,kNCHW,def", __FILE__);
  return 0;
}

}  // namespace varsok::lite
