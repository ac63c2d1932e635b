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
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(fake_quantize_dequantize_moving_average_abs_max,
                        FakeQuantizeDequantizeMovingAvgMaxAbsOpLite)

}  // namespace varsok::lite
