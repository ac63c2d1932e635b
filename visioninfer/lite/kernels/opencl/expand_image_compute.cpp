// "expand" on default-layout images of rank 4: N, H and W repeat by their
// factors; the channel factor must be 1. The device function follows C (one
// to four channels clear the unused lanes).
#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/kernels/opencl/anchors.h"
#include "visioninfer/lite/kernels/opencl/image_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::opencl {

class ExpandComputeImage2D
    : public ImageKernel<PrecisionType::kFP16, DataLayoutType::kImageDefault> {
 public:
  std::string doc() const override { return "expand using cl::Image2D, kFP16"; }
  const std::string& kernel_name() const { return core_.kernel_func_name; }

  void PrepareForRun() override {
    CLContextOf(this);
    param_ = &Param<operators::ExpandParam>();
    Choose();
  }

  void ReInitWhenNeeded() override {
    param_ = &Param<operators::ExpandParam>();
    CheckShapes();
    const DDimLite& dims = param_->x->dims();
    if (!first_init_ && dims == last_input_dims_) return;
    last_input_dims_ = dims;
    first_init_ = false;
    // A new channel count may need another device function.
    if (FunctionFor(dims[1]) != core_.kernel_func_name) Choose();
    const auto wh = InitImageDimInfoWith(param_->output->dims());
    out_w_ = wh.at("width");
    out_h_ = wh.at("height");
    const DDimLite& out = param_->output->dims();
    global_ = {static_cast<size_t>((out[1] + 3) / 4), static_cast<size_t>(out[3]),
               static_cast<size_t>(out[0] * out[2])};
  }

  void Run() override {
    const DDimLite& in = param_->x->dims();
    const DDimLite& out = param_->output->dims();
    const std::vector<int32_t>& t = param_->expand_times;
    // The device takes each position modulo X's W, H and N·H / H, as ints.
    if (param_->output->numel() > 0) {
      const auto in_w = static_cast<int32_t>(in[3]), in_h = static_cast<int32_t>(in[2]);
      Check(in_w != 0 && in_h != 0 && static_cast<int32_t>(in[0] * in[2]) / in_h != 0);
    }
    const int64_t values[] = {(out[1] + 3) / 4, out[3], out[0] * out[2], (in[1] + 3) / 4, in[3],
                              in[0] * in[2],    in[3],  in[2],           out[3],          out[2]};
    for (int i = 0; i < 10; ++i) core_.SetInt(i, values[i]);
    core_.SetImage(10, ImageOf(param_->x));
    core_.SetImage(11, MutableImageOf(param_->output, out_w_, out_h_));
    for (int i = 0; i < 4; ++i) core_.SetInt(12 + i, t[i]);
    Launch(global_);
  }

 private:
  static std::string FunctionFor(int64_t c) {
    return c >= 1 && c <= 4 ? "expend_c" + std::to_string(c) : "expend_cn";
  }

  // Rank 4, four factors, channels kept. The device tiles Out's shape with
  // X, so it never divides by a factor.
  void CheckShapes() const {
    Check(param_->x != nullptr && param_->output != nullptr);
    const std::vector<int32_t>& t = param_->expand_times;
    Check(param_->x->dims().size() == 4 && t.size() == 4 && t[1] == 1);
  }

  void Choose() {
    CheckShapes();
    core_.kernel_func_name = FunctionFor(param_->x->dims()[1]);
    core_.BuildAndKeep(this, "image/expand_kernel.cl");
  }

  operators::ExpandParam* param_{nullptr};
  bool first_init_{true};
  DDimLite last_input_dims_;
  size_t out_w_{1}, out_h_{1};
  std::vector<size_t> global_{1, 1, 1};
};

}  // namespace kernels::opencl

static KernelRegistrar expandkOpenCLkFP16kImageDefaultimage2d_kernel_registry = [] {
  kernels::opencl::RegisterOpenCLArgs(
      "expand/image2d", PrecisionType::kFP16, DataLayoutType::kImageDefault,
      {{"X", true, PrecisionType::kFP16, DataLayoutType::kImageDefault, 0},
       {"Out", false, PrecisionType::kFP16, DataLayoutType::kImageDefault, 0}});
  return KernelRegistrar(
      "expand", TargetType::kOpenCL, PrecisionType::kFP16, DataLayoutType::kImageDefault,
      kernels::KernelCreator<kernels::opencl::ExpandComputeImage2D>("expand", "image2d"));
}();

VISIONINFER_OPENCL_ANCHOR(expandkOpenCLkFP16kImageDefaultimage2d,
                          "expand,kOpenCL,kFP16,kImageDefault,image2d")

}  // namespace varsok::lite
