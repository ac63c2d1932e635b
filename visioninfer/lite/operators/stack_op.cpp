// "stack": the tensors of "X" side by side along a new axis of "Y".
#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace operators {
namespace {

class StackOp : public OpLite {
 public:
  explicit StackOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override {
    for (const auto* t : record_.x) {
      if (t == nullptr) return false;
    }
    return record_.y != nullptr;
  }
  bool InferShapeImpl() const override {
    // Y is shaped from the first input; without one there is nothing to stack.
    Check(!record_.x.empty());
    std::vector<int64_t> dims = record_.x.front()->dims().data();
    const auto rank = static_cast<int64_t>(dims.size());
    int64_t axis = record_.axis < 0 ? record_.axis + rank + 1 : record_.axis;
    Check(axis >= 0 && axis <= rank);
    dims.insert(dims.begin() + axis, static_cast<int64_t>(record_.x.size()));
    record_.y->Resize(dims);
    return true;
  }
  std::string DebugString() const override { return "stack"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<StackParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.x.clear();
    for (const auto& name : desc.Input("X")) record_.x.push_back(GetMutableTensor(scope, name));
    record_.y = GetMutableTensor(scope, FirstName(desc.Output("Y")));
    record_.axis = desc.GetAttr<int32_t>("axis");
    return true;
  }

 private:
  StackParam record_;
};

}  // namespace
}  // namespace operators

static OpLiteRegistrar stack__registry("stack", [] {
  return std::make_shared<operators::StackOp>("stack");
});

int touch_op_stack() {
  OpKernelInfoCollector::Global().AddOp2path("stack", __FILE__);
  return 0;
}

}  // namespace varsok::lite
