// "reduce_max": the maximum of X over the dimensions of "dim", shaped as
// "reduce_all" shapes; X must already hold a tensor.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/reduce_rules.h"

namespace varsok::lite {
namespace operators {
namespace {

class ReduceMaxOp : public ReduceAsListedOp<true> {
 public:
  using ReduceAsListedOp::ReduceAsListedOp;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(reduce_max, ReduceMaxOp)

}  // namespace varsok::lite
