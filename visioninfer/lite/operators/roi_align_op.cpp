// "roi_align": Out [regions, C, pooled_height, pooled_width], each region of
// ROIs [R, 4] pooled from X [N, C, H, W] at `spatial_scale`.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class RoiAlignOpLite : public OpLite {
 public:
  explicit RoiAlignOpLite(const std::string& type) : OpLite(type) {}

  bool CheckShape() const override {
    const auto& r = record_;
    if (!r.X || !r.ROIs || !r.Out) return false;
    if (r.X->dims().size() != 4 || r.ROIs->dims().size() != 2 || r.ROIs->dims()[1] != 4) {
      return false;
    }
    return r.pooled_height > 0 && r.pooled_width > 0 && r.spatial_scale > 0.0f;
  }

  bool InferShapeImpl() const override {
    const auto& r = record_;
    if (r.X->dims().size() < 2 || r.ROIs->dims().empty()) return false;
    r.Out->Resize(
        std::vector<int64_t>{r.ROIs->dims()[0], r.X->dims()[1], r.pooled_height, r.pooled_width});
    return true;
  }

  std::string DebugString() const override { return "roi_align"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<RoiAlignParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    auto& r = record_;
    r.X = FirstInput(desc, scope, "X");
    r.ROIs = FirstInput(desc, scope, "ROIs");
    if (TensorLite* lod = OptionalStrictInput(desc, scope, "RoisLod")) r.RoisLod = lod;
    if (TensorLite* num = OptionalStrictInput(desc, scope, "RoisNum")) r.RoisNum = num;
    r.spatial_scale = desc.GetAttr<float>("spatial_scale");
    r.pooled_height = desc.GetAttr<int32_t>("pooled_height");
    r.pooled_width = desc.GetAttr<int32_t>("pooled_width");
    r.sampling_ratio = desc.GetAttr<int32_t>("sampling_ratio");
    r.Out = FirstOutput(desc, scope, "Out");
    return true;
  }

 private:
  RoiAlignParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(roi_align, RoiAlignOpLite)

}  // namespace varsok::lite
