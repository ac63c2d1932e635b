// "anchor_generator": Anchors and Variances [H, W, ratios × sizes, 4], one
// anchor per aspect ratio and size at every cell of Input [N, C, H, W].
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class AnchorGeneratorOpLite : public OpLite {
 public:
  explicit AnchorGeneratorOpLite(const std::string& type) : OpLite(type) {}

  bool CheckShape() const override {
    return record_.Input && record_.Anchors && record_.Variances &&
           record_.Input->dims().size() == 4;
  }

  bool InferShapeImpl() const override {
    // Only the first run is checked: a later Input still needs dimensions 2
    // and 3.
    const DDimLite& x = record_.Input->dims();
    if (x.size() < 4) return false;
    const auto per_cell =
        static_cast<int64_t>(record_.aspect_ratios.size() * record_.anchor_sizes.size());
    const std::vector<int64_t> dims = {x[2], x[3], per_cell, 4};
    record_.Anchors->Resize(dims);
    record_.Variances->Resize(dims);
    return true;
  }

  std::string DebugString() const override { return "anchor_generator"; }
  void AttachKernel(KernelBase* kernel) override {
    kernel->SetParam<AnchorGeneratorParam>(record_);
  }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    auto& r = record_;
    r.Input = FirstInput(desc, scope, "Input");
    r.Anchors = FirstOutput(desc, scope, "Anchors");
    r.Variances = FirstOutput(desc, scope, "Variances");
    r.anchor_sizes = desc.GetAttr<std::vector<float>>("anchor_sizes");
    r.aspect_ratios = desc.GetAttr<std::vector<float>>("aspect_ratios");
    r.stride = desc.GetAttr<std::vector<float>>("stride");
    if (desc.HasAttr("variances")) r.variances = desc.GetAttr<std::vector<float>>("variances");
    if (desc.HasAttr("offset")) r.offset = desc.GetAttr<float>("offset");
    return true;
  }

 private:
  AnchorGeneratorParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(anchor_generator, AnchorGeneratorOpLite)

}  // namespace varsok::lite
