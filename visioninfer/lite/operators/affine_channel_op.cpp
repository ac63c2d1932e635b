// "affine_channel": X [N, C, H, W] (or [N, H, W, C] with "data_layout"
// "NHWC") times Scale plus Bias, one value each per channel, into Out.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class AffineChannelOpLite : public OpLite {
 public:
  explicit AffineChannelOpLite(const std::string& type) : OpLite(type) {}

  // Scale covers the channel axis that the layout names: 1 for "NCHW", 3
  // for "NHWC"; any other layout text is not tested further.
  bool CheckShape() const override {
    const auto& r = record_;
    if (!r.x || !r.scale || !r.bias || !r.output) return false;
    const DDimLite& x = r.x->dims();
    const DDimLite& scale = r.scale->dims();
    const DDimLite& bias = r.bias->dims();
    if (x.size() != 4 || scale.size() != 1 || bias.size() != 1 || scale[0] != bias[0]) {
      return false;
    }
    if (r.data_layout == "NCHW") return scale[0] == x[1];
    if (r.data_layout == "NHWC") return scale[0] == x[3];
    return true;
  }
  bool InferShapeImpl() const override {
    record_.output->Resize(record_.x->dims());
    return true;
  }
  std::string DebugString() const override { return "affine_channel"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<AffineChannelParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    const auto x = desc.Input("X");
    const auto scale = desc.Input("Scale");
    const auto bias = desc.Input("Bias");
    const auto out = desc.Output("Out");
    record_.x = FirstVariable(scope, x)->GetMutable<TensorLite>();
    record_.scale = FirstVariable(scope, scale)->GetMutable<TensorLite>();
    record_.bias = FirstVariable(scope, bias)->GetMutable<TensorLite>();
    if (desc.HasAttr("data_layout")) record_.data_layout = desc.GetAttr<std::string>("data_layout");
    record_.output = FirstVariable(scope, out)->GetMutable<TensorLite>();
    return true;
  }

 private:
  AffineChannelParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(affine_channel, AffineChannelOpLite)

}  // namespace varsok::lite
