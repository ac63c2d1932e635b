// "one_hot": ids [..., 1] become rows of `depth` values: Out [..., depth],
// with the ids' LoD. Any other last dimension would leave Out too small for
// one row per id, and is refused.
#include "visioninfer/lite/operators/one_hot_op.h"

#include "visioninfer/lite/operators/anchors.h"

namespace varsok::lite {
namespace operators {
namespace {

class OneHotOp : public OneHotOpBase {
 public:
  explicit OneHotOp(const std::string& type) : OneHotOpBase(type) {}
  std::string DebugString() const override { return "one_hot"; }

 private:
  std::vector<int64_t> OutputDims(std::vector<int64_t> ids) const override {
    Check(ids.size() >= 2);
    ids.back() = record_.depth;
    return ids;
  }
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(one_hot, OneHotOp)

}  // namespace varsok::lite
