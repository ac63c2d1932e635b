// "reduce_sum": the sum of X over the dimensions of "dim", or of every
// dimension with "reduce_all". Up to rank 6. An empty list without
// "reduce_all" reduces nothing: Out takes X's dimensions and sequences. A
// dimension listed twice is summed over once.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/reduce_rules.h"

namespace varsok::lite {
namespace operators {
namespace {

class ReduceOp : public OpLite {
 public:
  explicit ReduceOp(const std::string& type) : OpLite(type) {}

  // Throws from rank 7 on.
  bool CheckShape() const override {
    if (!record_.X || !record_.Out) return false;
    Check(record_.X->dims().size() < 7);
    return true;
  }

  // Throws for a dimension outside X, "reduce_all" or not.
  bool InferShapeImpl() const override {
    const DDimLite& x = record_.X->dims();
    const auto sorted = NormalisedDims(record_.dim, x.size());
    Check(sorted.has_value());
    if (record_.reduce_all) {
      record_.Out->Resize(FullReduction(x.size(), record_.keep_dim));
      return true;
    }
    record_.Out->Resize(ReducedDims(x, *sorted, record_.keep_dim));
    if (sorted->empty() && record_.Out != record_.X) record_.Out->set_lod(record_.X->lod());
    KeepSequencesUnlessFirstReduced(*record_.X, record_.Out, *sorted);
    return true;
  }

  std::string DebugString() const override { return "reduce"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<ReduceParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = FirstInput(desc, scope, "X");
    record_.Out = FirstOutput(desc, scope, "Out");
    record_.dim = desc.GetAttr<std::vector<int32_t>>("dim");
    record_.reduce_all = desc.GetAttr<bool>("reduce_all");
    record_.keep_dim = desc.GetAttr<bool>("keep_dim");
    return true;
  }

 private:
  ReduceParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(reduce_sum, ReduceOp)

}  // namespace varsok::lite
