// "var_conv_2d": a convolution over inputs of varying height and width; the
// kernel checks and shapes everything from the settings it is given.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

// An optional input that, when named, must exist and hold a tensor.
const TensorLite* OptionalReadOnlyStrict(const general::OpDesc& desc, Scope* scope,
                                         const std::string& arg) {
  if (!InputPresent(desc, arg)) return nullptr;
  return &FirstVariable(scope, desc.Input(arg))->Get<TensorLite>();
}

class VarConv2dOp : public OpLite {
 public:
  explicit VarConv2dOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override { return true; }
  bool InferShapeImpl() const override { return true; }
  std::string DebugString() const override { return "var_conv_2d"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<VarConv2DParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    auto& r = record_;
    r.X = FirstReadOnlyInput(desc, scope, "X");
    if (InputPresent(desc, "ROW")) {
      r.ROW = OptionalReadOnlyStrict(desc, scope, "ROW");
      Check(r.ROW != nullptr);
    }
    if (InputPresent(desc, "COLUMN")) {
      r.COLUMN = OptionalReadOnlyStrict(desc, scope, "COLUMN");
      Check(r.COLUMN != nullptr);
    }
    r.W = FirstReadOnlyInput(desc, scope, "W");
    r.Out = FirstOutput(desc, scope, "Out");
    r.Col = FirstOutput(desc, scope, "Col");
    Check(r.X && r.W && r.Out && r.Col);
    r.OutputChannel = desc.GetAttr<int32_t>("OutputChannel");
    r.InputChannel = desc.GetAttr<int32_t>("InputChannel");
    r.KernelH = desc.GetAttr<int32_t>("KernelH");
    r.KernelW = desc.GetAttr<int32_t>("KernelW");
    r.StrideH = desc.GetAttr<int32_t>("StrideH");
    r.StrideW = desc.GetAttr<int32_t>("StrideW");
    if (desc.HasAttr("fuse_relu")) r.fuse_relu = desc.GetAttr<bool>("fuse_relu");
    return true;
  }

 private:
  VarConv2DParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(var_conv_2d, VarConv2dOp)

}  // namespace varsok::lite
