// "sequence_unpad": the padded batch X [sequences, steps, ...] cut back to the
// lengths of Length [sequences]; the kernel shapes Out and its LoD.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class SequenceUnpadOp : public OpLite {
 public:
  explicit SequenceUnpadOp(const std::string& type) : OpLite(type) {}

  // False for an unbound tensor; throws for the shapes.
  bool CheckShape() const override {
    if (!record_.X || !record_.Length || !record_.Out) return false;
    const DDimLite& x = record_.X->dims();
    const DDimLite& length = record_.Length->dims();
    Check(x.size() >= 2);
    Check(length.size() == 1);
    Check(x[0] == length[0]);
    return true;
  }

  bool InferShapeImpl() const override { return true; }
  std::string DebugString() const override { return "sequence_unpad"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<SequenceUnpadParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = FirstReadOnlyInput(desc, scope, "X");
    record_.Length = FirstReadOnlyInput(desc, scope, "Length");
    record_.Out = FirstOutput(desc, scope, "Out");
    return true;
  }

 private:
  SequenceUnpadParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(sequence_unpad, SequenceUnpadOp)

}  // namespace varsok::lite
