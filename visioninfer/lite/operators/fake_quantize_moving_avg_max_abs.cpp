// "fake_quantize_moving_average_abs_max": simulated quantisation of X with a
// scale tracked as a moving average of the absolute maximum; this definition
// binds the tensors and the bit length only and infers no shape.
#include "visioninfer/lite/operators/fake_quantize_moving_avg_max_abs.h"

#include "visioninfer/lite/operators/anchors.h"

namespace varsok::lite {

VISIONINFER_REGISTER_OP(fake_quantize_moving_average_abs_max, FakeQuantizeMovingAvgMaxAbsOpLite)

}  // namespace varsok::lite
