// "lod_reset": Out of X's shape with a new LoD, from Y or "target_lod"; the
// kernel builds it, so one of the two must be there.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace operators {
namespace {

class LodResetOp : public OpLite {
 public:
  explicit LodResetOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override { return record_.X && record_.Out; }
  bool InferShapeImpl() const override {
    if (record_.Out == nullptr || record_.X == nullptr) return false;
    if (record_.Out != record_.X) record_.Out->Resize(record_.X->dims());
    Check(record_.Y != nullptr || !record_.target_lod.empty());
    return true;
  }
  std::string DebugString() const override { return "lod_reset"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<LodResetParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = FirstInput(desc, scope, "X");
    if (!desc.Input("Y").empty()) record_.Y = FirstInput(desc, scope, "Y");
    record_.Out = FirstOutput(desc, scope, "Out");
    record_.target_lod = desc.GetAttr<std::vector<int32_t>>("target_lod");
    return true;
  }

 private:
  LodResetParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(lod_reset, LodResetOp)

}  // namespace varsok::lite
