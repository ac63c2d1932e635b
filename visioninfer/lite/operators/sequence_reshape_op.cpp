// "sequence_reshape": the elements of X [rows, width] regrouped into rows of
// `new_dim`: Out [elements / new_dim, new_dim].
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class SequenceReshapeOp : public OpLite {
 public:
  explicit SequenceReshapeOp(const std::string& type) : OpLite(type) {}

  // A row needs a positive width.
  bool CheckShape() const override {
    return record_.X && record_.Out && record_.X->dims().size() == 2;
  }

  // False for a "new_dim" of 0, which would divide by zero; a negative one
  // divides as any other, and the kernels refuse it.
  bool InferShapeImpl() const override {
    if (record_.new_dim == 0) return false;
    const int64_t width = record_.new_dim;
    record_.Out->Resize(std::vector<int64_t>{record_.X->numel() / width, width});
    return true;
  }

  std::string DebugString() const override { return "sequence_reshape"; }
  void AttachKernel(KernelBase* kernel) override {
    kernel->SetParam<SequenceReshapeParam>(record_);
  }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = FirstInput(desc, scope, "X");
    record_.Out = FirstOutput(desc, scope, "Out");
    record_.new_dim = desc.GetAttr<int32_t>("new_dim");
    return true;
  }

 private:
  SequenceReshapeParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(sequence_reshape, SequenceReshapeOp)

}  // namespace varsok::lite
