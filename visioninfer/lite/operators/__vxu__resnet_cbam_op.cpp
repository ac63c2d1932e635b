// "__vxu__resnet_cbam": a feature extractor with attention, {N, ...} in,
// {N, 64} out.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/vxu_op.h"

namespace varsok::lite {
namespace operators {
namespace {

class VXUResNetCbamOp : public VXUOp<VXUResNetCbamParam> {
 public:
  using VXUOp::VXUOp;
  bool CheckShape() const override { return true; }
  bool InferShapeImpl() const override {
    if (record_.Input == nullptr || record_.Output == nullptr) return false;
    if (record_.Input->dims().size() < 1) return false;
    record_.Output->Resize({record_.Input->dims()[0], 64});
    return true;
  }
  std::string DebugString() const override { return "ResNetCbam"; }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.Input = FirstReadOnlyInput(desc, scope, "Input");
    record_.Output = FirstOutput(desc, scope, "Output");
    record_.Filter = EveryReadOnlyInput(desc, scope, "Filter");
    // Blocks without a bias list a "placeholder…" name; its slot stays null
    // so that the other biases keep their positions.
    record_.Bias.clear();
    for (const auto& name : desc.Input("Bias")) {
      if (name.compare(0, 11, "placeholder") == 0) {
        record_.Bias.push_back(nullptr);
      } else {
        record_.Bias.push_back(&FirstVariable(scope, {name})->Get<TensorLite>());
      }
    }
    record_.MaxFilter = EveryReadOnlyInput(desc, scope, "MaxFilter");
    record_.pool_p = desc.GetAttr<float>("pool_p");
    return true;
  }
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(__vxu__resnet_cbam, VXUResNetCbamOp)

}  // namespace varsok::lite
