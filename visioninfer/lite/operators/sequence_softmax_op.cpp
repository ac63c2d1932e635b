// "sequence_softmax": a softmax over each sequence of X; Out of X's shape.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace operators {
namespace {

class SequenceSoftmaxOp : public OpLite {
 public:
  explicit SequenceSoftmaxOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override { return record_.X && record_.Out; }
  bool InferShapeImpl() const override {
    if (!record_.Out || !record_.X) return false;
    record_.Out->Resize(record_.X->dims());
    return true;
  }
  std::string DebugString() const override { return "im2suquence"; }
  void AttachKernel(KernelBase* kernel) override {
    kernel->SetParam<SequenceSoftmaxParam>(record_);
  }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    param_ = &record_;
    record_.X = FirstInput(desc, scope, "X");
    record_.Out = FirstOutput(desc, scope, "Out");
    return true;
  }

 private:
  SequenceSoftmaxParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(sequence_softmax, SequenceSoftmaxOp)

}  // namespace varsok::lite
