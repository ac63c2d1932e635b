// "fake_channel_wise_dequantize_max_abs": X dequantised with the per-channel
// scales of Scales and the bit widths of "quant_bits"; binds only and
// infers no shape.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class FakeChannelWiseDequantizeMaxAbsOpLite : public OpLite {
 public:
  explicit FakeChannelWiseDequantizeMaxAbsOpLite(const std::string& type) : OpLite(type) {}
  std::string DebugString() const override { return "fake_channel_wise_dequantize_max_abs"; }
  void AttachKernel(KernelBase* kernel) override {
    kernel->SetParam<FakeChannelWiseDequantizeMaxAbsParam>(record_);
  }

  // A scale the scope lacks is skipped.
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = FirstInput(desc, scope, "X");
    record_.Scales.clear();
    for (const auto& name : desc.Input("Scales")) {
      Variable* var = scope->FindVar(name);
      if (var != nullptr) record_.Scales.push_back(var->GetMutable<TensorLite>());
    }
    record_.Out = FirstOutput(desc, scope, "Out");
    record_.quant_bits = desc.GetAttr<std::vector<int32_t>>("quant_bits");
    return true;
  }

 private:
  FakeChannelWiseDequantizeMaxAbsParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(fake_channel_wise_dequantize_max_abs, FakeChannelWiseDequantizeMaxAbsOpLite)

}  // namespace varsok::lite
