// "assign": Out becomes a copy of X, a tensor, or of a whole tensor array;
// X's variable decides which.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class AssignOpLite : public OpLite {
 public:
  explicit AssignOpLite(const std::string& type) : OpLite(type) {}

  bool CheckShape() const override {
    return (record_.X || record_.X_array) && (record_.Out || record_.Out_array);
  }

  // The array form gives Out as many (empty) tensors as X holds; the kernel
  // copies them.
  bool InferShapeImpl() const override {
    if (record_.X != nullptr) {
      if (record_.Out == nullptr) return false;
      if (record_.Out != record_.X) record_.Out->Resize(record_.X->dims());
      return true;
    }
    Check(record_.X_array != nullptr && record_.Out_array != nullptr);
    record_.Out_array->resize(record_.X_array->size());
    return true;
  }

  std::string DebugString() const override { return "assign"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<AssignParam>(record_); }

  // A tensor's copy may go to a variable the scope lacks (nothing is then
  // bound); an array's needs one that is empty or holds an array.
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    Variable* x = FirstVariable(scope, desc.Input("X"));
    const std::string out = FirstName(desc.Output("Out"));
    if (x->IsType<TensorLite>()) {
      record_.X = x->GetMutable<TensorLite>();
      Variable* target = scope->FindVar(out);
      record_.Out = target == nullptr ? nullptr : target->GetMutable<TensorLite>();
    } else {
      Check(x->IsType<TensorArray>());
      record_.X_array = &x->Get<TensorArray>();
      Variable* target = scope->FindVar(out);
      Check(target != nullptr);
      record_.Out_array = target->GetMutable<TensorArray>();
    }
    return true;
  }

 private:
  AssignParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(assign, AssignOpLite)

}  // namespace varsok::lite
