// "collect_fpn_proposals": the regions of every pyramid level (RoIs [n, 4] and
// scores [n, 1] per level, alike in LoD) gathered into FpnRois
// [post_nms_topN, 4].
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/fpn_binding.h"

namespace varsok::lite {
namespace operators {
namespace {

// The rank is tested first so that dimension 1 is not read from a shorter shape. Dimensions after
// the second are not looked at: [8, 4, 1] has width 4.
bool Width(const TensorLite& t, int64_t width) {
  return t.dims().size() >= 2 && t.dims()[1] == width;
}

class CollectFpnProposalsOpLite : public OpLite {
 public:
  explicit CollectFpnProposalsOpLite(const std::string& type) : OpLite(type) {}

  // Every level needs its scores, each tensor its second dimension.
  bool CheckShape() const override {
    const auto& r = record_;
    // Of the outputs, FpnRois alone is required; RoisNum and MultiLevelRoIsNum may stay unbound.
    if (r.MultiLevelRois.empty() || r.MultiLevelScores.empty() || !r.FpnRois) return false;
    for (const TensorLite* rois : r.MultiLevelRois) {
      if (!Width(*rois, 4)) return false;
    }
    for (const TensorLite* scores : r.MultiLevelScores) {
      if (!Width(*scores, 1)) return false;
    }
    // This must come before the loop below, which indexes the scores by the position of the RoIs.
    // Three RoIs tensors with two scores tensors are refused here instead of reading past the end.
    if (r.MultiLevelScores.size() < r.MultiLevelRois.size()) return false;
    for (size_t i = 0; i < r.MultiLevelRois.size(); ++i) {
      // Levels are paired by position, so both input lists must name the levels in the same order.
      if (r.MultiLevelRois[i]->lod() != r.MultiLevelScores[i]->lod()) return false;
    }
    return true;
  }

  bool InferShapeImpl() const override {
    // The row count comes from the attribute, not from the inputs: a post_nms_topN of 1000 gives
    // [1000, 4] however many regions the levels hold.
    record_.FpnRois->Resize(std::vector<int64_t>{record_.post_nms_topN, 4});
    // The length is left open as -1, since nothing read here tells it.
    if (record_.RoisNum != nullptr) record_.RoisNum->Resize(std::vector<int64_t>{-1});
    return true;
  }

  std::string DebugString() const override { return "collect_fpn_proposals"; }
  void AttachKernel(KernelBase* kernel) override {
    kernel->SetParam<CollectFpnProposalsParam>(record_);
  }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    auto& r = record_;
    r.MultiLevelRois = EveryInput(desc, scope, "MultiLevelRois");
    r.MultiLevelScores = EveryInput(desc, scope, "MultiLevelScores");
    BindRoisNum(desc, scope, &r.RoisNum);
    r.FpnRois = FirstOutput(desc, scope, "FpnRois");
    BindLevelRoIsNum(desc, scope, &r.MultiLevelRoIsNum);
    r.post_nms_topN = desc.GetAttr<int32_t>("post_nms_topN");
    return true;
  }

 private:
  CollectFpnProposalsParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(collect_fpn_proposals, CollectFpnProposalsOpLite)

}  // namespace varsok::lite
