// "sum": element-wise sum of the X list. Only the first input shapes Out; when
// Out is the first input's own variable it is summed into and kept as it is.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace operators {
namespace {

class SumOpLite : public OpLite {
 public:
  explicit SumOpLite(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override {
    return !record_.X.empty() && record_.X.front() && record_.Out;
  }
  bool InferShapeImpl() const override {
    if (record_.inplace || record_.X.empty()) return true;
    if (record_.Out != record_.X.front()) record_.Out->Resize(record_.X.front()->dims());
    return true;
  }
  std::string DebugString() const override { return "Sum"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<SumParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    const auto inputs = desc.Input("X");
    record_.X = EveryVariable(scope, inputs);
    const auto outputs = desc.Output("Out");
    record_.Out = FirstVariable(scope, outputs)->GetMutable<TensorLite>();
    record_.inplace = !inputs.empty() && outputs.front() == inputs.front();
    return true;
  }

 private:
  SumParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(sum, SumOpLite)

}  // namespace varsok::lite
