// "print": Out receives In, which the kernel prints with the options of the
// description; Out takes In's LoD and dimensions.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class PrintOp : public OpLite {
 public:
  explicit PrintOp(const std::string& type) : OpLite(type) {}

  bool CheckShape() const override { return record_.In && record_.Out; }

  bool InferShapeImpl() const override {
    if (record_.Out != record_.In) {
      record_.Out->set_lod(record_.In->lod());
      record_.Out->Resize(record_.In->dims());
    }
    return true;
  }

  std::string DebugString() const override { return "print"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<PrintParam>(record_); }

  // A variable the scope lacks leaves its tensor unbound, for the check to report.
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    auto& r = record_;
    param_ = &record_;
    r.name = FirstName(desc.Input("In"));
    r.In = LenientReadOnlyInput(desc, scope, "In");
    r.Out = LenientOutput(desc, scope, "Out");
    r.first_n = desc.GetAttr<int32_t>("first_n");
    r.message = desc.GetAttr<std::string>("message");
    r.summarize = desc.GetAttr<int32_t>("summarize");
    r.print_tensor_name = desc.GetAttr<bool>("print_tensor_name");
    r.print_tensor_type = desc.GetAttr<bool>("print_tensor_type");
    r.print_tensor_shape = desc.GetAttr<bool>("print_tensor_shape");
    r.print_tensor_lod = desc.GetAttr<bool>("print_tensor_lod");
    r.print_tensor_layout = desc.GetAttr<bool>("print_tensor_layout");
    r.print_phase = desc.GetAttr<std::string>("print_phase");
    r.is_forward = desc.GetAttr<bool>("is_forward");
    return true;
  }

 private:
  PrintParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(print, PrintOp)

}  // namespace varsok::lite
