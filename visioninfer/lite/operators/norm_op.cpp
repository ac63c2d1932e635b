// "norm": Out of X's dimensions, normalised along "axis" with "epsilon" added
// under the root. The LoD stays the output's own.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class NormOp : public OpLite {
 public:
  explicit NormOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override { return record_.X && record_.Out; }
  bool InferShapeImpl() const override {
    if (record_.Out == nullptr) return false;
    record_.Out->Resize(record_.X->dims());
    return true;
  }
  std::string DebugString() const override { return "norm"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<NormParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = FirstInput(desc, scope, "X");
    record_.Out = FirstOutput(desc, scope, "Out");
    Check(record_.X && record_.Out);
    record_.axis = desc.GetAttr<int32_t>("axis");
    record_.epsilon = desc.GetAttr<float>("epsilon");
    return true;
  }

 private:
  NormParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(norm, NormOp)

}  // namespace varsok::lite
