// "split" into two outputs on default-layout images: one launch reads every
// input pixel once and writes it to output 0 or 1 (a channel split that ends
// inside a block writes both).
#include <algorithm>

#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/kernels/opencl/anchors.h"
#include "visioninfer/lite/kernels/opencl/image_kernel.h"
#include "visioninfer/lite/kernels/opencl/kernel_args.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::opencl {

namespace {

// The device function, `width` and `flag` for a split of `in_dims` on `axis`.
// Ranks below 4 are served as their shape right-aligned in (N, C, H, W).
void HelperFunc(const DDimLite& in_dims, int axis, std::string* kernel_func_name, int* width,
                int* flag) {
  const auto rank = static_cast<int>(in_dims.size());
  Check(rank >= 1 && rank <= 4 && axis >= 0 && axis < rank);
  const std::vector<int64_t> in = PaddedNCHW(in_dims);
  static const char* const kNames[4] = {"SplitBatch", "SplitChannel", "SplitHeight", "SplitWidth"};
  // Batch: H; channels: W; height: N; width: C.
  static constexpr int kWidthOf[4] = {2, 3, 0, 1};
  *flag = axis + 4 - rank;
  *kernel_func_name = kNames[*flag];
  *width = static_cast<int>(in[static_cast<size_t>(kWidthOf[*flag])]);
}

}  // namespace

class SplitComputeImage2D
    : public ImageKernel<PrecisionType::kFP16, DataLayoutType::kImageDefault> {
 public:
  std::string doc() const override { return "Split using cl::Image2D, kFP16"; }

  void PrepareForRun() override {
    CLContextOf(this);
    param_ = &Param<operators::SplitParam>();
    Check(param_->output.size() == 2);
    axis_ = NormalisedAxis();
    HelperFunc(param_->x->dims(), axis_, &core_.kernel_func_name, &width_, &flag_);
    core_.BuildAndKeep(this, "image/split_kernel.cl");
  }

  void ReInitWhenNeeded() override {
    param_ = &Param<operators::SplitParam>();
    const DDimLite& dims = param_->x->dims();
    if (!first_init_ && dims == last_input_dims_) return;
    last_input_dims_ = dims;
    first_init_ = false;
    const std::vector<int64_t> in = PaddedNCHW(dims);
    // One work item per input pixel, whatever the rank.
    global_ = {static_cast<size_t>((in[1] + 3) / 4), static_cast<size_t>(in[3]),
               static_cast<size_t>(in[0] * in[2])};
    std::string name;
    HelperFunc(dims, axis_, &name, &width_, &flag_);
    // The built function stays; a shape must still split on the same axis.
    Check(name == core_.kernel_func_name);
  }

  void Run() override {
    Check(param_->output.size() == 2);
    const DDimLite& in_dims = param_->x->dims();
    const TensorLite* out0 = param_->output[0];
    const TensorLite* out1 = param_->output[1];
    // Every input pixel is written to one output at a place its shape gives:
    // both share every extent but the axis, output 0 takes at most the input
    // along it and output 1 has room for the rest.
    const auto rank = static_cast<int>(in_dims.size());
    Check(out0->dims().size() == in_dims.size() && out1->dims().size() == in_dims.size());
    for (int i = 0; i < rank; ++i) {
      const int64_t first = out0->dims()[i], second = out1->dims()[i];
      Check(i == axis_ ? first <= in_dims[i] && first + second >= in_dims[i]
                       : first == in_dims[i] && second == in_dims[i]);
    }
    const std::vector<int64_t> in = PaddedNCHW(in_dims);
    core_.SetImage(0, ImageOf(param_->x));
    for (cl_uint i = 0; i < 2; ++i) {
      TensorLite* out = param_->output[i];
      const auto wh = InitImageDimInfoWith(out->dims());
      core_.SetImage(1 + i, MutableImageOf(out, wh.at("width"), wh.at("height")));
    }
    core_.SetInt(3, flag_);
    core_.SetInt(4, out0->dims()[axis_]);
    core_.SetInt(5, in[1]);
    core_.SetInt(6, in[3]);
    core_.SetInt(7, width_);
    Launch(global_);
  }

 private:
  int NormalisedAxis() const {
    const auto rank = static_cast<int>(param_->x->dims().size());
    int axis = param_->axis;
    if (axis < 0) axis += rank;
    Check(axis >= 0 && axis < rank);
    return axis;
  }

  int axis_{-1};
  int flag_{-1};
  int width_{-1};
  operators::SplitParam* param_{nullptr};
  bool first_init_{true};
  DDimLite last_input_dims_;
  std::vector<size_t> global_;
};

}  // namespace kernels::opencl

namespace {

KernelRegistrar SplitRegistrar() {
  using kernels::opencl::ImageArg;
  kernels::opencl::RegisterPlacedArgs(
      "split/def", PrecisionType::kFP16, DataLayoutType::kImageDefault,
      {ImageArg("X", true),
       {"AxisTensor", true, TargetType::kARM, PrecisionType::kInt32, DataLayoutType::kNCHW},
       {"SectionsTensorList", true, TargetType::kOpenCL, PrecisionType::kInt32,
        DataLayoutType::kNCHW},
       ImageArg("Out", false)});
  return KernelRegistrar(
      "split", TargetType::kOpenCL, PrecisionType::kFP16, DataLayoutType::kImageDefault,
      kernels::KernelCreator<kernels::opencl::SplitComputeImage2D>("split", "def"));
}

}  // namespace

static KernelRegistrar splitkOpenCLkFP16kImageDefaultdef_kernel_registry = SplitRegistrar();

VISIONINFER_OPENCL_ANCHOR(splitkOpenCLkFP16kImageDefaultdef,
                          "split,kOpenCL,kFP16,kImageDefault,def")

}  // namespace varsok::lite
