// "while": its kernel runs block "sub_block" of the program against the
// attach scope while Condition's first element holds true.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace operators {
namespace {

class WhileOp : public OpLite {
 public:
  explicit WhileOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override { return record_.Condition && record_.program && record_.scope; }
  bool InferShapeImpl() const override { return true; }
  std::string DebugString() const override { return "while"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<WhileParam>(record_); }
  void SetProgramDesc(std::shared_ptr<general::ProgramDesc> desc) override {
    record_.program = std::move(desc);
  }
  std::shared_ptr<general::ProgramDesc> GetProgramDesc() const override {
    return std::const_pointer_cast<general::ProgramDesc>(record_.program);
  }

  // The loop body must be a block the program holds.
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.Condition = FirstInput(desc, scope, "Condition");
    Check(record_.program != nullptr);
    record_.sub_block = desc.GetAttr<int32_t>("sub_block");
    // A block the description lacks is refused where the kernel builds it.
    Check(record_.sub_block >= 0);
    Check(scope != nullptr);
    record_.scope = scope;
    return true;
  }

 private:
  WhileParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(while, WhileOp)

}  // namespace varsok::lite
