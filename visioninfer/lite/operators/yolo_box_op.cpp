// "yolo_box": a YOLO head's output X [N, A × (5 + classes), H, W] into Boxes
// [N, A × H × W, 4] and Scores [N, A × H × W, classes], for A anchors of two
// entries each in "anchors" and the image sizes ImgSize [N, 2].

#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class YoloBoxOp : public OpLite {
 public:
  explicit YoloBoxOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override {
    if (!record_.x || !record_.img_size || !record_.boxes || !record_.scores) return false;
    const DDimLite& x = record_.x->dims();
    const DDimLite& img = record_.img_size->dims();
    if (x.size() != 4 || img.size() < 2) return false;
    if (record_.anchors.empty() || record_.anchors.size() % 2 != 0 || record_.class_num <= 0) {
      return false;
    }
    const int64_t anchors = static_cast<int64_t>(record_.anchors.size() / 2);
    if (x[1] != anchors * (5 + int64_t{record_.class_num})) return false;
    return img[0] == x[0] && img[1] == 2;
  }
  // False when X, checked at the first run only, has since lost one of its
  // four dimensions.
  bool InferShapeImpl() const override {
    const DDimLite& x = record_.x->dims();
    if (x.size() < 4) return false;
    const int64_t boxes = static_cast<int64_t>(record_.anchors.size() / 2) * x[2] * x[3];
    record_.boxes->Resize(std::vector<int64_t>{x[0], boxes, 4});
    record_.scores->Resize(std::vector<int64_t>{x[0], boxes, record_.class_num});
    return true;
  }
  std::string DebugString() const override { return "yolobox"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<YoloBoxParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    const auto x = desc.Input("X");
    const auto img_size = desc.Input("ImgSize");
    const auto boxes = desc.Output("Boxes");
    const auto scores = desc.Output("Scores");
    record_.x = FirstVariable(scope, x)->GetMutable<TensorLite>();
    record_.img_size = FirstVariable(scope, img_size)->GetMutable<TensorLite>();
    record_.boxes = FirstVariable(scope, boxes)->GetMutable<TensorLite>();
    record_.scores = FirstVariable(scope, scores)->GetMutable<TensorLite>();
    record_.anchors = desc.GetAttr<std::vector<int32_t>>("anchors");
    record_.class_num = desc.GetAttr<int32_t>("class_num");
    record_.conf_thresh = desc.GetAttr<float>("conf_thresh");
    record_.downsample_ratio = desc.GetAttr<int32_t>("downsample_ratio");
    if (desc.HasAttr("clip_bbox")) record_.clip_bbox = desc.GetAttr<bool>("clip_bbox");
    if (desc.HasAttr("scale_x_y")) record_.scale_x_y = desc.GetAttr<float>("scale_x_y");
    return true;
  }

 private:
  YoloBoxParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(yolo_box, YoloBoxOp)

}  // namespace varsok::lite
