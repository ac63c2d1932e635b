// "sequence_pool": one row per sequence of X's one LoD level, pooled by
// `pooltype` (the kernel's to interpret); MaxIndex has Out's shape.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class SequencePoolOp : public OpLite {
 public:
  explicit SequencePoolOp(const std::string& type) : OpLite(type) {}

  bool CheckShape() const override {
    const auto& r = record_;
    if (!r.X || !r.Out) return false;
    if (r.X->lod().size() != 1 || r.X->dims().empty()) return false;
    return r.X->dims()[0] >= static_cast<int64_t>(r.X->lod()[0].size()) - 1;
  }

  // Refuses an X that lost its sequences or dimensions since the check.
  bool InferShapeImpl() const override {
    const auto& r = record_;
    if (r.X->lod().empty() || r.X->dims().empty()) return false;
    std::vector<int64_t> dims = r.X->dims().data();
    dims[0] = static_cast<int64_t>(r.X->lod()[0].size()) - 1;
    r.Out->Resize(dims);
    r.MaxIndex->Resize(dims);
    return true;
  }

  std::string DebugString() const override { return "sequence_pool"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<SequencePoolParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = FirstReadOnlyInput(desc, scope, "X");
    record_.Out = FirstOutput(desc, scope, "Out");
    record_.MaxIndex = FirstOutput(desc, scope, "MaxIndex");
    record_.pooltype = desc.GetAttr<std::string>("pooltype");
    Check(record_.X && record_.Out);
    return true;
  }

 private:
  SequencePoolParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(sequence_pool, SequencePoolOp)

}  // namespace varsok::lite
