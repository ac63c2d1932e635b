// "crop": Out takes the shape held by Y's values, else the "shape" attribute,
// whose leading -1 stands for X's first dimension. Where the window starts
// ("offsets", Offsets) is the kernel's.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class CropOpLite : public OpLite {
 public:
  explicit CropOpLite(const std::string& type) : OpLite(type) {}

  bool CheckShape() const override { return record_.X && record_.Out; }

  // Y must hold 32-bit integers, one per dimension. A leading -1 needs a
  // dimension of X to stand for.
  bool InferShapeImpl() const override {
    std::vector<int64_t> shape;
    if (record_.Y != nullptr) {
      for (int32_t v : Int32Values(*record_.Y)) shape.push_back(v);
    } else {
      shape.assign(record_.shape.begin(), record_.shape.end());
      if (!shape.empty() && shape.front() == -1) {
        if (record_.X->dims().empty()) return false;
        shape.front() = record_.X->dims()[0];
      }
    }
    record_.Out->Resize(shape);
    return true;
  }

  std::string DebugString() const override { return "crop"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<CropParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = LenientReadOnlyInput(desc, scope, "X");
    if (InputPresent(desc, "Y")) record_.Y = LenientReadOnlyInput(desc, scope, "Y");
    if (InputPresent(desc, "Offsets")) {
      record_.Offsets = LenientReadOnlyInput(desc, scope, "Offsets");
    }
    record_.Out = LenientOutput(desc, scope, "Out");
    record_.offsets = desc.GetAttr<std::vector<int32_t>>("offsets");
    record_.shape = desc.GetAttr<std::vector<int32_t>>("shape");
    return true;
  }

 private:
  CropParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(crop, CropOpLite)

}  // namespace varsok::lite
