// "prior_box": the attributes that generate prior (anchor) boxes for the
// feature map Input over the image Image. The kernel sizes Boxes and
// Variances; this definition infers no shape.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class PriorBoxOpLite : public OpLite {
 public:
  explicit PriorBoxOpLite(const std::string& type) : OpLite(type) {}
  // Only the binding of the four tensors is tested. Their ranks and dimensions are not looked at,
  // so a kernel cannot rely on this check for the layout of the feature map or the image.
  bool CheckShape() const override {
    return record_.input && record_.image && record_.boxes && record_.box_variances;
  }
  std::string DebugString() const override { return "prior_box"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<PriorBoxParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    const auto input = desc.Input("Input");
    const auto image = desc.Input("Image");
    const auto boxes = desc.Output("Boxes");
    const auto variances = desc.Output("Variances");
    // The record keeps pointers to tensors held by the scope's variables, so those variables must
    // outlive its use. Inputs and outputs alike are taken through GetMutable.
    record_.input = FirstVariable(scope, input)->GetMutable<TensorLite>();
    record_.image = FirstVariable(scope, image)->GetMutable<TensorLite>();
    record_.boxes = FirstVariable(scope, boxes)->GetMutable<TensorLite>();
    record_.box_variances = FirstVariable(scope, variances)->GetMutable<TensorLite>();
    // These five attributes, and "offset" below, are read without asking whether the description
    // has them, unlike the guarded ones.
    record_.clip = desc.GetAttr<bool>("clip");
    record_.min_sizes = desc.GetAttr<std::vector<float>>("min_sizes");
    record_.max_sizes = desc.GetAttr<std::vector<float>>("max_sizes");
    record_.aspect_ratios = desc.GetAttr<std::vector<float>>("aspect_ratios");
    // Not to be confused with box_variances: this is the list of floats from the description,
    // while box_variances is the output tensor bound to "Variances".
    record_.variances = desc.GetAttr<std::vector<float>>("variances");
    // From here on a guarded attribute that is absent leaves its field as it already stands in
    // record_, so the defaults are those of PriorBoxParam.
    if (desc.HasAttr("flip")) record_.flip = desc.GetAttr<bool>("flip");
    if (desc.HasAttr("img_w")) record_.img_w = desc.GetAttr<int32_t>("img_w");
    if (desc.HasAttr("img_h")) record_.img_h = desc.GetAttr<int32_t>("img_h");
    if (desc.HasAttr("step_w")) record_.step_w = desc.GetAttr<float>("step_w");
    if (desc.HasAttr("step_h")) record_.step_h = desc.GetAttr<float>("step_h");
    record_.offset = desc.GetAttr<float>("offset");
    if (desc.HasAttr("prior_num")) record_.prior_num = desc.GetAttr<int32_t>("prior_num");
    if (desc.HasAttr("order")) record_.order = desc.GetAttr<std::vector<std::string>>("order");
    if (desc.HasAttr("min_max_aspect_ratios_order")) {
      record_.min_max_aspect_ratios_order = desc.GetAttr<bool>("min_max_aspect_ratios_order");
    }
    return true;
  }

 private:
  PriorBoxParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(prior_box, PriorBoxOpLite)

}  // namespace varsok::lite
