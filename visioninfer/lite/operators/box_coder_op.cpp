// "box_coder": TargetBox encoded against PriorBox [M, 4] ("encode_center_size",
// OutputBox [T0, M, 4]) or predicted offsets decoded back into boxes
// ("decode_center_size", OutputBox of TargetBox's dimensions, priors along
// "axis" 0 or 1). Shapes are inferred at every run.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class BoxCoderOpLite : public OpLite {
 public:
  explicit BoxCoderOpLite(const std::string& type) : OpLite(type) {}

  bool CheckShape() const override {
    if (!record_.prior_box || !record_.target_box || !record_.output_box) return false;
    const DDimLite& p = record_.prior_box->dims();
    if (p.size() != 2 || p[1] != 4) return false;
    return record_.prior_box_var == nullptr || record_.prior_box_var->dims() == p;
  }

  // False for an unknown code type, an axis other than 0 and 1, a TargetBox
  // that does not fit PriorBox, or a PriorBox that has lost one of its two
  // dimensions since the first run's check.
  bool InferShapeImpl() const override {
    const DDimLite& p = record_.prior_box->dims();
    if (p.size() < 2) return false;
    const DDimLite& t = record_.target_box->dims();
    const TensorLite* lod_source = record_.target_box;
    if (record_.code_type == "encode_center_size") {
      if (t.size() != 2 || t[1] != 4) return false;
      record_.output_box->Resize(std::vector<int64_t>{t[0], p[0], 4});
    } else if (record_.code_type == "decode_center_size") {
      if (record_.axis != 0 && record_.axis != 1) return false;
      if (t.size() != 3 || t[record_.axis == 0 ? 1 : 0] != p[0] || t[2] != p[1]) return false;
      record_.output_box->Resize(t);
      if (record_.axis == 1) lod_source = record_.prior_box;
    } else {
      return false;
    }
    if (record_.output_box != lod_source) record_.output_box->set_lod(lod_source->lod());
    return true;
  }

  std::string DebugString() const override { return "box_coder"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<BoxCoderParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    const std::string prior = FirstName(desc.Input("PriorBox"));
    const std::string target = FirstName(desc.Input("TargetBox"));
    const std::string output = FirstName(desc.Output("OutputBox"));
    record_.prior_box = GetVar<TensorLite>(scope, prior);
    record_.target_box = GetVar<TensorLite>(scope, target);
    record_.output_box = GetMutableVar<TensorLite>(scope, output);
    if (const TensorLite* var = OptionalInput(desc, scope, "PriorBoxVar")) {
      record_.prior_box_var = var;
    }
    record_.code_type = desc.GetAttr<std::string>("code_type");
    record_.box_normalized = desc.GetAttr<bool>("box_normalized");
    if (desc.HasAttr("axis")) record_.axis = desc.GetAttr<int32_t>("axis");
    if (desc.HasAttr("variance")) record_.variance = desc.GetAttr<std::vector<float>>("variance");
    return true;
  }

 private:
  BoxCoderParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(box_coder, BoxCoderOpLite)

}  // namespace varsok::lite
