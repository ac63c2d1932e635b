// "__vxu__multi_encoder": a stack of attention encoder layers; an optional
// slice keeps only the first position of axis 1.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/vxu_op.h"

namespace varsok::lite {
namespace operators {
namespace {

class VXUMultiEncoderOp : public VXUOp<VXUMultiEncoderParam> {
 public:
  using VXUOp::VXUOp;
  bool CheckShape() const override {
    Check(record_.Input && record_.Output && record_.Input->dims().size() == 3);
    return true;
  }
  bool InferShapeImpl() const override {
    const auto& r = record_;
    const DDimLite& in = r.Input->dims();
    const bool first_position = !r.slice_starts.empty() && r.slice_starts[0] == 0 &&
                                !r.slice_ends.empty() && r.slice_ends[0] == 1 &&
                                !r.slice_axes.empty() && r.slice_axes[0] == 1;
    if (first_position) {
      // Only the first run is checked: a later Input must still have the
      // dimension 2 read here.
      if (in.size() < 3) return false;
      r.Output->Resize({in[0], 1, in[2]});
    } else {
      r.Output->Resize(in);
    }
    return true;
  }
  std::string DebugString() const override { return "MultiEncoder"; }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    auto& r = record_;
    r.Input = FirstReadOnlyInput(desc, scope, "Input");
    r.Mask = FirstReadOnlyInput(desc, scope, "Mask");
    r.FCWeightMax = FirstReadOnlyInput(desc, scope, "FCWeightMax");
    r.Output = FirstOutput(desc, scope, "Output");
    BindEveryReadOnlyInput(desc, scope, "FCWeight", r.FCWeight);
    BindEveryReadOnlyInput(desc, scope, "FCBias", r.FCBias);
    BindEveryReadOnlyInput(desc, scope, "LNScale", r.LNScale);
    BindEveryReadOnlyInput(desc, scope, "LNBias", r.LNBias);
    r.n_layers = desc.GetAttr<int32_t>("n_layers");
    r.head_num = desc.GetAttr<int32_t>("head_num");
    r.size_per_head = desc.GetAttr<int32_t>("size_per_head");
    r.act_type = desc.GetAttr<std::string>("act_type");
    r.precision = desc.GetAttr<std::string>("precision");
    r.enable_qkv_fusion = desc.GetAttr<bool>("enable_qkv_fusion");
    using Ints = std::vector<int32_t>;
    if (desc.HasAttr("slice_axes")) r.slice_axes = desc.GetAttr<Ints>("slice_axes");
    if (desc.HasAttr("slice_starts")) r.slice_starts = desc.GetAttr<Ints>("slice_starts");
    if (desc.HasAttr("slice_ends")) r.slice_ends = desc.GetAttr<Ints>("slice_ends");
    return true;
  }
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(__vxu__multi_encoder, VXUMultiEncoderOp)

}  // namespace varsok::lite
