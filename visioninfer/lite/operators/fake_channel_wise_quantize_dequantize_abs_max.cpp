// "fake_channel_wise_quantize_dequantize_abs_max": X quantised and
// dequantised with one scale per channel along `quant_axis`; binds the
// tensors and settings only and infers no shape.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class FakeChannelWiseQuantizeDequantizeAbsMaxOpLite : public OpLite {
 public:
  explicit FakeChannelWiseQuantizeDequantizeAbsMaxOpLite(const std::string& type) : OpLite(type) {}
  std::string DebugString() const override {
    return "fake_channel_wise_quantize_dequantize_abs_max";
  }
  void AttachKernel(KernelBase* kernel) override {
    kernel->SetParam<FakeChannelWiseQuantDequantAbsMaxParam>(record_);
  }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    const auto tensors =
        FirstTensors(scope, {desc.Input("X"), desc.Output("Out"), desc.Output("OutScale")});
    record_.X = tensors[0];
    record_.Out = tensors[1];
    record_.OutScale = tensors[2];
    record_.quant_axis = desc.GetAttr<int32_t>("quant_axis");
    record_.bit_length = desc.GetAttr<int32_t>("bit_length");
    return true;
  }

 private:
  FakeChannelWiseQuantDequantAbsMaxParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(fake_channel_wise_quantize_dequantize_abs_max,
                        FakeChannelWiseQuantizeDequantizeAbsMaxOpLite)

}  // namespace varsok::lite
