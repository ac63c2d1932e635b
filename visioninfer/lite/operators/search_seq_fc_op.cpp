// "search_seq_fc": a fully connected layer on the sequences of X [T, K] with
// W [out, K] and, with "has_bias", b [out]: Out [T, out] with X's LoD.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace operators {
namespace {

class SearchSeqFcOpLite : public OpLite {
 public:
  explicit SearchSeqFcOpLite(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override { return record_.X && record_.W && record_.Out; }
  bool InferShapeImpl() const override {
    const auto& r = record_;
    Check(CheckShape());
    const DDimLite& x = r.X->dims();
    Check(x.size() == 2 && !r.X->lod().empty());
    const auto& level = r.X->lod().front();
    Check(level.size() >= 2 && static_cast<int64_t>(level.back()) == x[0]);
    const DDimLite& w = r.W->dims();
    Check(w.size() == 2 && x[1] == w[1] && w[0] == r.out_size);
    if (r.b != nullptr) Check(r.b->dims().size() == 1 && r.b->dims()[0] == w[0]);
    if (r.Out != r.X) r.Out->set_lod(r.X->lod());
    r.Out->Resize({x[0], w[0]});
    return true;
  }
  std::string DebugString() const override { return "search_seq_fc"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<SearchSeqFcParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    auto& r = record_;
    Check(!desc.Input("X").empty() && !desc.Input("W").empty() && !desc.Output("Out").empty());
    r.X = FirstInput(desc, scope, "X");
    r.W = FirstInput(desc, scope, "W");
    r.Out = FirstOutput(desc, scope, "Out");
    r.out_size = desc.GetAttr<int32_t>("out_size");
    if (desc.GetAttr<bool>("has_bias")) r.b = FirstInput(desc, scope, "b");
    return true;
  }

 private:
  SearchSeqFcParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(search_seq_fc, SearchSeqFcOpLite)

}  // namespace varsok::lite
