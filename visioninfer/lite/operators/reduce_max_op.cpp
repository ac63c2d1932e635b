// "reduce_max": the maximum of X over the dimensions of "dim", shaped as
// "reduce_all" shapes; X must already hold a tensor. The model's "reduce_all"
// flag is not read: "dim" decides.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/reduce_rules.h"

namespace varsok::lite {
namespace operators {
namespace {

class ReduceMaxOp : public OpLite {
 public:
  explicit ReduceMaxOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override { return ReducibleAsListed(record_); }
  bool InferShapeImpl() const override { return InferReducedAsListed(record_); }
  std::string DebugString() const override { return "reduce_max"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<ReduceParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.x = FirstReadOnlyInput(desc, scope, "X");
    record_.output = FirstOutput(desc, scope, "Out");
    record_.dim = desc.GetAttr<std::vector<int32_t>>("dim");
    record_.keep_dim = desc.HasAttr("keep_dim") ? desc.GetAttr<bool>("keep_dim") : false;
    Check(record_.x && record_.output);
    return true;
  }

 private:
  ReduceParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(reduce_max, ReduceMaxOp)

}  // namespace varsok::lite
