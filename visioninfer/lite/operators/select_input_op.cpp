// "select_input": Out takes the shape of the input that Mask's first element
// picks; a pick outside the inputs is refused.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace operators {
namespace {

class SelectInputOpLite : public OpLite {
 public:
  explicit SelectInputOpLite(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override { return !record_.X.empty() && record_.Out; }
  bool InferShapeImpl() const override {
    if (record_.X.empty()) return false;
    Check(record_.Mask != nullptr && record_.Out != nullptr);
    const auto mask = Int32Values(*record_.Mask);
    Check(!mask.empty());
    const int32_t k = mask.front();
    Check(k >= 0 && static_cast<size_t>(k) < record_.X.size());
    if (record_.Out != record_.X[k]) record_.Out->Resize(record_.X[k]->dims());
    return true;
  }
  std::string DebugString() const override { return "selectInput"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<SelectInputParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    param_ = &record_;
    const auto inputs = desc.Input("X");
    const auto mask = desc.Input("Mask");
    const auto out = desc.Output("Out");
    // Emptied first and filled name by name: a failure part-way leaves the
    // inputs bound so far.
    record_.X.clear();
    for (const auto& name : inputs) {
      record_.X.push_back(FirstVariable(scope, {name})->GetMutable<TensorLite>());
    }
    record_.Out = FirstVariable(scope, out)->GetMutable<TensorLite>();
    record_.Mask = FirstVariable(scope, mask)->GetMutable<TensorLite>();
    return true;
  }

 private:
  SelectInputParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(select_input, SelectInputOpLite)

}  // namespace varsok::lite
