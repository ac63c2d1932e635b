// "retinanet_detection_output": boxes, scores and anchors per pyramid level
// and the image information; Out is sized for one row of six values per box
// of the first level, b[1] rows of b[2] + 2. Only the first level is checked
// here, once, at the first run; the kernel checks every level against it
// before it writes anything.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace operators {
namespace {

// Boxes {N, M, 4}, scores {N, M, C} and anchors {M, ...} of one level.
bool LevelFits(const TensorLite* boxes, const TensorLite* scores, const TensorLite* anchors) {
  if (!boxes || !scores || !anchors) return false;
  const DDimLite& b = boxes->dims();
  const DDimLite& s = scores->dims();
  const DDimLite& a = anchors->dims();
  return b.size() == 3 && s.size() == 3 && a.size() == 2 && b[2] == 4 && b[1] == s[1] &&
         b[1] == a[0];
}

class RetinanetDetectionOutputOpLite : public OpLite {
 public:
  explicit RetinanetDetectionOutputOpLite(const std::string& type) : OpLite(type) {}

  bool CheckShape() const override {
    const auto& r = record_;
    const size_t levels = r.BBoxes.size();
    if (levels == 0 || r.Scores.size() != levels || r.Anchors.size() != levels) return false;
    if (!r.ImInfo || !r.Out || r.ImInfo->dims().size() != 2) return false;
    return LevelFits(r.BBoxes.front(), r.Scores.front(), r.Anchors.front());
  }

  // Only the check of the first run looks at the levels; a box tensor that
  // has since lost its third dimension has no extent to read.
  bool InferShapeImpl() const override {
    Check(!record_.BBoxes.empty() && record_.Out != nullptr);
    const DDimLite& b = record_.BBoxes.front()->dims();
    Check(b.size() >= 3);
    record_.Out->Resize({b[1], b[2] + 2});
    return true;
  }

  std::string DebugString() const override { return "retinanet_detection_output"; }
  void AttachKernel(KernelBase* kernel) override {
    kernel->SetParam<RetinanetDetectionOutputParam>(record_);
  }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    auto& r = record_;
    r.BBoxes = EveryInput(desc, scope, "BBoxes");
    r.Scores = EveryInput(desc, scope, "Scores");
    r.Anchors = EveryInput(desc, scope, "Anchors");
    AttachInput(desc, scope, "ImInfo", false, &r.ImInfo);
    AttachOutput(desc, scope, "Out", false, &r.Out);
    r.score_threshold = desc.GetAttr<float>("score_threshold");
    r.nms_top_k = desc.GetAttr<int32_t>("nms_top_k");
    r.nms_threshold = desc.GetAttr<float>("nms_threshold");
    r.nms_eta = desc.GetAttr<float>("nms_eta");
    r.keep_top_k = desc.GetAttr<int32_t>("keep_top_k");
    return true;
  }

 private:
  RetinanetDetectionOutputParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(retinanet_detection_output, RetinanetDetectionOutputOpLite)

}  // namespace varsok::lite
