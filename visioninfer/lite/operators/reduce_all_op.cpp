// "reduce_all": the logical AND of X over the dimensions of "dim", each
// dropped or kept as 1; an empty list reduces every dimension. The model's
// "reduce_all" flag is not read: "dim" decides.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/reduce_rules.h"

namespace varsok::lite {
namespace operators {
namespace {

class ReduceAllOp : public OpLite {
 public:
  explicit ReduceAllOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override { return ReducibleAsListed(record_); }
  bool InferShapeImpl() const override { return InferReducedAsListed(record_); }
  std::string DebugString() const override { return "reduce_all"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<ReduceParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.x = FirstInput(desc, scope, "X");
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

VISIONINFER_REGISTER_OP(reduce_all, ReduceAllOp)

}  // namespace varsok::lite
