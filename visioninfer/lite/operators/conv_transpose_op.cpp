// "conv2d_transpose" and "depthwise_conv2d_transpose": Input [N, C, H, W]
// with Filter [C, M / groups, KH, KW] gives Output [N, M, OH, OW], where each
// extent may be grown by "output_padding" or fixed by "output_size" within
// one stride. Shapes are inferred at every run.
#include <algorithm>

#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/conv_op.h"

namespace varsok::lite {
namespace operators {
namespace {

class ConvTransposeOpLite : public OpLite {
 public:
  explicit ConvTransposeOpLite(const std::string& type) : OpLite(type) {}

  // Besides the ranks: groups not 0 (they divide the channels), and no more
  // "output_size" values than the inference has extents for.
  bool CheckShape() const override {
    if (!ConvRecordFits(record_)) return false;
    if (record_.groups == 0 || record_.input->dims()[1] % record_.groups != 0) return false;
    return record_.output_size.size() <= record_.strides.size();
  }
  bool InferShapeImpl() const override {
    // Only the first run is checked; a later input must still have the
    // extents read here.
    if (!ConvExtentsReadable(record_)) return false;
    const DDimLite in = record_.input->dims();
    const DDimLite k = record_.filter->dims();
    const auto& strides = record_.strides;
    auto& paddings = *record_.paddings;
    auto& dilations = *record_.dilations;
    UpdatePaddingAndDilation(&paddings, &dilations, strides, padding_algorithm_, in, k);
    std::vector<int64_t> out = {in[0], k[1] * record_.groups};
    for (size_t i = 0; i < strides.size(); ++i) {
      const int n = static_cast<int>(i) + 2;
      out.push_back((in[n] - 1) * strides[i] - paddings[2 * i] - paddings[2 * i + 1] +
                    (k[n] - 1) * dilations[i] + 1);
    }
    const auto& output_padding = record_.output_padding;
    // A malformed output padding or size is an error of the model, not a
    // shape to try again with: it fails.
    if (!output_padding.empty()) {
      Check(output_padding.size() == strides.size());
      for (size_t i = 0; i < strides.size(); ++i) {
        Check(output_padding[i] >= 0 && output_padding[i] < std::max(strides[i], dilations[i]));
      }
      for (size_t i = 0; i < strides.size(); ++i) out[i + 2] += output_padding[i];
    }
    for (size_t i = 0; i < record_.output_size.size(); ++i) {
      const int64_t wanted = record_.output_size[i];
      Check(wanted >= out[i + 2] && wanted < out[i + 2] + strides[i]);
      out[i + 2] = wanted;
    }
    record_.output->Resize(out);
    return true;
  }

  std::string DebugString() const override { return "conv_transpose"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<ConvParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.input = FirstInput(desc, scope, "Input");
    record_.filter = FirstInput(desc, scope, "Filter");
    record_.output = FirstOutput(desc, scope, "Output");
    record_.strides = desc.GetAttr<std::vector<int32_t>>("strides");
    const auto paddings = desc.GetAttr<std::vector<int32_t>>("paddings");
    record_.groups = desc.GetAttr<int32_t>("groups");
    const auto dilations = desc.GetAttr<std::vector<int32_t>>("dilations");
    if (desc.HasAttr("padding_algorithm")) {
      padding_algorithm_ = desc.GetAttr<std::string>("padding_algorithm");
    }
    record_.paddings = std::make_shared<std::vector<int32_t>>(ExpandPaddings(paddings));
    record_.dilations = std::make_shared<std::vector<int32_t>>(dilations);
    record_.bias = OptionalReadOnlyInput(desc, scope, "Bias");
    ReadFusedActivation(desc, false, &record_);
    if (desc.HasAttr("output_size")) {
      record_.output_size = desc.GetAttr<std::vector<int32_t>>("output_size");
    }
    if (desc.HasAttr("output_padding")) {
      record_.output_padding = desc.GetAttr<std::vector<int32_t>>("output_padding");
    }
    return true;
  }

 private:
  ConvParam record_;
  std::string padding_algorithm_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(conv2d_transpose, ConvTransposeOpLite)
VISIONINFER_REGISTER_OP(depthwise_conv2d_transpose, ConvTransposeOpLite)

}  // namespace varsok::lite
