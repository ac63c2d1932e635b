// "fill_any_like": Out of X's dimensions; the value and data type only reach
// the kernels.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace operators {
namespace {

class FillAnyLikeOp : public OpLite {
 public:
  explicit FillAnyLikeOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override {
    Check(record_.Out != nullptr);
    return true;
  }
  bool InferShapeImpl() const override {
    if (record_.X == nullptr) return false;
    if (record_.Out != record_.X) record_.Out->Resize(record_.X->dims());
    return true;
  }
  std::string DebugString() const override { return "fill_any_like"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<FillAnyLikeParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = FirstInput(desc, scope, "X");
    record_.Out = FirstOutput(desc, scope, "Out");
    record_.value = desc.GetAttr<float>("value");
    if (desc.HasAttr("dtype")) record_.dtype = desc.GetAttr<int32_t>("dtype");
    return true;
  }

 private:
  FillAnyLikeParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(fill_any_like, FillAnyLikeOp)

}  // namespace varsok::lite
