// "instance_norm": X [N, C, ...] normalised per sample and channel, then
// scaled and shifted by the optional Scale and Bias of C values, into Y, with
// the per-sample statistics SavedMean and SavedVariance of N × C values and
// an optional fused relu, relu6 or leaky_relu.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class InstanceNormOp : public OpLite {
 public:
  explicit InstanceNormOp(const std::string& type) : OpLite(type) {}

  // Throws for an X of rank outside 2 to 5 and for a Scale or Bias that is
  // not a vector of one value per channel.
  bool CheckShape() const override {
    const auto& r = record_;
    if (!r.x || !r.y || !r.saved_mean || !r.saved_variance) return false;
    const DDimLite& x = r.x->dims();
    Check(x.size() >= 2 && x.size() <= 5);
    for (const TensorLite* t : {r.scale, r.bias}) {
      if (t != nullptr) Check(t->dims().size() == 1 && t->dims()[0] == x[1]);
    }
    return true;
  }

  // False when X, checked at the first run only, has since lost its channels.
  bool InferShapeImpl() const override {
    if (record_.x->dims().size() < 2) return false;
    // A copy: a model may name X as one of the statistics resized first.
    const DDimLite x = record_.x->dims();
    record_.saved_mean->Resize(std::vector<int64_t>{x[0] * x[1]});
    record_.saved_variance->Resize(std::vector<int64_t>{x[0] * x[1]});
    record_.y->Resize(x);
    return true;
  }

  std::string DebugString() const override { return "instance_norm"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<InstanceNormParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    AttachInput(desc, scope, "X", false, const_cast<TensorLite**>(&record_.x));
    AttachInput(desc, scope, "Scale", true, const_cast<TensorLite**>(&record_.scale));
    AttachInput(desc, scope, "Bias", true, const_cast<TensorLite**>(&record_.bias));
    AttachOutput(desc, scope, "SavedMean", false, &record_.saved_mean);
    AttachOutput(desc, scope, "SavedVariance", false, &record_.saved_variance);
    AttachOutput(desc, scope, "Y", false, &record_.y);
    record_.epsilon = desc.GetAttr<float>("epsilon");
    ReadFusedReluFamily(desc, &record_.activation_type, &record_.fuse_relu, &record_.alpha);
    return true;
  }

 private:
  InstanceNormParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(instance_norm, InstanceNormOp)

}  // namespace varsok::lite
