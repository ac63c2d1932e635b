// "reduce_all": the logical AND of X over the dimensions of "dim", each
// dropped or kept as 1; an empty list reduces every dimension.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/reduce_rules.h"

namespace varsok::lite {
namespace operators {
namespace {

class ReduceAllOp : public ReduceAsListedOp<false> {
 public:
  using ReduceAsListedOp::ReduceAsListedOp;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(reduce_all, ReduceAllOp)

}  // namespace varsok::lite
