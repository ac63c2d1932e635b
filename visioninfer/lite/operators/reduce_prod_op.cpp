// "reduce_prod": the product of X over the dimensions of "dim", or of every
// dimension with "reduce_all" or an empty list; a reduction to nothing
// gives [1]. Up to rank 6.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/reduce_rules.h"

namespace varsok::lite {
namespace operators {
namespace {

class ReduceProdOpLite : public OpLite {
 public:
  explicit ReduceProdOpLite(const std::string& type) : OpLite(type) {}

  bool CheckShape() const override { return record_.X && record_.Out; }

  // False, changing nothing, from rank 7 on or for a dimension outside X.
  bool InferShapeImpl() const override {
    const DDimLite& x = record_.X->dims();
    if (x.size() >= 7) return false;
    const auto sorted = NormalisedDims(record_.dim, x.size());
    if (!sorted) return false;
    if (record_.reduce_all || sorted->empty()) {
      record_.Out->Resize(FullReduction(x.size(), record_.keep_dim));
      return true;
    }
    auto out = ReducedDims(x, *sorted, record_.keep_dim);
    if (out.empty()) out = {1};
    record_.Out->Resize(out);
    KeepSequencesUnlessFirstReduced(*record_.X, record_.Out, *sorted);
    return true;
  }

  std::string DebugString() const override { return "reduce_prod"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<ReduceParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = FirstInput(desc, scope, "X");
    record_.Out = FirstOutput(desc, scope, "Out");
    record_.dim = desc.GetAttr<std::vector<int32_t>>("dim");
    record_.keep_dim = desc.GetAttr<bool>("keep_dim");
    record_.reduce_all = desc.GetAttr<bool>("reduce_all");
    return true;
  }

 private:
  ReduceParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(reduce_prod, ReduceProdOpLite)

}  // namespace varsok::lite
