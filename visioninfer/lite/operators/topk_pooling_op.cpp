// "topk_pooling": Out of X's shape with dimension 1 multiplied by "top_k",
// and X's LoD. X needs that dimension.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace operators {
namespace {

class TopkPoolingOp : public OpLite {
 public:
  explicit TopkPoolingOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override { return record_.X && record_.Y && record_.Out; }
  // Fails for an X without a dimension 1 to multiply.
  bool InferShapeImpl() const override {
    std::vector<int64_t> dims = record_.X->dims().data();
    Check(dims.size() >= 2);
    dims[1] *= record_.top_k;
    record_.Out->Resize(dims);
    if (record_.Out != record_.X) record_.Out->set_lod(record_.X->lod());
    return true;
  }
  std::string DebugString() const override { return "topk_pooling"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<TopkPoolingParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = LenientReadOnlyInput(desc, scope, "X");
    record_.Y = LenientReadOnlyInput(desc, scope, "Y");
    record_.Out = LenientOutput(desc, scope, "Out");
    record_.top_k = desc.GetAttr<int32_t>("top_k");
    record_.feat_map_num = desc.GetAttr<int32_t>("feat_map_num");
    return true;
  }

 private:
  TopkPoolingParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(topk_pooling, TopkPoolingOp)

}  // namespace varsok::lite
