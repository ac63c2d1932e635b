// "density_prior_box" on x86: the prior boxes of one feature map and their
// variances, shaped [H, W, num_priors, 4] here.
#include <cmath>
#include <limits>

#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/x86math/prior_box.h"

namespace varsok::lite {
namespace kernels::x86 {

class DensityPriorBoxCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    auto& p = Param<operators::DensityPriorBoxParam>();
    Check(p.input != nullptr && p.image != nullptr && p.boxes != nullptr &&
          p.box_variances != nullptr);
    Check(p.input->dims().size() >= 4 && p.image->dims().size() >= 4);
    const int64_t feature_height = p.input->dims()[2], feature_width = p.input->dims()[3];
    const int64_t img_height = p.image->dims()[2], img_width = p.image->dims()[3];
    // The generating loops walk one density per fixed size and write four
    // variances per box: lists that disagree would read past their ends or
    // write a count other than the shape.
    Check(p.densities.size() == p.fixed_sizes.size() && p.variances.size() >= 4);
    float step_width = p.step_w, step_height = p.step_h;
    // A feature map of no position has no box to place, nor a step to take.
    if ((step_width == 0.0f || step_height == 0.0f) && feature_width > 0 && feature_height > 0) {
      step_width = static_cast<float>(img_width) / static_cast<float>(feature_width);
      step_height = static_cast<float>(img_height) / static_cast<float>(feature_height);
    }
    double num_priors = 0;
    for (int32_t d : p.densities) {
      Check(d > 0);
      num_priors = std::trunc(double(d) * d * static_cast<double>(p.fixed_ratios.size()) + num_priors);
      Check(num_priors <= std::numeric_limits<int>::max());
    }
    const DDimLite dims(
        std::vector<int64_t>{feature_height, feature_width, static_cast<int64_t>(num_priors), 4});
    p.boxes->Resize(dims);
    p.box_variances->Resize(dims);
    float* boxes = p.boxes->mutable_data<float>();
    float* vars = p.box_variances->mutable_data<float>();
    ::varsok::lite::x86::math::density_prior_box(
        img_width, img_height, feature_width, feature_height, p.input->data<float>(),
        p.image->data<float>(), p.clip, p.variances, p.fixed_sizes, p.fixed_ratios, p.densities,
        step_width, step_height, p.offset, static_cast<int>(num_priors), boxes, vars);
  }
};

}  // namespace kernels::x86

namespace {

const bool kDensityPriorBoxArgs = kernels::x86::RegisterX86Args(
    "density_prior_box/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"Input", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Image", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Boxes", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Variances", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar density_prior_boxkX86kFloatkNCHWdef_kernel_registry(
    "density_prior_box", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::x86::X86Creator<kernels::x86::DensityPriorBoxCompute>("density_prior_box"));

VISIONINFER_X86_ANCHOR(density_prior_boxkX86kFloatkNCHWdef,
                       "density_prior_box,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
