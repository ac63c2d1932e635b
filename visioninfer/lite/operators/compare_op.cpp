// The comparison operators: Out takes the broadcast shape of X and Y, and X's
// LoD. "axis" only reaches the kernels: the shorter shape is always aligned
// to the right.
#include "visioninfer/lite/operators/compare_op.h"

#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace operators {
namespace {

class CompareOp : public OpLite {
 public:
  explicit CompareOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override { return record_.X && record_.Y && record_.Out; }
  bool InferShapeImpl() const override {
    if (record_.Out == nullptr) return false;
    Check(record_.X && record_.Y);
    const auto dims = CompareBroadcastDims(record_.X->dims().data(), record_.Y->dims().data());
    Check(dims.has_value());
    record_.Out->Resize(*dims);
    if (record_.Out != record_.X) record_.Out->set_lod(record_.X->lod());
    return true;
  }
  std::string DebugString() const override { return "binary logical"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<CompareParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = FirstInput(desc, scope, "X");
    record_.Y = FirstInput(desc, scope, "Y");
    record_.axis = desc.GetAttr<int32_t>("axis");
    record_.force_cpu = desc.GetAttr<bool>("force_cpu");
    record_.Out = FirstOutput(desc, scope, "Out");
    return true;
  }

 private:
  CompareParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(equal, CompareOp)
VISIONINFER_REGISTER_OP(not_equal, CompareOp)
VISIONINFER_REGISTER_OP(less_than, CompareOp)
VISIONINFER_REGISTER_OP(less_equal, CompareOp)
VISIONINFER_REGISTER_OP(greater_than, CompareOp)
VISIONINFER_REGISTER_OP(greater_equal, CompareOp)

}  // namespace varsok::lite
