// "fake_quantize_dequantize_abs_max": X quantised with the scale of its
// absolute maximum and dequantised again; binds the tensors and the bit
// length only and infers no shape.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class FakeQuantizeDequantizeAbsMaxOpLite : public OpLite {
 public:
  explicit FakeQuantizeDequantizeAbsMaxOpLite(const std::string& type) : OpLite(type) {}
  std::string DebugString() const override { return "fake_quantize_dequantize_abs_max"; }
  void AttachKernel(KernelBase* kernel) override {
    kernel->SetParam<FakeQuantDequantAbsMaxParam>(record_);
  }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    // Every argument is looked up before anything is bound.
    const auto x = desc.Input("X");
    const auto out = desc.Output("Out");
    const auto out_scale = desc.Output("OutScale");
    record_.X = FirstVariable(scope, x)->GetMutable<TensorLite>();
    record_.Out = FirstVariable(scope, out)->GetMutable<TensorLite>();
    record_.OutScale = FirstVariable(scope, out_scale)->GetMutable<TensorLite>();
    record_.bit_length = desc.GetAttr<int32_t>("bit_length");
    return true;
  }

 private:
  FakeQuantDequantAbsMaxParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(fake_quantize_dequantize_abs_max, FakeQuantizeDequantizeAbsMaxOpLite)

}  // namespace varsok::lite
