// "box_coder" on x86: targets encoded against priors as centre offsets and
// log size ratios, or such offsets decoded back into boxes.
#include <algorithm>

#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/x86math/box_coder.h"
#include "visioninfer/x86math/tensor_checks.h"

namespace varsok::lite {
namespace kernels::x86 {

class BoxCoderCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    namespace math = ::varsok::lite::x86::math;
    auto& p = Param<operators::BoxCoderParam>();
    Check(p.prior_box != nullptr && p.target_box != nullptr && p.output_box != nullptr);
    // Any code other than the decoding one is shaped as an encoding; an
    // unknown one fails only once the output has its shape and storage.
    const bool encode = p.code_type != "decode_center_size";
    // Every record is read as its first four components, and the routines
    // index priors and targets by the shapes: all of it is checked here.
    const DDimLite& prior = p.prior_box->dims();
    const DDimLite& target = p.target_box->dims();
    Check(prior.size() == 2 && prior[1] >= 4);
    const int64_t len = prior[1], priors = prior[0];
    const int64_t row = target.empty() ? 0 : target[0];
    Check(encode ? target.size() == 2 : target.size() == 3);
    Check(target[target.size() - 1] == len);
    const int64_t col = encode ? priors : target[1];
    if (!encode) Check(priors == (p.axis == 0 ? col : row));
    const float* prior_data = math::ElementsHolding<float>(*p.prior_box);
    const float* target_data = math::ElementsHolding<float>(*p.target_box);
    const float* var_data = nullptr;
    if (p.prior_box_var != nullptr) {
      Check(p.prior_box_var->dims() == prior);
      var_data = math::ElementsHolding<float>(*p.prior_box_var);
    }
    // A list divides every component when encoding, the first four when
    // decoding.
    if (var_data == nullptr && !p.variance.empty()) {
      Check(static_cast<int64_t>(p.variance.size()) >= (encode ? len : 4));
    }
    const DDimLite out_dims(std::vector<int64_t>{row, col, len});
    p.output_box->Resize(out_dims);
    float* out = p.output_box->mutable_data<float>();
    Check(!encode || p.code_type == "encode_center_size");
    if (encode) {
      math::encode_center_size(row, col, len, target_data, prior_data, var_data, p.box_normalized,
                               p.variance, out);
      return;
    }
    const int var_size = var_data ? 2 : (p.variance.empty() ? 0 : 1);
    // Components past the fourth are not decoded; they hold 0, not whatever
    // the buffer held.
    if (len > 4) std::fill(out, out + out_dims.production(), 0.0f);
    math::decode_center_size(p.axis, var_size, row, col, len, target_data, prior_data, var_data,
                             p.box_normalized, p.variance, out);
  }
};

}  // namespace kernels::x86

namespace {

const bool kBoxCoderArgs = kernels::x86::RegisterX86Args(
    "box_coder/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"PriorBox", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"PriorBoxVar", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"TargetBox", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"OutputBox", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar box_coderkX86kFloatkNCHWdef_kernel_registry(
    "box_coder", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::x86::X86Creator<kernels::x86::BoxCoderCompute>("box_coder"));

VISIONINFER_X86_ANCHOR(box_coderkX86kFloatkNCHWdef, "box_coder,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
