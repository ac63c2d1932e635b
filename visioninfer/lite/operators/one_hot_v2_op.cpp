// "one_hot_v2": ids [N], [N, 1], [N, 1, 1]... become Out [N, depth], with the
// ids' LoD. Ids of more elements than rows are refused: Out would be too small.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/one_hot_op.h"

namespace varsok::lite {
namespace operators {
namespace {

class OneHotV2Op : public OneHotOpBase {
 public:
  explicit OneHotV2Op(const std::string& type) : OneHotOpBase(type) {}
  std::string DebugString() const override { return "one_hot_v2"; }

 private:
  std::vector<int64_t> OutputDims(std::vector<int64_t> ids) const override {
    Check(!ids.empty());
    return {ids[0], int64_t{record_.depth}};
  }
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(one_hot_v2, OneHotV2Op)

}  // namespace varsok::lite
