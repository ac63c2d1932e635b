// "density_prior_box": prior boxes of fixed sizes and ratios, several per cell
// by density, over the feature map Input of the image Image. The kernel
// shapes Boxes and Variances.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

template <typename T>
void ReadIfPresent(const general::OpDesc& desc, const std::string& name, T* out) {
  if (desc.HasAttr(name)) *out = desc.GetAttr<T>(name);
}

class DensityPriorBoxOpLite : public OpLite {
 public:
  explicit DensityPriorBoxOpLite(const std::string& type) : OpLite(type) {}

  bool CheckShape() const override {
    return record_.input && record_.image && record_.boxes && record_.box_variances;
  }
  bool InferShapeImpl() const override { return true; }
  std::string DebugString() const override { return "density_prior_box"; }
  void AttachKernel(KernelBase* kernel) override {
    kernel->SetParam<DensityPriorBoxParam>(record_);
  }

  // "densities" wins over "density_sizes" when both are given.
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    auto& r = record_;
    r.input = FirstInput(desc, scope, "Input");
    r.image = FirstInput(desc, scope, "Image");
    r.boxes = FirstOutput(desc, scope, "Boxes");
    r.box_variances = FirstOutput(desc, scope, "Variances");
    r.clip = desc.GetAttr<bool>("clip");
    r.fixed_sizes = desc.GetAttr<std::vector<float>>("fixed_sizes");
    r.fixed_ratios = desc.GetAttr<std::vector<float>>("fixed_ratios");
    r.variances = desc.GetAttr<std::vector<float>>("variances");
    ReadIfPresent(desc, "aspect_ratios", &r.aspect_ratios);
    ReadIfPresent(desc, "max_sizes", &r.max_sizes);
    ReadIfPresent(desc, "density_sizes", &r.densities);
    ReadIfPresent(desc, "densities", &r.densities);
    ReadIfPresent(desc, "min_sizes", &r.min_sizes);
    ReadIfPresent(desc, "flip", &r.flip);
    ReadIfPresent(desc, "img_w", &r.img_w);
    ReadIfPresent(desc, "img_h", &r.img_h);
    ReadIfPresent(desc, "step_w", &r.step_w);
    ReadIfPresent(desc, "step_h", &r.step_h);
    r.offset = desc.GetAttr<float>("offset");
    ReadIfPresent(desc, "prior_num", &r.prior_num);
    ReadIfPresent(desc, "order", &r.order);
    return true;
  }

 private:
  DensityPriorBoxParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(density_prior_box, DensityPriorBoxOpLite)

}  // namespace varsok::lite
