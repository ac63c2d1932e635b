// The fused elementwise-activation operators: an elementwise binary operation
// whose result passes through the activation that "act_type" names (the
// kernel's to interpret). Shapes broadcast as the plain operators' do and
// are inferred at every run.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/elementwise_ops.h"

namespace varsok::lite {
namespace operators {
namespace {

class FusionElementwiseActivationOp : public OpLite {
 public:
  explicit FusionElementwiseActivationOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override { return record_.x && record_.y && record_.output; }
  // Out takes the broadcast dimensions, not those of the higher-rank operand
  // alone: X [2, 1] with Y [2, 5] gives [2, 5], as the kernels write it. An
  // axis that does not place the shorter operand leaves the higher-rank
  // operand's dimensions, and the kernels refuse it.
  bool InferShapeImpl() const override {
    if (!record_.x || !record_.y || !record_.output) return false;
    const DDimLite& x = record_.x->dims();
    const DDimLite& y = record_.y->dims();
    auto dims = BroadcastDims(x, y, record_.axis);
    if (!dims) dims = (y.size() > x.size() ? y : x).data();
    if (record_.output != record_.x) record_.output->set_lod(record_.x->lod());
    record_.output->Resize(*dims);
    return true;
  }
  std::string DebugString() const override { return "fusion_elementwise_activation_op"; }
  void AttachKernel(KernelBase* kernel) override {
    kernel->SetParam<FusionElementwiseActivationParam>(record_);
  }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    AttachElementwise(desc, scope, &record_);
    record_.act_type = desc.GetAttr<std::string>("act_type");
    return true;
  }

 private:
  FusionElementwiseActivationParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(fusion_elementwise_sub_activation, FusionElementwiseActivationOp)
VISIONINFER_REGISTER_OP(fusion_elementwise_add_activation, FusionElementwiseActivationOp)
VISIONINFER_REGISTER_OP(fusion_elementwise_mul_activation, FusionElementwiseActivationOp)
VISIONINFER_REGISTER_OP(fusion_elementwise_max_activation, FusionElementwiseActivationOp)
VISIONINFER_REGISTER_OP(fusion_elementwise_min_activation, FusionElementwiseActivationOp)
VISIONINFER_REGISTER_OP(fusion_elementwise_div_activation, FusionElementwiseActivationOp)

}  // namespace varsok::lite
