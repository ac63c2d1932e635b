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
    // Every argument is looked up before any is bound.
    const auto tensors =
        FirstTensors(scope, {desc.Input("X"), desc.Input("Scale"), desc.Output("Out")});
    record_.x = tensors[0];
    record_.in_scale = tensors[1];
    record_.output = tensors[2];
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
