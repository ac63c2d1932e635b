// "affine_grid": a batch of 2x3 affine matrices Theta [N, 2, 3] into a
// sampling grid Output [N, H, W, 2], H and W taken from entries 2 and 3 of
// "output_shape" or, when that is empty, of the "OutputShape" tensor.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class AffineGridOpLite : public OpLite {
 public:
  explicit AffineGridOpLite(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override {
    if (!record_.x || !record_.output) return false;
    const DDimLite& theta = record_.x->dims();
    if (theta.size() != 3 || theta[1] != 2 || theta[2] != 3) return false;
    return record_.output_shape.empty() || record_.output_shape.size() == 4;
  }
  // False when the "OutputShape" tensor is not four 32-bit integers or more,
  // or when Theta, checked at the first run only, has since lost its batch
  // dimension.
  bool InferShapeImpl() const override {
    if (record_.x->dims().empty()) return false;
    std::vector<int32_t> shape = record_.output_shape;
    if (shape.empty()) {
      if (record_.output_shape_tensor == nullptr) return false;
      shape = Int32Values(*record_.output_shape_tensor);
      if (shape.size() < 4) return false;
    }
    const int64_t n = static_cast<int32_t>(record_.x->dims()[0]);
    record_.output->Resize(std::vector<int64_t>{n, shape[2], shape[3], 2});
    return true;
  }
  std::string DebugString() const override { return "affine_grid"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<AffineGridParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    const auto theta = desc.Input("Theta");
    const auto output_shape = desc.Input("OutputShape");
    const auto output = desc.Output("Output");
    record_.x = FirstVariable(scope, theta)->GetMutable<TensorLite>();
    record_.output_shape_tensor = FirstVariable(scope, output_shape)->GetMutable<TensorLite>();
    record_.output_shape = desc.GetAttr<std::vector<int32_t>>("output_shape");
    if (desc.HasAttr("align_corners")) {
      record_.align_corners = desc.GetAttr<bool>("align_corners");
    }
    record_.output = FirstVariable(scope, output)->GetMutable<TensorLite>();
    return true;
  }

 private:
  AffineGridParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(affine_grid, AffineGridOpLite)

}  // namespace varsok::lite
