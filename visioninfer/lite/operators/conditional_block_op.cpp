// "conditional_block": runs block `sub_block` of the program's description
// in the scope it was attached in, when Cond holds (its first value, with
// "is_scalar_condition", else every input holding data). The block's own
// operators shape their outputs.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class ConditionalBlockOp : public OpLite {
 public:
  explicit ConditionalBlockOp(const std::string& type) : OpLite(type) {}

  bool CheckShape() const override {
    return record_.cond && record_.program_desc && record_.exec_scope;
  }
  bool InferShapeImpl() const override { return true; }
  std::string DebugString() const override { return "conditional_block"; }
  void AttachKernel(KernelBase* kernel) override {
    kernel->SetParam<ConditionalBlockParam>(record_);
  }
  void SetProgramDesc(std::shared_ptr<general::ProgramDesc> desc) override {
    record_.program_desc = std::move(desc);
  }

  // Only a program that handed over its description can attach the op.
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    auto& r = record_;
    r.cond = FirstInput(desc, scope, "Cond");
    r.inputs = EveryInput(desc, scope, "Input");
    r.outs = EveryOutput(desc, scope, "Out");
    r.is_scalar_condition = desc.GetAttr<bool>("is_scalar_condition");
    Check(r.program_desc != nullptr);
    r.sub_block = desc.GetAttr<int32_t>("sub_block");
    Check(r.sub_block >= 0);
    r.exec_scope = scope;
    return true;
  }

 private:
  ConditionalBlockParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(conditional_block, ConditionalBlockOp)

}  // namespace varsok::lite
