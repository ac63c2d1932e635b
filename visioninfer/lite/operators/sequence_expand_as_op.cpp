// "sequence_expand_as": row i of X [n, width] repeated as often as sequence i
// of Y's one LoD level is long; Out takes Y's LoD.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class SequenceExpandAsOpLite : public OpLite {
 public:
  explicit SequenceExpandAsOpLite(const std::string& type) : OpLite(type) {}

  bool CheckShape() const override {
    const auto& r = record_;
    if (!r.X || !r.Y || !r.Out) return false;
    if (r.X->dims().size() != 2 || r.Y->lod().size() != 1) return false;
    return r.X->dims()[0] == static_cast<int64_t>(r.Y->lod()[0].size()) - 1;
  }

  // Refuses an X without dimensions or a Y without sequences.
  bool InferShapeImpl() const override {
    const auto& r = record_;
    if (r.X->dims().empty() || r.Y->lod().empty()) return false;
    const std::vector<uint64_t>& y = r.Y->lod()[0];
    std::vector<int64_t> dims = r.X->dims().data();
    if (y.size() >= 2) {
      int64_t rows = 0;
      for (size_t i = 1; i < y.size(); ++i) rows += static_cast<int64_t>(y[i] - y[i - 1]);
      dims[0] = rows;
    }
    r.Out->Resize(dims);
    r.Out->set_lod(r.Y->lod());
    return true;
  }

  std::string DebugString() const override { return "sequence_expand_as"; }
  void AttachKernel(KernelBase* kernel) override {
    kernel->SetParam<SequenceExpandAsParam>(record_);
  }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    const auto x = desc.Input("X");
    const auto y = desc.Input("Y");
    const auto out = desc.Output("Out");
    record_.X = FirstVariable(scope, x)->GetMutable<TensorLite>();
    record_.Y = FirstVariable(scope, y)->GetMutable<TensorLite>();
    record_.Out = FirstVariable(scope, out)->GetMutable<TensorLite>();
    return true;
  }

 private:
  SequenceExpandAsParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(sequence_expand_as, SequenceExpandAsOpLite)

}  // namespace varsok::lite
