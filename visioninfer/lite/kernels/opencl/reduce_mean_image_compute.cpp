// "reduce_mean" on default-layout images: the tensor seen as (N, C, H, W),
// one device function chosen at preparation from the axes (four single-axis
// ones and a general one), sums divided by the count of values. Results land
// where the input's rank puts them; an Out of lower rank (keep_dim off) has
// its elements moved to the places its own shape calls for.
#include <algorithm>

#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/kernels/opencl/anchors.h"
#include "visioninfer/lite/kernels/opencl/image_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::opencl {

class ReduceMeanComputeImage2D
    : public ImageKernel<PrecisionType::kFP16, DataLayoutType::kImageDefault> {
 public:
  std::string doc() const override { return "Reduce_mean using cl::Image2D, kFP16"; }
  const std::string& kernel_name() const { return core_.kernel_func_name; }

  void create_build_options() {
    core_.build_options =
        " -DDATAINIT=0  -DOPERATOR(r,t)=r=(r+t);  -DINNEROPERATOR(r)=r.x+r.y+r.z+r.w "
        " -DPOSTOPERATOR(r)=(r/axis_n) ";
  }

  void PrepareForRun() override {
    CLContextOf(this);
    param_ = &Param<operators::ReduceParam>();
    Check(param_->X != nullptr && param_->Out != nullptr);
    rank_ = param_->X->dims().size();
    Check(rank_ <= 4);
    reduce_axes_.clear();
    const int rank = static_cast<int>(rank_);
    for (int32_t d : param_->dim) {
      const int32_t a = d >= 0 ? d + 4 - rank : d + 4;
      // Every axis, also one of several, before ReInitWhenNeeded indexes the
      // padded shape with it; one into the padding reduces a 1.
      Check(a >= 0 && a <= 3);
      reduce_axes_.push_back(a);
    }
    if (reduce_axes_.size() == 1) {
      static const char* const kSingle[] = {"reduce_n", "reduce_c", "reduce_h", "reduce_w"};
      core_.kernel_func_name = kSingle[reduce_axes_[0]];
    } else {
      core_.kernel_func_name = "reduce_multi_axis";
    }
    create_build_options();
    core_.BuildAndKeep(this, "image/reduce_kernel.cl");
  }

  void ReInitWhenNeeded() override {
    param_ = &Param<operators::ReduceParam>();
    const DDimLite& dims = param_->X->dims();
    // The axes were placed for the rank seen at preparation.
    Check(dims.size() == rank_);
    if (!first_init_ && dims == last_input_dims_) return;
    const std::vector<int64_t> in = PaddedNCHW(dims);
    // The device counts with 16-bit counters.
    for (int64_t extent : {in[0], in[1] / 4, in[2], in[3]}) Check(extent < 65536);
    last_input_dims_ = dims;
    first_init_ = false;
    padded_input_dims_ = in;
    padded_output_dims_ = in;
    if (reduce_axes_.empty()) {
      std::fill(padded_output_dims_.begin(), padded_output_dims_.end(), 1);
    }
    for (int32_t a : reduce_axes_) padded_output_dims_[a] = 1;
    const auto& o = padded_output_dims_;
    out_w_ = static_cast<size_t>((o[1] + 3) / 4 * o[3]);
    out_h_ = static_cast<size_t>(o[0] * o[2]);
    global_ = {out_w_, out_h_, 1};
  }

  void Run() override {
    CLContextOf(this);
    const auto& in = padded_input_dims_;
    const int32_t nchw[4] = {static_cast<int32_t>(in[0]), static_cast<int32_t>(in[1]),
                             static_cast<int32_t>(in[2]), static_cast<int32_t>(in[3])};
    const int32_t c4_n = nchw[1] / 4, c4_r = nchw[1] % 4;
    int64_t axis_n = 1;
    int32_t axis_nhwc[4] = {0, 0, 0, 0};
    if (reduce_axes_.size() == 1) {
      axis_n = in[reduce_axes_[0]];
    } else if (reduce_axes_.empty()) {
      std::fill(axis_nhwc, axis_nhwc + 4, 1);
      axis_n = in[0] * in[1] * in[2] * in[3];
    } else {
      static const int kLane[] = {0, 3, 1, 2};  // N, C, H, W → lanes N, H, W, C
      for (int32_t a : reduce_axes_) {
        if (axis_nhwc[kLane[a]] != 0) continue;
        axis_nhwc[kLane[a]] = 1;
        axis_n *= in[a];
      }
    }
    // Out's own image places its values by its shape padded to four; when
    // that is not the kept shape, reduce into a kept-shape image first.
    const bool relayout = PaddedNCHW(param_->Out->dims()) != padded_output_dims_;
    TensorLite* target = param_->Out;
    if (relayout) {
      kept_.Resize(padded_output_dims_);
      target = &kept_;
    }
    core_.SetImage(0, ImageOf(param_->X));
    core_.SetImage(1, MutableImageOf(target, out_w_, out_h_));
    core_.SetArg(2, sizeof(nchw), nchw);
    core_.SetInt(3, c4_n);
    core_.SetInt(4, c4_r);
    core_.SetInt(5, static_cast<int64_t>(c4_n) * nchw[3]);
    core_.SetInt(6, axis_n);
    if (reduce_axes_.size() != 1) core_.SetArg(7, sizeof(axis_nhwc), axis_nhwc);
    Launch(global_);
    if (relayout) Relayout();
  }

 private:
  // The kept-shape result into Out through the image reshape kernel, which
  // keeps each element's dense position.
  void Relayout() {
    if (reshape_ == nullptr) {
      for (auto& k :
           KernelFactory::Global().Create("reshape", TargetType::kOpenCL, PrecisionType::kFP16,
                                          DataLayoutType::kImageDefault)) {
        if (k->alias() == "image2d") reshape_ = std::move(k);
      }
      Check(reshape_ != nullptr);
      auto context = std::make_unique<KernelContext>();
      mutable_context()->As<OpenCLContext>().CopySharedTo(&context->As<OpenCLContext>());
      reshape_->SetContext(std::move(context));
    }
    operators::ReshapeParam p;
    p.x = &kept_;
    p.output = param_->Out;
    reshape_->SetParam(p);
    reshape_->Launch();
  }

  operators::ReduceParam* param_{nullptr};
  bool first_init_{true};
  DDimLite last_input_dims_;
  size_t rank_{0};
  std::vector<int64_t> padded_input_dims_, padded_output_dims_;
  std::vector<int32_t> reduce_axes_;
  size_t out_w_{1}, out_h_{1};
  std::vector<size_t> global_;
  TensorLite kept_;  // the result at the kept shape, when Out's rank is lower
  std::unique_ptr<KernelBase> reshape_;
};

}  // namespace kernels::opencl

static KernelRegistrar reduce_meankOpenCLkFP16kImageDefaultdef_kernel_registry = [] {
  kernels::opencl::RegisterOpenCLArgs(
      "reduce_mean/def", PrecisionType::kFP16, DataLayoutType::kImageDefault,
      {{"X", true, PrecisionType::kFP16, DataLayoutType::kImageDefault, 0},
       {"Out", false, PrecisionType::kFP16, DataLayoutType::kImageDefault, 0}});
  return KernelRegistrar(
      "reduce_mean", TargetType::kOpenCL, PrecisionType::kFP16, DataLayoutType::kImageDefault,
      kernels::KernelCreator<kernels::opencl::ReduceMeanComputeImage2D>("reduce_mean", "def"));
}();

VISIONINFER_OPENCL_ANCHOR(reduce_meankOpenCLkFP16kImageDefaultdef,
                          "reduce_mean,kOpenCL,kFP16,kImageDefault,def")

}  // namespace varsok::lite
