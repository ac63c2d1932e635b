// "fetch": binds the variable an output is read from and the predictor's output list.
#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace operators {
namespace {

class FetchOp : public OpLite {
 public:
  explicit FetchOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override { return param_.input && param_.fetch_list; }
  std::string DebugString() const override { return "fetch"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<FetchParam>(param_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    Check(scope != nullptr);
    param_.input = GetTensor(scope, FirstName(desc.Input("X")));
    Variable* list = scope->FindVar(FirstName(desc.Output("Out")));
    Check(list != nullptr);
    param_.fetch_list = list->GetMutable<std::vector<TensorLite>>();
    param_.col = desc.GetAttr<int32_t>("col");
    return true;
  }

 private:
  FetchParam param_;
};

}  // namespace
}  // namespace operators

static OpLiteRegistrar fetch__registry("fetch", [] {
  return std::make_shared<operators::FetchOp>("fetch");
});

int touch_op_fetch() {
  OpKernelInfoCollector::Global().AddOp2path("fetch", __FILE__);
  return 0;
}

}  // namespace varsok::lite
