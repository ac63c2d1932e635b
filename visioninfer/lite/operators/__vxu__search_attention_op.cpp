// "__vxu__mmdnn_search_attention": the matching network's search attention;
// Out has X's shape and sequences.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/vxu_op.h"

namespace varsok::lite {
namespace operators {
namespace {

class VXUMmdnnSearchAttentionOp : public VXUOp<VXUMmdnnSearchAttentionParam> {
 public:
  using VXUOp::VXUOp;
  bool CheckShape() const override { return true; }
  bool InferShapeImpl() const override {
    const auto& r = record_;
    if (!r.X || !r.Out) return false;
    if (r.Out != r.X) r.Out->Resize(r.X->dims());
    ShareLoD(*r.X, r.Out);
    return true;
  }
  std::string DebugString() const override { return "VXUMmdnnSearchAttentionOp"; }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    auto& r = record_;
    const std::string x = FirstName(desc.Input("X"));
    const std::string w = FirstName(desc.Input("W"));
    const std::string b = FirstName(desc.Input("b"));
    const std::string out = FirstName(desc.Output("Out"));
    r.X = FirstVariable(scope, {x})->GetMutable<TensorLite>();
    r.W = FirstVariable(scope, {w})->GetMutable<TensorLite>();
    r.b = FirstVariable(scope, {b})->GetMutable<TensorLite>();
    r.Out = FirstVariable(scope, {out})->GetMutable<TensorLite>();
    r.W_max = desc.GetAttr<float>("W_max");
    r.pad_id = desc.GetAttr<int32_t>("pad_id");
    r.alpha0 = desc.GetAttr<float>("alpha0");
    r.alpha1 = desc.GetAttr<float>("alpha1");
    r.mask = desc.GetAttr<float>("mask");
    return true;
  }
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(__vxu__mmdnn_search_attention, VXUMmdnnSearchAttentionOp)

}  // namespace varsok::lite
