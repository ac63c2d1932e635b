// "scale": X times "scale" plus "bias" (added before or after the product),
// optionally followed by relu, relu6 or leaky_relu. Out has X's dimensions;
// its LoD is left as it was.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class ScaleOp : public OpLite {
 public:
  explicit ScaleOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override { return record_.x && record_.output; }
  bool InferShapeImpl() const override {
    if (record_.output != record_.x) record_.output->Resize(record_.x->dims());
    return true;
  }
  std::string DebugString() const override { return "scale"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<ScaleParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    param_ = &record_;
    record_.x = FirstInput(desc, scope, "X");
    Variable* out = scope->FindVar(FirstName(desc.Output("Out")));
    record_.output = out == nullptr ? nullptr : out->GetMutable<TensorLite>();
    record_.scale = desc.GetAttr<float>("scale");
    record_.bias = desc.GetAttr<float>("bias");
    record_.bias_after_scale = desc.GetAttr<bool>("bias_after_scale");
    ReadFusedReluFamily(desc, &record_.activation_type, &record_.fuse_relu, &record_.alpha);
    Check(record_.x != nullptr && record_.output != nullptr);
    return true;
  }

 private:
  ScaleParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(scale, ScaleOp)

}  // namespace varsok::lite
