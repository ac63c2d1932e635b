// "top_k": the k largest values along X's last dimension and their
// positions; both outputs take X's shape with that dimension k, and X's LoD.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace operators {
namespace {

class TopkOp : public OpLite {
 public:
  explicit TopkOp(const std::string& type) : OpLite(type) {}
  // X needs a last dimension to replace.
  bool CheckShape() const override { return record_.X && record_.Out && record_.Indices; }
  // Fails for an X without a last dimension to replace.
  bool InferShapeImpl() const override {
    std::vector<int64_t> dims = record_.X->dims().data();
    Check(!dims.empty());
    dims.back() = record_.k;
    for (TensorLite* out : {record_.Out, record_.Indices}) {
      out->Resize(dims);
      if (out != record_.X) out->set_lod(record_.X->lod());
    }
    return true;
  }
  std::string DebugString() const override { return "topk"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<TopkParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = LenientReadOnlyInput(desc, scope, "X");
    record_.Out = LenientOutput(desc, scope, "Out");
    record_.Indices = LenientOutput(desc, scope, "Indices");
    record_.k = desc.GetAttr<int32_t>("k");
    Check(record_.k >= 1);
    return true;
  }

 private:
  TopkParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(top_k, TopkOp)

}  // namespace varsok::lite
