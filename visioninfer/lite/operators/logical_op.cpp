// The logical operators: Out takes X's dimensions; Y is not looked at and no
// LoD is copied.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace operators {
namespace {

class LogicalOpBase : public OpLite {
 public:
  explicit LogicalOpBase(const std::string& type) : OpLite(type) {}
  bool InferShapeImpl() const override {
    if (record_.Out == nullptr || record_.X == nullptr) return false;
    record_.Out->Resize(record_.X->dims());
    return true;
  }
  std::string DebugString() const override { return "binary logical"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<LogicalParam>(record_); }

 protected:
  LogicalParam record_;
};

class BinaryLogicalOp : public LogicalOpBase {
 public:
  using LogicalOpBase::LogicalOpBase;
  bool CheckShape() const override { return record_.X && record_.Y && record_.Out; }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = FirstInput(desc, scope, "X");
    record_.Y = FirstInput(desc, scope, "Y");
    record_.Out = FirstOutput(desc, scope, "Out");
    return true;
  }
};

class UnaryLogicalOp : public LogicalOpBase {
 public:
  using LogicalOpBase::LogicalOpBase;
  bool CheckShape() const override { return record_.X && record_.Out; }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = FirstInput(desc, scope, "X");
    record_.Out = FirstOutput(desc, scope, "Out");
    return true;
  }
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(logical_xor, BinaryLogicalOp)
VISIONINFER_REGISTER_OP(logical_and, BinaryLogicalOp)
VISIONINFER_REGISTER_OP(logical_or, BinaryLogicalOp)
VISIONINFER_REGISTER_OP(logical_not, UnaryLogicalOp)

}  // namespace varsok::lite
