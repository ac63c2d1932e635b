// "subgraph": a block of the program description that runs as one step. The
// definition keeps the block's index, the names that enter and leave it and
// the description and scope it runs in; whatever runs the block checks the
// index against the description's blocks.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class SubgraphOp : public OpLite {
 public:
  explicit SubgraphOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override { return true; }
  // The block's own operators shape its outputs.
  bool InferShapeImpl() const override { return CheckShape(); }
  std::string DebugString() const override { return "subgraph"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<SubgraphParam>(record_); }
  void SetProgramDesc(std::shared_ptr<general::ProgramDesc> desc) override {
    record_.program_desc = std::move(desc);
  }
  std::shared_ptr<general::ProgramDesc> GetProgramDesc() const override {
    return record_.program_desc;
  }

  // Every named variable must exist; the program builder must have handed
  // over the description first.
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    auto& r = record_;
    r.input_names = desc.Input("Inputs");
    r.output_names = desc.Output("Outputs");
    EveryVariable(scope, r.input_names);
    EveryVariable(scope, r.output_names);
    r.input_data_names = desc.GetAttr<std::vector<std::string>>("input_data_names");
    r.output_data_names = desc.GetAttr<std::vector<std::string>>("output_data_names");
    Check(r.program_desc != nullptr);
    r.sub_block = desc.GetAttr<int32_t>("sub_block");
    Check(r.sub_block >= 0);
    Check(scope != nullptr);
    r.scope = scope;
    return true;
  }

 private:
  SubgraphParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(subgraph, SubgraphOp)

}  // namespace varsok::lite
