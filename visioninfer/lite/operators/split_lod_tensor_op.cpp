// "split_lod_tensor": the rows of X go to OutTrue or OutFalse by the flag of
// Mask [rows, 1]; both outputs start with X's dimensions and the kernel
// counts their rows.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

bool IsRowMask(const TensorLite& mask) { return mask.dims().size() == 2 && mask.dims()[1] == 1; }

class SplitLodTensorOpLite : public OpLite {
 public:
  explicit SplitLodTensorOpLite(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override {
    const auto& r = record_;
    return r.X && r.Mask && r.OutTrue && r.OutFalse && IsRowMask(*r.Mask);
  }
  bool InferShapeImpl() const override {
    record_.OutTrue->Resize(record_.X->dims());
    record_.OutFalse->Resize(record_.X->dims());
    return true;
  }
  std::string DebugString() const override { return "split_lod_tensor"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<SplitLodTensorParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    // The inputs' names are both taken before either is bound, then the outputs'.
    const auto inputs = FirstTensors(scope, {desc.Input("X"), desc.Input("Mask")});
    record_.X = inputs[0];
    record_.Mask = inputs[1];
    const auto outputs = FirstTensors(scope, {desc.Output("OutTrue"), desc.Output("OutFalse")});
    record_.OutTrue = outputs[0];
    record_.OutFalse = outputs[1];
    record_.level = desc.GetAttr<int32_t>("level");
    return true;
  }

 private:
  SplitLodTensorParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(split_lod_tensor, SplitLodTensorOpLite)

}  // namespace varsok::lite
