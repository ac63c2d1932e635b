// "one_hot_v2": ids [N] or [N, 1] become Out [N, depth], with the ids' LoD.
// Ids of more elements than rows are refused: Out would be too small.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/one_hot_op.h"

namespace varsok::lite {
namespace operators {
namespace {

class OneHotV2Op : public OpLite {
 public:
  explicit OneHotV2Op(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override { return record_.X && record_.Out; }
  bool InferShapeImpl() const override {
    Check(CheckShape());
    const DDimLite& dims = record_.X->dims();
    Check(dims.size() == 1 || (dims.size() == 2 && dims[1] == 1));
    record_.Out->Resize({dims[0], int64_t{record_.depth}});
    if (record_.Out != record_.X) record_.Out->set_lod(record_.X->lod());
    return true;
  }
  std::string DebugString() const override { return "one_hot_v2"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<OneHotParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    BindOneHot(desc, scope, &record_);
    return true;
  }

 private:
  OneHotParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(one_hot_v2, OneHotV2Op)

}  // namespace varsok::lite
