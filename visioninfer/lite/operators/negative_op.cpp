// "negative": Out of X's dimensions holding -X; X has two dimensions at least.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

// Shapes the output of an elementwise negation like its input. AttachImpl binds X and Out into the
// record that the other methods use. InferShapeImpl dereferences both without a test, so
// CheckShape has to have passed before it runs.
class NegativeOpLite : public OpLite {
 public:
  explicit NegativeOpLite(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override {
    // X is tested before its rank is read; a vector or a shape without dimensions is refused.
    return record_.X && record_.X->dims().size() >= 2 && record_.Out;
  }
  bool InferShapeImpl() const override {
    record_.Out->Resize(record_.X->dims());
    return true;
  }
  std::string DebugString() const override { return "negative"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<NegativeParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = FirstInput(desc, scope, "X");
    record_.Out = FirstOutput(desc, scope, "Out");
    return true;
  }

 private:
  NegativeParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(negative, NegativeOpLite)

}  // namespace varsok::lite
