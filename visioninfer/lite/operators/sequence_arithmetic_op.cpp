// "sequence_arithmetic" and "search_seq_arithmetic": the arithmetic that
// `op_type` codes between the sequences of X and Y, both [rows, width]; Out
// takes X's shape and LoD.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class SequenceArithmeticOp : public OpLite {
 public:
  explicit SequenceArithmeticOp(const std::string& type) : OpLite(type) {}

  // Throws unless X and Y are two-dimensional.
  bool CheckShape() const override {
    if (!record_.X || !record_.Y) return false;
    Check(record_.X->dims().size() == 2 && record_.Y->dims().size() == 2);
    return record_.Out != nullptr;
  }

  bool InferShapeImpl() const override {
    if (record_.Out != record_.X) {
      record_.Out->Resize(record_.X->dims());
      record_.Out->set_lod(record_.X->lod());
    }
    return true;
  }

  std::string DebugString() const override { return "sequence_arithmetic"; }
  void AttachKernel(KernelBase* kernel) override {
    kernel->SetParam<SequenceArithmeticParam>(record_);
  }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = LenientReadOnlyInput(desc, scope, "X");
    record_.Y = LenientReadOnlyInput(desc, scope, "Y");
    record_.Out = LenientOutput(desc, scope, "Out");
    record_.op_type = desc.GetAttr<int32_t>("op_type");
    Check(record_.X && record_.Y && record_.Out);
    return true;
  }

 private:
  SequenceArithmeticParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(sequence_arithmetic, SequenceArithmeticOp)
VISIONINFER_REGISTER_OP(search_seq_arithmetic, SequenceArithmeticOp)

}  // namespace varsok::lite
