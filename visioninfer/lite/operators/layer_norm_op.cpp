// "layer_norm": Y of X's dimensions and LoD; one mean and one variance per
// position before "begin_norm_axis".
#include <stdexcept>

#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace operators {
namespace {

class LayerNormOp : public OpLite {
 public:
  explicit LayerNormOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override {
    return record_.X && record_.Y && record_.Mean && record_.Variance;
  }
  bool InferShapeImpl() const override {
    const DDimLite& dims = record_.X->dims();
    record_.Y->Resize(dims);
    // An axis outside 0..rank has no leading part to flatten: the same length
    // error a flattening at that axis gives.
    if (record_.begin_norm_axis < 0 ||
        static_cast<size_t>(record_.begin_norm_axis) > dims.size()) {
      throw std::length_error("begin_norm_axis outside the rank of X");
    }
    const int64_t left = dims.Flatten2D(record_.begin_norm_axis)[0];
    record_.Mean->Resize({left});
    record_.Variance->Resize({left});
    if (record_.Y != record_.X) record_.Y->set_lod(record_.X->lod());
    return true;
  }
  std::string DebugString() const override { return "layer_norm"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<LayerNormParam>(record_); }

  // A "Scale" or "Bias" listing no name counts as absent.
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = FirstInput(desc, scope, "X");
    record_.Y = FirstOutput(desc, scope, "Y");
    record_.Mean = FirstOutput(desc, scope, "Mean");
    record_.Variance = FirstOutput(desc, scope, "Variance");
    if (InputPresent(desc, "Scale")) record_.Scale = FirstInput(desc, scope, "Scale");
    if (InputPresent(desc, "Bias")) record_.Bias = FirstInput(desc, scope, "Bias");
    record_.begin_norm_axis = desc.GetAttr<int32_t>("begin_norm_axis");
    record_.epsilon = desc.GetAttr<float>("epsilon");
    return true;
  }

 private:
  LayerNormParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(layer_norm, LayerNormOp)

}  // namespace varsok::lite
