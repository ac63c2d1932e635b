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
    const auto tensors =
        FirstTensors(scope, {desc.Input("X"), desc.Output("Out"), desc.Output("OutScale")});
    record_.X = tensors[0];
    record_.Out = tensors[1];
    record_.OutScale = tensors[2];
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
