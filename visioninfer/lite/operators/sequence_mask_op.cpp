// "sequence_mask": Y marks the first X[i] positions of each row; the kernel
// shapes Y from `maxlen`, or MaxLenTensor's value, and writes `out_dtype`.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class SequenceMaskOp : public OpLite {
 public:
  explicit SequenceMaskOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override { return record_.X && record_.Y; }
  bool InferShapeImpl() const override { return true; }
  std::string DebugString() const override { return "sequence_mask"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<SequenceMaskParam>(record_); }

  // A MaxLenTensor the scope lacks leaves the field as it was.
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = FirstReadOnlyInput(desc, scope, "X");
    if (TensorLite* max_len = OptionalInput(desc, scope, "MaxLenTensor")) {
      record_.MaxLenTensor = max_len;
    }
    record_.Y = FirstOutput(desc, scope, "Y");
    record_.maxlen = desc.GetAttr<int32_t>("maxlen");
    record_.out_dtype = desc.GetAttr<int32_t>("out_dtype");
    return true;
  }

 private:
  SequenceMaskParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(sequence_mask, SequenceMaskOp)

}  // namespace varsok::lite
