// "sequence_reverse": Y of X's dimensions and LoD, each sequence of X in
// reverse order.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class SequenceReverseOp : public OpLite {
 public:
  explicit SequenceReverseOp(const std::string& type) : OpLite(type) {}

  // False for an unbound tensor; throws for an X without sequences or of
  // rank below 2.
  bool CheckShape() const override {
    if (!record_.X || !record_.Y) return false;
    Check(!record_.X->lod().empty());
    Check(record_.X->dims().size() >= 2);
    return true;
  }

  bool InferShapeImpl() const override {
    if (record_.Y != record_.X) {
      record_.Y->Resize(record_.X->dims());
      record_.Y->set_lod(record_.X->lod());
    }
    return true;
  }

  std::string DebugString() const override { return "sequence_reverse"; }
  void AttachKernel(KernelBase* kernel) override {
    kernel->SetParam<SequenceReverseParam>(record_);
  }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = FirstReadOnlyInput(desc, scope, "X");
    record_.Y = FirstOutput(desc, scope, "Y");
    Check(record_.X && record_.Y);
    return true;
  }

 private:
  SequenceReverseParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(sequence_reverse, SequenceReverseOp)

}  // namespace varsok::lite
