// "batch_norm" and "sync_batch_norm" in inference form on default-layout
// images: the statistics are folded once, at preparation, into one scale and
// one bias per channel (⌈C/4⌉ × 1 images); the device does one mad per lane.
#include <cmath>

#include "visioninfer/lite/backends/opencl/cl_image_converter.h"
#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/kernels/opencl/anchors.h"
#include "visioninfer/lite/kernels/opencl/image_kernel.h"
#include "visioninfer/lite/kernels/opencl/kernel_args.h"
#include "visioninfer/lite/kernels/opencl/weight_image.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::opencl {

// PrepareForRun must come first, since it sets param_ and builds the two folded images;
// ReInitWhenNeeded then caches the output image size and width that Run binds.
class BatchNormComputeImage2D
    : public ImageKernel<PrecisionType::kFP16, DataLayoutType::kImageDefault> {
 public:
  BatchNormComputeImage2D() { core_.kernel_func_name = "batch_norm"; }

  std::string doc() const override { return "BatchNorm using cl::Image2D, kFP16"; }

  void PrepareForRun() override {
    CLContextOf(this);
    param_ = &Param<operators::BatchNormParam>();
    // Everything dereferenced below is checked here, because the fold reads all four statistics on
    // the host.
    Check(param_->x != nullptr && param_->y != nullptr && param_->scale != nullptr &&
          param_->bias != nullptr && param_->mean != nullptr && param_->variance != nullptr);
    core_.BuildAndKeep(this, "image/batch_norm_kernel.cl");
    // Every statistic is read for every channel of Scale.
    const int64_t c = param_->scale->numel();
    Check(param_->bias->numel() >= c && param_->mean->numel() >= c &&
          param_->variance->numel() >= c);
    TensorLite s, b;
    s.Resize({c});
    b.Resize({c});
    float* sv = s.mutable_data<float>();
    float* bv = b.mutable_data<float>();
    const float* scale = param_->scale->data<float>();
    const float* bias = param_->bias->data<float>();
    const float* mean = param_->mean->data<float>();
    const float* variance = param_->variance->data<float>();
    // Expands (x - mean) / sqrt(variance + epsilon) * scale + bias into x * s + b. With scale 2,
    // variance 4, epsilon 0, mean 3 and bias 5, s is 1 and b is 5 - 1 * 3 = 2; x = 7 then gives 9,
    // the same as (7 - 3) / 2 * 2 + 5. The bias needs sv[i], so the scale is computed first.
    for (int64_t i = 0; i < c; ++i) {
      sv[i] = (1.0f / std::sqrt(variance[i] + param_->epsilon)) * scale[i];
      bv[i] = bias[i] - sv[i] * mean[i];
    }
    CLImageConverterFolder converter;
    scale_image_ = MakeWeightImage(s, &converter);
    bias_image_ = MakeWeightImage(b, &converter);
  }

  void ReInitWhenNeeded() override {
    const DDimLite& dims = param_->x->dims();
    // The column's channel block is x / W: rank 4 only. Channels past Scale
    // read the folded images' zero border and come out 0.
    Check(dims.size() == 4 && param_->y->dims().size() == 4);
    // The flag forces the first pass, whatever last_input_dims_ holds by default. Later calls
    // recompute the sizes only when the input shape changes.
    if (!first_init_ && dims == last_input_dims_) return;
    last_input_dims_ = dims;
    first_init_ = false;
    const auto wh = InitImageDimInfoWith(param_->y->dims());
    out_w_ = wh.at("width");
    out_h_ = wh.at("height");
    // The device needs W to find the channel block of a column: with C = 10 and W = 8 the image
    // has 3 * 8 = 24 columns, and column 17 lies in block 17 / 8 = 2, which selects the pixel of
    // the scale and bias images.
    width_ = static_cast<int32_t>(param_->y->dims()[3]);
  }

  void Run() override {
    core_.SetImage(0, ImageOf(param_->x));
    core_.SetImage(1, MutableImageOf(param_->y, out_w_, out_h_));
    core_.SetImage(2, scale_image_->buffer()->data());
    core_.SetImage(3, bias_image_->buffer()->data());
    core_.SetInt(4, width_);
    // One work item per output pixel, each covering the four channels packed in it.
    Launch({out_w_, out_h_});
  }

 private:
  operators::BatchNormParam* param_{nullptr};
  bool first_init_{true};
  DDimLite last_input_dims_;
  size_t out_w_{1}, out_h_{1};
  int32_t width_{0};
  std::unique_ptr<TensorLite> scale_image_, bias_image_;
};

}  // namespace kernels::opencl

namespace {

// Both op names share the class and the argument list; only the op string differs, and the key op
// + "/def" ends in the alias given to KernelCreator.
KernelRegistrar BatchNormRegistrar(const std::string& op) {
  using kernels::opencl::ImageArg;
  using kernels::opencl::PlacedArg;
  // The statistics are declared as host floats in NCHW because PrepareForRun reads them through
  // plain float pointers; an image placement would break the fold.
  const auto host = [](const char* name, bool input) {
    return PlacedArg{name, input, TargetType::kARM, PrecisionType::kFloat, DataLayoutType::kNCHW};
  };
  // The class writes only Y; the other four outputs are declared so that the op's argument list is
  // complete.
  kernels::opencl::RegisterPlacedArgs(
      op + "/def", PrecisionType::kFP16, DataLayoutType::kImageDefault,
      {ImageArg("X", true), host("Scale", true), host("Bias", true), host("Mean", true),
       host("Variance", true), ImageArg("Y", false), host("MeanOut", false),
       host("VarianceOut", false), host("SavedMean", false), host("SavedVariance", false)});
  return KernelRegistrar(
      op, TargetType::kOpenCL, PrecisionType::kFP16, DataLayoutType::kImageDefault,
      kernels::KernelCreator<kernels::opencl::BatchNormComputeImage2D>(op, "def"));
}

}  // namespace

static KernelRegistrar batch_normkOpenCLkFP16kImageDefaultdef_kernel_registry =
    BatchNormRegistrar("batch_norm");
static KernelRegistrar sync_batch_normkOpenCLkFP16kImageDefaultdef_kernel_registry =
    BatchNormRegistrar("sync_batch_norm");

// The string repeats the op, target, precision, layout and alias of the registrar above, so a
// change to one of them belongs in both.
VISIONINFER_OPENCL_ANCHOR(batch_normkOpenCLkFP16kImageDefaultdef,
                          "batch_norm,kOpenCL,kFP16,kImageDefault,def")
VISIONINFER_OPENCL_ANCHOR(sync_batch_normkOpenCLkFP16kImageDefaultdef,
                          "sync_batch_norm,kOpenCL,kFP16,kImageDefault,def")

}  // namespace varsok::lite
