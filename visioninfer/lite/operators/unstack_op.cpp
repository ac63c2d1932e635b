// "unstack": X split along `axis` into `num` outputs, each of X's shape
// without that axis. An axis outside X's rank is refused.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class UnstackOp : public OpLite {
 public:
  explicit UnstackOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override {
    Check(record_.x != nullptr);
    for (const TensorLite* y : record_.output) Check(y != nullptr);
    return true;
  }
  bool InferShapeImpl() const override {
    Check(CheckShape());
    std::vector<int64_t> dims = record_.x->dims().data();
    const auto rank = static_cast<int64_t>(dims.size());
    const int64_t axis = record_.axis >= 0 ? record_.axis : record_.axis + rank;
    Check(axis >= 0 && axis < rank);
    Check(dims[axis] == record_.num);
    Check(static_cast<int64_t>(record_.output.size()) == record_.num);
    dims.erase(dims.begin() + axis);
    for (TensorLite* y : record_.output) y->Resize(dims);
    return true;
  }
  std::string DebugString() const override { return "unstack"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<UnstackParam>(record_); }

  // Variables the scope lacks bind nothing here; the check refuses them.
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.x = LenientReadOnlyInput(desc, scope, "X");
    record_.output.clear();
    for (const auto& name : desc.Output("Y")) {
      Variable* var = scope->FindVar(name);
      record_.output.push_back(var == nullptr ? nullptr : var->GetMutable<TensorLite>());
    }
    record_.axis = desc.GetAttr<int32_t>("axis");
    record_.num = desc.GetAttr<int32_t>("num");
    return true;
  }

 private:
  UnstackParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(unstack, UnstackOp)

}  // namespace varsok::lite
