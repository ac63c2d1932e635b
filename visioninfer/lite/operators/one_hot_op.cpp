// "one_hot": ids [..., 1] become rows of `depth` values: Out [..., depth],
// with the ids' LoD. Any other last dimension would leave Out too small for
// one row per id, and is refused.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/one_hot_op.h"

namespace varsok::lite {
namespace operators {
namespace {

class OneHotOp : public OpLite {
 public:
  explicit OneHotOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override { return record_.X && record_.Out; }
  bool InferShapeImpl() const override {
    Check(CheckShape());
    std::vector<int64_t> dims = record_.X->dims().data();
    Check(dims.size() >= 2 && dims.back() == 1);
    dims.back() = record_.depth;
    record_.Out->Resize(dims);
    if (record_.Out != record_.X) record_.Out->set_lod(record_.X->lod());
    return true;
  }
  std::string DebugString() const override { return "one_hot"; }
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

VISIONINFER_REGISTER_OP(one_hot, OneHotOp)

}  // namespace varsok::lite
