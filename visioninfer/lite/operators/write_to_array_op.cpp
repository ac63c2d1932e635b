// "write_to_array": its kernel stores X at position I of the array Out,
// growing the array as needed.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace operators {
namespace {

class WriteToArrayOp : public OpLite {
 public:
  explicit WriteToArrayOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override {
    Check(record_.X && record_.I && record_.Out);
    return true;
  }
  bool InferShapeImpl() const override { return true; }
  std::string DebugString() const override { return "write_to_array"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<WriteToArrayParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = LenientReadOnlyInput(desc, scope, "X");
    record_.I = LenientReadOnlyInput(desc, scope, "I");
    record_.Out = FirstVariable(scope, desc.Output("Out"))->GetMutable<TensorArray>();
    return true;
  }

 private:
  WriteToArrayParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(write_to_array, WriteToArrayOp)

}  // namespace varsok::lite
