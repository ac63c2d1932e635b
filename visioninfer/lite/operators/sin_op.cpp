// "sin": Out of X's dimensions. The inference runs in full before every run,
// without the shape cache.
#include "visioninfer/lite/operators/trigonometric_op.h"

namespace varsok::lite {

VISIONINFER_REGISTER_OP(sin, SinOpLite)

}  // namespace varsok::lite
