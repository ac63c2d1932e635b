// "matrix_nms": matrix non-maximum suppression of BBoxes [B, M, 4] under
// Scores [B, C, M]; the kernel shapes Out and Index.
#include <string>

#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class MatrixNmsOpLite : public OpLite {
 public:
  explicit MatrixNmsOpLite(const std::string& type) : OpLite(type) {}

  bool CheckShape() const override {
    const auto& r = record_;
    if (!r.BBoxes || !r.Scores || !r.Out) return false;
    const DDimLite& boxes = r.BBoxes->dims();
    const DDimLite& scores = r.Scores->dims();
    return scores.size() == 3 && boxes.size() == 3 && boxes[2] == 4 && boxes[1] == scores[2];
  }

  bool InferShapeImpl() const override { return true; }
  std::string DebugString() const override { return "matrix_nms"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<MatrixNmsParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    auto& r = record_;
    // Every name is taken before anything is bound, so a description without one leaves the
    // scope's variables as they were.
    const std::string boxes = FirstName(desc.Input("BBoxes"));
    const std::string scores = FirstName(desc.Input("Scores"));
    const std::string out = FirstName(desc.Output("Out"));
    const std::string index = FirstName(desc.Output("Index"));
    r.BBoxes = GetVar<TensorLite>(scope, boxes);
    r.Scores = GetVar<TensorLite>(scope, scores);
    r.Out = GetMutableVar<TensorLite>(scope, out);
    r.Index = GetMutableVar<TensorLite>(scope, index);
    r.background_label = desc.GetAttr<int32_t>("background_label");
    r.score_threshold = desc.GetAttr<float>("score_threshold");
    r.post_threshold = desc.GetAttr<float>("post_threshold");
    r.nms_top_k = desc.GetAttr<int32_t>("nms_top_k");
    r.keep_top_k = desc.GetAttr<int32_t>("keep_top_k");
    r.normalized = desc.GetAttr<bool>("normalized");
    r.use_gaussian = desc.GetAttr<bool>("use_gaussian");
    r.gaussian_sigma = desc.GetAttr<float>("gaussian_sigma");
    return true;
  }

 private:
  MatrixNmsParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(matrix_nms, MatrixNmsOpLite)

}  // namespace varsok::lite
