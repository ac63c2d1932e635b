// "sequence_concat": sequence i of Out joins sequence i of every input, in
// order; the kernel shapes Out and its LoD.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class SequenceConcatOp : public OpLite {
 public:
  explicit SequenceConcatOp(const std::string& type) : OpLite(type) {}

  // Throws for fewer than two inputs.
  bool CheckShape() const override {
    Check(record_.X.size() >= 2);
    return record_.Out != nullptr;
  }

  bool InferShapeImpl() const override { return true; }
  std::string DebugString() const override { return "sequence_concat"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<SequenceConcatParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = EveryInput(desc, scope, "X");
    record_.Out = FirstOutput(desc, scope, "Out");
    Check(record_.Out != nullptr);
    return true;
  }

 private:
  SequenceConcatParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(sequence_concat, SequenceConcatOp)

}  // namespace varsok::lite
