#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/expand_op.h"

namespace varsok::lite {
namespace operators {
namespace {

class ExpandAsOpLite : public OpLite {
 public:
  explicit ExpandAsOpLite(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override {
    if (!record_.x || !record_.target || !record_.output) return false;
    Check(record_.target->dims().size() == record_.x->dims().size());
    Check(record_.x->dims().size() <= kMaxExpandRank);
    return true;
  }
  bool InferShapeImpl() const override {
    record_.output->Resize(record_.target->dims());
    return true;
  }
  std::string DebugString() const override { return "expand_as"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<ExpandAsParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.x = GetVar<TensorLite>(scope, FirstName(desc.Input("X")));
    record_.output = GetMutableVar<TensorLite>(scope, FirstName(desc.Output("Out")));
    record_.target = GetVar<TensorLite>(scope, FirstName(desc.Input("Target")));
    return true;
  }

 private:
  ExpandAsParam record_;
};

}  // namespace
}  // namespace operators

static OpLiteRegistrar expand_as__registry("expand_as", [] {
  return std::make_shared<operators::ExpandAsOpLite>("expand_as");
});

int touch_op_expand_as() {
  OpKernelInfoCollector::Global().AddOp2path("expand_as", __FILE__);
  return 0;
}

}  // namespace varsok::lite
