// The further activation types, each on the activation definition: the type
// name picks the code and the attributes it reads.
#include "visioninfer/lite/operators/activation_ops.h"
#include "visioninfer/lite/operators/anchors.h"

namespace varsok::lite {

VISIONINFER_REGISTER_OP(square, ActivationOp)
VISIONINFER_REGISTER_OP(relu_clipped, ActivationOp)
VISIONINFER_REGISTER_OP(swish, ActivationOp)
VISIONINFER_REGISTER_OP(log, ActivationOp)
VISIONINFER_REGISTER_OP(exp, ActivationOp)
VISIONINFER_REGISTER_OP(abs, ActivationOp)
VISIONINFER_REGISTER_OP(floor, ActivationOp)
VISIONINFER_REGISTER_OP(hard_sigmoid, ActivationOp)
VISIONINFER_REGISTER_OP(sqrt, ActivationOp)
VISIONINFER_REGISTER_OP(rsqrt, ActivationOp)
VISIONINFER_REGISTER_OP(softsign, ActivationOp)
VISIONINFER_REGISTER_OP(gelu, ActivationOp)
VISIONINFER_REGISTER_OP(hard_swish, ActivationOp)
VISIONINFER_REGISTER_OP(reciprocal, ActivationOp)

}  // namespace varsok::lite
