// "__vxu__embedding_with_eltwise_add": one embedding lookup per id tensor,
// the rows added element by element.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/vxu_op.h"

namespace varsok::lite {
namespace operators {
namespace {

class VXUEmbeddingWithEltwiseAddOp : public VXUOp<VXUEmbeddingWithEltwiseAddParam> {
 public:
  using VXUOp::VXUOp;
  // The rules read the first id tensor and the first table: both lists must
  // hold one, and the ids a last dimension.
  bool CheckShape() const override {
    const auto& r = record_;
    if (!r.Output || r.Ids.size() != r.Tables.size() || r.Ids.empty()) return false;
    if (r.Tables[0]->dims().size() != 2) return false;
    const DDimLite& ids = r.Ids[0]->dims();
    return ids.size() >= 1 && ids[static_cast<int>(ids.size()) - 1] == 1;
  }
  // False when the first ids or table, checked at the first run only, have
  // since lost the dimension read here.
  bool InferShapeImpl() const override {
    const auto& r = record_;
    if (r.Ids.empty() || r.Tables.empty() || r.Tables[0]->dims().size() < 2) return false;
    std::vector<int64_t> dims = r.Ids[0]->dims().data();
    if (dims.empty()) return false;
    dims.back() = r.Tables[0]->dims()[1];
    r.Output->Resize(dims);
    ShareLoD(*r.Ids[0], r.Output);
    return true;
  }
  std::string DebugString() const override { return "EmbeddingWithEltwiseAdd"; }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.Output = FirstOutput(desc, scope, "Output");
    BindEveryReadOnlyInput(desc, scope, "Ids", record_.Ids);
    BindEveryReadOnlyInput(desc, scope, "Tables", record_.Tables);
    record_.padding_idx = desc.GetAttr<int64_t>("padding_idx");
    return true;
  }
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(__vxu__embedding_with_eltwise_add, VXUEmbeddingWithEltwiseAddOp)

}  // namespace varsok::lite
