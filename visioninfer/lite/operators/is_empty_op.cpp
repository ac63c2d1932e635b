// "is_empty": Out [1] tells whether X holds no elements.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace operators {
namespace {

class IsEmptyOp : public OpLite {
 public:
  explicit IsEmptyOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override {
    Check(record_.X && record_.Out);
    return true;
  }
  bool InferShapeImpl() const override {
    record_.Out->Resize({1});
    return true;
  }
  std::string DebugString() const override { return "binary logical"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<IsEmptyParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = LenientReadOnlyInput(desc, scope, "X");
    record_.Out = LenientOutput(desc, scope, "Out");
    Check(record_.X && record_.Out);
    return true;
  }

 private:
  IsEmptyParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(is_empty, IsEmptyOp)

}  // namespace varsok::lite
