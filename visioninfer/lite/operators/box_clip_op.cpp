// "box_clip": Output of Input's shape and sequences, the boxes of Input
// (last dimension 4) clipped to the image sizes of ImInfo [N, 3].
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class BoxClipOpLite : public OpLite {
 public:
  explicit BoxClipOpLite(const std::string& type) : OpLite(type) {}

  // Input without dimensions holds no box.
  bool CheckShape() const override {
    const auto& r = record_;
    if (!r.Input || !r.ImInfo || !r.Output) return false;
    const DDimLite& in = r.Input->dims();
    if (in.empty() || in[static_cast<int>(in.size()) - 1] != 4) return false;
    const DDimLite& info = r.ImInfo->dims();
    return info.size() == 2 && info[1] == 3;
  }

  bool InferShapeImpl() const override {
    if (record_.Output != record_.Input) {
      record_.Output->Resize(record_.Input->dims());
      record_.Output->set_lod(record_.Input->lod());
    }
    return true;
  }

  std::string DebugString() const override { return "box clip"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<BoxClipParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.Input = FirstInput(desc, scope, "Input");
    record_.ImInfo = FirstInput(desc, scope, "ImInfo");
    record_.Output = FirstOutput(desc, scope, "Output");
    return true;
  }

 private:
  BoxClipParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(box_clip, BoxClipOpLite)

}  // namespace varsok::lite
