// "dropout": at inference X scaled or passed on as "dropout_implementation"
// says; outside inference also a Mask of X's dimensions. Shapes are inferred
// at every run.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class DropoutOp : public OpLite {
 public:
  explicit DropoutOp(const std::string& type) : OpLite(type) {}
  // Attach binds Out, and outside inference Mask, or fails: only X is looked at.
  bool CheckShape() const override { return record_.x != nullptr; }
  bool InferShapeImpl() const override {
    // Only a record whose attach failed lacks a tensor; it is never run.
    Check(record_.x && record_.output && (record_.is_test || record_.mask));
    record_.output->Resize(record_.x->dims());
    if (!record_.is_test) record_.mask->Resize(record_.x->dims());
    if (record_.output != record_.x) record_.output->set_lod(record_.x->lod());
    return true;
  }
  std::string DebugString() const override { return "dropout"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<DropoutParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.x = GetVar<TensorLite>(scope, FirstName(desc.Input("X")));
    record_.output = GetMutableVar<TensorLite>(scope, FirstName(desc.Output("Out")));
    record_.dropout_prob = desc.GetAttr<float>("dropout_prob");
    record_.is_test = IsTestAttr(desc);
    if (!record_.is_test) {
      record_.mask = GetMutableVar<TensorLite>(scope, FirstName(desc.Output("Mask")));
    }
    record_.fix_seed = desc.GetAttr<bool>("fix_seed");
    record_.seed = desc.GetAttr<int32_t>("seed");
    if (desc.HasAttr("dropout_implementation")) {
      record_.dropout_implementation = desc.GetAttr<std::string>("dropout_implementation");
    }
    return true;
  }

 private:
  DropoutParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(dropout, DropoutOp)

}  // namespace varsok::lite
