// "scatter": Out of X's shape, the rows of X that the one-dimensional Ids
// names replaced (or, without `overwrite`, added to) by the rows of Updates.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class ScatterOp : public OpLite {
 public:
  explicit ScatterOp(const std::string& type) : OpLite(type) {}

  bool CheckShape() const override { return record_.X && record_.Out; }

  // A row of Updates must be a row of X: X needs every dimension it has.
  bool InferShapeImpl() const override {
    const DDimLite& x = record_.X->dims();
    const DDimLite& updates = record_.Updates->dims();
    if (updates.size() > x.size()) return false;
    for (size_t i = 1; i < updates.size(); ++i) {
      if (updates[static_cast<int>(i)] != x[static_cast<int>(i)]) return false;
    }
    if (record_.Ids->dims().size() != 1) return false;
    record_.Out->Resize(x);
    return true;
  }

  std::string DebugString() const override { return "Scatter"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<ScatterParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    auto& r = record_;
    param_ = &record_;
    const auto x = desc.Input("X");
    const auto ids = desc.Input("Ids");
    const auto updates = desc.Input("Updates");
    const auto out = desc.Output("Out");
    r.overwrite = desc.HasAttr("overwrite") ? desc.GetAttr<bool>("overwrite") : true;
    r.X = FirstVariable(scope, x)->GetMutable<TensorLite>();
    r.Ids = FirstVariable(scope, ids)->GetMutable<TensorLite>();
    r.Updates = FirstVariable(scope, updates)->GetMutable<TensorLite>();
    r.Out = LenientWritable(scope, out);
    Check(r.X && r.Ids && r.Updates && r.Out);
    return true;
  }

 private:
  ScatterParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(scatter, ScatterOp)

}  // namespace varsok::lite
