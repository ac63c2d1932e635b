// "axpy": Out = Scale · X + Bias, one scale per sample and channel; Scale is
// [N, C] and X and Bias share their dimensions.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class AxpyOpLite : public OpLite {
 public:
  explicit AxpyOpLite(const std::string& type) : OpLite(type) {}

  // Scale and X need the two dimensions that are compared.
  bool CheckShape() const override {
    const auto& r = record_;
    if (!r.Scale || !r.X || !r.Bias || !r.Out) return false;
    const DDimLite& scale = r.Scale->dims();
    const DDimLite& x = r.X->dims();
    if (scale.size() < 2 || x.size() < 2) return false;
    if (scale[0] != x[0] || scale[1] != x[1]) return false;
    return x == r.Bias->dims();
  }

  bool InferShapeImpl() const override {
    record_.Out->Resize(record_.Bias->dims());
    return true;
  }

  std::string DebugString() const override { return "axpy"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<AxpyParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.Scale = FirstInput(desc, scope, "Scale");
    record_.X = FirstInput(desc, scope, "X");
    record_.Bias = FirstInput(desc, scope, "Bias");
    record_.Out = FirstOutput(desc, scope, "Out");
    return true;
  }

 private:
  AxpyParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(axpy, AxpyOpLite)

}  // namespace varsok::lite
