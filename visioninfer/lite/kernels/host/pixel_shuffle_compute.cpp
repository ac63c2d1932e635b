// "pixel_shuffle": [N, C·r·r, H, W] to [N, C, H·r, W·r], each group of r·r
// input channels filling the r·r interleaved sub-grids of one output channel.
#include <cstdint>

#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::host {

class PixelShuffleCompute
    : public KernelLite<TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  // A factor below 1, or shapes that do not correspond, are refused before
  // anything is written. Offsets are 64-bit: X may hold any count.
  void Run() override {
    auto& p = Param<operators::PixelShuffleParam>();
    Check(p.X && p.Out);
    const int64_t r = p.upscale_factor;
    const std::vector<int64_t> x = p.X->dims().data();
    const std::vector<int64_t> o = p.Out->dims().data();
    Check(r >= 1 && x.size() == 4 && o.size() == 4);
    // By division, so that no product of the extents can wrap.
    Check(o[0] == x[0] && x[1] % (r * r) == 0 && o[1] == x[1] / (r * r) && o[2] % r == 0 &&
          o[2] / r == x[2] && o[3] % r == 0 && o[3] / r == x[3]);
    const int64_t count = p.X->numel();
    Check(count >= 0 && static_cast<uint64_t>(count) <= SIZE_MAX / sizeof(float));
    Check(count == 0 || (p.X->precision() == PrecisionType::kFloat &&
                         p.X->memory_size() >= static_cast<size_t>(count) * sizeof(float)));
    float* out = p.Out->mutable_data<float>();
    if (count == 0) return;
    const float* in = p.X->data<float>();
    const int64_t blocks = o[0] * o[1], hin = x[2], win = x[3], wout = o[3], hw_out = o[2] * o[3];
    for (int64_t i = 0; i < blocks; ++i) {
      const float* cursor = in + i * hw_out;
      float* base = out + i * hw_out;
      for (int64_t a = 0; a < r; ++a) {
        for (int64_t b = 0; b < r; ++b) {
          float* at = base + a * wout + b;
          for (int64_t h = 0; h < hin; ++h) {
            for (int64_t w = 0; w < win; ++w) {
              *at = *cursor++;
              at += r;
            }
            at += (r - 1) * wout;
          }
        }
      }
    }
  }
};

}  // namespace kernels::host

namespace {

const bool kPixelShuffleArgs = kernels::host::RegisterHostArgs(
    "pixel_shuffle/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"X", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar pixel_shufflekHostkFloatkNCHWdef_kernel_registry(
    "pixel_shuffle", TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::host::HostCreator<kernels::host::PixelShuffleCompute>("pixel_shuffle"));

int touch_pixel_shufflekHostkFloatkNCHWdef() {
  OpKernelInfoCollector::Global().AddKernel2path("pixel_shuffle,kHost,kFloat,kNCHW,def", __FILE__);
  return 0;
}

}  // namespace varsok::lite
