// "fake_quantize_range_abs_max" and "fake_quantize_abs_max": simulated
// quantisation of X with the scale of the absolute maximum over a window or
// of X alone. This definition binds the tensors and the bit length only and
// infers no shape.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class FakeQuantizeRangeMaxAbsOpLite : public OpLite {
 public:
  explicit FakeQuantizeRangeMaxAbsOpLite(const std::string& type) : OpLite(type) {}
  std::string DebugString() const override { return "fake_quantize_range_max_abs"; }
  void AttachKernel(KernelBase* kernel) override {
    kernel->SetParam<FakeQuantizeMovingAvgMaxAbsParam>(record_);
  }

  // InScale, when given, is bound before X.
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    const auto x = desc.Input("X");
    if (TensorLite* in_scale = OptionalStrictInput(desc, scope, "InScale")) {
      record_.in_scale = in_scale;
    }
    const auto out = desc.Output("Out");
    const auto out_scale = desc.Output("OutScale");
    record_.x = FirstVariable(scope, x)->GetMutable<TensorLite>();
    record_.output = FirstVariable(scope, out)->GetMutable<TensorLite>();
    record_.out_scale = FirstVariable(scope, out_scale)->GetMutable<TensorLite>();
    record_.bit_length = desc.GetAttr<int32_t>("bit_length");
    return true;
  }

 private:
  FakeQuantizeMovingAvgMaxAbsParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(fake_quantize_range_abs_max, FakeQuantizeRangeMaxAbsOpLite)
VISIONINFER_REGISTER_OP(fake_quantize_abs_max, FakeQuantizeRangeMaxAbsOpLite)

}  // namespace varsok::lite
