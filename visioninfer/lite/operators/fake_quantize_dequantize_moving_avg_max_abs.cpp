// "fake_quantize_dequantize_moving_average_abs_max": X quantised and
// dequantised again with the moving-average scale; it binds the tensors of
// the quantising type.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/fake_quantize_moving_avg_max_abs.h"

namespace varsok::lite {
namespace operators {
namespace {

class FakeQuantizeDequantizeMovingAvgMaxAbsOpLite : public FakeQuantizeMovingAvgMaxAbsOpLite {
 public:
  using FakeQuantizeMovingAvgMaxAbsOpLite::FakeQuantizeMovingAvgMaxAbsOpLite;
  std::string DebugString() const override { return "fake_quantize_dequantize_moving_avg_max_abs"; }
  // Unlike the quantising type, every argument is looked up before anything
  // is bound.
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    const auto tensors = FirstTensors(scope, {desc.Input("X"), desc.Input("InScale"),
                                              desc.Output("Out"), desc.Output("OutScale")});
    record_.x = tensors[0];
    record_.in_scale = tensors[1];
    record_.output = tensors[2];
    record_.out_scale = tensors[3];
    record_.bit_length = desc.GetAttr<int32_t>("bit_length");
    return true;
  }
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(fake_quantize_dequantize_moving_average_abs_max,
                        FakeQuantizeDequantizeMovingAvgMaxAbsOpLite)

}  // namespace varsok::lite
