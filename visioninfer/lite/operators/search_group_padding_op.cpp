// "search_group_padding": the sequences of X [rows, width] padded with
// `pad_id` to a common length; the kernel counts the padded rows, so
// Out_emb_padding is [-1, width], Out_new [rows, 1] and Out_padding [-1, 1].
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class SearchGroupPaddingOp : public OpLite {
 public:
  explicit SearchGroupPaddingOp(const std::string& type) : OpLite(type) {}

  // Throws unless X is [rows, width] with sequences covering its rows.
  bool CheckShape() const override {
    const TensorLite& x = *record_.X;
    Check(x.dims().size() == 2);
    Check(!x.lod().empty());
    Check(x.lod()[0].size() >= 2);
    Check(x.dims()[0] == static_cast<int64_t>(x.lod()[0].back()));
    return true;
  }

  bool InferShapeImpl() const override {
    // A copy: a model may name X as one of the outputs resized below.
    const DDimLite x = record_.X->dims();
    // Only the first run is checked: a later X must still have the two
    // dimensions read here.
    if (x.size() < 2) return false;
    record_.Out_emb_padding->Resize(std::vector<int64_t>{-1, x[1]});
    record_.Out_new->Resize(std::vector<int64_t>{x[0], 1});
    record_.Out_padding->Resize(std::vector<int64_t>{-1, 1});
    return true;
  }

  std::string DebugString() const override { return "search_group_padding"; }
  void AttachKernel(KernelBase* kernel) override {
    kernel->SetParam<SearchGroupPaddingParam>(record_);
  }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    auto& r = record_;
    const auto x = desc.Input("X");
    const auto emb = desc.Output("Out_emb_padding");
    const auto fresh = desc.Output("Out_new");
    const auto padding = desc.Output("Out_padding");
    r.X = FirstVariable(scope, x)->GetMutable<TensorLite>();
    r.Out_emb_padding = FirstVariable(scope, emb)->GetMutable<TensorLite>();
    r.Out_new = FirstVariable(scope, fresh)->GetMutable<TensorLite>();
    r.Out_padding = FirstVariable(scope, padding)->GetMutable<TensorLite>();
    r.pad_id = desc.GetAttr<int32_t>("pad_id");
    Check(r.Out_emb_padding != nullptr);
    return true;
  }

 private:
  SearchGroupPaddingParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(search_group_padding, SearchGroupPaddingOp)

}  // namespace varsok::lite
