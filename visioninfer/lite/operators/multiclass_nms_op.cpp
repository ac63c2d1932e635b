// "multiclass_nms", "multiclass_nms2" and "multiclass_nms3": the final
// detections of a detection head. One definition serves the three; the type
// name only decides the kernel.
#include <algorithm>

#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace operators {
namespace {

// Binds the tensors and thresholds of three related detection operators through a single class.
// AttachImpl fills the record, using Lists to find out which optional outputs and inputs the
// description declares; CheckShape then tests the box and score layouts, and the kernel receives
// the record. Three registrars create the same class under different type names.
bool Lists(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

class MulticlassNmsOpLite : public OpLite {
 public:
  explicit MulticlassNmsOpLite(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override {
    if (!record_.bboxes || !record_.scores || !record_.output) return false;
    const std::vector<int64_t>& b = record_.bboxes->dims().data();
    const std::vector<int64_t>& s = record_.scores->dims().data();
    if ((s.size() != 2 && s.size() != 3) || b.size() != 3) return false;
    // Rank-3 scores put the box axis last: boxes [1, 100, 4] fit scores [1, 80, 100], since both
    // hold 100 boxes. The box width may also be 8, 16, 24 or 32.
    if (s.size() == 3) {
      const int64_t width = b[2];
      const bool known = width == 4 || width == 8 || width == 16 || width == 24 || width == 32;
      return known && b[1] == s[2];
    }
    // Rank-2 scores pair with boxes on axis 1 and need four coordinates: boxes [100, 81, 4] fit
    // scores [100, 81].
    return b[2] == 4 && b[1] == s[1];
  }
  // The kernel sizes every output when it knows how many boxes survive.
  bool InferShapeImpl() const override { return true; }
  // The same text for all three types, so it does not tell them apart.
  std::string DebugString() const override { return "multiclass_nms"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<MulticlassNmsParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    // The required names are taken before any field of the record is bound.
    const std::string bboxes = FirstName(desc.Input("BBoxes"));
    const std::string scores = FirstName(desc.Input("Scores"));
    const std::string out = FirstName(desc.Output("Out"));
    const auto outputs = desc.OutputArgumentNames();
    if (Lists(outputs, "Index")) {
      record_.index = GetMutableVar<TensorLite>(scope, FirstName(desc.Output("Index")));
    }
    record_.bboxes = GetVar<TensorLite>(scope, bboxes);
    record_.scores = GetVar<TensorLite>(scope, scores);
    record_.output = GetMutableVar<TensorLite>(scope, out);
    record_.background_label = desc.GetAttr<int32_t>("background_label");
    record_.keep_top_k = desc.GetAttr<int32_t>("keep_top_k");
    record_.nms_top_k = desc.GetAttr<int32_t>("nms_top_k");
    record_.score_threshold = desc.GetAttr<float>("score_threshold");
    record_.nms_threshold = desc.GetAttr<float>("nms_threshold");
    record_.nms_eta = desc.GetAttr<float>("nms_eta");
    if (desc.HasAttr("normalized")) record_.normalized = desc.GetAttr<bool>("normalized");
    const auto inputs = desc.InputArgumentNames();
    // RoisNum can be declared with an empty name list; rois_num is then left unbound, as it is
    // when the input is not declared.
    if (Lists(inputs, "RoisNum") && !desc.Input("RoisNum").empty()) {
      record_.rois_num = GetVar<TensorLite>(scope, FirstName(desc.Input("RoisNum")));
    }
    if (Lists(outputs, "NmsRoisNum")) {
      record_.nms_rois_num = GetMutableVar<TensorLite>(scope, FirstName(desc.Output("NmsRoisNum")));
    }
    return true;
  }

 private:
  MulticlassNmsParam record_;
};

}  // namespace
}  // namespace operators

// A static object, so registration happens during static initialisation; the lambda makes a new
// operator on each call.
static OpLiteRegistrar multiclass_nms__registry("multiclass_nms", [] {
  return std::make_shared<operators::MulticlassNmsOpLite>("multiclass_nms");
});
static OpLiteRegistrar multiclass_nms2__registry("multiclass_nms2", [] {
  return std::make_shared<operators::MulticlassNmsOpLite>("multiclass_nms2");
});
static OpLiteRegistrar multiclass_nms3__registry("multiclass_nms3", [] {
  return std::make_shared<operators::MulticlassNmsOpLite>("multiclass_nms3");
});

// Records this source path for the operator type. Calling it from another translation unit also
// makes a linker take this object from a static archive, and the registrars above come with it.
int touch_op_multiclass_nms() {
  OpKernelInfoCollector::Global().AddOp2path("multiclass_nms", __FILE__);
  return 0;
}
int touch_op_multiclass_nms2() {
  OpKernelInfoCollector::Global().AddOp2path("multiclass_nms2", __FILE__);
  return 0;
}
int touch_op_multiclass_nms3() {
  OpKernelInfoCollector::Global().AddOp2path("multiclass_nms3", __FILE__);
  return 0;
}

}  // namespace varsok::lite
