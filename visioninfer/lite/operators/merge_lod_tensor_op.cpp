// "merge_lod_tensor": Out joins the rows of InTrue and InFalse by the flag of
// Mask [rows, 1]; it starts with InTrue's dimensions and the kernel counts
// its rows.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class MergeLodTensorOpLite : public OpLite {
 public:
  explicit MergeLodTensorOpLite(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override {
    const auto& r = record_;
    return r.X && r.Mask && r.InTrue && r.InFalse && r.Out && r.Mask->dims().size() == 2 &&
           r.Mask->dims()[1] == 1;
  }
  bool InferShapeImpl() const override {
    record_.Out->Resize(record_.InTrue->dims());
    return true;
  }
  std::string DebugString() const override { return "merge_lod_tensor"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<MergeLodTensorParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    // The four inputs' names are taken before any of them is bound.
    const auto inputs = FirstTensors(
        scope, {desc.Input("X"), desc.Input("Mask"), desc.Input("InTrue"), desc.Input("InFalse")});
    record_.X = inputs[0];
    record_.Mask = inputs[1];
    record_.InTrue = inputs[2];
    record_.InFalse = inputs[3];
    record_.Out = FirstOutput(desc, scope, "Out");
    record_.level = desc.GetAttr<int32_t>("level");
    return true;
  }

 private:
  MergeLodTensorParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(merge_lod_tensor, MergeLodTensorOpLite)

}  // namespace varsok::lite
