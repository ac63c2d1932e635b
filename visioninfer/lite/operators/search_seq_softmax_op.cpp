// "search_seq_softmax": softmax of X along dimension 1; Out takes X's shape
// and sequences.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class SearchSeqSoftmaxOp : public OpLite {
 public:
  explicit SearchSeqSoftmaxOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override { return record_.x && record_.output; }
  bool InferShapeImpl() const override {
    if (record_.output != record_.x) {
      record_.output->Resize(record_.x->dims());
      record_.output->set_lod(record_.x->lod());
    }
    return true;
  }
  std::string DebugString() const override { return "search_seq_softmax_op"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<SoftmaxParam>(record_); }

  // The axis is always 1, whatever the description says.
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.x = FirstReadOnlyInput(desc, scope, "X");
    record_.output = FirstOutput(desc, scope, "Out");
    record_.axis = 1;
    Check(record_.x && record_.output);
    return true;
  }

 private:
  SoftmaxParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(search_seq_softmax, SearchSeqSoftmaxOp)

}  // namespace varsok::lite
