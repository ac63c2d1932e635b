// "__vxu__resnet50" and "__vxu__resnet50_d": a whole residual feature
// extractor as one operator, {N, C, H, W} in, {N, 2048, 1, 1} out.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/vxu_op.h"

namespace varsok::lite {
namespace operators {
namespace {

class VXUResNet50Op : public VXUOp<VXUResNet50Param> {
 public:
  using VXUOp::VXUOp;
  bool CheckShape() const override { return true; }
  // Dimensions 1 to 3 are replaced, so the input needs them.
  bool InferShapeImpl() const override {
    if (record_.Input == nullptr || record_.Output == nullptr) return false;
    std::vector<int64_t> dims = record_.Input->dims().data();
    if (dims.size() < 4) return false;
    dims[1] = 2048;
    dims[2] = 1;
    dims[3] = 1;
    record_.Output->Resize(dims);
    return true;
  }
  std::string DebugString() const override { return "ResNet50"; }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.Input = FirstReadOnlyInput(desc, scope, "Input");
    record_.Output = FirstOutput(desc, scope, "Output");
    record_.Filter = EveryReadOnlyInput(desc, scope, "Filter");
    record_.Bias = EveryReadOnlyInput(desc, scope, "Bias");
    record_.MaxFilter = EveryReadOnlyInput(desc, scope, "MaxFilter");
    return true;
  }
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(__vxu__resnet50, VXUResNet50Op)
VISIONINFER_REGISTER_OP(__vxu__resnet50_d, VXUResNet50Op)

}  // namespace varsok::lite
