// "sequence_reverse_embedding": the rows of the table W [rows, width] that
// Ids [..., 1] names, each sequence in reverse order; Out replaces Ids'
// last dimension by the width and keeps its sequences.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class SequenceReverseEmbeddingOp : public OpLite {
 public:
  explicit SequenceReverseEmbeddingOp(const std::string& type) : OpLite(type) {}

  // Throws for Ids without sequences; Ids without dimensions names no row.
  bool CheckShape() const override {
    const auto& r = record_;
    if (!r.W || !r.Ids || !r.Out) return false;
    Check(!r.Ids->lod().empty());
    if (r.W->dims().size() != 2) return false;
    const DDimLite& ids = r.Ids->dims();
    return !ids.empty() && ids[static_cast<int>(ids.size()) - 1] == 1;
  }

  bool InferShapeImpl() const override {
    const auto& r = record_;
    std::vector<int64_t> dims = r.Ids->dims().data();
    if (dims.empty() || r.W->dims().size() < 2) return false;
    dims.back() = r.W->dims()[1];
    r.Out->Resize(dims);
    if (r.Out != r.Ids) r.Out->set_lod(r.Ids->lod());
    return true;
  }

  std::string DebugString() const override { return "sequence_reverse_embedding"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<LookupTableParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    // Every argument is looked up before anything is bound.
    const auto w = desc.Input("W");
    const auto ids = desc.Input("Ids");
    const auto out = desc.Output("Out");
    record_.W = LenientReadOnly(scope, w);
    record_.Ids = LenientReadOnly(scope, ids);
    record_.Out = LenientWritable(scope, out);
    record_.padding_idx = desc.GetAttr<int64_t>("padding_idx");
    return true;
  }

 private:
  LookupTableParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(sequence_reverse_embedding, SequenceReverseEmbeddingOp)

}  // namespace varsok::lite
