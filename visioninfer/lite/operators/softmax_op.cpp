// "softmax": X normalised along "axis" (negative counts from the end); Out
// has X's dimensions and LoD.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class SoftmaxOp : public OpLite {
 public:
  explicit SoftmaxOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override {
    if (!record_.x || !record_.output) return false;
    const auto rank = static_cast<int64_t>(record_.x->dims().size());
    return record_.axis >= -rank && record_.axis < rank;
  }
  bool InferShapeImpl() const override {
    if (record_.output != record_.x) {
      record_.output->Resize(record_.x->dims());
      record_.output->set_lod(record_.x->lod());
    }
    return true;
  }
  std::string DebugString() const override { return "softmax"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<SoftmaxParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    param_ = &record_;
    record_.x = FirstReadOnlyInput(desc, scope, "X");
    record_.output = FirstOutput(desc, scope, "Out");
    record_.axis = desc.HasAttr("axis") ? desc.GetAttr<int32_t>("axis") : -1;
    if (desc.HasAttr("use_cudnn")) desc.GetAttr<bool>("use_cudnn");  // typed, but unused here
    record_.use_cudnn = true;
    return true;
  }

 private:
  SoftmaxParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(softmax, SoftmaxOp)

}  // namespace varsok::lite
