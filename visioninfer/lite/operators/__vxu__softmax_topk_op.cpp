// "__vxu__softmax_topk": a softmax, then the k largest values and their
// positions along the last axis.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/vxu_op.h"

namespace varsok::lite {
namespace operators {
namespace {

class VXUSoftmaxTopkOp : public VXUOp<VXUSoftmaxTopkParam> {
 public:
  using VXUOp::VXUOp;
  // A rank-0 X has no axis at all, so it fails too.
  bool CheckShape() const override {
    const auto& r = record_;
    if (!r.X || !r.Out || !r.Indices) return false;
    const auto rank = static_cast<int32_t>(r.X->dims().size());
    return -rank <= r.axis && r.axis < rank;
  }
  // False for an X without a last dimension to replace; the axis is checked
  // at the first run only.
  bool InferShapeImpl() const override {
    const auto& r = record_;
    std::vector<int64_t> dims = r.X->dims().data();
    if (dims.empty()) return false;
    dims.back() = r.k;
    for (TensorLite* t : {r.Out, r.Indices}) {
      t->Resize(dims);
      ShareLoD(*r.X, t);
    }
    return true;
  }
  std::string DebugString() const override { return "VXUSoftmaxTopk"; }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    param_ = &record_;
    auto& r = record_;
    r.X = LenientReadOnlyInput(desc, scope, "X");
    r.Out = LenientOutput(desc, scope, "Out");
    r.Indices = LenientOutput(desc, scope, "Indices");
    r.k = desc.GetAttr<int32_t>("k");
    r.axis = desc.HasAttr("axis") ? desc.GetAttr<int32_t>("axis") : -1;
    Check(r.X && r.Out && r.Indices && r.k > 0);
    return true;
  }
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(__vxu__softmax_topk, VXUSoftmaxTopkOp)

}  // namespace varsok::lite
