// "clip": every element of X held between "min" and "max", or the first
// values of the Min and Max tensors when bound; Out takes X's shape and LoD.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class ClipOpLite : public OpLite {
 public:
  explicit ClipOpLite(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override { return record_.X && record_.Out; }
  bool InferShapeImpl() const override {
    if (record_.Out != record_.X) {
      record_.Out->Resize(record_.X->dims());
      record_.Out->set_lod(record_.X->lod());
    }
    return true;
  }
  std::string DebugString() const override { return "clip"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<ClipParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    AttachInput(desc, scope, "X", false, &record_.X);
    AttachInput(desc, scope, "Min", true, &record_.Min);
    AttachInput(desc, scope, "Max", true, &record_.Max);
    AttachOutput(desc, scope, "Out", false, &record_.Out);
    record_.min = desc.GetAttr<float>("min");
    record_.max = desc.GetAttr<float>("max");
    return true;
  }

 private:
  ClipParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(clip, ClipOpLite)

}  // namespace varsok::lite
