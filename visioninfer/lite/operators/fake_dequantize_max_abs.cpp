// "fake_dequantize_max_abs": simulated dequantisation of X by "max_range"
// and the Scale tensor; this definition binds them and infers no shape.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class FakeDequantizeMaxAbsOpLite : public OpLite {
 public:
  explicit FakeDequantizeMaxAbsOpLite(const std::string& type) : OpLite(type) {}
  std::string DebugString() const override { return "fake_dequantize_max_abs"; }
  void AttachKernel(KernelBase* kernel) override {
    kernel->SetParam<FakeDequantizeMaxAbsParam>(record_);
  }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.x = FirstInput(desc, scope, "X");
    record_.in_scale = FirstInput(desc, scope, "Scale");
    record_.output = FirstOutput(desc, scope, "Out");
    record_.max_range = desc.GetAttr<float>("max_range");
    return true;
  }

 private:
  FakeDequantizeMaxAbsParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(fake_dequantize_max_abs, FakeDequantizeMaxAbsOpLite)

}  // namespace varsok::lite
