// "shape": Out is one-dimensional and holds Input's dimensions; the kernel
// writes them.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class ShapeOpLite : public OpLite {
 public:
  explicit ShapeOpLite(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override { return record_.Input && record_.Out; }
  bool InferShapeImpl() const override {
    record_.Out->Resize(std::vector<int64_t>{static_cast<int64_t>(record_.Input->dims().size())});
    return true;
  }
  std::string DebugString() const override { return "Shape"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<ShapeParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.Input = FirstReadOnlyInput(desc, scope, "Input");
    record_.Out = FirstOutput(desc, scope, "Out");
    return true;
  }

 private:
  ShapeParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(shape, ShapeOpLite)

}  // namespace varsok::lite
