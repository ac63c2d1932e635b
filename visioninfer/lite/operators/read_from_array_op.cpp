// "read_from_array": its kernel copies the array element at I into Out; the
// shapes are the kernel's to set.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace operators {
namespace {

class ReadFromArrayOp : public OpLite {
 public:
  explicit ReadFromArrayOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override {
    Check(record_.X && record_.I && record_.Out);
    return true;
  }
  bool InferShapeImpl() const override { return true; }
  std::string DebugString() const override { return "read_from_array"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<ReadFromArrayParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = FirstVariable(scope, desc.Input("X"))->GetMutable<TensorArray>();
    record_.I = LenientReadOnlyInput(desc, scope, "I");
    record_.Out = LenientOutput(desc, scope, "Out");
    return true;
  }

 private:
  ReadFromArrayParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(read_from_array, ReadFromArrayOp)

}  // namespace varsok::lite
