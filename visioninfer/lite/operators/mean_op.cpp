// "mean": the whole of X reduced to one value, so Out is {1} whatever X's rank.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace operators {
namespace {

class MeanOp : public OpLite {
 public:
  explicit MeanOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override { return record_.X && record_.Out; }
  bool InferShapeImpl() const override {
    record_.Out->Resize({1});
    return true;
  }
  std::string DebugString() const override { return "mean"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<MeanParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = FirstReadOnlyInput(desc, scope, "X");
    record_.Out = FirstOutput(desc, scope, "Out");
    return true;
  }

 private:
  MeanParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(mean, MeanOp)

}  // namespace varsok::lite
