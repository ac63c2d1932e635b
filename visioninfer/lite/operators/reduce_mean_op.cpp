// "reduce_mean": X averaged over the axes of "dim", dropped or kept as 1.
#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/lite/operators/reduce_rules.h"

namespace varsok::lite {
namespace operators {
namespace {

// The class holds only the binding of the description to record_; the check and the output shape
// both come from the shared reduction rules, so a change there reaches this operator too.
class ReduceMeanOp : public OpLite {
 public:
  explicit ReduceMeanOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override { return ReducibleAsListed(record_); }
  // An empty list reduces every axis, as "reduce_all" does.
  bool InferShapeImpl() const override { return InferReducedAsListed(record_); }
  std::string DebugString() const override { return "reduce_mean"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<ReduceParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = GetVar<TensorLite>(scope, FirstName(desc.Input("X")));
    record_.Out = GetMutableVar<TensorLite>(scope, FirstName(desc.Output("Out")));
    // The list is stored as given, without sorting or normalising. The record's reduce_all is not
    // set from the description here, unlike in "reduce_sum".
    record_.dim = desc.GetAttr<std::vector<int32_t>>("dim");
    // Without the attribute the reduced axes are dropped: X [2, 3, 4] over axis 1 gives [2, 4],
    // and [2, 1, 4] when it is true.
    record_.keep_dim = desc.HasAttr("keep_dim") ? desc.GetAttr<bool>("keep_dim") : false;
    return true;
  }

 private:
  ReduceParam record_;
};

}  // namespace
}  // namespace operators

// The lambda builds a new operator at each call, so no two share a record_.
static OpLiteRegistrar reduce_mean__registry("reduce_mean", [] {
  return std::make_shared<operators::ReduceMeanOp>("reduce_mean");
});

int touch_op_reduce_mean() {
  OpKernelInfoCollector::Global().AddOp2path("reduce_mean", __FILE__);
  return 0;
}

}  // namespace varsok::lite
