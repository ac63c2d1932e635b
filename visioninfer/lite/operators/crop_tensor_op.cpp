// "crop_tensor": Out takes the shape held by the Shape tensor, else one entry
// per tensor of the ShapeTensor array (its first value), else the "shape"
// attribute as it stands. Where the window starts is the kernel's.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

// The tensor array of an optional argument: null when the argument is absent,
// lists no name or names a variable the scope lacks; any other content than
// an array fails.
const TensorArray* OptionalArray(const general::OpDesc& desc, Scope* scope,
                                 const std::string& arg) {
  if (!InputPresent(desc, arg)) return nullptr;
  Variable* var = scope->FindVar(desc.Input(arg).front());
  if (var == nullptr) return nullptr;
  Check(var->IsType<TensorArray>());
  return &var->Get<TensorArray>();
}

class CropTensorOpLite : public OpLite {
 public:
  explicit CropTensorOpLite(const std::string& type) : OpLite(type) {}

  bool CheckShape() const override { return record_.X && record_.Out; }

  // Shape values must be 32-bit integers, each array tensor holding one.
  bool InferShapeImpl() const override {
    std::vector<int64_t> shape;
    if (record_.Shape != nullptr) {
      for (int32_t v : Int32Values(*record_.Shape)) shape.push_back(v);
    } else if (record_.ShapeTensor != nullptr) {
      for (const TensorLite& t : *record_.ShapeTensor) {
        const auto values = Int32Values(t);
        Check(!values.empty());
        shape.push_back(values.front());
      }
    } else {
      shape.assign(record_.shape.begin(), record_.shape.end());
    }
    record_.Out->Resize(shape);
    return true;
  }

  std::string DebugString() const override { return "crop_tensor"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<CropTensorParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = LenientReadOnlyInput(desc, scope, "X");
    record_.Out = LenientOutput(desc, scope, "Out");
    if (InputPresent(desc, "Shape")) record_.Shape = LenientReadOnlyInput(desc, scope, "Shape");
    if (InputPresent(desc, "Offsets")) {
      record_.Offsets = LenientReadOnlyInput(desc, scope, "Offsets");
    }
    record_.ShapeTensor = OptionalArray(desc, scope, "ShapeTensor");
    record_.OffsetsTensor = OptionalArray(desc, scope, "OffsetsTensor");
    record_.offsets = desc.GetAttr<std::vector<int32_t>>("offsets");
    record_.shape = desc.GetAttr<std::vector<int32_t>>("shape");
    return true;
  }

 private:
  CropTensorParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(crop_tensor, CropTensorOpLite)

}  // namespace varsok::lite
