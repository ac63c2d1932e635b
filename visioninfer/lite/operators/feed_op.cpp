// "feed": binds the predictor's input list and the variable an input lands in.
#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace operators {
namespace {

class FeedOp : public OpLite {
 public:
  explicit FeedOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override { return param_.feed_list && param_.output; }
  std::string DebugString() const override { return "feed"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<FeedParam>(param_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    Check(scope != nullptr);
    Variable* list = scope->FindVar(FirstName(desc.Input("X")));
    Check(list != nullptr);
    param_.feed_list = list->GetMutable<std::vector<TensorLite>>();
    param_.output = GetMutableTensor(scope, FirstName(desc.Output("Out")));
    param_.col = desc.GetAttr<int32_t>("col");
    return true;
  }

 private:
  FeedParam param_;
};

}  // namespace
}  // namespace operators

static OpLiteRegistrar feed__registry("feed", [] {
  return std::make_shared<operators::FeedOp>("feed");
});

int touch_op_feed() {
  OpKernelInfoCollector::Global().AddOp2path("feed", __FILE__);
  return 0;
}

}  // namespace varsok::lite
