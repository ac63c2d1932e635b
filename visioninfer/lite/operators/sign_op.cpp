// "sign": Out of X's dimensions holding each element's sign. The LoD stays the
// output's own.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class SignOp : public OpLite {
 public:
  explicit SignOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override { return record_.X && record_.Out; }
  bool InferShapeImpl() const override {
    if (record_.Out != record_.X) record_.Out->Resize(record_.X->dims());
    return true;
  }
  std::string DebugString() const override { return "sign"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<SignParam>(record_); }

  // Both variables must exist before either is bound.
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    Variable* x = FirstVariable(scope, desc.Input("X"));
    Variable* out = FirstVariable(scope, desc.Output("Out"));
    record_.X = x->GetMutable<TensorLite>();
    record_.Out = out->GetMutable<TensorLite>();
    Check(record_.X && record_.Out);
    return true;
  }

 private:
  SignParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(sign, SignOp)

}  // namespace varsok::lite
