// "shuffle_channel" on default-layout images: output channel oc takes input
// channel (oc mod group) × (C / group) + oc / group.
#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/kernels/opencl/anchors.h"
#include "visioninfer/lite/kernels/opencl/image_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::opencl {

// Interleaves the channels of equal groups in one launch over width, channel blocks and image
// rows. The device function is named in the constructor and built in PrepareForRun. Run derives
// every size from the current shapes on each call and keeps nothing between calls, so a changed
// input shape needs no separate step.
class ShuffleChannelComputeImage2D
    : public ImageKernel<PrecisionType::kFP16, DataLayoutType::kImageDefault> {
 public:
  ShuffleChannelComputeImage2D() { core_.kernel_func_name = "shuffle_channel"; }

  std::string doc() const override { return "ShuffleChannel using cl::Image2D, kFP16"; }

  void PrepareForRun() override {
    CLContextOf(this);
    core_.BuildAndKeep(this, "image/shuffle_channel_kernel.cl");
  }

  void Run() override {
    auto& p = Param<operators::ShuffleChannelParam>();
    Check(p.x != nullptr && p.output != nullptr);
    const int group = p.group;
    Check(group != 0);  // the device divides by it
    // Padding to four extents makes indices 1 and 3 mean C and W at lower ranks too: (6, 4, 4) is
    // read as (1, 6, 4, 4).
    const std::vector<int64_t> x = PaddedNCHW(p.x->dims());
    const int64_t c = x[1], w = x[3];
    const auto wh = InitImageDimInfoWith(p.output->dims());
    const size_t width = wh.at("width"), height = wh.at("height");
    core_.SetImage(0, ImageOf(p.x));
    core_.SetImage(1, MutableImageOf(p.output, width, height));
    core_.SetInt(2, group);
    // Channels per group. With C = 6 and group = 2 this is 3, and output channels 0 to 5 take
    // inputs 0, 3, 1, 4, 2, 5; output 3, for one, takes (3 mod 2) × 3 + 3 / 2 = 4.
    core_.SetInt(3, c / group);
    core_.SetInt(4, c);
    core_.SetInt(5, w);
    // width / W is ⌈C/4⌉; a W of 0 gives an empty range without dividing by it.
    Launch({static_cast<size_t>(w), w == 0 ? 0 : width / static_cast<size_t>(w), height});
  }
};

}  // namespace kernels::opencl

static KernelRegistrar shuffle_channelkOpenCLkFP16kImageDefaultdef_kernel_registry = [] {
  kernels::opencl::RegisterOpenCLArgs(
      "shuffle_channel/def", PrecisionType::kFP16, DataLayoutType::kImageDefault,
      {{"X", true, PrecisionType::kFP16, DataLayoutType::kImageDefault, 0},
       {"Out", false, PrecisionType::kFP16, DataLayoutType::kImageDefault, 0}});
  return KernelRegistrar("shuffle_channel", TargetType::kOpenCL, PrecisionType::kFP16,
                         DataLayoutType::kImageDefault,
                         kernels::KernelCreator<kernels::opencl::ShuffleChannelComputeImage2D>(
                             "shuffle_channel", "def"));
}();

VISIONINFER_OPENCL_ANCHOR(shuffle_channelkOpenCLkFP16kImageDefaultdef,
                          "shuffle_channel,kOpenCL,kFP16,kImageDefault,def")

}  // namespace varsok::lite
