// "lrn": Out of X's dimensions; each element divided by (k + alpha S)^beta, S
// the sum of squares over a window of n channels. X is [N, C, H, W].
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class LrnOpLite : public OpLite {
 public:
  explicit LrnOpLite(const std::string& type) : OpLite(type) {}

  // False for an unbound tensor; throws unless X has four dimensions.
  bool CheckShape() const override {
    if (!record_.X || !record_.Out) return false;
    Check(record_.X->dims().size() == 4);
    return true;
  }

  bool InferShapeImpl() const override {
    if (record_.Out != record_.X) record_.Out->Resize(record_.X->dims());
    return true;
  }

  std::string DebugString() const override { return "lrn"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<LrnParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = FirstReadOnlyInput(desc, scope, "X");
    record_.Out = FirstOutput(desc, scope, "Out");
    record_.n = desc.GetAttr<int32_t>("n");
    record_.alpha = desc.GetAttr<float>("alpha");
    record_.beta = desc.GetAttr<float>("beta");
    record_.k = desc.GetAttr<float>("k");
    if (desc.HasAttr("norm_region")) record_.norm_region = desc.GetAttr<std::string>("norm_region");
    return true;
  }

 private:
  LrnParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(lrn, LrnOpLite)

}  // namespace varsok::lite
