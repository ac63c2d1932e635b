// "search_seq_depadding": the padding rows stripped from the sequences of Pad
// [rows, width], Src's sequences giving the true lengths; the kernel counts
// the rows of Out [-1, width] and gives it Src's LoD.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/sequence_lod.h"

namespace varsok::lite {
namespace operators {
namespace {

class SearchSeqDepaddingOpLite : public OpLite {
 public:
  explicit SearchSeqDepaddingOpLite(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override {
    const auto& r = record_;
    if (!r.Pad || !r.Src || !r.Out) return false;
    if (r.Pad->dims().size() != 2 || r.Src->dims().size() != 2) return false;
    return SequencesCoverRows(*r.Pad) && SequencesCoverRows(*r.Src);
  }
  bool InferShapeImpl() const override {
    // Only the first run is checked: a later Pad must still have a width.
    if (record_.Pad->dims().size() < 2) return false;
    record_.Out->Resize(std::vector<int64_t>{-1, record_.Pad->dims()[1]});
    return true;
  }
  std::string DebugString() const override { return "search_seq_depadding"; }
  void AttachKernel(KernelBase* kernel) override {
    kernel->SetParam<SearchSeqDepaddingParam>(record_);
  }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    const auto pad = desc.Input("Pad");
    const auto src = desc.Input("Src");
    const auto out = desc.Output("Out");
    record_.Pad = FirstVariable(scope, pad)->GetMutable<TensorLite>();
    record_.Src = FirstVariable(scope, src)->GetMutable<TensorLite>();
    record_.Out = FirstVariable(scope, out)->GetMutable<TensorLite>();
    return true;
  }

 private:
  SearchSeqDepaddingParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(search_seq_depadding, SearchSeqDepaddingOpLite)

}  // namespace varsok::lite
