// "cos": Out of X's dimensions, like "sin".
#include "visioninfer/lite/operators/trigonometric_op.h"

namespace varsok::lite {

VISIONINFER_REGISTER_OP(cos, CosOpLite)

}  // namespace varsok::lite
