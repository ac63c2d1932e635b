// "beam_search": the tensors of one beam-search step. Shapes are the
// kernel's to set.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace operators {
namespace {

class BeamSearchOp : public OpLite {
 public:
  explicit BeamSearchOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override {
    const auto& r = record_;
    return r.pre_ids && r.pre_scores && r.ids && r.scores && r.selected_ids &&
           r.selected_scores && r.parent_idx;
  }
  bool InferShapeImpl() const override { return true; }
  std::string DebugString() const override { return "beam_search"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<BeamSearchParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    auto& r = record_;
    r.pre_ids = LenientReadOnlyInput(desc, scope, "pre_ids");
    r.pre_scores = LenientReadOnlyInput(desc, scope, "pre_scores");
    r.ids = LenientReadOnlyInput(desc, scope, "ids");
    r.scores = LenientReadOnlyInput(desc, scope, "scores");
    r.selected_ids = LenientOutput(desc, scope, "selected_ids");
    r.selected_scores = LenientOutput(desc, scope, "selected_scores");
    r.parent_idx = LenientOutput(desc, scope, "parent_idx");
    Check(CheckShape());
    r.level = desc.GetAttr<int32_t>("level");
    r.beam_size = desc.GetAttr<int32_t>("beam_size");
    r.end_id = desc.GetAttr<int32_t>("end_id");
    r.is_accumulated = desc.GetAttr<bool>("is_accumulated");
    return true;
  }

 private:
  BeamSearchParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(beam_search, BeamSearchOp)

}  // namespace varsok::lite
