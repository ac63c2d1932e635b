// pool2d on default-layout images: max or average, windowed or global, one
// work item per output pixel and channel block. The device function and the
// exclusive option are fixed at preparation; sizes are re-read every run.
#include "visioninfer/lite/kernels/opencl/anchors.h"
#include "visioninfer/lite/kernels/opencl/image_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::opencl {

class PoolComputeImage2D : public ImageKernel<PrecisionType::kFP16, DataLayoutType::kImageDefault> {
 public:
  PoolComputeImage2D() { core_.kernel_func_name = "pool_"; }

  std::string doc() const override { return "Pool using cl::Image2D, kFP16"; }

  void PrepareForRun() override {
    const auto& p = Param<operators::PoolParam>();
    // Only these two name device functions.
    Check(p.pooling_type == "max" || p.pooling_type == "avg");
    core_.kernel_func_name += p.pooling_type;
    if (p.exclusive) core_.build_options += " -DEXCLUSIVE";
    if (p.global_pooling) core_.kernel_func_name += "_global";
    core_.BuildAndKeep(this, "image/pool_kernel.cl");
  }

  void Run() override {
    const auto& p = Param<operators::PoolParam>();
    Check(p.x != nullptr && p.output != nullptr && p.paddings != nullptr);
    Check(p.ksize.size() >= 2 && p.strides.size() >= 2 && p.paddings->size() >= 4);
    const DDimLite& in = p.x->dims();
    const DDimLite& out = p.output->dims();
    Check(in.size() == 4 && out.size() == 4);
    std::vector<int32_t> ksize(p.ksize.begin(), p.ksize.begin() + 2);
    std::vector<int32_t> paddings(p.paddings->begin(), p.paddings->begin() + 4);
    if (p.global_pooling) {
      for (size_t j = 0; j < 2; ++j) {
        ksize[j] = static_cast<int32_t>(in[static_cast<int>(j) + 2]);
        paddings[2 * j] = paddings[2 * j + 1] = 0;
      }
    }
    // The device functions take one padding per axis.
    Check(paddings[0] == paddings[1] && paddings[2] == paddings[3]);

    CLContextOf(this);
    const void* input = ImageOf(p.x);
    const auto out_image = InitImageDimInfoWith(out);
    void* output = MutableImageOf(p.output, out_image.at("width"), out_image.at("height"));

    core_.SetImage(0, input);
    core_.SetImage(1, output);
    const int64_t values[] = {in[2],    in[3],        out[2],       out[3],      ksize[0],
                              ksize[1], p.strides[0], p.strides[1], paddings[0], paddings[2]};
    cl_uint index = 2;
    for (int64_t v : values) core_.SetInt(index++, v);
    Launch({static_cast<size_t>((out[1] + 3) / 4), static_cast<size_t>(out[3]),
            static_cast<size_t>(out[0] * out[2])});
  }
};

}  // namespace kernels::opencl

namespace {

KernelRegistrar PoolRegistrar() {
  using kernels::ArgType;
  kernels::opencl::RegisterOpenCLArgs(
      "pool2d/image2d", PrecisionType::kFP16, DataLayoutType::kImageDefault,
      {{"X", true, PrecisionType::kFP16, DataLayoutType::kImageDefault, 0},
       {"Out", false, PrecisionType::kFP16, DataLayoutType::kImageDefault, 0}});
  return KernelRegistrar(
      "pool2d", TargetType::kOpenCL, PrecisionType::kFP16, DataLayoutType::kImageDefault,
      kernels::KernelCreator<kernels::opencl::PoolComputeImage2D>("pool2d", "image2d"));
}

}  // namespace

static KernelRegistrar pool2dkOpenCLkFP16kImageDefaultimage2d_kernel_registry = PoolRegistrar();

VISIONINFER_OPENCL_ANCHOR(pool2dkOpenCLkFP16kImageDefaultimage2d,
                          "pool2d,kOpenCL,kFP16,kImageDefault,image2d")

}  // namespace varsok::lite
