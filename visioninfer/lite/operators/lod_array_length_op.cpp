// "lod_array_length": Out [1] receives the number of tensors of the array X.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class LoDArrayLengthOp : public OpLite {
 public:
  explicit LoDArrayLengthOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override { return true; }
  bool InferShapeImpl() const override {
    record_.Out->Resize(std::vector<int64_t>{1});
    return true;
  }
  std::string DebugString() const override { return "lod_array_length_op"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<LoDArrayLengthParam>(record_); }

  // An empty X becomes an empty array; anything but an array fails.
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    Variable* x = FirstVariable(scope, desc.Input("X"));
    const std::string out = FirstName(desc.Output("Out"));
    record_.X = x->GetMutable<TensorArray>();
    record_.Out = GetMutableTensor(scope, out);
    return true;
  }

 private:
  LoDArrayLengthParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(lod_array_length, LoDArrayLengthOp)

}  // namespace varsok::lite
