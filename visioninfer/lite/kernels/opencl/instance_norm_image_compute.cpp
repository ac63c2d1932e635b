// "instance_norm" on default-layout images: each (image, channel) plane
// normalised by its own mean and variance, then the channel's scale and bias,
// optionally rectified. One work-group reduces one channel group's plane.
#include <algorithm>
#include <memory>

#include "visioninfer/lite/backends/opencl/cl_image_converter.h"
#include "visioninfer/lite/backends/opencl/cl_runtime.h"
#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/kernels/opencl/anchors.h"
#include "visioninfer/lite/kernels/opencl/image_kernel.h"
#include "visioninfer/lite/kernels/opencl/kernel_args.h"
#include "visioninfer/lite/kernels/opencl/weight_image.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::opencl {

class InstanceNormImageCompute
    : public ImageKernel<PrecisionType::kFP16, DataLayoutType::kImageDefault> {
 public:
  InstanceNormImageCompute() { core_.kernel_func_name = "instance_norm"; }

  std::string doc() const override {
    return "InstanceNorm using cl::Image2D(ImageDefault/RGBA), kFP16";
  }

  void PrepareForRun() override {
    param_ = &Param<operators::InstanceNormParam>();
    // Other activations would pass through unrectified: refuse them.
    const std::string& act = param_->activation_type;
    Check(act.empty() || act == "relu");
    // The device's local sums shrink for these heights; the work-group is
    // capped to match in ReInitWhenNeeded.
    const DDimLite& y = param_->y->dims();
    const int64_t height = y.size() == 4 ? y[2] : 0;
    if (height == 64) {
      core_.build_options += " -DLOCAL_MEM_64";
      local_entries_ = 64;
    } else if (height == 128) {
      core_.build_options += " -DLOCAL_MEM_128";
      local_entries_ = 128;
    }
    if (act == "relu") core_.build_options += " -DRELU";
    CLContextOf(this);
    core_.BuildAndKeep(this, "image/instance_norm_kernel.cl");
  }

  void ReInitWhenNeeded() override {
    param_ = &Param<operators::InstanceNormParam>();
    const DDimLite& dims = param_->x->dims();
    if (!first_init_ && dims == last_input_dims_) return;
    Check(dims.size() == 4 && param_->y->dims() == dims);
    last_input_dims_ = dims;
    first_init_ = false;
    // The scale and bias images follow the batch and the channels.
    MakeParameterImages(dims[0], dims[1]);
    auto& info = CLRuntime::Global()->GetDeviceInfo();
    const auto limit = info.find("CL_DEVICE_MAX_WORK_ITEM_SIZES_1");
    const int64_t device_max = limit == info.end() ? 0 : static_cast<int64_t>(limit->second);
    // A device that names no work-group extent would refuse every launch and
    // leave Y unwritten. A plane of width 0 has an empty range.
    Check(device_max > 0);
    // One local entry per item: never more items than the program's entries.
    const int64_t items = std::min<int64_t>({dims[3], 256, device_max, local_entries_});
    global_ = {static_cast<size_t>((dims[1] + 3) / 4 * dims[0]), static_cast<size_t>(items), 1};
    local_ = {1, static_cast<size_t>(items), 1};
  }

  void Run() override {
    CLContextOf(this);
    const DDimLite& out = param_->y->dims();
    const auto wh = InitImageDimInfoWith(out);
    core_.SetInt(0, out[3]);
    core_.SetInt(1, out[2]);
    core_.SetInt(2, (out[1] + 3) / 4);
    core_.SetInt(3, static_cast<int64_t>(local_[1]));
    core_.SetInt(4, static_cast<int64_t>(local_[2]));
    core_.SetFloat(5, param_->epsilon);
    core_.SetImage(6, ImageOf(param_->x));
    core_.SetImage(7, MutableImageOf(param_->y, wh.at("width"), wh.at("height")));
    core_.SetImage(8, ImageOf(scale_image_.get()));
    core_.SetImage(9, ImageOf(bias_image_.get()));
    Launch(global_, local_);
  }

 private:
  // Images ⌈C/4⌉ wide and N high, every row the channels' values: the
  // default layout of a host tensor (N, C, 1, 1). Without Scale or Bias the
  // plane keeps its scale 1 and gets no offset.
  void MakeParameterImages(int64_t n, int64_t c) {
    const auto image = [&](const TensorLite* values, float absent) {
      if (values != nullptr) Check(values->numel() >= c && values->data<float>() != nullptr);
      TensorLite host;
      host.Resize({n, c, 1, 1});
      float* dst = host.mutable_data<float>();
      for (int64_t b = 0; b < n; ++b) {
        for (int64_t i = 0; i < c; ++i) {
          dst[b * c + i] = values != nullptr ? values->data<float>()[i] : absent;
        }
      }
      CLImageConverterDefault converter;
      return MakeWeightImage(host, &converter);
    };
    scale_image_ = image(param_->scale, 1.0f);
    bias_image_ = image(param_->bias, 0.0f);
  }

  operators::InstanceNormParam* param_{nullptr};
  bool first_init_{true};
  DDimLite last_input_dims_;
  int64_t local_entries_{256};
  std::vector<size_t> global_{1, 1, 1};
  std::vector<size_t> local_{1, 1, 1};
  std::unique_ptr<TensorLite> scale_image_;
  std::unique_ptr<TensorLite> bias_image_;
};

}  // namespace kernels::opencl

namespace {

KernelRegistrar InstanceNormRegistrar() {
  using kernels::opencl::ImageArg;
  const auto host = [](const char* name, bool input) {
    return kernels::opencl::PlacedArg{name, input, TargetType::kARM, PrecisionType::kFloat,
                                      DataLayoutType::kNCHW};
  };
  // The saved statistics are bound but never written at inference.
  kernels::opencl::RegisterPlacedArgs(
      "instance_norm/ImageDefault", PrecisionType::kFP16, DataLayoutType::kImageDefault,
      {ImageArg("X", true), host("Scale", true), host("Bias", true), ImageArg("Y", false),
       host("SavedMean", false), host("SavedVariance", false)});
  return KernelRegistrar("instance_norm", TargetType::kOpenCL, PrecisionType::kFP16,
                         DataLayoutType::kImageDefault,
                         kernels::KernelCreator<kernels::opencl::InstanceNormImageCompute>(
                             "instance_norm", "ImageDefault"));
}

}  // namespace

static KernelRegistrar instance_normkOpenCLkFP16kImageDefaultImageDefault_kernel_registry =
    InstanceNormRegistrar();

VISIONINFER_OPENCL_ANCHOR(instance_normkOpenCLkFP16kImageDefaultImageDefault,
                          "instance_norm,kOpenCL,kFP16,kImageDefault,ImageDefault")

}  // namespace varsok::lite
