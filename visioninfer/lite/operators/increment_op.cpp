// "increment": Out of X's dimensions; the step only reaches the kernels.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace operators {
namespace {

class IncrementOp : public OpLite {
 public:
  explicit IncrementOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override { return record_.X && record_.Out; }
  bool InferShapeImpl() const override {
    if (record_.X == nullptr || record_.Out == nullptr) return false;
    record_.Out->Resize(record_.X->dims());
    return true;
  }
  std::string DebugString() const override { return "increment"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<IncrementParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = LenientInput(desc, scope, "X");
    record_.Out = LenientOutput(desc, scope, "Out");
    Check(record_.X && record_.Out);
    record_.step = desc.GetAttr<float>("step");
    return true;
  }

 private:
  IncrementParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(increment, IncrementOp)

}  // namespace varsok::lite
