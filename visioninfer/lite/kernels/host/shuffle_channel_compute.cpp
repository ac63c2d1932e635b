// "shuffle_channel": the channels of each image, seen as a group × h matrix,
// are written out transposed, so channel j·h + k becomes k·group + j.
#include <cstring>
#include <limits>

#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::host {

// Output block i + group_row·j is input block j + group_col·i, each `len` floats.
void shuffle_kernel(float* output, const float* input, int group_row, int group_col, int len) {
  if (group_row <= 0 || group_col <= 0) return;
  for (int i = 0; i < group_row; ++i) {
    for (int j = 0; j < group_col; ++j) {
      std::memcpy(output + (static_cast<int64_t>(i) + int64_t{group_row} * j) * len,
                  input + (static_cast<int64_t>(j) + int64_t{group_col} * i) * len,
                  static_cast<size_t>(len) * sizeof(float));
    }
  }
}

// Channels past group·(channel / group) are not written.
void shuffle_channel(const float* input, float* output, int group, int num, int channel,
                     int height, int width) {
  if (group <= 0) return;
  const int64_t hw = int64_t{height} * width;
  const int h = channel / group;
  if (num < 1 || h < 1 || hw <= 0) return;
  const int64_t image = int64_t{channel} * hw;
  for (int n = 0; n < num; ++n) {
    shuffle_kernel(output + n * image, input + n * image, group, h, static_cast<int>(hw));
  }
}

class ShuffleChannelCompute
    : public KernelLite<TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  // X must be four-dimensional and addressable in 32 bits, and Out must hold
  // as many values; Out's shape is the op's.
  void Run() override {
    auto& p = Param<operators::ShuffleChannelParam>();
    Check(p.x && p.output);
    const std::vector<int64_t> dims = p.x->dims().data();
    Check(dims.size() == 4);
    const int64_t count = p.x->numel();
    Check(count >= 0 && count <= std::numeric_limits<int32_t>::max());
    Check(p.output->numel() >= count);
    Check(count == 0 || (p.x->precision() == PrecisionType::kFloat &&
                         p.x->memory_size() >= static_cast<size_t>(count) * sizeof(float)));
    float* out = p.output->mutable_data<float>();
    if (count == 0) return;
    shuffle_channel(p.x->data<float>(), out, p.group, static_cast<int>(dims[0]),
                    static_cast<int>(dims[1]), static_cast<int>(dims[2]),
                    static_cast<int>(dims[3]));
  }
};

}  // namespace kernels::host

namespace {

const bool kShuffleChannelArgs = kernels::host::RegisterHostArgs(
    "shuffle_channel/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"X", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar shuffle_channelkHostkFloatkNCHWdef_kernel_registry(
    "shuffle_channel", TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::host::HostCreator<kernels::host::ShuffleChannelCompute>("shuffle_channel"));

int touch_shuffle_channelkHostkFloatkNCHWdef() {
  OpKernelInfoCollector::Global().AddKernel2path("shuffle_channel,kHost,kFloat,kNCHW,def",
                                                 __FILE__);
  return 0;
}

}  // namespace varsok::lite
