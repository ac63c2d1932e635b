// "search_grnn": a recurrent layer over the sequences of X [rows, num_input]
// with input weights Wi [3, num_hidden, num_input] and hidden weights Wh [3,
// num_hidden, num_hidden]. Out keeps X's sequences; the kernel shapes it and
// its work tensors.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/sequence_lod.h"

namespace varsok::lite {
namespace operators {
namespace {

class SearchGrnnOpLite : public OpLite {
 public:
  explicit SearchGrnnOpLite(const std::string& type) : OpLite(type) {}

  bool CheckShape() const override {
    const auto& r = record_;
    if (!r.X || !r.Wi || !r.Wh || !r.Out || !r.tmp_buffer || !r.idx_sorted_by_width ||
        !r.layout_input) {
      return false;
    }
    const DDimLite& x = r.X->dims();
    const DDimLite& wi = r.Wi->dims();
    const DDimLite& wh = r.Wh->dims();
    if (x.size() != 2 || x[1] != r.num_input) return false;
    if (wi.size() != 3 || wi[0] != 3 || wi[1] != r.num_hidden || wi[2] != x[1]) return false;
    return wh.size() == 3 && wh[0] == 3 && wh[1] == wi[1] && wh[2] == wi[1];
  }

  // False unless X's first level ends at its row count; an empty level ends nowhere.
  bool InferShapeImpl() const override {
    const TensorLite& x = *record_.X;
    if (x.lod().empty() || x.lod()[0].empty() || x.dims().empty() ||
        x.dims()[0] != static_cast<int64_t>(x.lod()[0].back())) {
      return false;
    }
    record_.Out->set_lod(x.lod());
    return true;
  }

  std::string DebugString() const override { return "search_grnn"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<SearchGrnnParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    auto& r = record_;
    const auto x = desc.Input("X");
    const auto wi = desc.Input("Wi");
    const auto wh = desc.Input("Wh");
    r.X = FirstVariable(scope, x)->GetMutable<TensorLite>();
    r.Wi = FirstVariable(scope, wi)->GetMutable<TensorLite>();
    r.Wh = FirstVariable(scope, wh)->GetMutable<TensorLite>();
    r.num_input = desc.GetAttr<int32_t>("num_input");
    r.num_hidden = desc.GetAttr<int32_t>("num_hidden");
    const auto out = desc.Output("Out");
    const auto tmp = desc.Output("tmp_buffer");
    const auto idx = desc.Output("idx_sorted_by_width");
    const auto layout = desc.Output("layout_input");
    r.Out = FirstVariable(scope, out)->GetMutable<TensorLite>();
    r.tmp_buffer = FirstVariable(scope, tmp)->GetMutable<TensorLite>();
    r.idx_sorted_by_width = FirstVariable(scope, idx)->GetMutable<TensorLite>();
    r.layout_input = FirstVariable(scope, layout)->GetMutable<TensorLite>();
    return true;
  }

 private:
  SearchGrnnParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(search_grnn, SearchGrnnOpLite)

}  // namespace varsok::lite
